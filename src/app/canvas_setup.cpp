// GLEW must come before any GL header, the canvas header included.
#include <GL/glew.h>

#include "app/gl_canvas.h"

#include <algorithm>
#include <wx/dcclient.h>

#include "app/canvas_events.h"
#include "app/frame_clock.h"
#include "app/main_objects.h"
#include "app/media_upkeep.h"
#include "app/output_window.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "preload/preload_bank.h"
#include "controls/lower_left_panel.h"
#include "core/config.h"
#include "filebrowser/file_browser_panel.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "core/singleton.h"
#include "platform/swap_control.h"
#include "show/layer_manager.h"
#include "show/set.h"
#include "show/track_manager.h"
#include "ui/editor.h"

wxDEFINE_EVENT(zvr_evt_frame_tick, wxCommandEvent);
wxDEFINE_EVENT(zvr_evt_update_live, wxCommandEvent);

wxBEGIN_EVENT_TABLE(zvrGLCanvas, wxGLCanvas)
  EVT_KEY_DOWN(zvrGLCanvas::OnKeyDown)
  EVT_KEY_UP(zvrGLCanvas::OnKeyUp)
  EVT_CHAR(zvrGLCanvas::OnChar)
  EVT_PAINT(zvrGLCanvas::OnPaint)
  EVT_SIZE(zvrGLCanvas::OnSize)
  EVT_MOUSE_EVENTS(zvrGLCanvas::OnMouse)
  EVT_ERASE_BACKGROUND(zvrGLCanvas::on_erase_background)
  EVT_COMMAND(wxID_ANY, zvr_evt_frame_tick, zvrGLCanvas::OnFrameTick)
  EVT_COMMAND(wxID_ANY, zvr_evt_update_live, zvrGLCanvas::OnUpdateLive)
  EVT_COMMAND(wxID_ANY, zvr_evt_end_of_wheelscroll, zvrGLCanvas::OnEndOfWheelScroll)
  EVT_MOUSE_CAPTURE_LOST(zvrGLCanvas::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

// The boxes of the main widgets for a canvas of w x h pixels: the lower-left
// panel is the left half of a strip 30 pixels high along the bottom edge;
// the right half holds, from the bottom, the layer manager, the tracks and
// the renderer.
void zvr_lay_out_main_widgets(int w, int h) {
  const float height_units = 17.0f * static_cast<float>(h) / static_cast<float>(w);
  const float strip = height_units / static_cast<float>(h) * 30.0f;
  if (zvr_linksunten* panel = zvr_get_linksunten()) {
    panel->set_x2(8.5f);
    panel->set_y2(strip);
  }
  // The show editor: the left half above the panel's strip, its tab bar
  // along its lower edge; its pages give the bank, the playlist and the
  // set their boxes when they are drawn.
  if (zvr_editor* editor = editor_instance) editor->set_box(0.0f, strip, 8.5f, height_units);
  // The right half from the bottom: the layer manager up to mid height, then
  // a 2.5-unit strip for the tracks.
  if (g_layermanager) {
    g_layermanager->box.x1 = 8.75f;
    g_layermanager->set_x2(17.0f);
    g_layermanager->set_y2(0.5f * height_units);
  }
  if (zvr_trackmanager* tracks = zvr_trackmanager::instance) {
    tracks->box.x1 = 8.75f;
    tracks->box.y1 = 0.5f * height_units;
    tracks->set_x2(17.0f);
    tracks->set_y2(0.5f * height_units + 2.5f);
  }
  // The file browser stands at the editor's right edge (the left half),
  // from the panel's strip up to the top.
  if (zvr_filebrowserpanel* browser = zvr_filebrowserpanel::instance) {
    browser->editor_right = 8.5f;
    browser->editor_top = height_units;
    browser->box.y1 = browser->base_box.y1 = strip;
  }
  // The output's preview fills the rest of the right half, up to the top.
  if (g_render) {
    g_render->box.x1 = 8.75f;
    g_render->box.y1 = 0.5f * height_units + 2.5f;
    g_render->set_x2(17.0f);
    g_render->set_y2(height_units);
  }
}


bool zvr_canvas_drawable(const wxGLCanvas* canvas) {
  return canvas && canvas->IsShownOnScreen() && canvas->GetXWindow() != 0;
}

zvrGLCanvas::zvrGLCanvas(wxWindow* parent, const wxGLAttributes& attributes)
    : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0) {
  set_canvas_size(0, 1);  // not laid out yet: the frame handler draws nothing
}

zvrGLCanvas::~zvrGLCanvas() { stop_frame_clock(); }

void zvrGLCanvas::stop_frame_clock() { timer_.reset(); }

void zvrGLCanvas::setup_viewport() {
  set_canvas_size(canvas_width, canvas_height);  // keeps the height at least 1
  const int w = canvas_width, h = canvas_height;
  glViewport(0, 0, w, h);
  set_canvas_viewport(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  matrix_mode(GL_MODELVIEW);
  matrix_load_identity();
  matrix_mode(GL_PROJECTION);
  matrix_load_identity();
  const float aspect = static_cast<float>(w) / static_cast<float>(h);
  matrix_ortho(0.0f, 17.0f, 0.0f, 17.0f / aspect, -10.0f, 0.0f);
  matrix_mode(GL_MODELVIEW);
  scissor_set_box(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
}

void zvrGLCanvas::OnSize(wxSizeEvent& event) {
  event.Skip();
  const wxSize client = GetClientSize();
  const int w = std::max(client.x, 900), h = std::max(client.y, 600);
  // Keeps the window from becoming smaller than a 900 x 600 canvas. Only a
  // clamped size is pushed back, so a stale size never undoes a resize that
  // the toolkit has not delivered yet.
  if (wxWindow* parent = GetParent(); parent && (w != client.x || h != client.y)) parent->SetClientSize(w, h);
  zvrApp* app = zvr_app();
  wxGLContext* context = app ? app->get_glcontext() : nullptr;
  if (!context || !zvr_canvas_drawable(this) || !SetCurrent(*context)) return;
  set_canvas_size(w, h);
  zvr_lay_out_main_widgets(w, h);
  setup_viewport();
  glDrawBuffer(GL_FRONT);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDrawBuffer(GL_BACK);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  bool release_textures = false;
  {
    SingletonAccessor<zvr_config> cfg;
    release_textures = cfg->get_bool("/performance/", "do_mc_onresize_during_glcanvas_onsize", false);
  }
  if (release_textures) zvr_release_pooled_textures();
}

void zvrGLCanvas::OnPaint(wxPaintEvent&) {
  // Drawing happens in the frame handler; this only validates the window.
  wxPaintDC validate(this);
}

void zvrGLCanvas::apply_vsync(wxGLCanvas* canvas) {
  zvrApp* app = zvr_app();
  wxGLContext* context = app ? app->get_glcontext() : nullptr;
  if (!context) return;
  zvrSlaveframe* output = app->output_frame();
  if (output && output->IsShown() && zvr_canvas_drawable(output->canvas) &&
      output->canvas->SetCurrent(*context)) {
    bool vsync = false;
    {
      SingletonAccessor<zvr_config> cfg;
      vsync = cfg->get_bool("/performance/", "vsync", false);
    }
    zvr_platform::set_swap_interval(vsync ? 1 : 0);
  }
  if (zvr_canvas_drawable(canvas)) canvas->SetCurrent(*context);
}
