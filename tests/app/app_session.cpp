#include "app_session.h"

#include <tinyxml.h>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <sstream>

#include "app/frame_clock.h"
#include "app/main_frame.h"
#include "app/output_window.h"
#include "app/zvr_app.h"
#include "preload/preload_bank.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "core/zvr_clock.h"
#include "platform/command_runner.h"
#include "show/set.h"
#include "test_environment.h"
#include "ui/editor.h"

namespace zvr_test {

namespace {

bool is_top_level(const wxWindow* w) {
  for (const wxWindow* t : wxTopLevelWindows)
    if (t == w) return true;
  return false;
}

}  // namespace

app_session::app_session() {
  // As the program's main does: listing the audio devices never starts a JACK server.
  setenv("JACK_NO_START_SERVER", "1", 0);
  {
    // No sound unless the test asks for it: the start-up stays quick and
    // never joins a JACK server another test process runs.
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->find_or_create_section("/audiomanager/out/")->Attribute("open_audio")) {
      cfg->set_bool("/audiomanager/out/", "open_audio", false);
      cfg->save();
    }
  }
  zvr_shutting_down = false;
  zvr_startup_complete = false;
  zvr_modal_ui_open = false;
  zvr_frame_busy = false;
  zvr_pending_ticks = 0;
  saved_log_ = wxLog::GetActiveTarget();
  saved_log_level_ = wxLog::GetLogLevel();
  zvr_platform::command_runner::set_observer([this](const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
    commands_.push_back(line);
    return true;
  });
  wxAppConsole* toolkit_app = wxApp::GetInstance();
  app_ = new zvrApp;
  wxApp::SetInstance(toolkit_app);
}

app_session::~app_session() {
  if (started_ && !closed_) close();
  wxAppConsole* toolkit_app = wxApp::GetInstance();
  delete app_;
  wxApp::SetInstance(toolkit_app);
  zvr_platform::command_runner::set_observer(nullptr);
  // The program's end left its process state set (shutting down above all,
  // which stops every OSC send): later tests in this process run without a
  // program, as in a process of their own.
  zvr_shutting_down = false;
  zvr_startup_complete = false;
  zvr_modal_ui_open = false;
  zvr_frame_busy = false;
  zvr_pending_ticks = 0;
  wxLog* current = wxLog::SetActiveTarget(saved_log_);
  if (current && current != saved_log_) delete current;
  wxLog::SetLogLevel(saved_log_level_);
}

bool app_session::start() {
  started_ = app_->OnInit();
  return started_;
}

void app_session::close() {
  closed_ = true;
  zvrFrame* frame = app_->main_frame();
  wxWindow* output = app_->output_frame();
  if (frame) frame->Close(true);
  pump_until(
      [&] {
        wxTheApp->ProcessIdle();
        return !is_top_level(frame) && !is_top_level(output);
      },
      5000);
  app_->OnExit();
}

void write_settings(const std::vector<setting>& settings) {
  SingletonAccessor<zvr_config> cfg;
  for (const setting& s : settings) cfg->set_string(s.section, s.key, from_bytes(s.value));
  cfg->save();
}

std::string saved_setting(const std::string& section_path, const std::string& key) {
  TiXmlDocument doc(to_bytes(config_directory_path() + "config.xml"));
  if (!doc.LoadFile()) return std::string();
  TiXmlElement* e = doc.RootElement() ? doc.RootElement()->FirstChildElement("Configuration0") : nullptr;
  std::istringstream parts(section_path);
  for (std::string part; e && std::getline(parts, part, '/');)
    if (!part.empty()) e = e->FirstChildElement(part.c_str());
  const char* v = e ? e->Attribute(key.c_str()) : nullptr;
  return v ? v : std::string();
}

void app_session_test::SetUp() {
  if (!have_display()) GTEST_SKIP() << "no X display";
  remove_config_files();
  zvr_modal_answers::clear();
}

void app_session_test::TearDown() {
  zvr_clock::release();
  zvr_modal_answers::clear();
  remove_config_files();
}

void hide_editor_places() {
  if (zvr_preloadbank* bank = zvr_preloadbank::instance) bank->editor_links.preload_page_shown = [] { return false; };
  if (g_set) g_set->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  // The editor, which draws them on its pages, draws nothing without a box.
  if (editor_instance) editor_instance->set_box(0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace zvr_test
