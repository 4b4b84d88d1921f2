// The file browser's listing and thumbnails, in this process, on a display
// (scripts/bench-file-browser.sh):
//   1. a folder of 10,000 files: the time from the folder's opening to the
//      first screen of rows drawn and to the whole listing taken, beside
//      `ls -f` of the same folder (median of several runs). Goals: the first
//      screen within one frame period (40 ms at 25 fps), the whole listing
//      at most 3 x `ls -f`;
//   2. thumbnails from the cache: 200 pictures probed once, then a new
//      service reads every record from its cache file and each thumbnail is
//      read back (records per second);
//   3. a folder of 100,000 files listed and every path asked for its
//      information: resident memory before and after, and what the record
//      store holds (its bounds: 65,536 records, 1,024 thumbnails, 16,384 queued).
//
// Usage: file_browser_bench [runs]
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/matrix_stack.h"
#include "core/singleton.h"
#include "filebrowser/file_browser_entry.h"
#include "filebrowser/file_browser_panel.h"
#include "gl_test_window.h"
#include "platform/resources_dir.h"
#include "test_environment.h"
#include "widget_frame.h"
#include "widgets/pick_list.h"
#include "widgets/widget_registry.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

class quiet_log : public wxLog {
 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override {
    if (level <= wxLOG_Error) std::fprintf(stderr, "%s\n", msg.utf8_str().data());
  }
};

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

long resident_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

void make_files(const std::string& folder, int count) {
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) std::ofstream(folder + "/note_" + std::to_string(i) + ".txt");  // left out of probing: no decoder noise
}

double ls_f_ms(const std::string& folder) {
  const auto start = clock_type::now();
  std::system(("ls -f '" + folder + "' > /dev/null").c_str());
  return ms_since(start);
}

constexpr int width = 1020, height = 600;

void frame(zvr_filebrowserpanel& panel) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  matrix_mode(GL_MODELVIEW);
  matrix_load_identity();
  pick_list_begin_frame(64);
  panel.draw();
  glFinish();
}

// The first screen is drawn once every row that fits shows a path.
bool first_screen_drawn(const zvr_filebrowserpanel& panel) {
  const int visible = panel.visible_row_count();
  if (static_cast<int>(panel.rows.size()) < visible) return false;
  for (int k = 1; k < visible; ++k)
    if (!panel.rows[static_cast<size_t>(k)] || panel.rows[static_cast<size_t>(k)]->entry_path.empty())
      return panel.listing_complete();
  return true;
}

void bench_listing(zvr_filebrowserpanel& panel, const std::string& folder, int runs) {
  std::vector<double> first, whole, ls;
  for (int run = 0; run < runs; ++run) {
    panel.change_directory(wxGetHomeDir());
    while (!panel.listing_complete()) panel.take_listing();
    ls.push_back(ls_f_ms(folder));
    const auto start = clock_type::now();
    panel.change_directory(wxString::FromUTF8(folder.c_str()));
    bool drawn = false;
    while (!drawn || !panel.listing_complete()) {
      frame(panel);
      if (!drawn && first_screen_drawn(panel)) {
        first.push_back(ms_since(start));
        drawn = true;
      }
    }
    panel.take_listing();
    whole.push_back(ms_since(start));
  }
  std::printf("listing %zu files (median of %d)\n", panel.listing.size(), runs);
  std::printf("  first screen drawn   %8.2f ms   (goal <= 40 ms, one frame at 25 fps)\n", median(first));
  std::printf("  whole listing taken  %8.2f ms   (with a frame drawn per poll)\n", median(whole));
  std::printf("  ls -f                %8.2f ms   ratio %.2f (goal <= 3)\n", median(ls),
              median(ls) > 0 ? median(whole) / median(ls) : 0.0);
}

void make_pictures(const std::string& folder, int count) {
  fs::create_directories(folder);
  std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=640x480:r=25 -frames:v " +
               std::to_string(count) + " -start_number 0 '" + folder + "/pic_%d.jpg'").c_str());
}

// Asks for every path until each record is finished; the time it took.
double records_of(zvr_filebrowser& service, const std::vector<wxString>& paths) {
  const auto start = clock_type::now();
  size_t done = 0;
  std::vector<bool> finished(paths.size(), false);
  while (done < paths.size() && ms_since(start) < 600000.0) {
    for (size_t i = 0; i < paths.size(); ++i) {
      if (finished[i]) continue;
      const zvr_fileinfo r = service.get_fileinfo(paths[i]);
      if (r.valid || r.pending == 0) {
        finished[i] = true;
        ++done;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ms_since(start);
}

void bench_thumbnails(const std::string& folder) {
  constexpr int count = 200;
  make_pictures(folder, count);
  std::vector<wxString> paths;
  for (int i = 0; i < count; ++i) paths.push_back(wxString::FromUTF8((folder + "/pic_" + std::to_string(i) + ".jpg").c_str()));
  double cold = 0.0, warm = 0.0, reads = 0.0;
  {
    zvr_filebrowser service;
    cold = records_of(service, paths);
  }
  {
    zvr_filebrowser service;
    warm = records_of(service, paths);
    const auto start = clock_type::now();
    for (const wxString& p : paths) {
      zvr_fileinfo r = service.get_fileinfo(p);
      r.pixels.reset();
      zvr_fileinfo::load_thumbnail(r);
    }
    reads = ms_since(start);
  }
  std::printf("thumbnails of %d pictures (640 x 480 JPEG)\n", count);
  std::printf("  probed afresh        %8.1f records/s\n", count * 1000.0 / std::max(cold, 1e-3));
  std::printf("  from the cache files %8.1f records/s\n", count * 1000.0 / std::max(warm, 1e-3));
  std::printf("  thumbnail read back  %8.1f thumbnails/s\n", count * 1000.0 / std::max(reads, 1e-3));
}

void bench_memory(zvr_filebrowserpanel& panel, const std::string& folder) {
  const long before = resident_kb();
  panel.change_directory(wxString::FromUTF8(folder.c_str()));
  while (!panel.listing_complete()) panel.take_listing();
  panel.take_listing();
  const long listed = resident_kb();
  for (const wxString& p : panel.listing) panel.files.get_fileinfo(p);
  const long asked = resident_kb();
  std::printf("browsing %zu files\n", panel.listing.size());
  std::printf("  resident before      %8ld kB\n", before);
  std::printf("  after the listing    %8ld kB (+%ld)\n", listed, listed - before);
  std::printf("  after asking each    %8ld kB (+%ld; the queue holds at most 16,384 paths)\n", asked, asked - before);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  zvr_test::make_scratch("zvr-bench", zvr_platform::resources_directory());
  const char* display = std::getenv("DISPLAY");
  zvr_test::t_gui_loop gui;
  if (!display || !*display || zvr_test::start_gui(display, 5000, argc, argv, std::make_unique<quiet_log>(), gui) != nullptr) {
    std::fprintf(stderr, "file_browser_bench needs an X display (xvfb-run)\n");
    return 3;
  }
  {
    SingletonAccessor<zvr_config> cfg;
    g_widgetregistry = new zvr_widgetregistry;
    {
      zvr_test::gl_test_window window(width, height);
      if (!window.ok()) return 3;
      zvr_test::begin_widget_frame(width, height);
      const std::string scratch = zvr_test::scratch_directory();
      make_files(scratch + "bench-10k", 10000);
      {
        zvr_filebrowserpanel panel;
        panel.editor_right = 0.0f;
        panel.editor_top = 10.0f;
        panel.set_box(0.0f, 0.0f, 6.0f, 10.0f);
        bench_listing(panel, scratch + "bench-10k", runs);
        make_files(scratch + "bench-100k", 100000);
        bench_memory(panel, scratch + "bench-100k");
      }
      bench_thumbnails(scratch + "bench-pictures");
      g_widgetregistry->clear();
    }
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
  }
  gui.stop();
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::error_code ec;
  fs::remove_all(zvr_test::scratch_directory(), ec);
  return 0;
}
