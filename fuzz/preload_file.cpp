// The preload bank's ".zvrpreload" files as Preload > Load reads them: the
// document checked, the bank grown for its places and each description
// queued for its place.
//   Nothing undefined happens whatever the file holds; a refused file
//   leaves the bank as it was; an accepted one grows the bank to no more
//   than a file may and queues only places the bank has.
#include <tinyxml.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/filename.h>

#include "preload/preload_bank.h"
#include "core/config.h"
#include "core/singleton.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "gl_test_window.h"
#include "media/globalmediacache.h"
#include "widget_registry_scope.h"

namespace {

zvr_test::gl_test_window& window() {
  static auto* w = new zvr_test::gl_test_window(64, 64);
  return *w;
}

std::string input_file() {
  static const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                  "/fuzz_preload_" + std::to_string(::getpid()) + ".zvrpreload";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("preload_file", zvr_fuzz::t_toolkit::display);
  zvr_fuzz::require_gl(window(), "preload_file");
  static zvr_globalmediacache* cache = new zvr_globalmediacache();
  (void)cache;
  // No progress window: it would show and pause for every input.
  SingletonAccessor<zvr_config> cfg;
  cfg->set_bool("/windows/misc/", "kiosk_mode", true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  {
    FILE* out = std::fopen(input_file().c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  const zvr_fuzz::widget_registry_scope registry;
  zvr_fuzz::queue_dialog_answers(8);
  // One place to start from: every place is a clip with a layer and its
  // controls, most of an input's cost; the file grows the bank as it asks.
  zvr_preloadbank bank(1, 1);
  const int32_t before = bank.place_count();
  const bool loaded = bank.load_file(wxFileName(wxString::FromUTF8(input_file())));
  if (!loaded && bank.place_count() != before) zvr_fuzz::fail("a refused file changed the bank's size");
  if (bank.place_count() > 4096 + bank.columns) zvr_fuzz::fail("a file grew the bank beyond its bound");
  for (const auto& entry : bank.load_queue)
    if (entry.first < 0 || entry.first >= bank.place_count()) zvr_fuzz::fail("a description was queued for a place the bank lacks");
  bank.load_queue.clear();
  return 0;
}
