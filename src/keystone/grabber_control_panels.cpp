/*
 * Two pages built on the element panel that replace its drawing with their own. The first works on
 * a single DMX or Art-Net grabber: it offers the button that fits the type, draws the colour
 * matrix below it and passes a chosen patch file on to the Art-Net grabber. The second hands its
 * two buttons to the selected element, which then gets their releases itself. Both refresh through
 * update_from_selection, calling the element panel's version first.
 */
#include "keystone/grabber_control_panels.h"

#include <memory>
#include <string>

#include <tinyxml.h>

#include <wx/intl.h>

#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "keystone/dmx_grabber_dialog.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_dmx.h"
#include "keystone/keystone_update_guard.h"

namespace {

constexpr int32_t kind_released = 1;
constexpr int32_t kind_file_chosen = 13;

void grey() { gl_set_color(0.45f, 0.45f, 0.45f, 1.0f); }

void text_button(zvr_textbutton& b, const char* text, float width) {
  b.text = wxGetTranslation(text);
  b.set_x2(width);
}

}  // namespace

// ---- "DMX" ----

zvr_keystone2grabbercontrol_dmx::zvr_keystone2grabbercontrol_dmx(zvr_keystone2& editor)
    : zvr_keystone2elementcontrol(editor), patch_file_button("Patch files (*.zvrartnetpatch)|*.zvrartnetpatch") {
  const zvr_wptr<zvr_widget> self(this);
  text_button(define_fixture_button, "Define Fixture", 9.75f);
  define_fixture_button.set_parent(self, id_define_fixture);
  text_button(patch_file_button, "Set Patchfile", 9.75f);
  patch_file_button.file_type = "Patch files (*.zvrartnetpatch)|*.zvrartnetpatch";
  patch_file_button.prompt = wxGetTranslation("Set Patchfile");
  patch_file_button.set_parent(self, id_patch_file);
}

zvr_keystone2grabbercontrol_dmx::~zvr_keystone2grabbercontrol_dmx() = default;

zvr_keystone2grabber* zvr_keystone2grabbercontrol_dmx::single_grabber() const {
  // Null stands for nothing selected, several elements, an element that is gone or another type.
  // It is worked out anew on each call, so callers keep no pointer between frames and must test
  // the result.
  if (selection.size() != 1 || !selection.front()) return nullptr;
  zvr_keystone2element* e = selection.front().get();
  if (e->type != keystone_grabber_dmx && e->type != keystone_grabber_artnet) return nullptr;
  return dynamic_cast<zvr_keystone2grabber*>(e);
}

float zvr_keystone2grabbercontrol_dmx::content_height() const {
  zvr_keystone2grabber* g = single_grabber();
  // Without a grabber the Define Fixture button still gives the measure. With a button height of 1
  // and no colour matrix the result is 0.2 + 2 + 0.1 + 0.2 = 2.5. draw makes the same steps, so a
  // change to one belongs in both.
  const zvr_textbutton& shown = g && g->type == keystone_grabber_artnet
                                    ? static_cast<const zvr_textbutton&>(patch_file_button)
                                    : define_fixture_button;
  // As draw lays it out, with the margin of the top below the bottom too.
  float h = 0.2f + 2.0f * shown.get_height() + 0.1f + 0.2f;
  if (auto* colour = dynamic_cast<zvr_keystone2grabber_colour*>(g))
    h += colour->colour_matrix.get_height() + colour->colour_matrix.reach_below();
  return h;
}

void zvr_keystone2grabbercontrol_dmx::draw() {
  matrix_push();
  matrix_translate(0.2f, lift - 0.2f, 0.01f);
  matrix_push();
  zvr_keystone2grabber* g = single_grabber();
  zvr_textbutton& shown = g && g->type == keystone_grabber_artnet ? static_cast<zvr_textbutton&>(patch_file_button)
                                                                  : define_fixture_button;
  matrix_translate(0.0f, -shown.get_height(), 0.0f);
  grey();
  if (g) shown.draw();
  matrix_translate(0.0f, -(0.1f + shown.get_height()), 0.0f);
  // A dynamic_cast of null gives null, so this test also covers the case without a grabber.
  if (auto* colour = dynamic_cast<zvr_keystone2grabber_colour*>(g)) {
    matrix_translate(0.0f, -colour->colour_matrix.get_height(), 0.0f);
    colour->colour_matrix.draw();
  }
  matrix_pop();
  matrix_pop();
}

// Replaces the element panel's handler without calling it: the inherited grade, order and other
// controls have this panel as their parent, but their reports end here unapplied.
void zvr_keystone2grabbercontrol_dmx::child_changed(float child_index, float, float, float kind_value) {
  const auto id = static_cast<int32_t>(child_index);
  const auto kind = static_cast<int32_t>(kind_value);
  zvr_keystone2grabber* g = single_grabber();
  if (!g) return;
  if (id == id_define_fixture && kind == kind_released) {
    if (auto* dmx = dynamic_cast<zvr_keystone2grabber_dmx*>(g)) zvr_define_fixture(*dmx);
  } else if (id == id_patch_file && kind == kind_file_chosen) {
    auto* artnet = dynamic_cast<zvr_keystone2grabber_artnet*>(g);
    if (!artnet) return;
    if (patch_file_button.text.empty()) {
      artnet->patch_file.clear();
    } else {
      // A file that does not read leaves the grabber, and its name, as they were.
      if (std::unique_ptr<TiXmlElement> patch = zvr_read_patch_file(std::string(patch_file_button.text.fn_str()))) {
        artnet->set_patch(std::move(patch));
        artnet->patch_file = patch_file_button.text;
      }
    }
    // Runs after a failed read too: the button's text is then the rejected path and goes back to
    // the grabber's own file name, or to "Set Patchfile" if it has none.
    show_patch_file();
  }
}

void zvr_keystone2grabbercontrol_dmx::update_from_selection() {
  // Comes first because show_patch_file, through single_grabber, reads the `selection` renewed
  // here. While keystone_update_guard is above 0 the old selection stays and the text follows
  // that.
  zvr_keystone2elementcontrol::update_from_selection();
  show_patch_file();
}

void zvr_keystone2grabbercontrol_dmx::show_patch_file() {
  // The button is the panel's, the file the grabber's: another grabber's name never shows.
  auto* artnet = dynamic_cast<zvr_keystone2grabber_artnet*>(single_grabber());
  patch_file_button.text = artnet && !artnet->patch_file.empty() ? artnet->patch_file : wxGetTranslation("Set Patchfile");
}

// ---- "Network" ----

zvr_keystone2grabbercontrol_ip::zvr_keystone2grabbercontrol_ip(zvr_keystone2& editor)
    : zvr_keystone2elementcontrol(editor) {
  // Neither button gets a parent here; that waits for update_from_selection, when there is an
  // element to receive the releases.
  text_button(sdp_button, "Make SDP file", 9.75f);
  sdp_button.set_label(wxGetTranslation("Create SDP file, copy to connected system, open with a player"));
  text_button(settings_button, "Open settings dialog", 9.75f);
}

zvr_keystone2grabbercontrol_ip::~zvr_keystone2grabbercontrol_ip() = default;

void zvr_keystone2grabbercontrol_ip::update_from_selection() {
  zvr_keystone2elementcontrol::update_from_selection();
  // The early return in the element panel's version ends just that call, so the guard is tested
  // again before the live selection is looked at.
  if (keystone_update_guard > 0) return;
  const auto live = zvr_selectablepivot<zvr_keystone2element>::get_selection();
  if (live.size() > 1) {
    log_error("G017: Error: More than one element selected");
    return;
  }
  if (live.empty() || !live.front()) {
    log_error("G018: Error: Nothing selected");
    return;
  }
  // The buttons' releases go to the element itself, as its children 0 and 1.
  const zvr_wptr<zvr_widget> element(live.front().get());
  sdp_button.set_parent(element, 0);
  settings_button.set_parent(element, 1);
}

// Nothing here depends on the selection: both buttons are drawn each time, the second one its own
// height plus 0.1 below the first.
void zvr_keystone2grabbercontrol_ip::draw() {
  matrix_push();
  matrix_translate(0.2f, -0.2f, 0.01f);
  matrix_translate(0.0f, -sdp_button.get_height(), 0.0f);
  grey();
  sdp_button.draw();
  matrix_translate(0.0f, -(settings_button.get_height() + 0.1f), 0.0f);
  grey();
  settings_button.draw();
  matrix_translate(0.0f, 0.0f, -0.01f);
  matrix_pop();
}
