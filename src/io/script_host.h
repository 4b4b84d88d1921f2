#pragma once
// What map-line scripts reach of the parts of the program that sit above the
// IO library (renderer, clips, media, keystone). The program fills these in
// at start-up; an empty entry means "not available": the script call then
// acts as the Parts say for a missing object. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

class zvr_cached_media;
class zvr_widget;

// A keystone element as the "grabber" class sees it.
class zvr_script_grab_source {
 public:
  virtual ~zvr_script_grab_source() = default;
  virtual wxString element_name() const = 0;
  // 0 x 0 for elements that are not grabbers.
  virtual void grab_size(int32_t& width, int32_t& height) const = 0;
  // Copies the last read-back pixels into 4 * width * height zeroed bytes:
  // RGBA pixels, or RGB pixels leaving the tail zero.
  virtual void copy_pixels(uint8_t* bytes) const = 0;
};

struct t_script_host {
  // Asks the renderer for a screenshot under that name inside its screenshot
  // folder; the renderer refuses names that would leave it.
  std::function<void(const wxString& name)> request_screenshot;
  // zvrApp::get_render_size.
  std::function<void(int& width, int& height)> render_size;

  // The current medium of a clip widget; null for other widgets.
  std::function<zvr_cached_media*(zvr_widget& widget)> clip_medium;
  // Whether the media cache still holds the medium: a released one is never touched.
  std::function<bool(const zvr_cached_media* medium)> medium_alive;
  std::function<wxString(const zvr_cached_media* medium)> medium_file_name;
  // Flash movie variables; false when the medium is no Flash medium.
  std::function<bool(const zvr_cached_media* medium, const wxString& name, wxString& value)> get_variable;
  std::function<bool(zvr_cached_media* medium, const wxString& name, const wxString& value)> set_variable;

  // The keystone editor's elements in list order; an expired entry is a
  // program error ("Null pointer").
  std::function<std::vector<std::weak_ptr<zvr_script_grab_source>>()> grab_elements;
};

// The one table; entries are set by the start-up and cleared at the end.
t_script_host& script_host();
