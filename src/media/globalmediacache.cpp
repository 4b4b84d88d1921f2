// The media cache's life: start-up, shut-down, name lists, load requests.
#include <GL/glew.h>

#include "media/globalmediacache.h"

#include <algorithm>
#include <exception>
#include <wx/filename.h>
#include <wx/intl.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "media/cached_media.h"
#include "media/media_cache_hooks.h"
#include "media/media_debug_log.h"
#include "media/media_kinds.h"
#include "media/memcachefile.h"
#include "platform/system_memory.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

zvr_globalmediacache* g_globalmediacache = nullptr;

int32_t zvr_globalmediacache::max_texture_size = 0;
uint32_t zvr_globalmediacache::default_texture = 0;
uint32_t zvr_globalmediacache::transparent_texture = 0;
uint32_t zvr_globalmediacache::pattern_texture = 0;

namespace {

// Built on first use, like the mutexes and the media map below, so other units may reach it during
// static initialisation.
std::map<zvr_cached_media*, std::list<tloadproto>>& load_requests() {
  static std::map<zvr_cached_media*, std::list<tloadproto>> requests;
  return requests;
}

// Fills the bound placeholder texture.
void fill(uint32_t texture, int32_t width, int32_t height, GLenum format, const unsigned char* pixels) {
  glBindTexture(GL_TEXTURE_2D, texture);
  // Rows here are tightly packed: a one-pixel RGB row is 3 bytes, not padded to 4. The usual
  // alignment of 4 is put back after the upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Sets the parameters of whichever texture is bound at the time of the call.
void nearest_filtering() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

}  // namespace

zvr_globalmediacache::t_media_map& zvr_globalmediacache::media_map() {
  static t_media_map map;
  return map;
}

std::recursive_mutex& zvr_globalmediacache::media_map_mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::recursive_mutex& zvr_globalmediacache::media_use_mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::recursive_mutex& zvr_globalmediacache::load_request_mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Adds an empty list for a medium that has none. It takes no lock itself; the destructor clears
// the same map under load_request_mutex.
std::list<tloadproto>& zvr_globalmediacache::load_protos_of(zvr_cached_media* medium) {
  return load_requests()[medium];
}

// Asking for an unknown name inserts it with a null medium, so readers of the map have to expect
// null entries. No lock is taken here; the constructor holds media_map_mutex around its use.
zvr_cached_media*& zvr_globalmediacache::media_entry(const wxString& name) { return media_map()[name]; }

// Needs a current GL context, as it makes textures and a framebuffer. The steps build on each
// other: the pool is cleared before the placeholders are taken from it, and the SWF player is
// installed before any start-up media is opened.
zvr_globalmediacache::zvr_globalmediacache()
    : zvr_filesaveable("Footage", "Media files (*.jpg;*.avi;*.swf;*.*)|*.jpg;*.avi;*.swf;*.*",
                       _("Open Media"), true) {
  startup_free_memory = zvr_platform::free_memory_bytes();

  clear_texture_pool();
  GLuint framebuffer = 0;
  if (glGenFramebuffersEXT) glGenFramebuffersEXT(1, &framebuffer);  // without it copy_texture does nothing
  shared_framebuffer = framebuffer;
  // Static and asked for once; a later cache object reuses the value.
  if (max_texture_size == 0) {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    max_texture_size = size;
  }
  create_placeholders();

  // The hooks are read during construction, so media kinds have to fill them in beforehand. An
  // empty hook is skipped.
  t_media_cache_hooks& hooks = media_cache_hooks();
  if (hooks.start_cache_writer) hooks.start_cache_writer();
  media_log_debug("zvr_queueingcacheloader", "zvr_queueingcacheloader warning: cache warmup disabled");
  if (hooks.start_cache_loader) hooks.start_cache_loader();

  {
    std::lock_guard<std::recursive_mutex> lock(media_map_mutex());
    FreeImage_Initialise(TRUE);
    text_prototypes.Add(_("New text"));
    refresh_choices();
    richtext_prototypes.Add(_("New Richtext"));
    richtext_prototypes.Add(_("Edit Richtext"));
    refresh_choices();
    if (hooks.install_swf_player) hooks.install_swf_player();
    open_startup_media();
  }
  // Set last, so the global pointer does not lead to this cache while it is still being built.
  g_globalmediacache = this;
}

void zvr_globalmediacache::create_placeholders() {
  const unsigned char black[3] = {0, 0, 0};
  default_texture = get_pooled_texture(1, 1, 2, 2, GL_RGB);
  fill(default_texture, 1, 1, GL_RGB, black);

  const unsigned char clear[4] = {0, 0, 0, 0};
  transparent_texture = get_pooled_texture(1, 1, 2, 2, GL_RGBA);
  fill(transparent_texture, 1, 1, GL_RGBA, clear);

  // Opaque white, left bound for whoever draws untextured next.
  const unsigned char white[4] = {255, 255, 255, 255};
  const uint32_t white_texture = get_pooled_texture(1, 1, 2, 2, GL_RGBA);
  // Runs before fill binds the texture by name, so it relies on get_pooled_texture leaving the new
  // texture bound. The pattern texture below depends on the same.
  nearest_filtering();
  fill(white_texture, 1, 1, GL_RGBA, white);

  const unsigned char light[4] = {153, 153, 153, 46};
  const unsigned char dark[4] = {46, 46, 46, 46};
  unsigned char checker[16];
  const unsigned char* order[4] = {light, dark, dark, light};
  // Lays out four RGBA texels of 4 bytes each: light, dark in the first row and dark, light in the
  // second. With GL_REPEAT the 2x2 tile continues as a checkerboard.
  for (int i = 0; i < 4; ++i) std::copy(order[i], order[i] + 4, checker + i * 4);
  pattern_texture = get_pooled_texture(2, 2, 2, 2, GL_RGBA);
  nearest_filtering();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  fill(pattern_texture, 2, 2, GL_RGBA, checker);
  glBindTexture(GL_TEXTURE_2D, white_texture);
}

// The caller holds media_map_mutex, since media_entry does not lock. Bridges come first and do not
// depend on the live setting.
void zvr_globalmediacache::open_startup_media() {
  SingletonAccessor<zvr_config> cfg;
  const t_media_kinds& kinds = media_kinds();

  const int32_t bridges = cfg->get_int("/media/jitter_bridges/", "open", 0);
  // The index is also the name each bridge opens: a setting of 2 tries "0" and "1", the default of
  // 0 tries none.
  for (int32_t i = 0; i < bridges && kinds.video_matrix_bridge; ++i) {
    zvr_cached_media* bridge = kinds.video_matrix_bridge();
    if (!bridge) continue;
    bool opened = false;
    try {
      opened = bridge->openVerifyInit(wxString::Format("%d", i));
    } catch (...) {
      // A bridge that throws is one that did not open; start-up goes on.
      opened = false;
    }
    // An opened bridge passes to the media map, which deletes it at shut-down; one that did not
    // open is deleted here.
    if (opened) {
      const wxString key = bridge->filename.GetFullPath();
      media_entry(key) = bridge;
      all_media.Add(key);
      live_devices.Add(key);
    } else {
      delete bridge;
    }
  }

  if (!cfg->get_bool("/media/live/", "open", true)) return;
  // One try covers the whole list, so a device that throws ends the opening of those after it,
  // unlike the bridges, which are caught one by one.
  try {
    if (kinds.list_live_devices)
      for (const wxString& device : kinds.list_live_devices()) capture_devices.Add(device);
    const bool ignore_unknown = cfg->get_bool("/media/live/", "ignoreunknown", true);
    for (const wxString& device : capture_devices) {
      // Without the is_known_live_device hook no device counts as known, and with ignoreunknown on
      // none from the list is opened. Skipped devices still stand in capture_devices.
      const bool known = kinds.is_known_live_device && kinds.is_known_live_device(device);
      if (ignore_unknown && !known) continue;
      open_live_device(device);
    }
    // Asked for whatever the device list holds, and not subject to the ignoreunknown filter.
    open_live_device("Zorvander_01");
  } catch (...) {
    log_error("ME001:Cannot open live device ");
  }
}

zvr_globalmediacache::~zvr_globalmediacache() {
  // The writer and loader stop before the chunks, requests and media are torn down, and before
  // this thread takes the map mutex.
  t_media_cache_hooks& hooks = media_cache_hooks();
  if (hooks.stop_cache_writer) hooks.stop_cache_writer();
  if (hooks.stop_cache_loader) hooks.stop_cache_loader();

  std::lock_guard<std::recursive_mutex> map_lock(media_map_mutex());
  unload_all_cache_chunks();
  {
    std::lock_guard<std::recursive_mutex> lock(load_request_mutex());
    load_requests().clear();
  }
  {
    std::lock_guard<std::recursive_mutex> use_lock(media_use_mutex());
    t_media_map& map = media_map();
    while (!map.empty()) {
      zvr_cached_media* medium = map.begin()->second;
      // The entry leaves the map before the medium is deleted, so the map no longer leads to it
      // while its destructor runs. If one medium stands under "a" and "b", the pass for "a" sets
      // "b" to null, and the later delete of null does nothing.
      map.erase(map.begin());
      // One medium may stand under several names: delete it once.
      for (auto& entry : map)
        if (entry.second == medium) entry.second = nullptr;
      delete medium;
    }
    for (zvr_cached_media* medium : retired_media) delete medium;
    retired_media.clear();
  }
  // Comes after the media, because a Flash medium still drops its movie instance and definition in
  // its destructor.
  if (hooks.release_swf_player) hooks.release_swf_player();

  FreeImage_DeInitialise();
  clear_texture_pool();
  // The placeholders came from the pool just cleared, so their names must not be used any more.
  default_texture = 0;
  transparent_texture = 0;
  pattern_texture = 0;
  GLuint framebuffer = shared_framebuffer;
  if (framebuffer != 0 && glDeleteFramebuffersEXT) glDeleteFramebuffersEXT(1, &framebuffer);
  shared_framebuffer = 0;
  // Leaves the global pointer alone when it refers to another cache object.
  if (g_globalmediacache == this) g_globalmediacache = nullptr;
}

// The result is fixed and does not tell whether the files could be opened.
bool zvr_globalmediacache::load_files(wxArrayString paths) {
  open_files_at(-1, paths, -1);
  return true;
}

// Sorts the whole list, not just the new entry, by file name without folder or extension and
// ignoring case: "/z/apple.jpg" comes before "/b/Zoo.avi". Names that compare equal, such as
// "clip.avi" and "Clip.jpg", keep the order they had.
void zvr_globalmediacache::add_to_list(wxArrayString& list, const wxString& name, bool sort) {
  list.Add(name);
  if (!sort) return;
  std::stable_sort(list.begin(), list.end(), [](const wxString& a, const wxString& b) {
    return wxFileName(a).GetName().Lower() < wxFileName(b).GetName().Lower();
  });
}

void zvr_globalmediacache::refresh_choices() {
  if (media_cache_hooks().refresh_media_choices) media_cache_hooks().refresh_media_choices();
}
