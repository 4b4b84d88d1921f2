#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "core/file_saveable.h"

class zvr_cached_media;

// Kinds and lifetime tags of pooled textures (get_pooled_texture).
namespace pooled_texture {
inline constexpr int32_t kind_dxt1 = 0;
inline constexpr int32_t kind_dxt5 = 1;
inline constexpr int32_t kind_uncompressed = 2;
inline constexpr int32_t tag_one_pass = 0;   // back with recycle_textures(0)
inline constexpr int32_t tag_one_frame = 1;  // back at the next pool service
inline constexpr int32_t tag_held = 2;       // until given back
}  // namespace pooled_texture

// One loaded and recorded cache chunk of a medium: frames first_frame ..
// last_frame, occupying `bytes`.
struct tloadproto {
  zvr_cached_media* medium = nullptr;
  int32_t first_frame = 0;
  int32_t last_frame = 0;
  int64_t bytes = 0;
};

// The one media cache of the program: every open medium once, keyed by the
// name it was opened under, the factory that makes media from names, the
// name lists of the media choices, the texture pool with the memory budget
// and the load requests. Reached through g_globalmediacache.
class zvr_globalmediacache : public zvr_filesaveable {
 public:
  // One pooled texture.
  struct t_texture {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t created = 0;  // frame time (ms) at creation
    int32_t tag = 0;      // 0 one pass or released, 1 one frame, 2 until released
    int32_t kind = 0;     // 0 DXT1, 1 DXT5, 2 uncompressed
    uint32_t format = 0;  // the format asked for (a GL enumerant)
    uint32_t name = 0;    // the GL texture
  };
  using t_media_map = std::map<wxString, zvr_cached_media*>;

  // The start-up: lists, free memory, texture pool with the placeholders,
  // cache threads, FreeImage, prototypes, bridges and live devices; then
  // g_globalmediacache points here. Main thread, GL context current.
  zvr_globalmediacache();
  // Stops the cache threads, unloads every chunk, deletes every medium and
  // empties the texture pool. Main thread, GL context current.
  ~zvr_globalmediacache() override;

  // The "Open Media" dialog's choice goes to the show editor.
  bool load_files(wxArrayString paths) override;

  // ---- the factory (media_factory.cpp) ----
  // The medium for a name, opened and entered on first use; none when no kind
  // applies or the opening fails (reported). `internal` media are not listed;
  // `reload` opens anew (still pictures and Flash are rebuilt in place).
  zvr_cached_media* get_media(const wxString& name, bool internal = false, bool reload = false);
  bool open_live_device(const wxString& device);
  // Takes the medium of that name out of the map when no clip shows it, so
  // the next opening makes it anew; it is kept (retired) until the cache
  // goes, as anything still holding it may read it. Main thread.
  enum class t_forget { not_cached, in_use, forgotten };
  t_forget forget_unused_medium(const wxString& name);
  // The map slot of that name (a new one holding none). Hold media_map_mutex.
  static zvr_cached_media*& media_entry(const wxString& name);
  // Hands files to the widget at the window point; (-1, names, -1) and drops
  // on no widget go to the show editor; no names makes an empty clip.
  void open_files_at(int32_t x, const wxArrayString& names, int32_t y);
  // True when the path named a missing file and now names an existing one
  // in a replacement folder the operator chose (main thread, when enabled).
  bool resolve_missing_path(wxString& path);
  // The image-sequence question's pattern: the base name with its running
  // number of `digits` characters shown as 'X', "." and the extension.
  static wxString sequence_pattern(const wxString& file, int32_t digits);

  // ---- texture pool (texture_pool.cpp); main thread ----
  static uint32_t get_pooled_texture(uint32_t width, uint32_t height, int32_t tag, int32_t kind,
                                     uint32_t format);
  // Back to the free textures, the caller's name zeroed; unknown names are
  // left alone, the default texture stays in use.
  static void release_pooled_texture(uint32_t& name);
  // Gives a texture in use another lifetime tag (a one-frame result kept
  // across frames, or a kept one let go at the next service); false for a
  // texture not in use, unknown, or the default texture.
  static bool retag_pooled_texture(uint32_t name, int32_t tag);
  // The texture is in use with that tag (a pool emptied meanwhile has none).
  static bool pooled_texture_in_use(uint32_t name, int32_t tag);
  static void recycle_textures(int32_t tag);
  // Deletes the free textures with a tag up to 1.
  static void purge_free_textures();
  static void clear_texture_pool();
  // Copies a rectangle of the source into the destination as a new RGBA level 0.
  static void copy_texture(uint32_t destination, uint32_t source, int32_t x, int32_t y, int32_t width,
                           int32_t height);
  static int64_t texture_bytes(const t_texture& texture);
  static int64_t texture_bytes_total();
  // The pool's record of a texture; false for a texture made elsewhere.
  static bool find_pooled_texture(uint32_t name, t_texture& record);
  static bool is_free_texture(uint32_t name);
  static std::size_t free_texture_count();
  static std::size_t used_texture_count();

  // ---- memory budget and per-frame service (memory_budget.cpp) ----
  // Budget in bytes (kept after its first computation), pressure level 0..4
  // (2 x used / budget) and the bytes in use (pooled textures + frame data).
  static void get_memory_state(double& budget, int32_t& level, int64_t& used);
  // Tests: the next get_memory_state computes the budget again.
  static void forget_memory_budget();
  // Every frame: purge at level 2 and above, one-frame textures back, every medium's service.
  static void service_pools();

  // ---- load requests; hold load_request_mutex ----
  static std::list<tloadproto>& load_protos_of(zvr_cached_media* medium);
  static std::recursive_mutex& load_request_mutex();

  // ---- process-wide state ----
  static t_media_map& media_map();
  static std::recursive_mutex& media_map_mutex();
  // Held by whoever works with or deletes media taken from the map.
  static std::recursive_mutex& media_use_mutex();
  // Free memory found at start-up, the base of the relative budget.
  static int64_t startup_free_memory;
  static int32_t max_texture_size;
  // The placeholders (pooled, tag 2); 0 while no cache exists.
  static uint32_t default_texture;
  static uint32_t transparent_texture;
  static uint32_t pattern_texture;

  // The name lists of the media choices; changed under media_map_mutex.
  wxArrayString all_media;
  wxArrayString movies;        // movies and picture folders
  wxArrayString live_devices;  // live capture and video-matrix bridges
  wxArrayString flash_media;
  wxArrayString stills;
  wxArrayString text_prototypes;
  wxArrayString richtext_prototypes;
  wxArrayString capture_devices;  // found at start-up

 private:
  void create_placeholders();
  void open_startup_media();
  // Appends and, when asked, sorts by lower-case base name.
  static void add_to_list(wxArrayString& list, const wxString& name, bool sort);
  static void refresh_choices();
  // The medium under a key naming the same file as full_path, or none.
  static zvr_cached_media* find_same_file(const wxString& full_path);
  // Makes a medium of the kind the name decides; none when no kind applies.
  zvr_cached_media* make_for_name(const wxString& name, const wxString& full_path, bool reload,
                                  bool& rebuilt_in_place, bool& give_none);
  zvr_cached_media* rebuild_in_place(const wxString& name, int32_t type);
  bool read_as_sequence(const wxString& full_path);

  // Media replaced in the map by a reload; still shown by their clips, deleted at shut-down.
  std::vector<zvr_cached_media*> retired_media;
  // resolve_missing_path: old folder -> the folder chosen for it, this run only.
  std::map<wxString, wxString> replacement_folders;
  // For copy_texture; owned by the cache.
  static uint32_t shared_framebuffer;
};

// The one media cache; set at the end of its construction, emptied by its destructor.
extern zvr_globalmediacache* g_globalmediacache;

// The size of a texture: pooled ones from their record, others asked from
// OpenGL every time (with a debug-level performance warning).
void getTexSizeCached(uint32_t name, int32_t& width, int32_t& height);
