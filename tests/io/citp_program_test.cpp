// The running program as a media server: "open_citp" makes the start-up's
// DMX device bring CITP up, and a console streams the output renderer's
// preview. The beacon multicasts, so this runs only inside the namespace of
// CitpInit.RunsInNetworkNamespacesOfItsOwn (citp_init_test.cpp).
#include "citp_test_support.h"

#include <chrono>
#include <cstdlib>
#include <memory>

#include "app_session.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "io/io_dmx_citp.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "test_environment.h"

namespace zvr_citp_test {
namespace {

class CitpProgram : public zvr_test::app_session_test {
 protected:
  void SetUp() override {
    app_session_test::SetUp();
    const char* kind = std::getenv("ZVR_CITP_NETNS");
    if (!kind || std::string(kind) != "route") GTEST_SKIP() << "runs inside the namespace of CitpInit";
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    zvr_test::write_settings({{"/io/dmx/artnet/", "open_citp", "1"},
                              {"/io/dmx/artnet/", "open_artnet", "0"},
                              {"/io/dmx/", "connectonstart", "0"},
                              {"/io/dmx/artnet/", "networkinterface", "127.0.0.1"},
                              {"/io/dmx/artnet/", "citp_tcp_port", "60000"},
                              {"/windows/out/", "use_different_rendersize", "1"},
                              {"/windows/out/", "rendersizeX", "64"},
                              {"/windows/out/", "rendersizeY", "36"}});
    zvr_clock::set_ms(30000.0);
  }
  void TearDown() override {
    session_.reset();
    zvr_clock::release();
    app_session_test::TearDown();
  }
  bool frame() {
    const int32_t before = frame_counter;
    zvr_clock::step_ms(40.0);
    return zvr_test::pump_until([&] { return frame_counter > before; });
  }

  std::unique_ptr<zvr_test::app_session> session_;
};

TEST_F(CitpProgram, ConsoleStreamsOneFrameOfTheOutputForARequestWithoutTimeout) {
  session_ = std::make_unique<zvr_test::app_session>();
  ASSERT_TRUE(session_->start());
  ASSERT_TRUE(zvr_test::pump_until([] { return canvas_width > 0; }));
  ASSERT_NE(citp_media_server(), nullptr);

  console_peer console(60000);
  ASSERT_TRUE(console.connected());
  const auto pump = [this] { frame(); };
  std::vector<t_bytes> got;
  ASSERT_TRUE(console.send(pnam("Desk")));
  for (const t_bytes& m : console.receive(pump, 2)) got.push_back(m);
  ASSERT_TRUE(console.send(rqst(0, 160, 120, 0)));
  // Until the frame came (a busy machine may take seconds over the frames
  // it needs), then a second more in which no other may come.
  const auto has_frame = [&got] {
    for (const t_bytes& m : got)
      if (type_of(m) == "StFr") return true;
    return false;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!has_frame() && std::chrono::steady_clock::now() < give_up)
    for (const t_bytes& m : console.receive(pump, 0, 500)) got.push_back(m);
  for (const t_bytes& m : console.receive(pump, 0, 1000)) got.push_back(m);

  std::vector<t_bytes> frames;
  bool answered = false;
  for (const t_bytes& m : got) {
    if (type_of(m) == "StFr") frames.push_back(m);
    if (type_of(m) == "SInf") answered = true;
  }
  EXPECT_TRUE(answered);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(get16(frames[0], 32), 160);
  EXPECT_EQ(get16(frames[0], 34), 120);
  const std::size_t size = get16(frames[0], 36);
  ASSERT_EQ(frames[0].size(), 38 + size);
  temp_folder folder;
  const std::string file = folder.path() + "/output.jpg";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(frames[0].data() + 38),
                                              static_cast<std::streamsize>(size));
  EXPECT_EQ(run_output("identify -format '%m %wx%h' '" + file + "'"), "JPEG 160x120");

  session_->close();
  EXPECT_EQ(citp_media_server(), nullptr);
}

}  // namespace
}  // namespace zvr_citp_test
