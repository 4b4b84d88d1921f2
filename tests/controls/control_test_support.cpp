/*
 * Sets up and clears away what the control tests share: settings, widget registry, pivot selection
 * and, for drawing tests, a window with its frame state. It also builds the key and wheel events
 * that the tests hand to controls.
 */
#include "control_test_support.h"

#include <GL/glew.h>

#include "controls/pivot.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "core/singleton.h"
#include "widgets/pick_list.h"
#include "widget_frame.h"

namespace zvr_ctest {

registry_test::registry_test() {
  zvr_test::remove_config_files();
  // The old files must be gone before the store is opened, or values from an earlier run could be
  // read in.
  settings = std::make_unique<SingletonAccessor<zvr_config>>();
  g_widgetregistry = new zvr_widgetregistry;
}

registry_test::~registry_test() {
  delete g_widgetregistry;
  // Closed before the files are removed, so that nothing the store writes on closing stays behind.
  settings.reset();
  zvr_test::remove_config_files();
}

void registry_test::SetUp() { zvr_pivot::selected_pivots.clear(); }

void registry_test::TearDown() {
  zvr_pivot::selected_pivots.clear();
  zvr_pivot::force_alt_for_tests(-1);
}

void gl_test::SetUp() {
  registry_test::SetUp();
  // A skip leaves SetUp at once and the test body isn't run, but TearDown still is, so it has to
  // cope with a null window.
  if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
  window = std::make_unique<zvr_test::gl_test_window>(width, height);
  if (!window->ok()) GTEST_SKIP() << "no GL window";
  zvr_test::begin_widget_frame(width, height);
  begin_frame();
}

void gl_test::TearDown() {
  window.reset();
  registry_test::TearDown();
}

void gl_test::begin_frame() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  matrix_mode(GL_MODELVIEW);
  matrix_load_identity();
  pick_list_begin_frame(64);
}

void set_reverse_wheel(bool on) {
  // A short-lived accessor is enough: the fixture holds its own for the whole test, which keeps
  // the store and this value alive.
  SingletonAccessor<zvr_config> cfg;
  cfg->set_bool("/windows/misc/", "reverse_mousewheel", on);
}

void set_media_divisor(int divisor) {
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int("/io", "io_media_divisor", divisor);
}

}  // namespace zvr_ctest

namespace zvr_ctest {

zvr_wxkeyevent key(int kind, int code, bool shift) {
  wxKeyEvent e(kind == 2 ? wxEVT_CHAR : (kind == 1 ? wxEVT_KEY_UP : wxEVT_KEY_DOWN));
  e.m_keyCode = code;
  // Special keys from WXK_START up have no character and get 0; 'c' and also Tab and Backspace lie
  // below it and keep their code.
  e.m_uniChar = code < WXK_START ? code : 0;
  e.SetShiftDown(shift);
  zvr_wxkeyevent k(e, kind);
  return k;
}

wxMouseEvent wheel(int rotation, bool shift) {
  wxMouseEvent e(wxEVT_MOUSEWHEEL);
  e.m_wheelRotation = rotation;
  e.m_wheelDelta = 120;
  e.SetShiftDown(shift);
  return e;
}

}  // namespace zvr_ctest
