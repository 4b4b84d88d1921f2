// The DMX device with an Enttec DMX USB Pro: a fake interface on the far end
// of a pty answers the identification and streams received universes; the
// device's thread turns them into widget values, and its output goes back
// as label 6.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "dmx_test_support.h"
#include "io/io_dmx.h"
#include "log_capture.h"
#include "platform/serial_link.h"

namespace zvr_dmx_test {
namespace {

using bytes = std::vector<uint8_t>;

// Plays the interface: answers labels 3 and 10 (unless silent) and keeps
// every label-6 message the program sends.
class fake_enttec {
 public:
  // Keeps a reference to the pty, which must therefore outlive this object. The thread starts in
  // the constructor's body, when the members it uses are already initialised.
  explicit fake_enttec(const pty_pair& pty, bool answers) : pty_(pty), answers_(answers) {
    thread_ = std::thread([this] { run(); });
  }
  ~fake_enttec() {
    // The flag must be set before the join. The thread sees it after at most one 5 ms poll, or
    // once the bytes at hand are handled.
    stop_ = true;
    thread_.join();
  }
  fake_enttec(const fake_enttec&) = delete;
  fake_enttec& operator=(const fake_enttec&) = delete;

  std::vector<bytes> outputs() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so a test can look through it while the thread adds
    // more.
    return outputs_;
  }
  int requests(uint8_t label) {
    std::lock_guard<std::mutex> lock(mutex_);
    return label == 3 ? params_requests_ : serial_requests_;
  }

 private:
  void run() {
    bytes pending;
    while (!stop_) {
      pollfd p{pty_.master(), POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) continue;
      uint8_t buffer[2048];
      const ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
      if (n > 0) pending.insert(pending.end(), buffer, buffer + n);
      // Whole messages off the front.
      for (;;) {
        while (!pending.empty() && pending.front() != 0x7E) pending.erase(pending.begin());
        // Four bytes are needed to know the size: the 0x7E start, the label and the length, low
        // byte first. A partial message stays in pending until the next read.
        if (pending.size() < 4) break;
        const std::size_t n = pending[2] | pending[3] << 8;
        // Five bytes surround the data: those four and one end byte. For 513 bytes of data the
        // length bytes are 0x01 and 0x02, and the whole message is 518 bytes.
        if (pending.size() < n + 5) break;
        const uint8_t label = pending[1];
        const bytes data(pending.begin() + 4, pending.begin() + 4 + static_cast<long>(n));
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(n) + 5);
        handle(label, data);
      }
    }
  }
  void handle(uint8_t label, const bytes& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (label == 6) outputs_.push_back(data);
    if (label == 3) ++params_requests_;
    if (label == 10) ++serial_requests_;
    // Comes after the counting, so a silent interface still shows which requests reached it.
    if (!answers_) return;
    // The version is sent low part first: 0x04, 0x01 is logged as 1.4. The serial number below is
    // little-endian too and reads 12345678.
    if (label == 3) pty_.write(enttec_message(3, {0x04, 0x01, 0x09, 0x01, 0x28}));
    if (label == 10) pty_.write(enttec_message(10, {0x78, 0x56, 0x34, 0x12}));
  }

  const pty_pair& pty_;
  const bool answers_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<bytes> outputs_;  // mutex_
  int params_requests_ = 0;     // mutex_
  int serial_requests_ = 0;     // mutex_
  std::thread thread_;
};

class DmxEnttec : public dmx_fixture {
 protected:
  void SetUp() override {
    dmx_fixture::SetUp();
    ASSERT_TRUE(pty.ok());
    config().set_bool("/io/dmx/", "connectonstart", true);
    config().set_int("/io/dmx/", "enttec_get_widget_params_reply_delay", 60);
    // Set before start_device(), because the device looks for its interface while it is being
    // constructed.
    zvr_platform::set_serial_device_override(pty.slave_path());
  }
  void TearDown() override {
    // Taken back before the device is destroyed, so the global instance never points to a dead
    // object.
    zvr_set_iodmx_instance(nullptr);
    device.reset();
    zvr_platform::set_serial_device_override("");
    dmx_fixture::TearDown();
  }
  void start_device() {
    device = std::make_unique<zvr_iodmx>();
    zvr_set_iodmx_instance(device.get());
  }
  pty_pair pty;
  std::unique_ptr<zvr_iodmx> device;
};

TEST_F(DmxEnttec, StreamedUniverseMovesTheWidgetOnOneTenAndOutputGoesBack) {
  // The fake has to be running before the device starts: the constructor asks its questions and
  // waits for the answers, and enttec_open() is checked right after it.
  fake_enttec fake(pty, true);
  zvr_test::log_capture log;
  start_device();
  ASSERT_TRUE(device->enttec_open());
  EXPECT_TRUE(log.contains("PRO Connected Succesfully"));
  EXPECT_TRUE(log.contains("\t\t  FIRMWARE VERSION: 1.4"));
  EXPECT_TRUE(log.contains("\t\t  BREAK TIME: 196 micro sec "));
  EXPECT_TRUE(log.contains("\t\t  SERIAL: 12345678 \n"));
  EXPECT_TRUE(log.contains("Opened enttec device"));

  value_widget& w = widget("/zvr/test/enttec");
  int32_t a = 0, b = 0;
  device->parse_key_text("1/10", a, b);
  device->load_maplines(*map_of({{a, b, "/zvr/test/enttec", 1}}));
  // A short universe: ten channels, far below what used to be waited for.
  bytes channels(10, 0);
  channels[9] = 255;
  ASSERT_TRUE(pty.write(enttec_dmx(channels)));
  ASSERT_TRUE(eventually([&] { return device->queued_count(0, 10) > 0; }));
  device->dispatch_events();
  EXPECT_FLOAT_EQ(w.getValue(), 1.0f);

  // Frames in a row each arrive, in order.
  for (uint8_t v : {10, 20, 30}) {
    // Each value differs from the one before, starting from 255, so every frame is a change.
    // Nothing is dispatched in between, and the count of 3 shows that events for one key are not
    // merged.
    channels[9] = v;
    ASSERT_TRUE(pty.write(enttec_dmx(channels)));
  }
  ASSERT_TRUE(eventually([&] { return device->queued_count(0, 10) == 3; }));

  device->set_output_channel(0, 0, 255);
  device->dispatch_events();
  device->dispatch_events();  // nothing changed: nothing sent
  ASSERT_TRUE(eventually([&] { return !fake.outputs().empty(); }));
  // Leaves time for a second message to arrive; without the wait, a count of one could just mean
  // that the duplicate was still on its way.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::vector<bytes> sent = fake.outputs();
  ASSERT_EQ(sent.size(), 1u);
  // One start code and 512 channels, so DMX channel n is at index n of the message.
  ASSERT_EQ(sent[0].size(), 513u);
  EXPECT_EQ(sent[0][0], 0) << "start code";
  EXPECT_EQ(sent[0][1], 255) << "DMX channel 1";
}

TEST_F(DmxEnttec, ConnectedOnlyWhenTheInterfaceAnswers) {
  fake_enttec silent(pty, false);
  zvr_test::log_capture log;
  start_device();
  EXPECT_FALSE(device->enttec_open());
  // Waits because the fake counts on its own thread, which may read the request later than the
  // device gives up.
  EXPECT_TRUE(eventually([&] { return silent.requests(3) >= 1; })) << "the request was written";
  EXPECT_FALSE(log.contains("PRO Connected")) << "a written request proves nothing";
  EXPECT_TRUE(log.contains("GET_WIDGET_PARAMS_REPLY: got no response, maybe device under load "));
}

TEST_F(DmxEnttec, MissingDriverAndMissingDeviceKeepTheirMessages) {
  zvr_test::log_capture log;
  zvr_platform::set_serial_device_override(pty.slave_path() + "-gone");
  start_device();
  EXPECT_TRUE(log.contains("Looking for Devices  - 0 Found"));
  EXPECT_FALSE(device->enttec_open());
  // start_device() alone would construct the new device before its assignment destroyed the old
  // one, and two would exist for a moment.
  device.reset();

  struct stat st {};
  // The messages expected below appear only where the driver is absent, so the rest cannot run on
  // a computer that has it.
  if (stat("/sys/bus/usb-serial/drivers/ftdi_sio", &st) == 0) GTEST_SKIP() << "this computer has the FTDI driver";
  log.clear();
  zvr_platform::set_serial_device_override("");
  start_device();
  EXPECT_TRUE(log.contains("Cannot load ftdi library"));
  EXPECT_FALSE(log.contains("Looking for Devices"));
}

TEST_F(DmxEnttec, IdleReaderSleepsInTheKernel) {
  fake_enttec fake(pty, true);
  start_device();
  ASSERT_TRUE(device->enttec_open());
  timespec before{}, after{};
  // This clock adds up the CPU time of all threads in the process, so it includes the device's
  // reader wherever it runs. The fake's thread is counted too, but it sleeps in poll.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
  // The nanosecond difference can be negative and the sum still holds: from 1.9 s to 2.4 s it is
  // 1000 - 500 = 500 ms.
  const double cpu_ms = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
  // A thread that yielded in a loop would take the whole 500 ms.
  EXPECT_LT(cpu_ms, 150.0);
}

}  // namespace
}  // namespace zvr_dmx_test
