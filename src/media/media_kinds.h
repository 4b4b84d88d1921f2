#pragma once
#include <cstdint>
#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

class zvr_cached_media;

// How a movie file is played: from the file (the external codec), from its
// frame cache (the internal one), or neither because it is no movie.
enum class t_codec_choice { none, external, internal };

// The kind codes of zvr_cached_media::get_type.
namespace media_kind {
inline constexpr int32_t unknown = -1;
inline constexpr int32_t internal_cached = 0;
inline constexpr int32_t picture_folder = 1;
inline constexpr int32_t still_picture = 3;
inline constexpr int32_t flash = 4;
inline constexpr int32_t live_capture = 5;
inline constexpr int32_t movie = 6;
inline constexpr int32_t video_matrix_bridge = 7;
inline constexpr int32_t text = 8;
inline constexpr int32_t rich_text = 9;
inline constexpr int32_t video_bridge = 10;
// Kinds whose frames live in frame slots and frame-cache chunks.
inline constexpr bool uses_cache_chunks(int32_t kind) { return kind >= 0 && kind <= 2; }
}  // namespace media_kind

// What the media factory needs of each kind of medium. A kind's unit fills
// in its entries when the kind becomes part of the program (before the media
// cache is created); an empty maker means the kind is not built in, and the
// factory then treats its files as of no known type. Main thread.
struct t_media_kinds {
  // A new, unopened medium of the kind.
  using maker = std::function<zvr_cached_media*()>;
  // Constructs the kind at `place` (storage of a destroyed medium of the same
  // kind) when not null, else allocates a new one.
  using placing_maker = std::function<zvr_cached_media*(void* place)>;

  maker internal_cached;         // kind 0, zvr_internal_cached_media
  maker picture_folder;          // kind 1, zvr_cachedpicturefolder
  placing_maker still_picture;   // kind 3, zvr_cached_pic; rebuilt in place on reload
  placing_maker flash;           // kind 4, zvr_cached_swf; rebuilt in place on reload
  maker live_capture;            // kind 5, zvr_livecapture
  maker movie;                   // kind 6, zvr_ffmpegmedia
  maker video_matrix_bridge;     // kind 7, zvr_mediaclassjitter (opened with its index as the name)
  maker text;                    // kind 8, zvr_cachedtext
  maker rich_text;               // kind 9, zvr_cachedrichtext
  maker video_bridge;            // kind 10, zvr_videobridge

  // zvr_ffmpegmedia::choose_codec: external makes the movie kind, internal
  // the internal cached kind, for this opening (stored or not).
  std::function<t_codec_choice(const wxString& path)> choose_codec;
  // The picture folder's image-sequence collection around a file: fills the
  // files and returns the number of digits of the running number.
  std::function<int32_t(const wxString& path, wxArrayString& files)> collect_image_sequence;
  // zvr_cachedtext::edit_text and zvr_cachedrichtext::edit: the medium's
  // name, or "(zvr_no_text)" / "(zvr_no_richtext)" when the user cancelled.
  std::function<wxString(zvr_cached_media* medium, const wxString& name)> edit_text;
  std::function<wxString(zvr_cached_media* medium, const wxString& name)> edit_richtext;
  // zvr_livecapture::isKnown and the device list (capture device
  // descriptions and "Syphon/" + application + "/" + server names).
  std::function<bool(const wxString& device)> is_known_live_device;
  std::function<wxArrayString()> list_live_devices;
};

// The one table of the program.
t_media_kinds& media_kinds();
