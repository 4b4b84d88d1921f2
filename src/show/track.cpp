/*
 * Draws a track, keeps its mix value in step with its fader and its crossfade partner, and answers
 * mouse events, dropped files, OSC messages and the collecting of values. The mix value is held
 * twice, by the track widget and by its fader; setValue writes both, and taking_value_ keeps the
 * fader's report from starting it again. Changes of the three controls arrive in child_changed,
 * told apart by the ids the constructor gave them. Work on other tracks or on new clips goes
 * through the functions in track_links, each skipped when it is not set.
 */
#include "show/track.h"

#include <GL/glew.h>
#include <algorithm>
#include <oscpack/osc/OscReceivedElements.h>

#include "gl/render_output.h"
#include "clips/clip.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/textured_quad.h"
#include "effects/effect_manager.h"
#include "media/globalmediacache.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/track_links.h"
#include "widgets/widget_registry.h"

namespace {

constexpr t_color4f control_grey{0.45f, 0.45f, 0.45f, 1.0f};
// The ids go out through set_parent and come back as child_index, so they must stay distinct.
constexpr int32_t wipe_chooser_id = 0;
constexpr int32_t crossfade_id = 1;
constexpr int32_t fader_id = 2;
constexpr int32_t io_map_face_type = 18;

}  // namespace

zvr_track::zvr_track() {
  const t_wipe_mode_table& wipes = track_wipe_modes();
  for (const std::string& n : wipes.names) wipe_mode_names.Add(wxString::FromUTF8(n.c_str()));
  wipe_chooser.set_elements(&wipe_mode_names);
  wipe_chooser.set_x2(10.0f);
  wipe_chooser.shown_text.set_x2(9.0f);
  // Six rows at most: 4 modes show 4 rows, 20 modes show 6.
  wipe_chooser.set_visible_rows(static_cast<uint32_t>(std::min<std::size_t>(wipe_mode_names.size(), 6)));
  wipe_chooser.set_parent(zvr_wptr<zvr_widget>(this), wipe_chooser_id);
  wipe_chooser.open_upwards = true;
  add_child("Mode", zvr_wptr<zvr_widget>(&wipe_chooser));

  fader.setValue(1.0f);
  fader.set_parent(zvr_wptr<zvr_widget>(this), fader_id);
  add_child("Fader", zvr_wptr<zvr_widget>(&fader));

  crossfade_button.set_parent(zvr_wptr<zvr_widget>(this), crossfade_id);
  add_child("Crossfade", zvr_wptr<zvr_widget>(&crossfade_button));

  // By now the fader has its parent and reports back, which taking_value_ absorbs.
  setValue(1.0f);
  // A slot may hold no layer, so readers test each one before use.
  layers.resize(get_layer_count());
  slots_.reserve(layers.size());
}

zvr_track::~zvr_track() {
  remove_all_layers();
  delete_removed_layers(true);
}

// Draws the track alone, without a batch. The three parts can also be called apart: each undoes
// its own z shift, so none depends on another's matrix.
void zvr_track::draw() {
  draw_frame();
  draw_picture(nullptr, 0);
  draw_controls();
}

void zvr_track::draw_frame() {
  delete_removed_layers(false);
  matrix_translate(0.0f, 0.0f, 0.01f);
  if (track_is_active(*this))
    gl_set_color(0.3f, 0.0f, 0.0f, 1.0f);
  else
    gl_set_color(0.0f, 0.0f, 0.0f, 1.0f);
  zvr_widget::draw();
  matrix_translate(0.0f, 0.0f, -0.01f);
}

// The margins are 34 pixels on the x1 and y1 sides and 17 on the others: a rect of 0, 0, 400, 300
// gives 34, 34, 383, 283.
t_rect4f zvr_track::picture_box() const {
  return {screen_rect.x1 + 34.0f, screen_rect.y1 + 34.0f, screen_rect.x2 - 17.0f, screen_rect.y2 - 17.0f};
}

// With a batch only the index is passed, not the texture, so entry `index` must stand for this
// track's composite; without one, composite_texture is drawn directly.
void zvr_track::draw_picture(textured_quad_batch* batch, int index) {
  matrix_translate(0.0f, 0.0f, 0.02f);
  int render_w = 0, render_h = 0;
  zvr_get_render_size(render_w, render_h);
  if (batch)
    draw_texture_fitted(*batch, index, render_w, render_h, picture_box());
  else
    draw_texture_fitted(render_w, composite_texture, render_h, picture_box(), nullptr);
  matrix_translate(0.0f, 0.0f, -0.02f);
}

void zvr_track::draw_controls() {
  matrix_translate(0.0f, 0.0f, 0.02f);  // nearer than the frame: they take the mouse
  const float x1 = screen_rect.x1, y1 = screen_rect.y1, x2 = screen_rect.x2, y2 = screen_rect.y2;
  fader.set_box(box.x1, box.y1, box.x2, box.y2);

  matrix_mode(GL_MODELVIEW);
  matrix_push();
  fader.scale_pixels(8.0, 30.0);
  // A track 300 high gives a fader of 260; one 30 high would give -10 and passes -1 instead.
  const double fader_height = static_cast<double>(y2 - y1) - 40.0;
  fader.scale_to_pixels(17.0, fader_height < 0.0 ? -1.0 : fader_height);
  gl_set_color(control_grey);
  fader.draw();
  matrix_pop();

  matrix_push();
  crossfade_button.scale_pixels(8.0, 11.0);
  crossfade_button.scale_to_pixels(17.0, 17.0);
  gl_set_color(control_grey);
  crossfade_button.draw();
  matrix_pop();

  matrix_push();
  wipe_chooser.scale_pixels(27.0, 11.0);
  // 400 wide gives 363, capped to 300; 200 wide gives 163; under 37 the result is negative and -1
  // is passed.
  const double chooser_width = std::min(static_cast<double>(x2 - x1) - 37.0, 300.0);
  wipe_chooser.scale_to_pixels(chooser_width < 0.0 ? -1.0 : chooser_width, 17.0);
  gl_set_color(control_grey);
  wipe_chooser.draw();
  matrix_pop();

  matrix_translate(0.0f, 0.0f, -0.02f);
}

void zvr_track::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  if (event.kind == 0) {
    if (const auto& f = track_links().set_active_track) f(*this);
  } else if (event.kind == 1 && g_widgetregistry) {
    const zvr_wptr<zvr_widget> face = g_widgetregistry->drop_target;
    if (face && face.get() != this && face->get_type_id() == io_map_face_type) {
      if (const auto& f = track_links().connect_map_face) f(*face, *this);
    }
  }
}

// Files come in the sorted order of the set. One without a medium is skipped and the rest go on;
// the result is true even if no clip was made.
bool zvr_track::drop_files(const std::set<wxString>& files) {
  const t_track_links& links = track_links();
  for (const wxString& file : files) {
    zvr_cached_media* medium = g_globalmediacache ? g_globalmediacache->get_media(file) : nullptr;
    if (!medium || !links.new_clip) continue;
    const zvr_wptr<zvr_clip> clip = links.new_clip(medium);
    if (clip && links.place_clip) links.place_clip(*clip, -33, -33);
  }
  return true;
}

// Ids and kinds arrive as floats and are cut to integers before they are compared. Kinds not named
// under a control are ignored.
void zvr_track::child_changed(float child_index, float value, float, float kind) {
  const int32_t id = static_cast<int32_t>(child_index);
  const int32_t k = static_cast<int32_t>(kind);
  switch (id) {
    case fader_id:
      // Kind 4 is any setValue of the fader (OSC, an IO map line, a route, a
      // script), -1 a drag: each moves the mix value, the sound's and the
      // crossfade partner's with it, as a drag does.
      if (k == -1 || k == 4) setValue(fader.getValue());
      break;
    case crossfade_id: {
      const auto& set_crossfade = track_links().set_crossfade;
      if (!set_crossfade) break;
      if (k == 1) {
        set_crossfade(*this, value > 0.5f);
      } else if (k == 0 && value > 0.5f) {
        // A route or OSC switching the button on: the track joins the pair
        // too, so every track with the button on is a member.
        const std::vector<zvr_track*> pair = track_crossfade_pair();
        // A track already in the pair is not joined a second time.
        if (std::find(pair.begin(), pair.end(), this) == pair.end()) set_crossfade(*this, true);
      }
      break;
    }
    case wipe_chooser_id:
      // Only marks the wipe program as out of date; nothing is built here.
      if (k == 1) wipe_program_stale = true;
      break;
    default:
      break;
  }
}

// The flag is cleared on every way out, early returns and exceptions included. It does not count,
// so a second scope on the same track would clear it too soon; setValue tests the flag before
// opening either scope.
zvr_track::taking_value_scope::taking_value_scope(zvr_track& track) : track_(track) { track_.taking_value_ = true; }
zvr_track::taking_value_scope::~taking_value_scope() { track_.taking_value_ = false; }

// Sets the mix value, and with the crossfade on gives the partner the complement: 0.3 here puts
// 0.7 on the partner and on its fader.
void zvr_track::setValue(float v) {
  // The fader tells the track of its own setValue: the track (and its
  // partner) is already taking the value then.
  if (taking_value_) return;
  const taking_value_scope taking(*this);
  zvr_widget::setValue(v);
  // Reads the value back, so the fader shows what the widget holds and not what was asked for.
  fader.setValue(getValue());
  if (!crossfade_on()) return;
  const std::vector<zvr_track*> pair = track_crossfade_pair();
  zvr_track* partner = pair.size() == 2 ? (pair[0] == this ? pair[1] : pair[0]) : nullptr;
  if (!partner || partner == this || partner->taking_value_) return;
  const float x = getValue();
  const taking_value_scope partner_taking(*partner);
  // The qualified call goes past the partner's own setValue, which would otherwise set this track
  // in turn.
  partner->zvr_widget::setValue(1.0f - x);
  partner->fader.setValue(1.0f - x);
}

// Shows the state without acting on it: while the button has no parent, its setValue does not
// reach child_changed, which could call set_crossfade again. The parent must be put back, or later
// clicks would be lost.
void zvr_track::set_crossfade_button(bool on) {
  crossfade_button.set_parent(zvr_wptr<zvr_widget>(), 0);
  crossfade_button.setValue(on ? 1.0f : 0.0f);
  crossfade_button.set_parent(zvr_wptr<zvr_widget>(this), crossfade_id);
}

// A message without arguments sets the value to 0. When message_id is given, the first argument is
// taken to be that id and skipped, so an id followed by "Preview" sends the preview, in any letter
// case, and an id alone is refused with false.
bool zvr_track::receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) {
  if (message.ArgumentCount() == 0) {
    setValue(0.0f);
    return true;
  }
  osc::ReceivedMessage::const_iterator argument = message.ArgumentsBegin();
  if (!message_id.empty()) ++argument;
  if (argument == message.ArgumentsEnd()) return false;
  if (argument->IsFloat() || argument->IsInt32()) return zvr_widget::receive_osc(message, message_id);
  if (argument->IsString() && wxString::FromUTF8(argument->AsStringUnchecked()).Lower() == "preview") {
    send_preview(message, message_id);
    return true;
  }
  return false;
}

void zvr_track::update_preview(int32_t width, int32_t height, bool use_program) {
  render_preview(composite_texture, *this, width, height, use_program);
}

void zvr_track::use_preview_program(bool on) {
  if (on) {
    // The program comes first, since glUniform calls act on the program in use. The sampler gets 0
    // to match GL_TEXTURE0.
    glUseProgram(wipe_program.program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, composite_texture);
    glUniform1i(wipe_program.get_uniform_location("track_texture"), 0);
    glUniform1f(wipe_program.get_uniform_location("opacity"), fader.getValue());
  } else {
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

void zvr_track::mark_stale() {
  // During shutdown neither the OSC state nor the program is touched.
  if (zvr_shutting_down.load()) return;
  track_raise_osc_state();
  program_stale = true;
}

// Adds the track's value under the bare prefix and the layers' values below it. The prefix must
// end in a slash, as "layer/" is joined straight on. Numbers start at 1 and follow the slot, so
// with layers[1] empty, layers[2] is still "layer/3/". Layers without a clip add nothing.
void zvr_track::collect_values(const wxString& prefix, std::map<wxString, float>& values) const {
  values[prefix] = getValue();
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (!layers[i]) continue;
    const zvr_layer& layer = *layers[i];
    if (!layer.clip) continue;
    const zvr_clip& clip = *layer.clip;
    const wxString l = prefix + "layer/" + wxString::Format("%d", static_cast<int>(i + 1)) + "/";
    values[l + "opacity"] = layer.opacity_slider.getValue();
    values[l + "scale"] = layer.scale_slider.getValue();
    values[l + "scalexy"] = layer.scale_xy_slider.getValue();
    values[l + "translationx"] = layer.translation_x_slider.getValue();
    values[l + "translationy"] = layer.translation_y_slider.getValue();
    values[l + "rotation"] = layer.rotation_slider.getValue();
    values[l + "reset"] = layer.reset_button.getValue();
    values[l + "clip/keyin"] = clip.keyin_slider.getValue();
    values[l + "clip/keyout"] = clip.keyout_slider.getValue();
    values[l + "clip/position"] = clip.position_slider.getValue();
    values[l + "clip/speed"] = clip.speed_slider.getValue();
    values[l + "clip/mode"] = clip.mode_slider.getValue();
    // The clip widget's own value stands for its reset.
    values[l + "clip/reset"] = clip.getValue();
    collect_effect_values(clip, l, values);
  }
}

void zvr_track::collect_effect_values(const zvr_clip& clip, const wxString& layer_prefix,
                                      std::map<wxString, float>& values) {
  if (!g_effectmanager) return;
  // The parameter widgets belong to the effect, keyed by the clip that owns them.
  const zvr_wptr<zvr_widget> owner(const_cast<zvr_clip*>(&clip));
  for (std::size_t slot = 0; slot < clip.effect_names.size(); ++slot) {
    const wxString& effect = clip.effect_names[slot];
    // A name the manager does not know is passed over but keeps its number: with slot 0 unknown,
    // the parameters of slot 1 go under clip/effect/2/.
    if (!g_effectmanager->find(effect)) continue;
    // clip/effect/<n>/param/<p>, both from 1, n the effect's place in the
    // chain: a slave's clip gets the chain without its empty slots, laid
    // on its slots in order, so there the n-th slot holds it.
    for (int32_t p = 0; p < INT32_MAX; ++p) {
      const zvr_wptr<zvr_widget> parameter = g_effectmanager->get_parameter_widget(effect, owner, p);
      // The first missing parameter ends the list, so parameter indices must run from 0 without
      // gaps.
      if (!parameter) break;
      values[layer_prefix + wxString::Format("clip/effect/%d/param/%d", static_cast<int>(slot + 1), p + 1)] =
          parameter->getValue();
    }
  }
}
