/*
 * Turns a clip's OSC text commands, file paths and media library numbers into the medium it shows,
 * and reports that medium back. A name sent by OSC goes through take_media_or_keep_previous, which
 * sets a watch when the picture is still decoding; run_routes settles the watch on a later pass,
 * restores the former medium on failure and sends the postponed reply. The media objects belong to
 * the media cache, so the watch's pointers are looked up there before use. request_loadahead
 * stands apart: it runs on the loader's thread and works from sync_values alone.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>
#include <wx/intl.h>

#include "clips/clip.h"
#include "clips/clip_links.h"
#include "controls/control_drawing.h"
#include "core/config.h"
#include "core/float_compare.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "widgets/widget_registry.h"

namespace {

// Must hold the whole reply bundle, caller and path included. A reply that outgrows it makes the
// stream throw, and send_clip_info then logs the error and sends nothing.
constexpr std::size_t k_reply_buffer_size = 8192;
// Frame-cache files hold 50 frames each; a chunk is named by its first frame.
constexpr int32_t k_chunk_frames = 50;

// The integer division drops the remainder: frame 137 gives 137 / 50 = 2, so chunk 100.
int32_t chunk_of(int32_t frame) { return frame / k_chunk_frames * k_chunk_frames; }

zvr_cached_media* open_media(const wxString& name) {
  return g_globalmediacache ? g_globalmediacache->get_media(name) : nullptr;
}

}  // namespace

bool zvr_clip::receive_osc(const osc::ReceivedMessage& message, const wxString& caller) {
  return receive_command(message, caller);
}

bool zvr_clip::receive_command(const osc::ReceivedMessage& message, const wxString& caller) {
  if (message.ArgumentCount() == 0) return zvr_widget::receive_osc(message, caller);

  const wxString address = from_bytes(message.AddressPattern());
  // Tested before the arguments are read, so a message for the medium reaches it unaltered, caller
  // argument included.
  if (media && address.EndsWith("media")) return media->receive_command(message, caller);

  // With a caller the first argument carries it, whatever its type.
  osc::ReceivedMessage::const_iterator argument = message.ArgumentsBegin();
  if (!caller.empty()) ++argument;
  // A message that held nothing but the caller ends here, as does one whose command is not a
  // string; the base widget gets both.
  if (argument == message.ArgumentsEnd() || !argument->IsString()) return zvr_widget::receive_osc(message, caller);

  const wxString command = from_bytes(argument->AsStringUnchecked());
  const wxString lower = command.Lower();
  if (lower == "clipinfo") {
    send_clip_info(message, caller);
  } else if (lower == "clear") {
    set_media(nullptr, true);
    send_clip_info(message, caller);
  } else if (lower == "preview" && media) {
    send_preview(message, caller);
  } else {
    // Any other text names a medium. One that does not open leaves the clip
    // as it was, so that a mistyped name from a peer never blanks a show.
    zvr_cached_media* opened = open_media(command);
    if (!opened) {
      log_error("OSC: media does not open: " + command);
      send_clip_info(message, caller);
      return true;
    }
    // The reply tells what the clip took once a picture has decoded.
    take_media_or_keep_previous(opened, true, t_media_reply{message.AddressPattern(), caller});
  }
  return true;
}

void zvr_clip::send_clip_info(const osc::ReceivedMessage& message, const wxString& caller) {
  send_clip_info(std::string(message.AddressPattern()), caller);
}

// Takes the address as text because a postponed reply goes out after the message that asked for it
// is gone.
void zvr_clip::send_clip_info(const std::string& address, const wxString& caller) {
  std::vector<char> buffer(k_reply_buffer_size);
  try {
    osc::OutboundPacketStream p(buffer.data(), buffer.size());
    p << osc::BeginBundleImmediate << osc::BeginMessage("/zvr/reply");
    // UTF-8 whatever the locale: a path with accents must not arrive as "".
    if (!caller.empty()) p << to_bytes(caller).c_str();
    p << address.c_str();
    if (media) {
      // Kinds above 2 get no look-ahead (see request_loadahead) and count as complete without
      // asking the flag.
      const bool complete = media->get_type() > 2 || media->cache_complete.load() != 0;
      osc::int32 frames = 0, width = 0, height = 0;
      {
        // A still's loader thread sets the size once it has read the file.
        std::lock_guard<std::recursive_mutex> lock(media->frame_mutex);
        frames = static_cast<osc::int32>(media->frame_count);
        width = static_cast<osc::int32>(media->width);
        height = static_cast<osc::int32>(media->height);
      }
      p << frames << width << height << static_cast<osc::int32>(media->frame_time.load())
        << (complete ? "cachecomplete" : "notcachecomplete") << to_bytes(media->filename.GetFullPath()).c_str();
    } else {
      // Keeps the same six fields as a loaded medium's reply, so a receiver can read them by
      // position.
      p << osc::int32(0) << osc::int32(0) << osc::int32(0) << osc::int32(0) << "empty" << "empty";
    }
    p << osc::EndMessage << osc::EndBundle;
    if (const auto& send = clip_links().send_reply) send(p.Data(), p.Size());
  } catch (const osc::OutOfBufferMemoryException&) {
    log_error("IO013: No memory left to create osc packet");
  }
}

// Appends the chunks playback will reach in the coming seconds, one per second, so duplicates are
// possible at low speed. False means the clip has nothing to load ahead.
bool zvr_clip::request_loadahead(std::vector<int32_t>& chunks, int32_t seconds) {
  // Asked on the frame-cache loader's thread: only what the main thread
  // published is read.
  const t_clip_sync_values& v = sync_values;
  if (!v.has_media.load() || v.media_kind.load() > 2) return false;
  if (seconds < 0) {
    SingletonAccessor<zvr_config> cfg;
    seconds = cfg->get_int("/performance/", "video_disk_seconds_loadahead", 8);
  }
  const int32_t n = static_cast<int32_t>(v.frame_count.load());
  const double d = v.ms_per_frame.load();
  const int32_t c = static_cast<int32_t>(v.current_frame.load());
  const int32_t b = static_cast<int32_t>(n * static_cast<double>(v.keyin.load()));
  // The key range as a start and a length: 1000 frames with keys 0.2 and 0.8 give b = 200 and r =
  // 799 - 200 = 599. A zero length must not reach the modulo below.
  const int32_t r = static_cast<int32_t>((n - 1) * static_cast<double>(v.keyout.load())) - b;
  const double s = static_cast<double>(v.speed.load());

  // A medium without a frame duration cannot say how far a second goes.
  if (r == 0 || std::fabs(s) < k_double_tolerance || !(d > 0.0)) {
    chunks.push_back(chunk_of(c));
    return true;
  }
  const int32_t per_second = static_cast<int32_t>(s * (1000.0 / d));
  // At speed 1 and 40 ms a frame the step is 25 frames. Fast forward play is held to 50, so that
  // no chunk in between is skipped.
  const int32_t step = per_second <= k_chunk_frames ? per_second : k_chunk_frames;
  // The last frame, not the frame count: chunk N may not exist.
  const int32_t last = std::max(n - 1, 0);
  int32_t h = c - b;
  for (int32_t i = 0; i < seconds; ++i) {
    // Wraps at the key range: with b = 200, r = 599 and step 25, frame 780 (h = 580) is followed
    // by h = 605, which gives frame 206 and chunk 200.
    const int32_t frame = std::clamp(b + h % r, 0, last);
    chunks.push_back(chunk_of(frame));
    h += step;
  }
  return true;
}

void zvr_clip::update_preview(int32_t width, int32_t height, bool use_program) {
  // Must come first: it sets the output texture and decides whether the picture is direct, which
  // selects the matrix passed on.
  render_frame();
  zvr_previewable::render_preview(output_texture, *this, width, height, use_program,
                                  direct_picture ? output_texture_matrix.data() : nullptr);
}

void zvr_clip::take_media_or_keep_previous(zvr_cached_media* new_media, bool rewind, const t_media_reply& reply) {
  const zvr_cached_media* const previous = media;
  take_commanded_media(new_media, rewind);
  // The medium is compared again because an overridden take_commanded_media decides what the clip
  // really holds.
  const bool pending = new_media && media == new_media &&
                       new_media->decode_state() == zvr_cached_media::t_decode_state::pending;
  if (pending) {
    // Set after the medium is taken, since set_media forgets any watch. The path is stored here so
    // that a failure can still be named if the medium has left the cache.
    watched_media_ = std::make_unique<t_watched_media>(
        t_watched_media{new_media, previous, new_media->filename.GetFullPath(), rewind, reply});
    // Puts the clip in the update set so that run_routes gets to settle the watch.
    if (g_widgetregistry) g_widgetregistry->add_to_update_set(zvr_wptr<zvr_widget>(this));
    return;
  }
  if (new_media && media == new_media && new_media->decode_state() == zvr_cached_media::t_decode_state::failed) {
    const std::string name = to_bytes(new_media->filename.GetFullPath());
    set_media(cached(previous), rewind);
    decoded_media_failed(from_bytes(name));
  }
  if (!reply.address.empty()) send_clip_info(reply.address, reply.caller);
}

void zvr_clip::run_routes() {
  zvr_widget::run_routes();
  settle_watched_media();
}

// Compares addresses without following the pointer, so a medium that has been destroyed can be
// asked about.
zvr_cached_media* zvr_clip::cached(const zvr_cached_media* medium) {
  if (!medium) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
  // One forgotten or rebuilt meanwhile has no entry pointing at it any more.
  for (const auto& entry : zvr_globalmediacache::media_map())
    if (entry.second == medium) return entry.second;
  return nullptr;
}

void zvr_clip::settle_watched_media() {
  if (!watched_media_) return;
  zvr_cached_media* const watched = cached(watched_media_->medium);
  const zvr_cached_media::t_decode_state state =
      watched ? watched->decode_state() : zvr_cached_media::t_decode_state::failed;
  if (state == zvr_cached_media::t_decode_state::pending) return;
  // Moved out before set_media, which forgets the watch and would destroy the data still needed
  // below. It also makes the next pass return at once.
  const std::unique_ptr<t_watched_media> settled = std::move(watched_media_);
  if (state == zvr_cached_media::t_decode_state::failed) {
    // If the previous medium has left the cache too, this is null and the clip ends up empty.
    set_media(cached(settled->previous), settled->rewind);
    decoded_media_failed(settled->name);
  }
  if (!settled->reply.address.empty()) send_clip_info(settled->reply.address, settled->reply.caller);
}

void zvr_clip::take_commanded_media(zvr_cached_media* taken, bool rewind) { set_media(taken, rewind); }

void zvr_clip::decoded_media_failed(const wxString& name) {
  log_info_text("The clip has what it had again: " + name + " did not decode");
}

// Unlike a name sent by OSC, a path that does not open empties the clip.
void zvr_clip::open_file(const wxString& path) {
  set_media(open_media(path), true);
  release_preview_texture();
}

void zvr_clip::open_media_library_entry() {
  float file = file_receiver.getValue();
  float folder = folder_receiver.getValue();
  const float factor = io_media_factor();
  // A value below 1 is a fraction of the range, from 1 up it is the number itself: with a factor
  // of 100, 0.25 becomes 25 while 3 stays 3.
  if (file < 1.0f) file *= factor;
  if (folder < 1.0f) folder *= factor;
  const int32_t file_number = static_cast<int32_t>(file);
  const int32_t folder_number = static_cast<int32_t>(folder);

  wxString path;
  const t_clip_links& links = clip_links();
  if (!links.citp_media_server_running || !links.citp_media_server_running()) {
    log_error("IO009:No CITP Media Server open, check CITP/Art-Net configuration");
  } else {
    wxString base;
    {
      SingletonAccessor<zvr_config> cfg;
      base = cfg->get_string("/windows/misc/preload", "media_base_lib_path", "");
    }
    if (!base.empty() && links.media_library_path) path = links.media_library_path(folder_number, file_number);
  }

  if (!path.empty()) {
    media_library_folder = folder_number;
    media_library_file = file_number;
    open_file(path);
  } else {
    // Reached when no server runs, no base path is set or the lookup finds nothing: the numbers
    // return to 0 and the clip is emptied.
    media_library_folder = 0;
    media_library_file = 0;
    set_media(nullptr, true);
  }
}

void zvr_clip::update_help_texts() {
  // The general text goes first; the two text kinds then replace it, and other media keep it.
  set_label(wxGetTranslation("Clip: '+' creates a Layer"));
  if (!media) return;
  if (media->get_type() == media_kind::text) set_label(wxGetTranslation("Text media. Doubleclick media to change text"));
  if (media->get_type() == media_kind::rich_text) set_label(wxGetTranslation("Rich Text"));
}

void zvr_clip::set_title(const wxString& text) { title_button.text = text; }
// Pads with zeros to four digits: 7 shows as 0007, while 12345 stays whole.
void zvr_clip::show_int(int32_t n) { set_title(wxString::Format("%04i", n)); }
void zvr_clip::show_float(float x) { set_title(wxString::Format("%.3f", x)); }
