/*
 * Compares the driver's extension list with a fixed list of required names and joins the gaps with
 * a loader error into one message text. An empty text means there is nothing to report.
 */
#include "gl/opengl_extensions.h"

#include <sstream>
#include <unordered_set>

const std::vector<std::string>& zvr_required_gl_extensions() {
  // Vertex array objects through the ARB extension: the standard calls.
  static const std::vector<std::string> names = {
      "GL_ARB_fragment_shader",       "GL_ARB_vertex_shader",         "GL_ARB_shader_objects",
      "GL_ARB_shading_language_100",  "GL_ARB_pixel_buffer_object",   "GL_ARB_texture_compression",
      "GL_ARB_texture_non_power_of_two", "GL_ARB_vertex_array_object"};
  return names;
}

std::string zvr_missing_gl_extensions(const std::string& extensions) {
  // The list is split into whole words, so a required name that is only the beginning of a longer
  // offered name still counts as missing.
  std::unordered_set<std::string> offered;
  std::istringstream words(extensions);
  for (std::string w; words >> w;) offered.insert(w);
  std::string report;
  for (const std::string& name : zvr_required_gl_extensions())
    if (!offered.count(name)) report += "Driver does not support OpenGL Extension " + name + "\n";
  return report;
}

std::string zvr_gl_extension_report(const std::string& loader_error, const std::string& missing) {
  std::string text;
  if (!loader_error.empty()) text = "OpenGL Extensions Init Error: " + loader_error + "\n\n";
  text += missing;
  // Tested before the heading and closing line are added; otherwise the result would never be
  // empty.
  if (text.empty()) return text;
  return "\n\nThere are OpenGL extensions missing on your system\n" + text +
         "Get support at the Zorvander issue tracker\n";
}
