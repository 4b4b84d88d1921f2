// Making a patch from what the tracks show: their layers as Track elements,
// their previews side by side as the patch's picture, then a new patch under
// the name the user gives, or one that takes an existing patch's place.
#include <GL/glew.h>

#include <memory>

#include <tinyxml.h>
#include <wx/defs.h>

#include "gl/framebuffer_object.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "core/texture_units.h"
#include "core/textured_quad.h"
#include "media/globalmediacache.h"
#include "show/patch.h"
#include "show/set.h"
#include "show/snapshot_name_prompt.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "widgets/replace_patch_dialog.h"

namespace {

constexpr int32_t k_track_preview_size = 128;

// Track i of a capture: the active track first, then leftwards, wrapping to
// the last track (and round again when more are asked than exist).
int32_t captured_track(int32_t active, int32_t track_count, int32_t i) {
  const int32_t k = (active - i) % track_count;
  return k < 0 ? k + track_count : k;
}

// The track's preview squeezed into strip `strip` of `width` pixels of the
// patch's preview, through the track's own framebuffer.
void draw_strip(zvr_track& track, zvr_patch& patch, int32_t strip, int32_t width) {
  glBindTexture(GL_TEXTURE_2D, patch.preview_texture);
  GLint preview_w = 0, preview_h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &preview_w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &preview_h);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (preview_h <= 0 || width <= 0) return;

  const uint32_t target = zvr_globalmediacache::get_pooled_texture(
      static_cast<uint32_t>(preview_w), static_cast<uint32_t>(preview_h), pooled_texture::tag_one_frame,
      pooled_texture::kind_uncompressed, GL_RGBA);

  const zvr_scissorstate saved_scissor = scissor_current();
  scissor_set_enabled(false);
  push_identity_matrices();
  const bool depth_was_on = gl_set_enabled(GL_DEPTH_TEST, false);
  const t_viewport4f saved_viewport = canvas_viewport();

  track.framebuffer.bind();
  track.framebuffer.attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
  glViewport(0, 0, width, preview_h);
  set_canvas_viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(preview_h));
  // An empty track has no preview yet: its strip is black.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

  // The preview over the whole strip (a unit square: a track not laid out
  // yet has an empty box).
  matrix_mode(GL_PROJECTION);
  matrix_load_identity();
  matrix_ortho(0.0f, 1.0f, 0.0f, 1.0f, -100.0f, 100.0f);
  matrix_mode(GL_MODELVIEW);
  matrix_load_identity();
  const uint32_t source = track.preview_texture();
  if (source != 0 && source != zvr_globalmediacache::default_texture)
    draw_textured_rect(t_rect4f{0.0f, 0.0f, 1.0f, 1.0f}, t_rect4f{0.0f, 0.0f, 1.0f, 1.0f}, source, false,
                       white_color, white_color);

  glBindTexture(GL_TEXTURE_2D, patch.preview_texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, strip * width, 0, 0, 0, width, preview_h);
  glBindTexture(GL_TEXTURE_2D, 0);

  track.framebuffer.unbind();
  glViewport(static_cast<GLint>(saved_viewport.x), static_cast<GLint>(saved_viewport.y),
             static_cast<GLsizei>(saved_viewport.width), static_cast<GLsizei>(saved_viewport.height));
  set_canvas_viewport(saved_viewport.x, saved_viewport.y, saved_viewport.width, saved_viewport.height);
  gl_set_enabled(GL_DEPTH_TEST, depth_was_on);
  pop_identity_matrices();
  pop_scissor(saved_scissor);
}

// The strip width of a capture of `count` tracks into the patch's preview.
int32_t strip_width(const zvr_patch& patch, int32_t count) {
  glBindTexture(GL_TEXTURE_2D, patch.preview_texture);
  GLint w = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glBindTexture(GL_TEXTURE_2D, 0);
  return count > 0 ? w / count : 0;
}

// The replacement takes over the target's settings, each within its own range.
void take_over_settings(zvr_patch& patch, const zvr_patch& target) {
  patch.set_title_text(target.title_text());
  if (target.fade_mode_choice.selected >= 0 && target.fade_mode_choice.selected < patch.fade_mode_choice.entry_count())
    patch.fade_mode_choice.select_index(target.fade_mode_choice.selected);
  patch.keep_running_toggle.setValue(target.keep_running_toggle.getValue());
  patch.set_fade_in_time(target.fade_in_time());
  patch.set_load_index(target.load_index());
}

}  // namespace

void zvr_set::create_patch_snapshot(int32_t count) {
  auto made = std::make_unique<zvr_patch>();
  zvr_patch& patch = *made;

  if (const zvr_patch* active = active_patch.get()) {
    last_name = active->title_text();
    last_fademode = active->fade_mode_text();
    last_fade_in_time = active->fade_in_time();
    last_keep_running = active->keep_running();
  }
  if (!last_name.empty()) patch.set_title_text(last_name);
  if (!last_fademode.empty()) {
    patch.fade_mode_choice.select_string(last_fademode);
    patch.set_fade_in_time(last_fade_in_time);
    patch.keep_running_toggle.setValue(last_keep_running ? 1.0f : 0.0f);
  }

  zvr_trackmanager* manager = zvr_trackmanager::instance;
  const int32_t track_count = manager ? static_cast<int32_t>(manager->tracks.size()) : 0;
  if (count > 0 && track_count > 0) {
    const int32_t width = strip_width(patch, count);
    for (int32_t i = 0; i < count; ++i) {
      zvr_track& track = *manager->tracks[static_cast<std::size_t>(captured_track(manager->active_track, track_count, i))];
      TiXmlElement content("Track");
      track.save_layers_xml(&content);
      patch.patch_element().InsertEndChild(content);
      // The track's picture without its own program, which multiplies by the
      // fader: a patch of a track faded out for now still shows what it recalls.
      track.update_preview(k_track_preview_size, k_track_preview_size, false);
      if (patch.preview_texture != 0) draw_strip(track, patch, i, width);
    }
  }

  if (active_patch) {
    zvr_dialog_replacepatch dialog(zvr_main_window(), patch_count(), active_index);
    const t_replacepatch_answer answer = dialog.ask();
    if (answer.modal_result != wxID_OK) return;  // abandoned; the set is as it was
    if (answer.selection == 1) {
      const zvr_wptr<zvr_patch> target = patch_at(answer.patch_number);
      // Only an empty set can name no patch here: then nothing is replaced.
      if (!target) return;
      take_over_settings(patch, *target);
      const zvr_wptr<zvr_patch> replacement(made.release());
      move_patch(replacement, target);
      remove_patch(target);
      active_patch = replacement;
      renumber_patches();
      return;
    }
  }

  const wxString default_name =
      last_name.empty() ? wxString::Format("%d", static_cast<int>(patch_count())) : last_name;
  wxString name = zvr_ask_patch_name(default_name);
  if (name.empty()) return;  // cancelled: the set is as it was
  zvr_patch::mark_numeric_title(name);
  if (name != default_name) last_name = name;
  patch.set_title_text(name);
  append_patch(made.release());
  renumber_patches();
}
