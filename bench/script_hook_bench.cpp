// The cost of a map line's on_trigger hook (scripts/bench-script.sh): two
// lines on one device, each to a widget of its own, one of them with a
// script whose on_trigger reads the value and moves a second widget through
// the script API. Each line's key pair gets one event per frame, fired
// `calls` times (10 000) after a warm-up; one dispatch per frame.
//
// Reported: microseconds per dispatched event for the line without a script
// and for the scripted line (goal: under 20 us per scripted call), and the
// resident memory before, halfway through and after the scripted calls
// (goal: no growth once the engine has warmed up). Then a map of 512
// scripted lines: its load time and the per-frame cost of their on_always.
//
// Usage: script_hook_bench [calls]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <tinyxml.h>
#include <wx/init.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/io_base.h"
#include "io/io_mapline.h"
#include "io/script_engine.h"
#include "platform/resources_dir.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

using clock_type = std::chrono::steady_clock;

class value_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

class bench_device : public zvr_iobase {
 public:
  bench_device() : zvr_iobase("bench", io_tag_midi) {}
  wxString get_name() override { return "BENCH"; }
  wxString key_text(int32_t a, int32_t b) override { return wxString::Format("%d/%d", a, b); }
  void parse_key_text(const wxString&, int32_t& a, int32_t& b) override { a = b = io_no_key; }
};

long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void add_line(TiXmlElement& map, int key, const char* receiver, const char* script) {
  TiXmlElement line("iomapline");
  line.SetAttribute("keyA", 0);
  line.SetAttribute("keyB", key);
  line.SetAttribute("receiver", receiver);
  if (script) line.SetAttribute("script", encode_script_text(script).utf8_str().data());
  line.SetAttribute("type", 1);
  map.InsertEndChild(line);
}

// Microseconds per event for `calls` frames with one event on (0, key).
double run(bench_device& device, int key, int calls, int& frame) {
  double total_us = 0.0;
  for (int i = 0; i < calls; ++i) {
    device.post_event(0, key, static_cast<float>(i % 100) / 100.0f, io_mode_fix, io_tag_midi);
    set_frame_time(40.0 * ++frame);
    const auto start = clock_type::now();
    device.dispatch_events();
    total_us += std::chrono::duration<double, std::micro>(clock_type::now() - start).count();
  }
  return total_us / calls;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
  zvr_test::make_scratch("zvr-bench", zvr_platform::resources_directory());
  wxInitialize();
  wxLog::SetLogLevel(wxLOG_Error);
  SingletonAccessor<zvr_config> cfg;
  g_widgetregistry = new zvr_widgetregistry;
  auto plain = std::make_unique<value_widget>();
  plain->set_name("/zvr/bench/plain");
  auto scripted = std::make_unique<value_widget>();
  scripted->set_name("/zvr/bench/scripted");
  auto follower = std::make_unique<value_widget>();
  follower->set_name("/zvr/bench/follower");

  auto device = std::make_unique<bench_device>();
  TiXmlElement map("config0");
  add_line(map, 1, "/zvr/bench/plain", nullptr);
  add_line(map, 2, "/zvr/bench/scripted",
           "var follower = widget('/zvr/bench/follower'); var n = 0;"
           "function on_trigger(v) { n++; follower.setValue(1 - v); }");
  device->apply_maplines(map);
  if (!device->find_entry(0, 2) || !device->find_entry(0, 2)->maplines.at(0).has_on_trigger) {
    std::fprintf(stderr, "the scripted line got no on_trigger hook\n");
    return 1;
  }

  int frame = 0;
  run(*device, 1, 1000, frame);  // warm-up: the engine compiles the hook on its first calls
  run(*device, 2, 1000, frame);
  const long before_kib = resident_kib();
  const double plain_us = run(*device, 1, calls, frame);
  const double first_half_us = run(*device, 2, calls / 2, frame);
  const long half_kib = resident_kib();
  const double second_half_us = run(*device, 2, calls - calls / 2, frame);
  const long after_kib = resident_kib();
  const double scripted_us = (first_half_us * (calls / 2) + second_half_us * (calls - calls / 2)) / calls;
  const bool followed = std::abs(follower->getValue() - (1.0f - scripted->getValue())) < 1e-4f;

  std::printf("calls per line:           %d (after 1000 warm-up calls each)\n", calls);
  std::printf("line without script:      %.2f us per event\n", plain_us);
  std::printf("line with on_trigger:     %.2f us per event (goal < 20)\n", scripted_us);
  std::printf("script hook share:        %.2f us per call\n", scripted_us - plain_us);
  std::printf("resident memory:          %ld KiB before, %ld KiB halfway, %ld KiB after\n", before_kib, half_kib,
              after_kib);
  std::printf("growth over the second half of the scripted calls: %+ld KiB\n", after_kib - half_kib);
  std::printf("hook moved its widget:    %s\n", followed ? "yes" : "NO");

  // A map of 512 scripted lines: a global with the standard classes and our
  // natives each, all evaluated on load.
  TiXmlElement big("config0");
  for (int k = 1; k <= 512; ++k)
    add_line(big, k, "/zvr/bench/plain", "var n = 0; function on_trigger(v) { n++; } function on_always() {}");
  const auto load_start = clock_type::now();
  device->apply_maplines(big);
  const double load_ms = std::chrono::duration<double, std::milli>(clock_type::now() - load_start).count();
  int hooked = 0;
  for (int k = 1; k <= 512; ++k)
    if (const t_iokey_entry* e = device->find_entry(0, k)) hooked += e->maplines.at(0).has_on_trigger ? 1 : 0;
  const auto pass_start = clock_type::now();
  for (int i = 0; i < 25; ++i) {
    set_frame_time(40.0 * ++frame);
    device->dispatch_events();
  }
  const double pass_ms = std::chrono::duration<double, std::milli>(clock_type::now() - pass_start).count() / 25;
  std::printf("512 scripted lines:       loaded in %.1f ms, %d with hooks, %.2f ms per frame for 512 on_always\n",
              load_ms, hooked, pass_ms);
  std::printf("resident memory then:     %ld KiB\n", resident_kib());

  device.reset();
  script_engine_shutdown();
  follower.reset();
  scripted.reset();
  plain.reset();
  delete g_widgetregistry;
  g_widgetregistry = nullptr;
  return followed && scripted_us < 20.0 && hooked == 512 ? 0 : 2;
}
