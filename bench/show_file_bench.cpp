// Saving and loading a large show file beside zip and unzip of the same
// member files in the same run: a playlist of 8 columns of 1000 cues, a
// preload bank and a set of 1000 clips on 8 tracks, and the five IO maps, as
// XML of the size the program writes for them. The members write and read
// their prepared bytes, so what is measured is the show file's own work:
// staging, packing, the read-back check, the synced partial file and the
// rename; on loading the whole archive's check, keeping the present members
// and the unpacking. The summary gives the ratios to zip and unzip and the
// resident memory after the first and the tenth load. No display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <wx/init.h>

#include "ui/show_file.h"

namespace {

std::string folder() {
  static const std::string f = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvr-show-bench-XXXXXX";
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    return std::string(::mkdtemp(buffer.data()));
  }();
  return f;
}

std::string clip_xml(int i) {
  return "<Clip movie=\"media/clip" + std::to_string(i) +
         ".mov\" currentFrame=\"0\" scale=\"1\" transX=\"5\" transY=\"15\"><slider_begin><Slider value=\"0\" />"
         "</slider_begin><slider_end><Slider value=\"1\" /></slider_end><slider_speed><Slider value=\"0.6\" />"
         "</slider_speed><fxbatch><fx name=\"0-No-Effect\" /></fxbatch></Clip>\n";
}

// The members' files as the program would write them for the large show.
std::map<std::string, std::string>& members_bytes() {
  static std::map<std::string, std::string> m = [] {
    std::map<std::string, std::string> b;
    std::string playlist = "<zorvander_playlist_file version=\"ZorvanderPlaylistVersion2\"><container>\n";
    for (int c = 0; c < 8; ++c) {
      playlist += "<column>\n";
      for (int r = 0; r < 1000; ++r)
        playlist += "<cell Type=\"1\" PreloadIndex=\"" + std::to_string(r + 1) +
                    "\" StartDelay=\"0\" FadeInTime=\"500\" FadeOutTime=\"500\" ClipPlayMode=\"loop\" "
                    "ClipTriggerMode=\"default\" Comment=\"\" CellColor=\"0.2 0.2 0.2 1\" />\n";
      playlist += "</column>\n";
    }
    b["zvrplaylist"] = playlist + "</container></zorvander_playlist_file>\n";
    std::string preload = "<zorvander_preload_file version=\"3222\">\n";
    for (int i = 0; i < 1000; ++i)
      preload += "<clipdescription place=\"" + std::to_string(i) + "\">" + clip_xml(i) + "</clipdescription>\n";
    b["zvrpreload"] = preload + "</zorvander_preload_file>\n";
    std::string set = "<ZorvanderSet_V2_0><Environment><Tracks>\n";
    for (int t = 0; t < 8; ++t) {
      set += "<Track>";
      for (int i = 0; i < 125; ++i) set += clip_xml(t * 125 + i);
      set += "</Track>\n";
    }
    b["zvs"] = set + "</Tracks></Environment></ZorvanderSet_V2_0>\n";
    for (const char* io : {"dmx", "midi", "keyboard", "timer", "tuio"})
      b[std::string(io) + "mappings"] = "<mappings><line a=\"1\" b=\"2\" receiver=\"/zvr/set\" /></mappings>\n";
    return b;
  }();
  return m;
}

// A member's read of its file, in blocks: the members' own parsing is not
// what is measured.
std::string read(const wxString& path) {
  std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
  std::string bytes;
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::vector<t_show_member> members() {
  std::vector<t_show_member> list;
  for (const char* ext : {"zvs", "zvrpreload", "zvrplaylist", "dmxmappings", "midimappings", "keyboardmappings",
                          "timermappings", "tuiomappings"}) {
    t_show_member m;
    m.extension = ext;
    const std::string e = ext;
    m.save = [e](const wxString& path) {
      std::ofstream(std::string(path.utf8_str()), std::ios::binary) << members_bytes()[e];
      return true;
    };
    m.load = [e](const wxString& path) { return read(path).size() == members_bytes()[e].size(); };
    list.push_back(m);
  }
  return list;
}

// The member files on disk, for zip.
std::string member_files() {
  std::string names;
  for (const auto& [ext, bytes] : members_bytes()) {
    const std::string file = folder() + "/zvr_saved." + ext;
    std::ofstream(file, std::ios::binary) << bytes;
    names += " '" + file + "'";
  }
  return names;
}

long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

const wxString show() { return wxString::FromUTF8((folder() + "/big.zvr").c_str()); }

void BM_save_show(benchmark::State& state) {
  for (auto _ : state)
    if (!zvr_save_show_file(show(), members(), nullptr)) state.SkipWithError("save failed");
}
BENCHMARK(BM_save_show)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_zip(benchmark::State& state) {
  const std::string files = member_files();
  const std::string command = "rm -f '" + folder() + "/peer.zip' && zip -q -j '" + folder() + "/peer.zip'" + files;
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("zip failed");
}
BENCHMARK(BM_zip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_show(benchmark::State& state) {
  zvr_save_show_file(show(), members(), nullptr);
  for (auto _ : state)
    if (!zvr_load_show_file(show(), members())) state.SkipWithError("load failed");
}
BENCHMARK(BM_load_show)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_unzip(benchmark::State& state) {
  zvr_save_show_file(show(), members(), nullptr);
  const std::string command = "unzip -q -o '" + std::string(show().utf8_str()) + "' -d '" + folder() + "/out'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
}
BENCHMARK(BM_unzip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  wxInitializer toolkit;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  zvr_save_show_file(show(), members(), nullptr);
  zvr_load_show_file(show(), members());
  const long first = resident_kb();
  for (int i = 0; i < 9; ++i) zvr_load_show_file(show(), members());
  const long tenth = resident_kb();
  std::size_t members_size = 0;
  for (const auto& entry : members_bytes()) members_size += entry.second.size();
  std::printf("members %.1f MB, show file %zu kB; resident after the first load %ld kB, after the tenth %ld kB (%+.1f %%)\n",
              static_cast<double>(members_size) / 1e6, read(show()).size() / 1024,
              first, tenth, first > 0 ? 100.0 * static_cast<double>(tenth - first) / static_cast<double>(first) : 0.0);
  std::system(("rm -rf '" + folder() + "'").c_str());
  return 0;
}
