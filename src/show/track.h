#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "gl/framebuffer_object.h"
#include "gl/glsl_proxy.h"
#include "controls/dropdown_choice.h"
#include "controls/skinned_buttons.h"
#include "controls/slider.h"
#include "core/weak_pointer.h"
#include "media/kept_picture.h"
#include "preview/previewable.h"
#include "show/track_compositing.h"
#include "widgets/widget.h"

class TiXmlElement;
class zvr_clip;
class zvr_layer;
class zvr_patch;

// One column of the show: a fixed number of layer slots composited into one
// picture per frame by a program the track generates from the blend modes,
// with a mix value (the fader) that the renderer fades or wipes the track
// into the output with, a crossfade button and a wipe-mode chooser. The
// track owns the layers in its slots and in its removal list. Main thread
// only, with the shared GL context current.
class textured_quad_batch;

class zvr_track : public zvr_widget, public zvr_previewable, public zvr_glslproxy {
 public:
  zvr_track();
  ~zvr_track() override;

  int32_t get_type_id() const override { return 10; }
  bool drop_files(const std::set<wxString>& files) override;
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  // draw() in three parts, for a caller that draws every track's part in
  // turn: the frame (and the removed layers' deletion), the composite
  // picture (from texture `index` of a begun batch, or alone without one)
  // and the controls. The picture and the controls lie apart; each part
  // leaves the model-view as it found it, the controls nearer than the frame.
  void draw_frame();
  void draw_picture(textured_quad_batch* batch, int index);
  void draw_controls();
  t_rect4f picture_box() const;
  void child_changed(float child_index, float value, float extra, float kind) override;
  bool receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) override;
  // The settings form "Track" (track_xml.cpp).
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  // The mix value: fader and widget value, and the crossfade partner opposite.
  void setValue(float v) override;

  // Renders the composite into this track's preview.
  void update_preview(int32_t width, int32_t height, bool use_program) override;
  // The wipe program with the composite on unit 0 (on), or none (off).
  void use_preview_program(bool on) override;

  // ---- compositing (track_compositing.cpp) ----
  // Once per frame: regenerates stale programs, then composites the occupied
  // slots into a fresh render-size texture (composite_texture).
  void compile_shader();
  // Sets the program stale flag and raises the OSC state flag, unless the
  // program is shutting down.
  void mark_stale();

  // ---- crossfade ----
  // Sets the button without notifying the track (the pair calls this).
  void set_crossfade_button(bool on);
  bool crossfade_on() const { return crossfade_button.getValue() > 0.5f; }

  // ---- OSC state ----
  void collect_values(const wxString& prefix, std::map<wxString, float>& values) const;
  // The values of the effect parameters of the clip's slots whose effect is
  // registered, under the layer's prefix by the addresses the resolver reads.
  static void collect_effect_values(const zvr_clip& clip, const wxString& layer_prefix,
                                    std::map<wxString, float>& values);

  // ---- content form and keep-running merge (track_xml.cpp) ----
  void save_layers_xml(TiXmlElement* element) const;
  void apply_patch_xml(const zvr_wptr<zvr_patch>& patch, const TiXmlElement* element);
  // An OSC master's content form: the same merge without a patch, and a clip
  // that keeps playing takes the master's effect chain.
  void apply_master_snapshot(const TiXmlElement* element);

  // ---- layer stack (track_layer_stack.cpp) ----
  // The slot holding the layer (a null pointer: the first empty slot), -33 when none.
  int32_t find_layer_index(const zvr_layer* layer) const;
  // A new layer with the clip in slot index (-33: the first empty one; a
  // null pointer when all are full; an index of N or more throws std::out_of_range).
  zvr_wptr<zvr_layer> load_clip_into_layer(int32_t index, const zvr_wptr<zvr_clip>& clip);
  // Deferred removal: the layer leaves its slot now and dies in a later draw.
  // A layer this track does not hold is left alone; false then.
  bool remove_layer(const zvr_wptr<zvr_layer>& layer);
  void remove_all_layers();
  // The newest removed layer (false) or all of them (true).
  void delete_removed_layers(bool all);
  // Immediate deletion; false when no slot holds the layer.
  bool delete_layer(const zvr_wptr<zvr_layer>& layer);
  bool delete_layer_at(int32_t index);
  void set_active_layer(int32_t index);
  // Links the list sliders of the layers whose Chain button is on.
  void relink_chained_layers();

  std::size_t removal_count() const { return removed_layers.size(); }
  // How often the layer program was generated (tests and benchmarks).
  int64_t program_generations() const { return program_generations_; }

  // ---- members, in this order (the renderer and managers read them) ----
  bool program_stale = true;
  zvr_slider fader;             // "Fader", id 2
  zvr_choice2 wipe_chooser;     // "Mode", id 0
  wxArrayString wipe_mode_names;  // the chooser points at it
  zvr_choice crossfade_button{308, 371, 0, 64};  // "Crossfade", id 1
  int32_t active_layer = 0;
  std::vector<zvr_wptr<zvr_layer>> layers;          // N slots, bottom first; owned
  std::vector<zvr_wptr<zvr_layer>> removed_layers;  // owned, deleted from the end
  FramebufferObject framebuffer;
  // A pooled texture: held by kept_composite while it is the kept picture,
  // else a one-frame one, the pool's.
  uint32_t composite_texture = 0;
  // The last composite, kept while no slot's input changes.
  t_kept_picture kept_composite;
  bool wipe_program_stale = true;
  zvr_glslproxy wipe_program;

 private:
  // apply_patch_xml (a patch) and apply_master_snapshot (none).
  void merge_content_xml(const zvr_wptr<zvr_patch>* patch_or_none, const TiXmlElement* element);
  // The blend inputs of every slot, bottom first; binds each clip texture
  // on its slot's unit.
  void gather_slots(t_composite_slots& slots);
  // What this frame's composite is drawn from; empty when a slot's picture
  // is not settled (no clip texture yet, nothing bound for it).
  void composite_key(t_picture_key& key) const;

  int64_t program_generations_ = 0;
  // In setValue: the fader's report of its own change is no new value.
  bool taking_value_ = false;
  class taking_value_scope {
   public:
    explicit taking_value_scope(zvr_track& track);
    ~taking_value_scope();
    taking_value_scope(const taking_value_scope&) = delete;
    taking_value_scope& operator=(const taking_value_scope&) = delete;

   private:
    zvr_track& track_;
  };
  // Per slot, whether its layer showed a picture when the program was made:
  // a layer without one has no part in the program.
  std::vector<bool> compiled_shown_;
  t_composite_slots slots_;  // kept to reuse its storage frame after frame
  t_wrap_samplers wrap_samplers_;
};
