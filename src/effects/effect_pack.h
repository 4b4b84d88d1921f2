#pragma once
#include <wx/string.h>

#include "effects/effect_base.h"
#include "effects/pack_archive.h"

// A GLSL effect read from a zip effect pack: its textures are extracted
// into the private temporary folder and its shader source is preprocessed
// and compiled on the first load. What the pack may unpack to is bounded
// before anything is inflated.
class zvr_fxpack : public zvr_effectbase {
 public:
  zvr_fxpack() = default;
  ~zvr_fxpack() override = default;

  // True once the pack's shader compiled its way through the preprocessor.
  // A failed load is reported once and stays failed: the registry makes the
  // effect anew when it reads the folder again.
  bool load() override;

  wxString pack_path;  // the pack file's full path
  t_pack_limits limits;
  bool loaded = false;
  bool failed = false;

 private:
  bool load_pack();
};

// Whether a pack entry's file name can be written into the extraction
// folder as it stands: not empty, no folder part, not "." or "..".
bool is_plain_entry_name(const wxString& file_name);
