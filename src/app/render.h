#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "gl/framebuffer_object.h"
#include "gl/glsl_proxy.h"
#include "gl/render_output.h"
#include "app/keystone_pass.h"
#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/panel.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "controls/zoom_pan_control.h"
#include "core/weak_pointer.h"
#include "keystone/keystone_element_list.h"
#include "media/kept_picture.h"
#include "preview/previewable.h"
#include "widgets/ioreceiver_widget.h"
#include "widgets/widget.h"

class TiXmlElement;
class zvr_audioslider;
class zvr_frame_publisher;

// A read-back buffer of BGRA pixels; the data is owned (malloc).
struct t_pixelbuffer {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t format = 0x80E1;  // GL_BGRA
  unsigned char* data = nullptr;

  t_pixelbuffer() = default;
  ~t_pixelbuffer() { release(); }
  t_pixelbuffer(const t_pixelbuffer&) = delete;
  t_pixelbuffer& operator=(const t_pixelbuffer&) = delete;
  // Frees the data, size back to 0 x 0, format back to GL_BGRA.
  void release();
  // width x height x 4 bytes (contents undefined); nothing for a side below 1.
  void allocate(int32_t w, int32_t h);
};

// The one output renderer (type id 6, "/zvr/render"): every frame it
// composites the tracks into the output picture with the final transforms
// and the final effect, maps it through the keystone pass and feeds the
// output window, the loopback texture, the frame publisher and screenshots.
// In the main window it shows a preview with its control panel. Created by
// InitGL after the track manager, reached through g_render. Main thread
// only, with the shared GL context current.
class zvr_render : public zvr_widget, public zvr_previewable, public zvr_glslproxy {
 public:
  zvr_render();
  ~zvr_render() override;
  zvr_render(const zvr_render&) = delete;
  zvr_render& operator=(const zvr_render&) = delete;

  int32_t get_type_id() const override { return 6; }
  // The per-frame pass (render_composite.cpp).
  void draw() override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  bool receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) override;
  // "RenderOutput" (render_xml.cpp).
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  // The renderer's value is the master opacity.
  void setValue(float v) override;

  // Renders the tap picture into the preview (128 x 128 for OSC previews).
  void refresh_preview(int32_t width, int32_t height, int32_t flag);
  void update_preview(int32_t width, int32_t height, bool use_program) override;

  // Parameter widget number index (0-based) of the final effect for this
  // renderer; empty for an unknown effect or index.
  zvr_wptr<zvr_widget> get_effect_param_widget(int32_t index);
  zvr_wptr<zvr_widget> get_effect_color_widget(int32_t index);

  // The control panel, drawn inside the renderer's own drawing (render_panel.cpp).
  void draw_panel();
  // The open one of the two panels; drawn after the preview, which it lies over.
  void draw_open_panel();

  // ---- audio channel volumes (render_audio.cpp) ----
  // Rebuilds the channel sliders when the count changes; the volumes pass
  // through the settings on the way.
  void set_audio_channel_count(uint32_t n);
  void store_audio_volumes();
  void load_audio_volumes();
  // Reads the channel count, places and draws the sliders and hands their
  // values to the audio manager as volumes (inside draw()).
  void exchange_audio_channels();

  // The picture the taps and the preview take: output_texture while
  // "Record before keystone" is ticked or there is no menu bar, else
  // keystone_texture.
  uint32_t tap_picture() const;

  // ---- the compositing program (render_composite.cpp) ----
  // Regenerates and compiles the program from the tracks' wipe modes.
  void rebuild_composite_program();

  // ---- keystone pass (render_keystone.cpp): output_texture -> keystone_texture ----
  void keystone_pass();

  // ---- output taps (render_taps.cpp) ----
  void output_taps();
  // What `picture` was drawn from when it is the kept composite passed on
  // unchanged (no final effect, no keystone mapping); empty when it may hold
  // new pixels under the same name (render_taps.cpp).
  void kept_picture_key(uint32_t picture, t_picture_key& key) const;
  // Adds the GL state a picture's drawing into a target reads and another
  // pass could have left changed: the clear colour and blending.
  static void add_drawing_state(t_picture_key& key);
  // What the loopback picture is drawn from when the tap picture is known
  // unchanged since it was drawn; empty when it must be drawn (render_taps.cpp).
  void loopback_key(uint32_t picture, t_picture_key& key) const;
  // Asks for a screenshot at the next frame with the virtual device on. A
  // name of "" gives "Zorvander_Frame_<frame>.png" in the folder. An absolute
  // name is written only with absolute_allowed (the menu and the local
  // user's own settings; never scripts). A later request replaces an earlier one.
  void request_screenshot(const wxString& name, const wxString& folder, bool absolute_allowed = false);
  // The file a screenshot request names; empty when the name may not be
  // written (a relative name leaving the folder). Pure.
  // The path, or when a file is there, the path with "_1", "_2" ... before
  // ".png", whichever is free first.
  static wxString next_free_path(const wxString& path);
  static wxString screenshot_path(const wxString& name, const wxString& folder, int32_t frame,
                                  bool absolute_allowed);

  // ---- members, in declaration order ----
  bool rebuild_program = true;
  wxString wipe_source;     // the track manager's wipe functions, copied
  wxArrayString wipe_modes;  // the track manager's wipe names, copied
  // output_texture, frame_history(_length), measure_luminance,
  // output_luminance and luminance_history, published to the effects host
  // through zvr_render_output() while the renderer lives.
  t_render_output output;
  t_pixelbuffer screenshot_buffer;
  bool screenshot_pending = false;
  wxString screenshot_name;
  wxString screenshot_folder;
  // Set when the next screenshot may be written to an absolute path: the
  // menu's folder dialog and the local user's own settings, not scripts.
  bool screenshot_absolute_allowed = false;
  uint32_t luminance_texture = 0;  // pooled, tag 2, 16 x 16
  uint32_t loopback_texture = 0;   // pooled, tag 2, 640 x 480
  // The inputs loopback_texture's present picture was drawn from; empty
  // when unknown, and then the next frame draws it.
  t_picture_key loopback_drawn_from;
  uint32_t keystone_texture = 0;   // this frame's mapped output (tag 1)
  t_pixelbuffer luminance_buffer;
  FramebufferObject fbo;
  wxString final_effect_name = "0-No-Effect";
  zvr_choice2 effect_choice;  // "effect", id 11
  zvr_slider_ext slider_scale;         // "Scale", id 9
  zvr_slider_ext slider_scaleratio;    // "ScaleXY", id 10
  zvr_slider_ext slider_opacity;       // "Opacity", id 6
  zvr_slider_ext slider_rotation;      // "Rotation", id 12
  zvr_slider_ext slider_translationX;  // "TranslationX", id 7
  zvr_slider_ext slider_translationY;  // "TranslationY", id 8
  // Panel order: opacity, translationX, translationY, scale, scaleratio, rotation.
  std::vector<zvr_wptr<zvr_slider_ext>> transform_sliders;
  zvr_textbutton reset_button;  // "Reset", id 5
  zvr_textbutton clock_display;
  zvr_textbutton panel_title;
  zvr_panel effects_panel;
  zvr_panel transforms_panel;
  zvr_zoompanctrl zoompan;
  zvr_openpanelchoice effects_toggle{308, 371, 0, 64};     // id 0
  zvr_openpanelchoice transforms_toggle{308, 371, 0, 64};  // id 1
  zvr_choice preview_effect_check{308, 371, 0, 64};
  zvr_textbutton preview_effect_label;
  zvr_toggleabletextbutton view_toggle;  // "Normal" / "Keystone", id 2
  int32_t runtime_start = 0;             // frame time in ms
  zvr_ioreceiver_widget add_grabber_receiver{10};  // "keystone_add_grabber", id 13: a grabber of that type
  zvr_textbutton runtime_display;        // "Runtime", id 3
  std::vector<std::unique_ptr<zvr_audioslider>> audio_sliders;
  // Publishes the output to other programs; null while "start_syphon_server" is off.
  std::unique_ptr<zvr_frame_publisher> syphon_server;
  // The keystone editor's output state until the editor exists.
  t_keystone_outputs keystone;
  // The elements the keystone pass draws the output through; with none the
  // output passes through unmapped. Until the keystone editor holds them.
  zvr_keystone_element_list keystone_elements;
  // The tracks' composite of the last frame, kept while no input of it
  // changes (before the final effect, which runs every frame).
  t_kept_picture kept_output;
  // The keystone pass's picture, held for the grabbers of the next frame,
  // which read it before that frame's pass (published as output.keystone_output).
  t_kept_picture kept_keystone_output;
  // How often the compositing program was built; part of kept_output's key.
  int64_t composite_program_builds = 0;

  // Aliases the other parts of the program read.
  uint32_t& output_texture = output.output_texture;
};

// The one renderer; null before InitGL builds it and after it is gone.
extern zvr_render* g_render;
