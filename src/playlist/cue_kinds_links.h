#pragma once
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

class zvr_cached_media;
class zvr_iobase;

// What the cue kinds reach of parts of the program that are not built into
// the playlist: the show editor's keystone widget and jump flag, the text
// medium, and the devices the send cues write to (tests put their own in).
// Each entry is filled in by the unit that provides it; an empty entry
// answers as documented. Main thread only.
struct t_cue_links {
  // The keystone editor loads the file, which exists, never asking for
  // another. Empty: a keystone cue is reported ("PL002") and skipped.
  std::function<void(const wxString& path)> load_keystone;
  // Gives the text medium the text and renders it. Empty: the program's
  // text medium's own set_text.
  std::function<void(zvr_cached_media& medium, const wxString& text)> set_text;
  // The show editor's jump flag := 1. Empty: nothing.
  std::function<void()> raise_jump_flag;
  // The devices "Send DMX" and "Send MIDI" write to. Empty: the program's
  // DMX device and MIDI device (either may be absent).
  std::function<zvr_iobase*()> dmx_device;
  std::function<zvr_iobase*()> midi_device;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};

// The one table of the program.
t_cue_links& cue_links();
