#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <wx/event.h>
#include <wx/filename.h>
#include <wx/string.h>

#include "preload/preload_bank_progress.h"
#include "preload/preload_clip.h"
#include "controls/button.h"
#include "controls/scrollbar.h"
#include "controls/text_buttons.h"
#include "controls/zoom_slider.h"
#include "core/action_origin.h"
#include "core/file_saveable.h"
#include "core/rect4f.h"
#include "widgets/mutual_exclusive_eventreceiver.h"
#include "widgets/widget.h"

class TiXmlDocument;
class TiXmlElement;

// The pending load of one place: a medium file to open, or a copy of a
// "clipdescription" element to apply.
struct t_preload_load_request {
  t_preload_load_request();
  ~t_preload_load_request();
  t_preload_load_request(t_preload_load_request&&) noexcept;
  t_preload_load_request& operator=(t_preload_load_request&&) noexcept;

  wxString file;                          // empty when the request carries an element
  std::unique_ptr<TiXmlElement> element;  // null when the request carries a file
  t_preload_reset_policy policy = preload_ask;
  // Who made the request: the operator's own drop, import or load asks its
  // questions when the file opens; anyone else's takes the defaults.
  zvr_action_origin origin = zvr_action_origin::operator_input;
};

// The face of an empty place; its link is the place's clip. Type id 14.
class zvr_preloadbutton : public zvr_button {
 public:
  ~zvr_preloadbutton() override;
  int32_t get_type_id() const override { return 14; }
};

// One place of the bank: the empty-place button and the preload clip.
// Type id 42. Main thread only.
class zvr_preloadspacebase : public zvr_widget {
 public:
  explicit zvr_preloadspacebase(int32_t place_index);
  ~zvr_preloadspacebase() override;

  int32_t get_type_id() const override { return 42; }
  void on_mouse(const t_widget_mouse_event& event) override;  // the button and the clip take the mouse
  void draw() override;
  void child_changed(float child_index, float value, float extra, float kind) override;

  virtual bool is_flat() const { return false; }
  virtual float get_cell_width() const { return button.box.x2 - button.box.x1; }
  virtual float get_cell_height() const { return button.box.y2 - button.box.y1; }
  virtual float get_cell_gap() const { return 0.1f * get_cell_width(); }
  virtual float get_row_gap() const { return get_cell_gap(); }
  virtual bool is_settings_open() const { return place_open; }
  virtual void set_settings_open(bool open);

  zvr_preloadbutton button;  // child 0
  zvr_preloadclip clip;      // child 1
  bool place_open = false;
  // The bank's screen rectangle of this frame: outlines of empty places are
  // drawn only for places wholly inside it.
  t_rect4f bank_rect{0.0f, 0.0f, 0.0f, 0.0f};
};

// What the bank reaches of the show editor, which does not hold it yet:
// while the entries are empty the preload page counts as shown.
struct t_preload_bank_editor_links {
  std::function<void()> show_preload_page;
  std::function<bool()> preload_page_shown;
  // How far (units) the IO map's panel reaches down from the bank's top as
  // it is now: a header strip collapsed, more when pulled open. The grid
  // starts below it.
  std::function<float()> io_map_height;
  // The show file holds the bank: an edit of a place leaves the show unsaved.
  std::function<void()> mark_show_changed;
};

// The grid of preload places on the show editor's preload page: zoomable
// and scrollable, one place open at a time in the large settings view, fed
// by drops, imports and preload files (one place per frame), written to and
// read from ".zvrpreload" files. Type id 41. Exactly one exists, reached
// through `instance`. Main thread only.
class zvr_preloadbank : public zvr_widget,
                        public zvr_filesaveable,
                        public zvr_mutual_exclusive_eventreceiver<wxMouseEvent> {
 public:
  static constexpr int32_t root_version = 3222;

  // Builds the bank with cols x rows places ("/windows/misc/preload").
  zvr_preloadbank(int32_t cols, int32_t rows);
  // Writes the zoom back and deletes the places (no autosave here: the
  // owner calls clear_places first).
  ~zvr_preloadbank() override;

  // ---- widget operations ----
  int32_t get_type_id() const override { return 41; }
  bool drop_files(const std::set<wxString>& files) override;
  void draw() override;
  // Serves the load queue, one place per frame. A request of the operator's
  // is handed to the event loop, outside the frame, where its questions
  // may open (serve_operator_request).
  void run_routes() override;
  void child_changed(float child_index, float value, float extra, float kind) override;

  // ---- receivers ----
  // Wheel events: scroll or (Alt) zoom; never consumed.
  int32_t receive(wxMouseEvent& event) override;

  // ---- file (preload_bank_file.cpp) ----
  bool save_file(wxFileName file) override;
  bool load_file(wxFileName file) override;
  // "./preload/default.zvrpreload" under the resources folder.
  static wxString default_file_path();

  // ---- places ----
  void set_size(int32_t cols, int32_t rows);
  void clear_places();
  void add_place();
  // The clip of a place; empty outside the bank.
  zvr_wptr<zvr_preloadclip> get_clip(int32_t index) const;
  void clear_all_media();
  // "Clear Preload": every place emptied, an edit of the show when any held a medium.
  void clear_preload();
  // What the bank stores changed by an edit (not by a file's load): the
  // show that holds it is unsaved.
  void note_edit() const;
  // names empty: asks with the file dialog. start from 0.
  void import_multiple_clips(const std::set<wxString>& names, int32_t start);
  // "Add preload places": asks for a number, adds that many places.
  void ask_add_places();
  void add_places(int32_t count);
  void update_grid_size();
  int32_t place_count() const { return static_cast<int32_t>(places.size()); }
  // The places that hold a medium, counted from the first, before the first empty one.
  int32_t filled_prefix() const;

  // ---- members ----
  int32_t file_version = 0;  // of the last loaded preload file; 0 before any
  zvr_textbutton close_button;   // child 0, "Close"
  zvr_scrollbar scroll_bar;      // 1 shows the first row
  zvr_slider_ui_zoom zoom_slider;  // child 1; sets the number of columns
  int32_t columns = 1;
  int32_t rows = 1;
  std::vector<std::unique_ptr<zvr_preloadspacebase>> places;  // index = place
  zvr_wptr<zvr_preloadspacebase> open_place;
  wxString current_file;  // full path of the last loaded file
  std::map<int32_t, t_preload_load_request> load_queue;  // served lowest place first
  t_preload_bank_editor_links editor_links;
  // The IO map, drawn above the grid while no place is open. Its owner
  // builds it, sets it here and empties this before deleting it.
  zvr_wptr<zvr_widget> io_map;

  static zvr_preloadbank* instance;

 private:
  void show_preload_page() const;
  bool preload_page_shown() const;
  // The load of a parsed file into the queue (load_file after its checks).
  void queue_document(const TiXmlElement& root);
  // Opens the first queued place (its progress report first).
  void serve_first_request();
  // Run by the event loop after a frame handed it the operator's request.
  void serve_operator_request();
  // Set from the frame that hands the operator's request to the event loop
  // until that request has been served (its questions answered): no frame
  // serves or hands off another meanwhile. Main thread.
  bool operator_request_handed_off_ = false;
  // The load-progress window of the last file load: up from the load until
  // the queue it filled is served (the media open one place per frame).
  zvr_preloadloadprogress_holder load_progress_;
  int32_t load_served_ = 0;  // places served since that load
  int32_t load_step_ = 1;    // the window is updated every this many places
  // Set while load_file rebuilds the bank, which must not autosave.
  bool rebuilding_for_load_ = false;
  // The file last saved or loaded. A load that fails puts it back as the
  // file-saveable's current file (which the open dialog had set to the
  // failed one), so that "Save Preload" never writes over the file that
  // could not be read.
  wxFileName last_good_file_;
};

// The bank's entries of the resolver's and the layers' link tables (the
// clip of a place, the layer a preload plays on, the file version). The
// start-up calls this once the bank exists.
void install_preload_links();
