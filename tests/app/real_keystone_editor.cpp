/*
 * Opens the main window with a small render size, brings the keystone editor up by its key chord
 * and puts still pictures on the track for it to work on. The opening steps build on each other,
 * and each stops when the one before skipped or failed the test. Clips stay owned by the fixture
 * while the track manager refers to them, so they have to go before the session does. GLEW comes
 * first because it must precede any other OpenGL header.
 */
#include <GL/glew.h>

#include "real_keystone_editor.h"

#include <string>

#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "output_pictures.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/undo_group.h"

namespace zvr_test {

// Defined here, where clip.h is included: the header only declares zvr_clip, and destroying the
// unique_ptrs in clips_ needs the complete type.
real_keystone_editor_test::real_keystone_editor_test() = default;
real_keystone_editor_test::~real_keystone_editor_test() = default;

void real_keystone_editor_test::open_keystone_editor(const std::vector<setting>& extra) {
  std::vector<setting> settings = {{"/windows/out/", "use_different_rendersize", "1"},
                                   {"/windows/out/", "rendersizeX", std::to_string(render_width)},
                                   {"/windows/out/", "rendersizeY", std::to_string(render_height)}};
  settings.insert(settings.end(), extra.begin(), extra.end());
  open_main_window({1000, 300, 1000, 560}, settings);
  // A skip or a failed assertion returns only from the function it stands in, so it has to be
  // asked for here before the editor is touched.
  if (IsSkipped() || HasFatalFailure()) return;
  editor_ = zvr_keystone_editor();
  ASSERT_NE(editor_, nullptr);
}

void real_keystone_editor_test::open_shown_keystone_editor(const std::vector<setting>& extra) {
  open_keystone_editor(extra);
  if (IsSkipped() || HasFatalFailure()) return;
  // Without the focus on the canvas the chord could end in another widget, and the editor would
  // not show.
  focus_canvas();
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "k"}, [] { return zvr_keystone_editor_shown(); }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
}

void real_keystone_editor_test::show_still(const wxString& file) {
  canvas_->SetCurrent(*session_->app().get_glcontext());
  // clips_ keeps ownership; the track manager is handed a reference to the same object.
  clips_.push_back(still_clip(file));
  ASSERT_NE(clips_.back(), nullptr);
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clips_.back().get()), 0, 0));
}

void real_keystone_editor_test::focus_canvas() {
  canvas_->SetFocus();
  pump_events(50);
}

// The pointer belongs to the element, so ask again after a step that may rebuild the pivots.
zvr_keystone2pivot* real_keystone_editor_test::first_element_pivot(std::size_t index) const {
  if (!editor_ || editor_->elements().empty()) return nullptr;
  zvr_keystone2element& element = *editor_->elements().front();
  if (!element.base.bshowconstruction || index >= element.base.pivots.size()) return nullptr;
  return element.base.pivots[index].get();
}

void real_keystone_editor_test::TearDown() {
  clips_.clear();
  clear_undo_groups();
  real_main_window_test::TearDown();
}

}  // namespace zvr_test
