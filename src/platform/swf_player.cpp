// The player's shut-down.
#include "platform/swf_player.h"

namespace zvr_platform {
namespace swf {

void release_player() {
  set_render_handler(nullptr);
  register_file_opener(nullptr);
  register_log_receiver(nullptr);
}

}  // namespace swf
}  // namespace zvr_platform
