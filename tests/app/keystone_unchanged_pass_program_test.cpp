// The running program skips the keystone pass while the editor's stages
// would give the composed picture back unchanged (its one-beamer start), and
// draws it as soon as they change something: for each case the keystone
// picture is read back with the shortcut allowed and with it turned off, and
// the bytes must be the same.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/intl.h>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "output_pictures.h"
#include "real_output_window.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

// A picture with detail in every pixel, so that a sampling half a texel off
// or a blended neighbour shows in the bytes.
wxString write_pattern(int w, int h) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxString file = wxString::FromUTF8(zvr_test::scratch_directory() + "/keystone-pattern.png");
  wxImage picture(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      picture.SetRGB(x, y, static_cast<unsigned char>((x * 7 + y * 3) & 255), static_cast<unsigned char>((x ^ y) & 255),
                     static_cast<unsigned char>((x * y) & 255));
  return picture.SaveFile(file, wxBITMAP_TYPE_PNG) ? file : wxString();
}

class KeystoneUnchangedPass : public zvr_test::real_keystone_output_test {
 protected:
  // One frame; the keystone picture's bytes, and whether the pass was skipped.
  std::vector<uint8_t> keystone_picture(bool& skipped) {
    EXPECT_TRUE(frame());
    canvas_->SetCurrent(*session_->app().get_glcontext());
    skipped = g_render->keystone_texture == g_render->output_texture;
    return zvr_test::read_texture_rgba(g_render->keystone_texture, 640, 360);
  }
};

TEST_F(KeystoneUnchangedPass, SkippedOnlyWhileItChangesNothingAndTheBytesAreTheSame) {
  zvr_keystone2* editor = zvr_keystone_editor();
  ASSERT_NE(editor, nullptr);
  canvas_->SetCurrent(*session_->app().get_glcontext());
  const wxString pattern = write_pattern(640, 360);
  ASSERT_FALSE(pattern.IsEmpty());
  clips_.push_back(zvr_test::still_clip(pattern));
  ASSERT_NE(clips_.back(), nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame());  // the still read and composed

  const auto first_element = [] { return g_render->keystone_elements.elements().front(); };
  struct t_case {
    const char* name;
    std::function<void()> change;
    bool skipped;
  };
  const std::vector<t_case> cases = {
      {"the one-beamer start", [] {}, true},
      {"a corner moved by a tenth", [&] {
         zvr_keystone2pivot& corner = *first_element()->base.pivots[3];
         corner.transX -= 0.1f;
         corner.notify_changed();
       }, false},
      {"a corner's picture place moved", [&] {
         zvr_keystone2pivot& corner = *first_element()->base.pivots[3];
         corner.u_coord = 0.9;
         corner.notify_changed();
       }, false},
      {"a tinted pivot", [&] {
         zvr_keystone2pivot& corner = *first_element()->base.pivots[0];
         corner.colour[0] = 0.5f;
         corner.notify_changed();
       }, false},
      {"a soft edge beside the warp", [&] { editor->create_element(wxGetTranslation("Softedge")); }, false},
      {"a painted mask", [&] {
         editor->bitmask.mask_x = 0.5;
         editor->bitmask.mask_y = 0.5;
         editor->bitmask.paint_value = 0;
         editor->bitmask.paint_dab();
       }, false},
      {"the mask element moved", [&] {
         zvr_keystone2pivot& corner = *editor->bitmask.mask_element->base.pivots[3];
         corner.transX -= 0.2f;
         corner.notify_changed();
         editor->bitmask.mask_element->mesh_dirty = true;
       }, false},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas_->SetCurrent(*session_->app().get_glcontext());
    editor->build_layout();  // the one-beamer start, its mask white
    c.change();
    g_render->keystone.skip_unchanged_stages = true;
    bool skipped = false;
    const std::vector<uint8_t> shortcut = keystone_picture(skipped);
    EXPECT_EQ(skipped, c.skipped);
    g_render->keystone.skip_unchanged_stages = false;
    bool drawn_skipped = true;
    const std::vector<uint8_t> drawn = keystone_picture(drawn_skipped);
    EXPECT_FALSE(drawn_skipped);
    ASSERT_EQ(shortcut.size(), 640u * 360u * 4u);
    ASSERT_EQ(drawn.size(), shortcut.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != shortcut[i];
    EXPECT_EQ(differing, 0u);
  }
  g_render->keystone.skip_unchanged_stages = true;
}

}  // namespace
