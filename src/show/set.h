#pragma once
#include <cstdint>
#include <vector>

#include <tinyxml.h>
#include <wx/filename.h>
#include <wx/string.h>

#include "controls/button.h"
#include "controls/scrollbar.h"
#include "controls/symbol_buttons.h"
#include "core/file_saveable.h"
#include "core/undoable.h"
#include "core/weak_pointer.h"
#include "widgets/ioreceiver_widget.h"

class zvr_patch;

// The show's one ordered list of patches: a scrolling grid of patch cells
// with the step buttons first, play, prev and next below it. Stepping, IO
// and OSC end in child_changed (set_commands.cpp); the set file is
// set_file.cpp, making a patch from the tracks snapshot_creation.cpp. The set
// owns its patches (the list holds weak pointers; the set deletes them), is
// its own parent (child 4), so that a value given to "/zvr/set" comes back
// as a command after the quiet time. One instance, reached through g_set.
// Main thread only, with the shared GL context current.
class zvr_set : public zvr_ioreceiver_widget,
                public zvr_filesaveable,
                public zvr_undoable<TiXmlDocument> {
 public:
  zvr_set();
  // Writes the remembered values, clears g_set, deletes the patches.
  ~zvr_set() override;
  zvr_set(const zvr_set&) = delete;
  zvr_set& operator=(const zvr_set&) = delete;

  int32_t get_type_id() const override { return 8; }
  // Drags and moves end the scroll-into-view request; nothing else.
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;  // set_drawing.cpp

  // ---- commands (set_commands.cpp) ----
  void child_changed(float child_index, float value, float extra, float kind) override;
  bool receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) override;
  // Root "ZorvanderSet_V2_0" holding every patch's element in list order.
  TiXmlDocument create_undo_snapshot() override;
  // Replaces every patch by the ones of the document's first set root;
  // nothing without one.
  void restore_undo_snapshot(TiXmlDocument snapshot) override;
  void undo() override;
  void redo() override;
  // A value of 1 or more unchanged; below 1 times 256, 128 or 1 by "/io"
  // "io_media_divisor".
  static float scale_io_value(float v);

  // ---- the list ----
  // Positions from 0; plain or numeric titles follow the position; marks the show unsaved.
  void renumber_patches();
  // Also for a patch in no set (active_index then stays) and for an empty pointer.
  void set_active_patch(const zvr_wptr<zvr_patch>& patch);
  // Puts the patch where the target stands (the target moves one on when
  // the patch came from further back).
  void move_patch(const zvr_wptr<zvr_patch>& patch, const zvr_wptr<zvr_patch>& target);
  // Hands the patch to the registry's deferred deletion and takes it out.
  void remove_patch(const zvr_wptr<zvr_patch>& patch);
  // Appends a patch made elsewhere; the set owns it from now on.
  void append_patch(zvr_patch* patch);
  // Deletes every patch (last first) and empties the list; renumbers.
  void delete_all_patches();
  // The patch at a position; empty outside the list.
  zvr_wptr<zvr_patch> patch_at(int32_t position) const;
  int32_t patch_count() const { return static_cast<int32_t>(patches.size()); }

  // ---- snapshots (snapshot_creation.cpp) ----
  // Captures `count` tracks from the active one leftwards into a new patch,
  // then adds it under a name the user gives or lets it replace one.
  void create_patch_snapshot(int32_t count);

  // ---- the set file (set_file.cpp) ----
  bool save_file(wxFileName file) override;
  bool load_file(wxFileName file) override;
  // Writes to a temporary file beside the target and renames it over the
  // target, so a failed save leaves the previous file as it was.
  bool save_set(const wxString& path);
  // Reads the file and adds its patches; false and a log entry when it is
  // unreadable or of another version (nothing changed then).
  bool load_set(const wxString& path);
  // Replaces the set by the file's patches; a file that cannot be read
  // leaves the present set as it was.
  void reset_and_load(const wxString& path);
  // Saved and loaded as a show's member, the set's files are the show's
  // private copies: they never name the window nor mark it saved.
  void set_show_member_files(bool member) { show_member_files_ = member; }
  // "Load Set": asks for the file, then replaces the set by its patches; a
  // cancelled dialog or an unreadable file leaves the set as it was.
  bool replace_from_dialog();

  // ---- members, in this order ----
  wxString last_name;            // the last new patch's name, offered for the next
  wxString last_fademode;        // fade-mode text of the last active patch
  int32_t last_fade_in_time = 0;  // ms
  bool last_keep_running = false;
  zvr_scrollbar scrollbar;  // 1 = top
  // The IO command receivers, children 5 ... 9.
  zvr_ioreceiver_widget play_indexed{10};
  zvr_ioreceiver_widget stop_indexed{10};
  zvr_ioreceiver_widget pause_indexed{10};
  zvr_ioreceiver_widget active_indexed{10};
  zvr_ioreceiver_widget active_action_indexed{10};
  int32_t selected_load_index = 0;
  std::vector<zvr_wptr<zvr_patch>> patches;  // owned; list order is numbering
  zvr_playbutton play_button;
  zvr_stepprevbutton prev_button;
  zvr_stepnextbutton next_button;
  zvr_stepfirstbutton first_button;
  std::vector<zvr_wptr<zvr_button>> step_buttons;  // first, play, prev, next (children 0 ... 3)
  zvr_wptr<zvr_patch> active_patch;  // empty: none
  // Where the step buttons work from; -33 nothing stepped to yet, -1 before the first.
  int32_t active_index = -33;

  // ---- drawing state ----
  bool scroll_to_active = false;  // set by play and the set's own value, cleared by the mouse
  float content_row_max = 0.0f;   // pixels, measured by the last draw
  float content_total = 0.0f;

 private:
  // Set by reset_and_load for its load: the file read, the old patches go.
  bool replace_on_load_ = false;
  bool show_member_files_ = false;  // see set_show_member_files
  // The drawing of one patch cell at the present matrix (set_drawing.cpp).
  void draw_patch_cell(zvr_patch& patch, float expansion_now);
  // The play step (child 1).
  void play_step();
  // The first step's media preparation.
  void prepare_media() const;
  // The first patch whose load index equals the value; empty when none.
  zvr_wptr<zvr_patch> find_by_load_index(float value) const;
};

// The one set; set by its constructor's caller, emptied by its destructor.
extern zvr_set* g_set;

// What the resolver and the layer panel reach of the set ("/zvr/set...",
// the drag that makes a patch): the start-up calls this once the set exists.
void install_set_links();
