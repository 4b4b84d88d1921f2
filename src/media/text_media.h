#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include "media/cached_media.h"

// A short text on the output (supertitles, cues of the playlist): a medium of
// one frame whose picture is the text drawn with the toolkit's memory drawing
// context in the colours, font and place of the settings under "/media/text/".
// Every text medium hands out the same render-size texture: a draw first
// paints the background back over what the previous text wrote, then puts
// this text at its anchored place. The text is drawn to pixels once per
// change; its upload is kept in a display list, so drawing it again is one
// list call. Main thread only, the class-wide state included.
class zvr_cachedtext : public zvr_cached_media {
 public:
  // The first text medium of the process (or the first after the texture
  // pool lost the shared texture) makes the shared texture and its
  // background buffer. GL context current.
  zvr_cachedtext();
  // Deletes the display list; the shared texture stays. GL context current.
  ~zvr_cachedtext() override;

  // One "MediaText" element with the text in "Text".
  void save_xml(TiXmlElement* parent) override;
  // The first "MediaText" child: its "Text" becomes the text; without one nothing changes.
  void load_xml(const TiXmlElement* parent, const wxString* base_path) override;
  // "settext" followed by a string replaces the text (no arguments: true;
  // anything else: false).
  bool receive_command(const osc::ReceivedMessage& message) override;
  // The same with the caller's address: a non-empty one occupies the first
  // argument. A command word or text missing after it raises the OSC
  // library's missing-argument error.
  bool receive_command(const osc::ReceivedMessage& message, const wxString& address_text) override;
  int32_t get_type() const override;  // 8
  // Names the medium "(zvr_text)" + name + a number unless the name already
  // has that form, and sizes it to the render size, one frame long.
  bool openVerifyInit(const wxString& name) override;
  // Out: the shared texture with this text drawn into it. Frame, widget and
  // speed are not read.
  void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& widget, int32_t speed) override;
  // Kind 2 (double click) opens the text entry.
  void mouse_event(float x_factor, float y_factor, int32_t kind) override;
  // The text itself.
  wxString get_display_name() const override;

  // Draws the text into pixels with the present settings; ";" become new
  // lines in the stored text, an empty text becomes " ".
  // False when the text is refused (ME018): the shown one stays.
  bool render_text();
  // The text entry for the translated "New text"; any other given text just
  // returns the text. OK takes the entry and renders it; Cancel returns
  // "(zvr_no_text)" and leaves the text as it was.
  wxString edit_text(const wxString& given);
  // Replaces the text and renders it.
  void set_text(const wxString& new_text);

  const wxString& get_text() const { return text; }
  // Lower-left corner in the shared texture (y from the bottom) and size of
  // the rendered text, as the last compiling draw placed it.
  int32_t get_position_x() const { return position_x; }
  int32_t get_position_y() const { return position_y; }
  int32_t get_text_width() const { return text_width; }
  int32_t get_text_height() const { return text_height; }
  // Rendered pixels wait for the next draw.
  bool has_pixels() const { return !pixels.empty(); }
  bool has_display_list() const { return display_list != 0; }

  // ---- the shared settings; the media settings dialog uses these ----
  static wxFont get_font();
  static wxColour get_foreground_colour();
  static wxColour get_background_colour();
  // "col_r", "col_g", "col_b" under "/media/text/" + name, each taken as a byte.
  static wxColour read_colour_setting(const wxString& name, const wxColour& default_colour);
  static void store_colour_setting(const wxString& name, const wxColour& colour);

  // ---- class-wide state ----
  // The texture every text medium draws into; 0 before the first text medium.
  static uint32_t shared_texture();
  // Its size: the render size when it was made.
  static void get_shared_size(int32_t& shared_width, int32_t& shared_height);
  // Where the render size comes from (zvrApp::get_render_size in the
  // program); without one, the output settings.
  static void set_render_size_source(std::function<void(int&, int&)> source);
  // Gives the shared texture back and deletes the background buffer, so the
  // next text medium makes them anew (the end of a GL context). GL context current.
  static void release_shared_state();
  // Generated names count from 0 again, as in a new run (tests).
  static void restart_name_counter();

 private:
  void delete_display_list();
  // Where the text goes from the present settings: sets the position, trims
  // the height by the rows below the texture and gives the columns and rows
  // of the pixels that lie off the texture's left and bottom edges.
  void place_text(int32_t& skip_columns, int32_t& skip_rows);
  // The upload of the pixels into the shared texture as a new display list, run once now.
  void compile_upload(int32_t skip_columns, int32_t skip_rows);

  int32_t position_x = 0;
  int32_t position_y = 0;
  int32_t text_width = 0;
  int32_t text_height = 0;     // less the rows below the texture once placed
  int32_t rendered_height = 0; // as render_text drew it
  wxString text;
  // RGBA, rows bottom-up; from render_text until the next draw compiles them.
  std::vector<uint8_t> pixels;
  uint32_t display_list = 0;  // owned; 0 when none
};

// Makes the factory build text media and answer "New text" with the text
// entry; the render size comes from `render_size`.
void install_text_kind(std::function<void(int&, int&)> render_size);
