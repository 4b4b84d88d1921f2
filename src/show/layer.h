#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "gl/glsl_proxy.h"
#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/integer_control.h"
#include "controls/pivot.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "core/weak_pointer.h"
#include "show/layer_texture_transform.h"
#include "preview/previewable.h"
#include "widgets/instance_counted.h"
#include "widgets/widget.h"

class TiXmlElement;
class zvr_clip;
class zvr_track;

// One place of a track's stack: the clip it shows and how that clip enters
// the track's picture (opacity, scale, stretch, translation, rotation, blend
// mode, tiling, aspect mode and pixel placement). A widget (type id 5) whose
// controls are named children, so IO, OSC and routes reach them by address.
// The track owns it; the layer never owns its clip, it only enters the
// clip's set of showing layers. Main thread only, with the shared GL
// context current (construction and destruction included).
class textured_quad_batch;

class zvr_layer : public virtual zvr_widget,
                  public virtual zvr_previewable,
                  public zvr_instancecounted<zvr_layer> {
 public:
  zvr_layer();
  ~zvr_layer() override;
  zvr_layer(const zvr_layer&) = delete;
  zvr_layer& operator=(const zvr_layer&) = delete;

  // ---- widget and previewable overrides ----
  int32_t get_type_id() const override { return 5; }
  void draw() override;
  // draw() in two parts, for a caller that draws the picture among others
  // first: the clip's picture fitted into the view, from texture `index` of
  // a begun batch with `texture_matrix` (get_texture_matrix called before the
  // batch began: it binds on unit 0) or alone without a batch, then
  // everything else (the picture left out). has_view_picture: one to draw.
  bool has_view_picture() const;
  // The clip has a picture for the output: a medium that has decoded and a
  // texture of its own. An empty or failed clip draws nothing on the track.
  bool shows_picture() const;
  void draw_view_picture(textured_quad_batch* batch, int index, const float* texture_matrix);
  void draw_without_picture();
  void child_changed(float child_index, float value, float extra, float kind) override;
  void on_mouse(const t_widget_mouse_event& event) override;
  // "Clip" then "Layer" into the parent; nothing without a clip (layer_xml.cpp).
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  void update_preview(int32_t width, int32_t height, bool use_program) override;
  // Commands to the layer's own address: a value, "preview", "load".
  bool receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) override;
  void use_preview_program(bool on) override;

  // ---- operations ----
  void reset_to_defaults();
  // Leaves the old clip's layer set, enters the new one's (null empties the
  // layer); marks the track's program stale.
  void set_clip(const zvr_wptr<zvr_clip>& new_clip);
  // Opacity from 0 back to its present value over ms (-33: the configured
  // default); 100 ms or less does nothing.
  void start_fade_in(int32_t ms);
  void copy_settings_from(const zvr_layer& other);
  // Settings back into the launched-from preload clip.
  void copy_to_preload(bool force);
  // The slider values to the motor faders of the MIDI device.
  void send_feedback_values();
  void raise_clip_in_editor();
  // Column-major; the identity, with nothing bound, without clip or medium.
  // Otherwise binds the clip texture with the tiling's wrap modes first.
  void get_texture_matrix(float matrix[16]);
  std::array<float, 16> get_texture_matrix();
  // Binds the clip texture on the active unit with the tiling's wrap modes;
  // the default texture (bound to nothing) while the clip has none. Throws
  // std::runtime_error "Null pointer" without a clip.
  uint32_t bind_clip_texture();
  void draw_panel();
  void update_position_ranges();
  void update_pivots();
  void apply_layout();
  // The opacity slider's parent (a preload clip takes it with id 57;
  // a null parent and -33 detach it).
  void set_opacity_parent(const zvr_wptr<zvr_widget>& parent, int32_t id);
  // Index of the translated "1:1" among the aspect names (2 untranslated).
  static int32_t default_aspect_mode_index();

  // ---- read by the track, the managers and the clips ----
  float opacity() const { return opacity_slider.getValue(); }
  int32_t blend_index() const { return blend_mode.selected; }
  int32_t aspect_index() const { return aspect_mode.selected; }
  int32_t tiling_index() const { return tiling_mode.selected; }
  bool chained() const { return chain_button.getValue() > 0.5f; }
  // The inputs of the texture matrix as the controls and the clip give them now.
  t_layer_transform_input transform_input() const;

  // ---- class-wide data ----
  static wxArrayString blend_mode_names;
  static wxArrayString repeat_mode_names;
  static wxArrayString aspect_mode_names;
  static wxArrayString position_labels;
  // Shared by every live layer's preview; exists while a layer lives.
  static std::unique_ptr<zvr_glslproxy> preview_program;
  static int live_layers;

  // ---- members, in this order ----
  zvr_slider_ext scale_slider;          // "Scale", id 7
  zvr_slider_ext scale_xy_slider;       // "ScaleXY", id 8
  zvr_slider_ext opacity_slider;        // "Opacity", id 4
  zvr_slider_ext rotation_slider;       // "Rotation", id 13
  zvr_slider_ext translation_x_slider;  // "TranslationX", id 5
  zvr_slider_ext translation_y_slider;  // "TranslationY", id 6
  // Panel and Tab order: opacity, translation X, translation Y, scale, scale XY, rotation.
  std::vector<zvr_slider_ext*> slider_list;
  zvr_textbutton reset_button;  // "Reset", id 0
  zvr_textbutton copy_button;   // "Copy to Preload", id 11
  zvr_choice2 blend_mode;       // "Mode", id 3
  zvr_choice2 aspect_mode;      // "AspectMode"
  zvr_choice2 tiling_mode;      // "Tiling"
  zvr_choice chain_button{370, 434, 0, 64};  // "Chain", id 9
  zvr_deletebutton delete_button;            // id 10
  zvr_intcontrol position_x{0};  // "PX"
  zvr_intcontrol position_y{0};  // "PY"
  zvr_intcontrol size_x{0};      // "SX"
  zvr_intcontrol size_y{0};      // "SY"
  std::vector<zvr_intcontrol*> position_list;  // PX, PY, SX, SY
  zvr_pivot pivot_right{true};  // id 1
  zvr_pivot pivot_left{true};   // id 2
  // At the last press: mouse (window pixels) and the translations.
  double press_x = 0.0;
  double press_y = 0.0;
  double press_translation_x = 0.0;
  double press_translation_y = 0.0;
  zvr_wptr<zvr_clip> clip;
  // The preload clip (a clip of type 13) whose launch filled this layer.
  zvr_wptr<zvr_clip> launched_from_preload;
  zvr_wptr<zvr_track> track;  // set by the owning track
  int32_t last_blend_index = 0;
  int32_t position_in_stack = 0;

 private:
  void build_class_lists();
  void build_controls();
  // Marks the track's program stale and raises the OSC state flag, unless
  // there is no track or the program is shutting down.
  void mark_track_stale();
  // Selects index when it is valid for the choice's list; true when it was.
  static bool apply_choice_index(zvr_choice2& choice, int32_t index);
  static void set_position_clamped(zvr_intcontrol& control, int32_t value);
  bool load_command(const osc::ReceivedMessage& message, int32_t first_argument);
};

// The motor-fader address of a control path: every track or layer number
// standing alone between slashes becomes "active", whatever its digits;
// the result is lower case.
wxString motorfader_feedback_address(const wxString& path);

// The layer place a text clip goes to by default: "/media/text/"
// "text_layer_pos", whose default is the top place of the layer count,
// kept below the layer count.
int32_t text_clip_default_layer();

// atoi of the attribute's text (leading number, 0 when there is none); 0
// when the attribute is missing.
int read_int_attribute(const TiXmlElement* element, const char* attribute_name);
