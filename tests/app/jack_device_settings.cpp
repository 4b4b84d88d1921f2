#include "jack_device_settings.h"

#include <vector>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "media/audio_manager.h"

namespace zvr_test {

bool configure_jack_device() {
  zvr_shutting_down = false;  // a session closed before leaves it set, and no manager opens then
  SingletonAccessor<zvr_config> cfg;
  cfg->set_bool("/audiomanager/out/", "open_audio", true);
  bool opened = false;
  {
    SingletonAccessor<zvr_audiomanager> audio;
    const auto position = [&](const std::vector<t_audiodevice>& list) {
      for (size_t i = 0; i < list.size(); ++i)
        if (audio->host_api_name(list[i]) == L"JACK Audio Connection Kit") return static_cast<int>(i);
      return -1;
    };
    const int out = position(audio->devices().outputs());
    const int in = position(audio->devices().inputs());
    opened = out >= 0 && audio->open_stream(out, 48000.0, 0.1, in) == 0;
    if (opened) audio->store_settings();
  }
  return opened && cfg->save();
}

}  // namespace zvr_test
