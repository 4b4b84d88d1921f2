/*
 * Looks up the JACK output and input in the audio manager's device lists and turns their positions
 * and names into setting rows, which are then written out for a session. An empty row list is the
 * one signal for a missing JACK output, and nothing is written then.
 */
#include "jack_device_settings.h"

#include <string>
#include <wx/string.h>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "media/audio_manager.h"

namespace zvr_test {

std::vector<setting> jack_device_settings() {
  zvr_shutting_down = false;  // a session closed before leaves it set, and no manager opens then
  SingletonAccessor<zvr_config> cfg;
  cfg->set_bool("/audiomanager/out/", "open_audio", true);
  SingletonAccessor<zvr_audiomanager> audio;
  // Gives the index in the whole list, not among JACK entries: with JACK first at the third place
  // it yields 2, with none -1.
  const auto position = [&](const std::vector<t_audiodevice>& list) {
    for (size_t i = 0; i < list.size(); ++i)
      if (audio->host_api_name(list[i]) == L"JACK Audio Connection Kit") return static_cast<int>(i);
    return -1;
  };
  const int out = position(audio->devices().outputs());
  const int in = position(audio->devices().inputs());
  if (out < 0) return {};
  const auto bytes = [](const std::wstring& text) { return std::string(wxString(text).utf8_str()); };
  std::vector<setting> settings = {
      {"/audiomanager/out/", "open_audio", "1"},
      {"/audiomanager/out/", "samplerate", "48000"},
      {"/audiomanager/out/", "latency", "0.1"},
      {"/audiomanager/out/", "device", std::to_string(out)},
      {"/audiomanager/out/", "devicename_indexed", bytes(audio->devices().outputs()[out].indexed_name)},
      {"/audiomanager/in/", "device", std::to_string(in)},
  };
  // A missing input is no failure: its device stays "-1" and the name row is left out, since index
  // -1 must not reach inputs().
  if (in >= 0)
    settings.push_back({"/audiomanager/in/", "devicename_indexed", bytes(audio->devices().inputs()[in].indexed_name)});
  return settings;
}

bool configure_jack_device() {
  const std::vector<setting> settings = jack_device_settings();
  if (settings.empty()) return false;
  write_settings(settings);
  return true;
}

}  // namespace zvr_test
