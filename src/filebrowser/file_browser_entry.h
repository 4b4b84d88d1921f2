#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <wx/event.h>
#include <wx/string.h>
#include "filebrowser/file_info.h"
#include "widgets/widget.h"

class wxMenu;

// One entry of the file browser panel: a row of the current folder's
// listing (the first row is the parent folder "..") or a shortcut to a
// folder. Rows show, by the panel's detail level, the name, the size and
// media lines and a thumbnail from the file-information records; a press
// on a row and a release over another widget hand the panel's selection to
// that widget. The entry is the event handler of its own context menu.
// Main thread only.
class zvr_filebrowseritem : public zvr_widget, public wxEvtHandler {
 public:
  static constexpr int32_t k_row_type = 53;
  static constexpr int32_t k_shortcut_type = 54;

  explicit zvr_filebrowseritem(bool is_shortcut);
  ~zvr_filebrowseritem() override;
  zvr_filebrowseritem(const zvr_filebrowseritem&) = delete;
  zvr_filebrowseritem& operator=(const zvr_filebrowseritem&) = delete;

  int32_t get_type_id() const override { return shortcut ? k_shortcut_type : k_row_type; }
  // Moves the dropped paths into this row's folder after asking; true always.
  bool drop_files(const std::set<wxString>& files) override;
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  // The drag image at the pointer: up to five fading copies, one per selected entry.
  void draw_highlight() override;

  // Gives the entry its path; `is_parent` marks the parent-folder row "..".
  void set_path(const wxString& path, bool is_parent);
  // Takes the record of the path from the file-information service until
  // it is complete (or failed), and rebuilds the texts and the thumbnail.
  void update_fileinfo();
  // 0, 1 or 2: shortcuts always 0, rows the panel's level.
  int detail_level() const;
  // The row height of a detail level, in the panel's quarter units.
  static float row_height(int level);

  const bool shortcut;
  bool is_directory = false;
  bool is_parent = false;
  wxString entry_path;  // empty for a shortcut: the computer's root
  wxString size_line;   // the human-readable size
  wxString media_line;  // picture size, rate, duration, formats
  zvr_fileinfo fileinfo;
  uint32_t thumbnail_texture = 0;  // pooled, taken when the first thumbnail arrives

  // The context menu a right click opens (shown with popup_context_menu).
  std::unique_ptr<wxMenu> make_context_menu() const;
  // One of the menu's commands, by id.
  void run_command(int id);

  // What a press on this entry drags: the selection when this row is in
  // it, else this row alone; nothing for shortcuts and the parent row.
  std::set<wxString> dragged;

 private:
  void draw_label(float fraction);
  void draw_folder_icon();
  void draw_skin_icon(float sx1, float sy1, float sx2, float sy2);
  void draw_thumbnail();
  void draw_text(const wxString& text, int size, float dy_units);
  void drop_on(zvr_widget& target);
  void show_context_menu();
  void on_menu(wxCommandEvent& event);
};
