#pragma once
#include <wx/string.h>

#include "effects/effect_base.h"

// A GLSL effect read from a zip effect pack: its textures are extracted
// into the private temporary folder and its shader source is preprocessed
// and compiled on the first successful load.
class zvr_fxpack : public zvr_effectbase {
 public:
  zvr_fxpack() = default;
  ~zvr_fxpack() override = default;

  // True once the pack's shader compiled its way through the preprocessor;
  // a failed load is tried again from the start on the next call.
  bool load() override;

  wxString pack_path;  // the pack file's full path
  bool loaded = false;

 private:
  void extract_textures();
};

// Whether a pack entry's file name can be written into the extraction
// folder as it stands: not empty, no folder part, not "." or "..".
bool is_plain_entry_name(const wxString& file_name);
