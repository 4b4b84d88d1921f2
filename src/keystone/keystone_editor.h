#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "controls/drag_rectangle_area.h"
#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/integer_control.h"
#include "controls/panel.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "core/undoable.h"
#include "keystone/animation_controller.h"
#include "keystone/bitmask.h"
#include "keystone/grabber_control_panels.h"
#include "keystone/keystone_pivot_control.h"
#include "keystone/navigator.h"
#include "keystone/notebook_panel.h"
#include "widgets/ioreceiver_widget.h"
#include "widgets/key_event.h"
#include "widgets/mutual_exclusive_eventreceiver.h"

class zvr_keystone2element;
class zvr_keystone_element_list;

// A snapshot of the element list: which elements, in which order. Holding
// the owners keeps a removed element alive as long as an undo step can
// bring it back, and no longer.
using t_keystone_list_snapshot = std::vector<std::shared_ptr<zvr_keystone2element>>;

// What the editor reaches of the program above it; empty entries: absent.
struct t_keystone_editor_links {
  // The output picture shown behind the elements (the mapped output).
  std::function<uint32_t()> preview_texture;
  // Elements of kinds built elsewhere (grabbers, 3D): null when the kind
  // cannot be made or its dialog was cancelled.
  std::function<std::shared_ptr<zvr_keystone2element>(const wxString& kind)> make_element;
};

// The keystone editor: lays out the output's projection mapping. It edits
// the element list the renderer draws the output through (which owns the
// elements), keeps that list's undo history, the painted bitmask, and a
// settings area with the notebook pages "Keystone" (layout builder and
// element creation), "Bitmap" (mask painting) and "Animate". Drawn in a
// 30-unit-wide space scaled onto its box. Main thread, GL context current.
class zvr_keystone2 : public zvr_draggeablearea,
                      public zvr_undoable<t_keystone_list_snapshot>,
                      public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  zvr_keystone2(zvr_keystone_element_list& list, t_keystone_editor_links links);
  ~zvr_keystone2() override;

  int32_t get_type_id() const override { return 29; }
  void draw() override;
  // A release ends the rubber band: the pivots (of elements showing their
  // construction) and element handles wholly inside it become the selection.
  void on_mouse(const t_widget_mouse_event& event) override;
  // While the Keystone page is chosen: the arrows move the selected pivots
  // by one output pixel (ten with Shift), Control with an arrow steps the
  // pivot selection through its element, Escape drops the polygon being
  // drawn on the mask. Every key stops here.
  int32_t receive(zvr_wxkeyevent& event) override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  void run_routes() override;
  void undo() override { zvr_undoable<t_keystone_list_snapshot>::undo(); }
  void redo() override { zvr_undoable<t_keystone_list_snapshot>::redo(); }
  t_keystone_list_snapshot create_undo_snapshot() override;
  void restore_undo_snapshot(t_keystone_list_snapshot snapshot) override;

  // ---- pages ----
  void draw_keystone_page();
  void draw_bitmap_page();
  void draw_animate_page();
  // The context page (the fourth) for what was selected last; "Element" and
  // "Pivot" not while page "Bitmap" is chosen.
  void show_element_page();
  void show_pivot_page();
  void show_dmx_grabber_page();
  void show_network_grabber_page();
  void draw_element_page();
  void draw_pivot_page();
  void draw_dmx_grabber_page();
  void draw_network_grabber_page();
  // Number n (from 0) of the type group ("element", "bitmask", "softedge",
  // "grabber", "unknown") in list order; empty when there is none.
  zvr_wptr<zvr_keystone2element> find_element_by_type_name(const wxString& group, int32_t n) const;
  // The group of a type code: its type name up to the first "_".
  static wxString type_group(int32_t type);

  // Once the element selection changed: the page for it ("DMX" for one DMX
  // or Art-Net grabber, "Network" for one network grabber, else "Element"),
  // none for no selection unless pivots are selected (page "Pivot").
  // (keystone_editor_panels.cpp, with the pages' panels)
  void follow_selection();

  // ---- elements ----
  // Replaces the elements by the layout for the beamer count, softedge
  // toggle and overlap on page "Keystone"; the mask starts white at the render size.
  void build_layout();
  // "Panorama Wizard" and "Build": the layout for the builder's values, after
  // asking when that replaces one the builder did not make as it stands
  // (loaded, edited, masked). False when the operator keeps the layout.
  bool rebuild_layout_when_confirmed();
  // "Beamers" shows how many projector warps the layout has (1 to 32; a
  // layout without warps leaves it as it is). After every load.
  void show_layout_beamers();
  // One element of the named kind (the translated names of element_kind_names;
  // "LED Scaler" asks its dialog first); then one full checkpoint.
  void create_element(const wxString& kind);
  void remove_element(const zvr_keystone2element* element);
  void remove_all_elements();
  // One undo step of the list, the bitmask and every element and pivot.
  // Joined to the present action's group (its elements' own checkpoints)
  // unless the group before is closed first; nothing inside a rebuild.
  enum t_group_start : int32_t { new_group = 0, join_group = 1 };
  void store_full_undo_checkpoint(t_lockbehaviour lock, t_group_start start = new_group);
  // The overlap of the layout builder, 0 ... 0.2.
  float overlap() const;
  const std::vector<std::shared_ptr<zvr_keystone2element>>& elements() const;

  zvr_keystone_element_list& list;
  t_keystone_editor_links links;
  std::vector<zvr_wptr<zvr_keystone2element>> selected_elements;
  // Elements deleted by their own button, kept until the next draw.
  std::vector<std::shared_ptr<zvr_keystone2element>> retired_elements;
  zvr_ioreceiver_widget select_elements_receiver{10};
  zvr_ioreceiver_widget select_softedges_receiver{10};
  zvr_ioreceiver_widget select_grabbers_receiver{10};
  // Shown in the settings area while the panel is collapsed.
  zvr_textbutton settings_caption;
  // The settings area along the editor's top: one unit high (collapsed, the
  // caption only) until its lower edge is dragged down, open to 8 below.
  zvr_panel settings_panel;
  zvr_notebookpanel<zvr_keystone2> notebook;
  zvr_textbutton create_element_button;
  wxArrayString element_kind_names;
  zvr_choice2 element_kind_choice;
  zvr_slider_ext overlap_slider;
  zvr_intcontrol beamer_count{0};
  zvr_textbutton panorama_wizard_button;
  zvr_textbutton build_button;
  zvr_textbutton add_softedges_label;
  zvr_choice softedge_toggle{308, 371, 0, 64};
  zvr_bitmask bitmask;
  zvr_intcontrol pen_size{0};
  zvr_intcontrol pen_weight{0};
  zvr_intcontrol sharpness{0};
  zvr_intcontrol brightness{0};
  zvr_textbutton clear_bitmask_button;
  zvr_textbutton import_bitmask_button;
  zvr_textbutton export_bitmask_button;
  zvr_editabletextbutton crosshair_comment;
  wxArrayString tool_names;
  zvr_choice2 tool_choice;
  zvr_animationcontroller animation_controller;
  // Zoom and pan of the element view (the Bitmap page shows the whole output).
  zvr_navigator navigator;
  zvr_keystone2pivotcontrol pivot_control;
  zvr_textbutton hover_label;
  bool bitmask_mode = false;
  std::unique_ptr<zvr_keystone2elementcontrol> element_control;
  std::unique_ptr<zvr_keystone2grabbercontrol_dmx> dmx_grabber_control;
  std::unique_ptr<zvr_keystone2grabbercontrol_ip> network_grabber_control;
  std::vector<const zvr_keystone2element*> followed_selection;  // what follow_selection last saw
  // The canvas of the last draw in editor units (x1, y1, x2, y2), where the output is shown.
  t_rect4f canvas_units{0.0f, 0.0f, 1.0f, 1.0f};
  // Where the navigator lies in the open settings panel (from its lower edge), right of the notebook.
  static constexpr t_rect4f navigator_units{21.0f, 0.5f, 29.5f, 7.5f};

  // The editor's units: 30 across its box.
  static constexpr float editor_width = 30.0f;
  // How far the settings panel's lower edge can be dragged below its start.
  static constexpr float settings_open_depth = 8.0f;
  // True while the settings panel's lower edge lies at its start.
  bool settings_collapsed() const;

 private:
  void draw_canvas(float scale);
  uint32_t preview_texture_now() const;
  // The settings panel with the notebook when open, else its caption; at the
  // top of the editor's units_high-unit-high space.
  void draw_settings_area(float units_high);
  // The output's place on the canvas: a grey area with a light outline.
  void draw_output_area();
  void draw_output_labels();
  void draw_hover_label();
  void nudge(int key, bool shift);
  void step_selection(int key);
  void draw_grey(zvr_widget& w);
  void select_by_number(int32_t receiver, float v);
  // The file dialogs of import and export; empty text: cancelled.
  wxString ask_picture_file(bool save);
  // What a rebuild would lose, told apart: the elements' XML and the mask's pixels.
  std::string layout_signature();
  std::string built_signature_;  // the layout as the builder last left it; main thread
};
