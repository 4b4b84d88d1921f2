#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "clips/clip_settings_area.h"
#include "controls/dropdown_choice.h"
#include "controls/panel.h"
#include "controls/pivot.h"
#include "controls/skinned_buttons.h"
#include "controls/slider.h"
#include "controls/spin_control.h"
#include "controls/symbol_buttons.h"
#include "controls/text_buttons.h"
#include "core/weak_pointer.h"
#include "effects/effect_owner.h"
#include "media/kept_picture.h"
#include "media/sync_master.h"
#include "preview/previewable.h"
#include "widgets/ioreceiver_widget.h"

class zvr_cached_media;
class zvr_clip;
class zvr_effectbase;
class zvr_intcontrol;
class zvr_layer;

// Playback bookkeeping of a clip's advance.
struct t_clip_playstate {
  t_clip_playstate();  // also fills the play-mode name list on first use

  zvr_wptr<zvr_clip> self;
  double result_position = 0.0;
  int32_t last_mode = 6;  // 6 also marks "no mode seen yet"
  float remembered_speed_value = 0.0f;
};

// What the movie decoder threads and the frame-cache loader read of a clip, published by the main
// thread (every frame's update, seeks, medium and channel changes) and read
// by the decoder threads under their own mutex. Each field is an atomic of
// its own: a reader may see values of two neighbouring frames, never a torn
// one.
struct t_clip_sync_values {
  std::atomic<bool> has_media{false};
  std::atomic<uint32_t> frame_count{0};
  std::atomic<double> ms_per_frame{0.0};
  std::atomic<double> position{0.0};
  // The time playback continues at after a wrap around the key range,
  // for the decoder's time query while the clip's loop_jump_pending is set.
  std::atomic<double> jump_target_ms{-1.0};
  std::atomic<double> gain{0.0};
  std::atomic<int32_t> channel{0};
  // For the frame-cache loader thread's look-ahead.
  std::atomic<int32_t> media_kind{-1};
  std::atomic<float> current_frame{0.0f};
  std::atomic<float> keyin{0.0f};
  std::atomic<float> keyout{1.0f};
  std::atomic<float> speed{1.0f};
};

// One medium with its key range, position, speed, play mode, effect chain,
// colour finaliser and audio settings; renders its frame once per frame for
// the layers that show it. A widget (type id 58) drawn as a card in the show
// editor. Main thread only, apart from its sync-master part.
class zvr_clip : public zvr_pivot,
                 public zvr_syncmaster,
                 public zvr_previewable,
                 public zvr_effect_clip_owner {
 public:
  // The play modes by index: "stop", "loop", "oneshot", "bounce", "jitter",
  // "random", "stop"; shared by every clip, built by the first play state.
  static wxArrayString& play_mode_names();
  // "Copy to Key In", "Copy to Key Out", translated; built by the first clip.
  static wxArrayString& copy_choice_entries();
  // The name of the play mode at a Mode slider value.
  static wxString mode_name_of(float mode_value);

  zvr_clip();
  ~zvr_clip() override;

  // ---- widget operations ----
  int32_t get_type_id() const override { return 58; }
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  // The effect chain of a "Clip" element ("fxbatch": names and parameters),
  // shown in the slots' choices without reporting a choice.
  void load_effect_chain(const TiXmlElement* element, int32_t offset);
  void child_changed(float child_index, float value, float extra, float kind) override;
  bool receive_osc(const osc::ReceivedMessage& message, const wxString& caller) override;
  // Fires once, with the clip's playing times as variables.
  void compile_condition(const wxString& text, const zvr_wptr<zvr_widget>& target, int32_t value,
                         bool once) override;

  // ---- sync master, decoder threads ----
  uint32_t get_time(double& media_ms, double& seek_ms, double& frame_position) override;
  double get_gain() override;
  int get_channel() override;

  // ---- effect owner ----
  float effect_frame_position() const override;

  // ---- previewable ----
  void update_preview(int32_t width, int32_t height, bool use_program) override;

  // ---- clip operations (virtual where a preload clip overrides them) ----
  virtual void set_media(zvr_cached_media* new_media, bool rewind);
  virtual bool request_loadahead(std::vector<int32_t>& chunks, int32_t seconds);
  virtual void open_file(const wxString& path);
  virtual void open_media_library_entry();
  virtual void update_help_texts();
  virtual bool receive_command(const osc::ReceivedMessage& message, const wxString& caller);
  virtual void set_title(const wxString& text);
  virtual void show_int(int32_t n);
  virtual void show_float(float x);

  void finish_construction();
  void reset_controls();
  void apply_speed();
  void update_times();
  void seek_to_position();
  void reset_effect_chain();
  void attach_layer(const zvr_wptr<zvr_layer>& layer, bool attach);

  // Playback and rendering: at most once per frame counter value. A clip
  // that does not play (a closed preload place's preview) shows its present
  // position, and its time follows the frame so that it plays on from there
  // once it plays.
  void render_frame(bool plays = true);
  void cue_before_key_out();

  // The card (clip_widget_drawing.cpp); each pushes the model-view and pops it.
  void draw() override;
  void draw_outline() override;
  virtual void draw_header();
  void draw_preview();
  void draw_image(bool use_preview);
  void draw_controls();
  // The caption of the first hovered control, else the medium's display name.
  wxString hover_caption();
  // Carrying the card and dropping files on it (clip_widget_mouse.cpp).
  void on_mouse(const t_widget_mouse_event& event) override;
  bool drop_files(const std::set<wxString>& files) override;
  // The settings panel beside the card and its media page.
  void draw_settings_panel();
  // The panel and its page in the panel's own units from the current origin:
  // for owners that place it themselves.
  void draw_settings_panel_here();
  void draw_media_page();

  // Settings panel.
  void create_settings_panel();
  void sync_media_choices();
  void sync_audio_controls();

  // Control handling.
  int32_t effect_slot_index(const wxString& token);
  // The entry of effect_names that effect slot `slot` (from 0) holds; -1
  // for an empty slot or none. Slots are numbered as the panel shows them,
  // an empty slot before taking its number too.
  int32_t effect_index_of_slot(int32_t slot) const;
  // The effect of the slot a token names (a number from 1, or "active");
  // null for an empty slot or none.
  const wxString* slot_effect_name(const wxString& token);
  zvr_wptr<zvr_widget> get_effect_parameter_widget(const wxString& token, int32_t parameter);
  bool media_has_frame();
  void set_play_mode(const wxString& name);
  void hold(bool on);
  bool is_oneshot() const;
  void copy_settings_from(zvr_clip& other);
  // A clip launched from a preload place: a medium that each launch edits
  // for itself (rich text) is replaced by a private copy, so that the place,
  // its editor, a loaded bank and other launches never change this clip's
  // picture. A medium that cannot be copied stays.
  void take_launch_copy_of_media();

  // Sends the "/zvr/reply" bundle describing the medium.
  void send_clip_info(const osc::ReceivedMessage& message, const wxString& caller);
  void send_clip_info(const std::string& address, const wxString& caller);

  // Takes the medium as set_media does (through take_commanded_media). A
  // picture still decoding off the frame is watched every frame: one that
  // does not decode puts back the medium the clip had, like a medium that
  // does not open. With a reply address the "/zvr/reply" goes once the
  // outcome is known. A later set_media forgets the watch.
  struct t_media_reply {
    std::string address;  // empty: no reply
    wxString caller;
  };
  void take_media_or_keep_previous(zvr_cached_media* new_media, bool rewind, const t_media_reply& reply = {});
  bool watches_decode() const { return watched_media_ != nullptr; }
  // The widget pass: a watched decode is settled here.
  void run_routes() override;
  // The values the decoder threads read, taken from the controls now. Main thread.
  void publish_sync_values();

  // Speed from the Speed slider: value x 10 - 5 in single precision.
  float speed() const;

  // Helpers of the playback and rendering (clip_playback.cpp).
  // Helpers of the settings panel (clip_settings_panel.cpp).
  // Helpers of the control handling (clip_controls.cpp).
  void toggle_play_pause();
  void show_mode_label();
  void attach_spin_to(zvr_slider& slider, int32_t display_mode);
  // The spin control on the position with a press at its last drawn place.
  void focus_spin_on_position();
  void start_at_key_in();
  void position_from_slider(int32_t kind);
  // A position mirrored from the master whose time this instance follows
  // (clip_follow.cpp): kept as the master's position at its frame time
  // instead of a seek; false when the position is to be taken as it comes
  // (no master's time, a paused or random clip).
  bool follow_mirrored_position(double p);
  // This frame's position p moved toward the master's at this frame's
  // time: by a fraction of a frame when it is near, with a seek (true in
  // seek) when it is far.
  double followed_position(double p, bool& seek);
  // The master's snapshot of this clip (its "Clip" element): its position
  // then, at the frame time of the master's last time signal, is followed
  // like a mirrored one (the only one when the master's send filter leaves
  // the positions out). Nothing without a master's time.
  void follow_master_snapshot(const TiXmlElement& element);
  void choose_effect_slot(int32_t slot);
  void choose_media(int32_t index);
  // Moves every clip of a reloadable medium to its fresh object.
  void reload_media();
  void put_on_layer();
  void take_spin_entry();
  void copy_position_to_key();
  void set_colour_correction(int32_t parameter, float received);
  void select_effect_bank(float received);
  // Helpers of the XML (clip_xml.cpp).
  // The setting "check_suggest_replacement_effect" is read once per run;
  // this forgets the reading so that the next load reads it again (tests).
  static void forget_replacement_check_setting();
  // Helpers of the commands (clip_commands.cpp).

  // ---- data, in declaration order ----
  double one_frame_in_ms = 0.0;
  double progress_as_ms = 0.0;
  double position_as_ms = 0.0;
  double begin_as_ms = 0.0;
  double end_as_ms = 0.0;
  double last_speed = 1.0;
  int32_t media_library_folder = 0;
  int32_t media_library_file = 0;
  zvr_textbutton title_button;
  float base_scale = 1.0f;
  // Owned by the media cache; the clip registers with it.
  zvr_cached_media* media = nullptr;
  zvr_addbutton add_button;
  zvr_deletebutton delete_button;
  zvr_playpausebutton play_button;  // toggle_state: the running flag
  zvr_slider keyin_slider;
  zvr_slider keyout_slider;
  zvr_slider speed_slider;
  zvr_slider position_indicator;
  zvr_slider position_slider;
  zvr_slider mode_slider;
  zvr_spinctrl speed_spin;
  zvr_choice2 copy_choice;
  double position = 0.0;
  bool finalizer_enabled = false;
  zvr_ioreceiver_widget red_receiver{10};
  zvr_ioreceiver_widget blue_receiver{10};
  zvr_ioreceiver_widget green_receiver{10};
  zvr_ioreceiver_widget blur_receiver{10};
  zvr_ioreceiver_widget effectbank_receiver{100};
  zvr_ioreceiver_widget file_receiver{100};
  zvr_ioreceiver_widget folder_receiver{100};
  bool settings_panel_built = false;
  zvr_clip_settings_area settings_panel;
  std::vector<zvr_wptr<zvr_choice2>> effect_choices;
  std::vector<zvr_wptr<zvr_textbutton>> effect_slot_buttons;
  zvr_wptr<zvr_textbutton> media_tab_button;
  zvr_wptr<zvr_textbutton> effects_tab_button;
  zvr_wptr<zvr_textbutton> open_button;
  zvr_wptr<zvr_choice2> movie_choice;
  zvr_wptr<zvr_choice2> live_choice;
  zvr_wptr<zvr_choice2> flash_choice;
  zvr_wptr<zvr_choice2> picture_choice;
  zvr_wptr<zvr_choice2> text_choice;
  zvr_wptr<zvr_choice2> richtext_choice;
  zvr_wptr<zvr_textbutton> reload_button;
  std::vector<zvr_wptr<zvr_textbutton>> media_info_buttons;
  zvr_wptr<zvr_intcontrol> index_channel_control;
  zvr_wptr<zvr_slider> audio_fade_slider;
  int32_t active_effect_slot = 0;
  wxArrayString effect_names;
  int32_t active_tab = 21;  // 21 media page, 22 effects page
  t_clip_playstate play_state;
  // The master's position of this clip at its frame time (ms), the last it
  // mirrored; none while nothing is followed. Main thread.
  struct t_followed_position {
    double position = 0.0;
    double at_ms = 0.0;
  };
  std::optional<t_followed_position> followed;
  bool had_first_frame = false;  // the medium had given a picture at the last update
  double time_stamp = 0.0;
  float currentFrame = 0.0f;
  float paused_mode_value = 0.2f;
  wxString held_mode;
  // Set by the update (main thread) when it wrapped around the key range,
  // cleared by a seek (main) and taken by the decoder's time query.
  std::atomic<bool> loop_jump_pending{false};
  unsigned int output_texture = 0;
  int32_t last_render_frame = -33;
  // The last drawn picture of a still, kept while nothing it shows changes.
  t_kept_picture kept_picture;
  // The footage pass's effect of the last drawing; empty before the first.
  wxString footage_effect;
  // Set by the render step when this frame's picture is the medium's own
  // texture (no effect in any slot, a neutral finaliser, a medium that
  // needs no display pass): output_texture is then sampled through
  // output_texture_matrix (column-major, picture to texture coordinates),
  // which is the identity whenever the clip drew passes of its own.
  bool direct_picture = false;
  std::array<float, 16> output_texture_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // False: the clip always draws its footage pass, also where the medium's
  // texture would do (the read-back tests and benchmarks compare both).
  bool direct_picture_allowed = true;
  // The inputs of the last direct picture of a still, so that an unchanged
  // one keeps the track's composite.
  t_picture_key direct_key;
  // The effects the render step found by name, found again only when the
  // names or the effect registry changed, not every frame. Main thread.
  struct t_found_effects {
    uint64_t registry_generation = 0;  // the registry's when found; 0 never
    wxArrayString names;               // effect_names when found
    std::vector<zvr_effectbase*> chain;  // per name; null when not registered
    std::vector<char> empty_slot;        // per name: the slot holds no effect
    zvr_effectbase* finalizer = nullptr;
    zvr_effectbase* no_effect = nullptr;  // the empty slot's effect
    wxString footage_name;  // the footage effect last found, with its effect
    zvr_effectbase* footage = nullptr;
  } found_effects;
  std::set<zvr_wptr<zvr_layer>> layers;
  int32_t time_base = 0;
  int32_t audio_channel = 0;
  double audio_fade = 1.0;
  zvr_choice cascading_fade_toggle{308, 371, 0, 64};

  // Written by the main thread, read by the decoder threads.
  t_clip_sync_values sync_values;

 protected:
  // What taking a medium by a command does (a preload place counts it as
  // an edit), and what a picture that did not decode tells.
  virtual void take_commanded_media(zvr_cached_media* taken, bool rewind);
  virtual void decoded_media_failed(const wxString& name);

 private:
  struct t_watched_media {
    const zvr_cached_media* medium;    // compared only: found again in the media cache
    const zvr_cached_media* previous;  // likewise; null: the clip was empty
    wxString name;
    bool rewind = true;
    t_media_reply reply;
  };
  void settle_watched_media();
  // The media cache's medium that is that one; null when it has gone.
  static zvr_cached_media* cached(const zvr_cached_media* medium);
  std::unique_ptr<t_watched_media> watched_media_;
};
