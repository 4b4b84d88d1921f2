#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <wx/event.h>
#include <wx/string.h>
#include "controls/panel.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "controls/zoom_slider.h"
#include "filebrowser/file_browser.h"
#include "filebrowser/folder_listing.h"
#include "widgets/event_receivers.h"

class zvr_filebrowseritem;
class wxMenu;

// The media file browser beside the show editor: a panel pulled open by its
// resize grip, with a column of shortcuts, the path field, the detail row
// (detail slider, reload button, auto-close toggle) and the rows of the
// current folder, the parent folder ".." first. The folder is read on a
// thread of its own and drawn as it arrives; the file information and the
// file operations are those of the file browser service it holds. One
// instance (instance); a root widget drawn above the editor. Main thread only.
class zvr_filebrowserpanel : public wxEvtHandler,
                             public zvr_panel,
                             public zvr_mutual_exclusive_eventreceiver<wxMouseEvent>,
                             public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  static constexpr int32_t k_type = 52;
  static constexpr float k_closed_x2 = 0.25f;  // the closed panel's right edge
  static constexpr float k_open_min_width = 1.5f;
  static constexpr size_t k_max_shortcuts = 100;
  // Child links.
  static constexpr int k_path_field_id = 6099;
  static constexpr int k_parent_row_id = 6100;
  static constexpr int k_reload_id = 6101;
  static constexpr int k_first_shortcut_id = 200;
  static constexpr int k_first_row_id = 300;

  // The one panel while it exists, else null.
  static zvr_filebrowserpanel* instance;

  // Reads the four "/filebrowser/" settings and opens the last folder.
  zvr_filebrowserpanel();
  // Writes the settings back and gives the entries to the deferred deletion.
  ~zvr_filebrowserpanel() override;
  zvr_filebrowserpanel(const zvr_filebrowserpanel&) = delete;
  zvr_filebrowserpanel& operator=(const zvr_filebrowserpanel&) = delete;

  int32_t get_type_id() const override { return k_type; }
  void draw() override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  void on_mouse(const t_widget_mouse_event& event) override;
  // Wheel: a tenth of the listing per notch while the pointer is over the open panel.
  int32_t receive(wxMouseEvent& event) override;
  // The key table: Backspace, Return, Escape, Space, Alt+a/c/v/x, Up, Down.
  int32_t receive(zvr_wxkeyevent& event) override;

  // ---- listing, shortcuts and cursor ----
  // Opens a folder (the home folder for an empty path): the listing starts
  // afresh on the reading thread, the scroll position of the folder is
  // brought back; a path that names no folder changes nothing but the selection.
  void change_directory(const wxString& path);
  void reset_rows(bool create_parent_row);
  void add_shortcut(const wxString& path);
  void remove_shortcut(const wxString& path);
  void move_cursor(bool up, bool extend, bool keep_selection);
  int visible_row_count() const;
  int detail_level() const;
  // Rows enough for the panel, showing the listing from the scroll
  // position on (drawing does this every frame).
  void update_rows();
  // What the reading thread has found so far joins `listing`.
  void take_listing();
  // The whole folder has been read and taken.
  bool listing_complete() const;
  bool is_open() const;
  void close();
  // The listing index shown by row 1 for the scroll value, and whether the listing scrolls.
  int first_listed(float scroll_value, bool* scrolls = nullptr) const;

  // ---- input and commands ----
  // Click selection with the modifier keys held now.
  void select_path(const wxString& path);
  void select_path(const wxString& path, bool alt, bool shift);
  void go_up();
  void reload();
  void copy_selection(zvr_filebrowseritem* entry);
  void cut_selection(zvr_filebrowseritem* entry);
  void paste_into_entry(zvr_filebrowseritem& entry);
  // The panel's own context menu ("Paste", "Create Directory").
  std::unique_ptr<wxMenu> make_context_menu() const;
  // A drop of dragged entries on the lower-left panel's deletion area: asks,
  // naming them, and on Yes moves only those to the desktop's trash (asking
  // once more before deleting them where there is no trash).
  void delete_dropped(const std::set<wxString>& dragged);

  wxString current_folder() const { return files.path_field; }

  // The file-information records, the file operations and their state:
  // selection, clipboard and the current folder's path.
  zvr_filebrowser files;
  std::set<wxString>& selection = files.selection;
  std::set<wxString>& clipboard = files.clipboard;

  bool rows_dirty = true;
  int first_row = 0;
  int cursor = 0;          // 1-based listing position; 0 stands on the parent row
  int cursor_anchor = -33; // start of an arrow-key range; -33 none
  wxString selection_anchor;
  std::vector<wxString> listing;  // subfolders first, then files
  size_t listed_folders = 0;      // how many of `listing` are subfolders
  std::vector<zvr_wptr<zvr_filebrowseritem>> shortcuts;
  std::vector<zvr_wptr<zvr_filebrowseritem>> rows;  // rows[0]: the parent folder
  zvr_editabletextbutton path_field;
  zvr_slider_ui_zoom detail_slider;
  zvr_skinnedbutton reload_button;
  zvr_choice auto_close_toggle;

  // Where the editor ends: the panel stands at its right edge, as high as it.
  float editor_right = 0.0f;
  float editor_top = 0.0f;
  // Alt and Shift as a click sees them; tests put fixed answers here.
  std::function<bool()> alt_held;
  std::function<bool()> shift_held;
  // The desktop's trash for the paths; false where there is none (it
  // deleted nothing then). Tests put a stand-in here.
  std::function<bool(const std::vector<wxString>& paths)> move_to_trash;

 private:
  void refill_rows(int visible);
  void grow_rows(int visible);
  void scroll_to(float target);
  void on_menu(wxCommandEvent& event);
  void forget_receivers();

  zvr_folder_listing reader_;
  // Set by a folder's opening: the next refill gives every row its path
  // afresh (records and texts); refills while the listing arrives keep the
  // rows whose path stays.
  bool rows_reset_ = true;
  // Scroll depth (0 top) of the folders left, by path; for the whole run.
  std::map<wxString, float> remembered_scroll_;
};
