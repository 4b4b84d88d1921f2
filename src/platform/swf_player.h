#pragma once
// The program's small SWF player: header and frame facts of FWS and CWS
// movies, the tag walk, and the drawing of shapes and morph shapes (straight
// and quadratic edges; flat, gradient and bitmap fills), static text and
// text fields in embedded fonts, sprites with their own timelines and
// buttons in their up state, as the placement tags arrange them, masks
// among them. Of scripting only the frame actions stop, play and goto are
// carried out. Everything runs on the main thread; drawing needs the GL context.
#include "platform/swf_player_file.h"
#include "platform/swf_player_header.h"
#include "platform/swf_player_instance.h"
#include "platform/swf_player_movie.h"
#include "platform/swf_player_render.h"

namespace zvr_platform {
namespace swf {

// Drops the process-wide registrations (opener, log receiver, handler).
void release_player();

}  // namespace swf
}  // namespace zvr_platform
