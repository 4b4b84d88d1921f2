#pragma once
#include <cstdint>

#include <functional>

#include <wx/string.h>

#include "controls/button.h"

// A button labelled with one line of text. A label longer than the button
// shows its last path component, or its start and "..", and scrolls through
// while the pointer rests on it.
class zvr_textbutton : public virtual zvr_button {
 public:
  zvr_textbutton();
  ~zvr_textbutton() override;

  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;

  // What a button with room for `budget` characters shows of `label`;
  // `scroll_ms` is the time the pointer has rested, negative when not scrolling.
  static wxString fitted_label(const wxString& label, int budget, int32_t scroll_ms);
  // The same by drawn width: the label whole when `width` of it is at most
  // `room` pixels, else its last path component, else the longest start
  // that fits with "..", or, scrolling, the part that fits from the offset.
  static wxString fitted_label(const wxString& label, double room, const std::function<double(const wxString&)>& width,
                               int32_t scroll_ms);

  // What the last draw showed of the text.
  const wxString& shown_label() const { return fitted_cache_; }

  int32_t font_size = 18;  // 14, 18, 24 or 36
  // The text keeps font_size in a low button too (else 14 there).
  bool keep_font_size = false;
  wxString text;
  // The label is the button's hover text: the status line shows it in place
  // of the text while the pointer moves over the button.
  bool status_shows_label = false;
  bool scrolling = false;  // recomputed on every draw
  int32_t alignment = 0;   // 0 left, 1 centred, 2 right

 private:
  // The fitted label of the last draw, kept while its inputs stay the same.
  wxString fitted_cache_;
  wxString fitted_source_;
  int fitted_budget_ = -1;  // characters, or pixels of room when measured
  int fitted_size_ = -1;
  int32_t fitted_offset_ = -1;
};

// A text button with a red on/off state (value 1 on); type 11, element "Choice".
class zvr_toggleabletextbutton : public zvr_textbutton {
 public:
  ~zvr_toggleabletextbutton() override;

  int32_t get_type_id() const override { return 11; }
  void draw() override;
  // Toggles on a release and tells the parent once, with the new value.
  void on_mouse(const t_widget_mouse_event& event) override;
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
};

// Passes raw IO values on: values below 1 reach the parent scaled by the media divisor (kind 4).
class zvr_internalvalueforwarding_textbutton : public zvr_textbutton {
 public:
  ~zvr_internalvalueforwarding_textbutton() override;
  void setValue(float v) override;
};

// One centred character whose size follows the button.
class zvr_singlechar_textbutton : public zvr_textbutton {
 public:
  explicit zvr_singlechar_textbutton(const wxString& character);
  ~zvr_singlechar_textbutton() override;
  void draw() override;
};

class zvr_deletebutton : public zvr_singlechar_textbutton {
 public:
  zvr_deletebutton() : zvr_singlechar_textbutton("x") {}
  ~zvr_deletebutton() override;
};
class zvr_minimizebutton : public zvr_singlechar_textbutton {
 public:
  zvr_minimizebutton() : zvr_singlechar_textbutton("_") {}
  ~zvr_minimizebutton() override;
};
class zvr_addbutton : public zvr_singlechar_textbutton {
 public:
  zvr_addbutton() : zvr_singlechar_textbutton("+") {}
  ~zvr_addbutton() override;
};
class zvr_subtractbutton : public zvr_singlechar_textbutton {
 public:
  zvr_subtractbutton() : zvr_singlechar_textbutton("-") {}
  ~zvr_subtractbutton() override;
};

// A file name chosen with a double click in the file selector (kind 13 to the parent).
class zvr_filenamebutton : public zvr_textbutton {
 public:
  explicit zvr_filenamebutton(const wxString& type);
  ~zvr_filenamebutton() override;
  void on_mouse(const t_widget_mouse_event& event) override;

  wxString file_type;  // the selector's wildcard
  wxString prompt;
  wxString default_path;
  wxString default_file;
};

// A text edited with a double click in a text entry dialog (kind 12 before, 13 after a change).
class zvr_editabletextbutton : public zvr_textbutton {
 public:
  zvr_editabletextbutton();
  ~zvr_editabletextbutton() override;
  void on_mouse(const t_widget_mouse_event& event) override;

  wxString dialog_message;
  wxString dialog_caption;
};
