#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/string.h>

#include "core/weak_pointer.h"
#include "gl/glsl_proxy.h"

class FramebufferObject;
class TiXmlElement;
class TiXmlNode;
class zvr_cached_media;
class zvr_effectbase;
class zvr_widget;

// What a scan of the effects folder found: every effect registered, and
// those of them that could not be loaded (each reported in the log).
struct t_effect_scan_result {
  int32_t registered = 0;
  int32_t failed = 0;
};

// The effect registry: finds the effect packs in the effects folder, owns
// one object per effect and is the one way the program uses effects, by
// name. renderWithFx renders one effect pass for one owner into a fresh
// pooled texture. One instance, created by the GL start-up and reached
// through g_effectmanager. Main thread only.
class zvr_effectmanager {
 public:
  // Needs the GL context: makes the framebuffer every pass renders into.
  zvr_effectmanager();
  ~zvr_effectmanager();
  zvr_effectmanager(const zvr_effectmanager&) = delete;
  zvr_effectmanager& operator=(const zvr_effectmanager&) = delete;

  // Registers what the effects folder holds now in place of every effect
  // there was. The new set is built first and then takes the old one's
  // place, so a frame drawn meanwhile still finds the effects in use; each
  // owner's parameter values go over to the new effect of the same name, by
  // parameter label. Load failures go to the log, never into a box; the
  // result counts them.
  t_effect_scan_result scan_effects();
  // The count of the last scan; "" when every effect loaded, else the
  // status line's note of how many could not.
  const t_effect_scan_result& last_scan() const { return last_scan_; }
  static wxString scan_summary(const t_effect_scan_result& scan);
  // The effect registered under the name, or null; loads nothing.
  zvr_effectbase* find(const wxString& name) const;
  // The registry takes the effect over.
  void register_effect(const wxString& name, zvr_effectbase* effect);
  // Whether the effect exists and is ready; reports FX002 or FX003 otherwise,
  // once per name until the next scan.
  bool load_effect(const wxString& name);
  // The same for an effect found under name earlier (null: not registered).
  bool load_effect(zvr_effectbase* effect, const wxString& name);

  // Changes whenever a registered effect may have gone or come (a scan, a
  // registration, a registry made anew), process-wide: a caller that keeps
  // what find gave it looks again when this differs.
  uint64_t generation() const { return generation_; }

  // One pass: the result texture (pooled, back to the pool at the next pool
  // service). An effect that cannot run (missing, not loaded, its pass
  // refused) passes its input texture through unchanged into that result,
  // reported once per name until the next scan. With no input to pass
  // (a pass sampling a medium): the default texture when the pass failed,
  // -33 when the effect does not exist or cannot be loaded. Width or height
  // 0 means the render size. Leaves the registry's framebuffer bound.
  int32_t renderWithFx(zvr_cached_media* medium, double width, double height,
                       uint32_t input_texture, const wxString& effect_name,
                       const zvr_wptr<zvr_widget>& owner);
  // The same pass with the effect found under effect_name earlier (null:
  // not registered), for a caller that keeps it between frames.
  int32_t renderWithFx(zvr_cached_media* medium, double width, double height,
                       uint32_t input_texture, zvr_effectbase* effect, const wxString& effect_name,
                       const zvr_wptr<zvr_widget>& owner);

  // Whether the last pass drew its effect (false: passed through or failed).
  bool last_pass_ran() const { return last_pass_ran_; }

  zvr_wptr<zvr_widget> get_parameter_widget(const wxString& effect_name,
                                            const zvr_wptr<zvr_widget>& owner, int32_t index);
  zvr_wptr<zvr_widget> get_color_widget(const wxString& effect_name,
                                        const zvr_wptr<zvr_widget>& owner, int32_t index);
  // Every parameter widget of the owner writes its element into `element`.
  void save_parameters(const wxString& effect_name, const zvr_wptr<zvr_widget>& owner,
                       TiXmlElement* element);
  // Parameter widget number index reads itself from the node.
  void load_parameter(const wxString& effect_name, const zvr_wptr<zvr_widget>& owner,
                      int32_t index, const TiXmlNode* node, int32_t context);

  // Case-insensitive order, the case-sensitive one deciding between equals.
  static int compare_effect_names(const wxString& a, const wxString& b);

  // Names offered to users (no "sys_" names), sorted.
  wxArrayString effect_names;
  // Every effect, in registration order; owned.
  std::vector<zvr_effectbase*> effects;
  // Keyed by the name's UTF-8 bytes.
  std::map<std::string, zvr_effectbase*> effects_by_name;
  wxFileName effects_folder;
  std::unique_ptr<FramebufferObject> framebuffer;

 private:
  // What the registry owns, in the members' layout; what it holds still
  // when it goes (a set replaced, a scan cut short) is deleted, last first.
  struct t_entries {
    wxArrayString names;
    std::vector<zvr_effectbase*> effects;
    std::map<std::string, zvr_effectbase*> by_name;
    t_entries() = default;
    t_entries(const t_entries&) = delete;
    t_entries& operator=(const t_entries&) = delete;
    ~t_entries();
    void add(const wxString& name, zvr_effectbase* effect);
  };
  // The registered effect, loaded; null (reported FX002 or FX003) otherwise.
  zvr_effectbase* loaded_effect(const wxString& name);
  zvr_effectbase* loaded_effect(zvr_effectbase* effect, const wxString& name);
  void delete_effects();
  // The input copied unchanged into the pass's output; false when the copy
  // program is not there.
  bool pass_through(uint32_t input_texture);
  // Logs `text` and shows it on the status line, unless a message of this
  // kind was given for the name since the last scan: a use each frame
  // reports once.
  void report_once(const char* kind, const wxString& name, const wxString& text);
  // Names (with their kind of message) reported since the last scan.
  std::set<std::string> reported_;
  zvr_glslproxy pass_through_program_;
  bool last_pass_ran_ = false;
  // Colour attachments past the first that a pass may have left attached.
  bool extra_attachments_ = true;
  uint64_t generation_ = 0;
  // Where register_effect puts effects while a scan builds the next set;
  // null otherwise.
  t_entries* building_ = nullptr;
  t_effect_scan_result last_scan_;
};

// The one registry; null before the GL start-up and after the shut-down.
extern zvr_effectmanager* g_effectmanager;
