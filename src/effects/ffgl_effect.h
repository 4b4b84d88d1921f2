#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include <wx/string.h>

#include "effects/effect_base.h"
#include "effects/ffgl_framebuffer.h"
#include "platform/ffgl_plugin.h"

// What one owner of a plug-in effect has of its own: the framebuffer the
// plug-in draws into and the plug-in instance.
struct t_ffgl_owner_instance {
  t_ffgl_framebuffer framebuffer;
  zvr_platform::ffgl_plugin instance;
};

// A FreeFrame GL plug-in as an effect of the registry: its parameters become
// sliders like any effect's, every owner has its own plug-in instance and
// framebuffer, and a pass hands the owner's current frame to the plug-in.
// Main thread only, with the GL context current.
class zvr_fxffgl : public zvr_effectbase {
 public:
  zvr_fxffgl();
  ~zvr_fxffgl() override;

  // The plug-in is loaded per owner, on first use; false only when the scan
  // found it cannot be loaded at all (reported then), so that its passes
  // pass their pictures through instead of trying it again every frame.
  bool load() override { return loadable; }
  // False (state restored, nothing to draw) when the plug-in did not
  // process the frame.
  bool apply(zvr_cached_media* medium, uint32_t input_texture, const zvr_wptr<zvr_widget>& owner,
             double width, double height) override;
  void forget_owner(const zvr_wptr<zvr_widget>& owner) override;

  // (Re)makes the entry's framebuffer and plug-in instance for a size.
  bool instantiate(int32_t width, int32_t height, t_ffgl_owner_instance& entry);
  // Scan time: fills `parameters` from a trial instance at 320 x 240; false
  // (reported "FX001: Cannot load FFGL Plugin ") when that cannot be made,
  // and the effect then has no parameters.
  bool read_parameters();

  // The full path of the plug-in binary inside its bundle.
  wxString plugin_path;
  // Whether the last read_parameters could make an instance.
  bool loadable = true;
  // Keyed by the owner's address, as the parameter widgets are.
  std::map<const zvr_widget*, std::unique_ptr<t_ffgl_owner_instance>> instances;

 private:
  // The FX001 line for a plug-in that could not be made.
  void report_load_failure(const std::string& reason) const;
};
