#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/skinned_buttons.h"
#include "controls/symbol_buttons.h"
#include "controls/text_buttons.h"
#include "core/gl_state_cache.h"
#include "core/rect4f.h"
#include "core/weak_pointer.h"
#include "widgets/widget.h"

class TiXmlDocument;
class TiXmlElement;
class zvr_clip;
class zvr_layer;

// One stored look of the show: the recorded content of one or more tracks as
// an element "ZorvanderPatch_V2_0" (patch_xml.cpp), a 256 x 256 preview, and
// how it is played back (title, fade mode and fade-in time, keep-running, IO
// load index). The set owns the patches and draws them as cells; the track
// manager's patch loader turns the element back into clips in layers and
// records here what it made, so that stop can take it off again. Main thread
// only, with the GL context current.
class zvr_patch : public zvr_widget {
 public:
  zvr_patch();
  ~zvr_patch() override;

  int32_t get_type_id() const override { return 7; }
  void on_mouse(const t_widget_mouse_event& event) override;
  // The drag image: the preview at the pointer while the patch is pressed or dragged.
  void draw_highlight() override;
  void child_changed(float child_index, float value, float extra, float kind) override;

  // The widget core's own XML forms stay reachable beside the patch element's.
  using zvr_widget::load_xml;
  using zvr_widget::save_xml;

  // ---- the patch element (patch_xml.cpp) ----
  // Writes the settings into the element, adds the preview picture to the
  // first Track when it has none, and appends a copy of the element to the
  // document's first "ZorvanderSet_V2_0". A preview that cannot be made is
  // logged and the patch is written without it. False (and nothing written)
  // when the document has no set root.
  bool save_xml(TiXmlDocument& document);
  // Takes over a copy of the element, applies its attributes and uploads its
  // preview. Failures are logged; what was applied stays.
  void load_xml(const TiXmlElement* source);

  // The own element; never null.
  TiXmlElement& patch_element() { return *element_; }
  const TiXmlElement& patch_element() const { return *element_; }

  // ---- drawing (patch_drawing.cpp) ----
  // The preview over the box, depth test off during the call.
  void draw_preview();
  // The drag image the highlight draws.
  void draw_drag_image();

  // ---- what the loader made ----
  // Prunes dead entries, then adds the layer unless it is listed.
  void add_layer(const zvr_wptr<zvr_layer>& layer);
  // Prunes dead entries, then adds the clip unless it is listed.
  void add_clip(const zvr_wptr<zvr_clip>& clip);
  void prune_clips();
  void prune_layers();

  // ---- transport ----
  void apply_hold();
  void play();
  void stop();
  // Flips the pause state and applies it (pause button, IO pause).
  void toggle_hold();

  // ---- titles and load index ----
  // The load-index clash warning, shown when the text is not empty.
  void check_load_index();
  // The warning's text: the other patches of the set with this load index; empty when none.
  wxString load_index_clash_text() const;
  // A title that is a number gets "#" in front.
  static void mark_numeric_title(wxString& title);
  void append_load_index();
  // The direction of the expansion animation flips at either end.
  void toggle_expansion();

  // ---- settings as the set and the loader read them ----
  wxString title_text() const { return title.text; }
  void set_title_text(const wxString& t) { title.text = t; }
  // The text shown by the fade-mode choice; empty without entries.
  wxString fade_mode_text() const;
  int32_t fade_in_time() const { return fade_in_control.value; }
  void set_fade_in_time(int32_t ms);
  int32_t load_index() const { return load_index_control.value; }
  void set_load_index(int32_t index);
  bool keep_running() const { return keep_running_toggle.getValue() > 0.5f; }

  // Colours the set draws the cells with.
  static constexpr t_color4f control_colour{0.45f, 0.45f, 0.45f, 1.0f};
  static constexpr t_color4f background_colour{0.25f, 0.25f, 0.25f, 1.0f};
  static constexpr t_color4f active_title_colour{0.6f, 0.0f, 0.0f, 1.0f};
  static constexpr t_color4f number_colour{1.0f, 1.0f, 1.0f, 1.0f};
  static constexpr int32_t preview_size = 256;

  // ---- members (read and written by the set's drawing, snapshots and commands) ----
  uint32_t preview_texture = 0;  // 256 x 256 RGBA from the pool (held); given back by the destructor
  t_rect4f collapsed_box{0.0f, 0.0f, 5.0f, 5.0f};
  t_rect4f expanded_box{0.0f, -3.0f, 8.0f, 5.0f};
  t_rect4f current_box{0.0f, 0.0f, 5.0f, 5.0f};
  float expansion = 0.0f;            // 0 collapsed ... 1 expanded
  float expansion_direction = 0.0f;  // 1 expanding, -1 collapsing, 0 at rest
  float expansion_rate = 0.5f;       // per drawn frame

  zvr_playbutton play_button;      // [0], always the triangle
  zvr_pausebutton pause_button;    // [1]
  zvr_playbutton stop_button;      // [2], the square
  zvr_deletebutton delete_button;  // [3]
  zvr_minimizebutton minimize_button;  // [4]
  wxArrayString fade_mode_names;   // the patch's copy of the wipe-mode names
  zvr_choice2 fade_mode_choice;    // over fade_mode_names
  zvr_choice keep_running_toggle{308, 371, 0, 64};
  zvr_textbutton keep_running_label;
  zvr_editabletextbutton title;    // [6]
  zvr_intcontrol fade_in_control{0};    // 0 ... 30000 ms
  zvr_intcontrol load_index_control{0};  // [5], 0 ... 256, 0 = none

  // Insertion order, no duplicates; dead entries are pruned before use. Not
  // sets: a weak pointer's key changes to null when its target dies.
  std::vector<zvr_wptr<zvr_clip>> clips;
  std::vector<zvr_wptr<zvr_layer>> layers;

  int32_t index = -33;       // position in the set, -33 while in none
  bool drop_target = false;  // under a dragged patch; cleared after every event
  bool held = false;         // the patch's clips are paused

 private:
  std::unique_ptr<TiXmlElement> element_;
};

// The patch entries of the track links (the track's keep-running merge
// registers its clips and layers through them) and the set's entries of the
// patch links. Called once at start-up, once the track manager exists.
void install_patch_links();
