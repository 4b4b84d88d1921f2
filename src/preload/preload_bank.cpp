// The preload bank's places, imports, load queue, mouse wheel and keys.
#include "preload/preload_bank.h"

#include <tinyxml.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/numdlg.h>
#include <wx/tokenzr.h>
#include <wx/translation.h>

#include "preload/preload_reset_dialogs.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/replacing_file.h"
#include "core/resource_paths.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "show/layer_count.h"
#include "show/track_manager.h"
#include "widgets/widget_registry.h"

zvr_preloadbank* zvr_preloadbank::instance = nullptr;

t_preload_load_request::t_preload_load_request() = default;
t_preload_load_request::~t_preload_load_request() = default;
t_preload_load_request::t_preload_load_request(t_preload_load_request&&) noexcept = default;
t_preload_load_request& t_preload_load_request::operator=(t_preload_load_request&&) noexcept = default;

zvr_preloadbutton::~zvr_preloadbutton() = default;

// ---- one place ----

zvr_preloadspacebase::zvr_preloadspacebase(int32_t place_index) : clip(place_index) {
  const zvr_wptr<zvr_widget> self(this);
  const zvr_wptr<zvr_widget> clip_widget(static_cast<zvr_widget*>(&clip));
  // child_changed tells the children apart by the numbers given to set_parent: 0 is the button, 1
  // the clip and 2 the close button of the preview.
  button.set_parent(self, 0);
  button.set_highlight_enabled(false);
  button.set_label(wxGetTranslation("Preload place - drop file here"));
  button.set_drop_delegate(clip_widget);
  button.set_link(clip_widget);
  clip.set_parent(self, 1);
  clip.close_preview_button.box.y2 = 0.25f;
  clip.close_preview_button.box.x2 = 2.0f;
  clip.close_preview_button.set_parent(self, 2);
  clip.close_preview_button.text = wxGetTranslation("Close Preview");
  button.box = {0.0f, 0.0f, clip.box.x2 - clip.box.x1, clip.box.y2 - clip.box.y1};
}

zvr_preloadspacebase::~zvr_preloadspacebase() = default;

void zvr_preloadspacebase::on_mouse(const t_widget_mouse_event&) {}

void zvr_preloadspacebase::set_settings_open(bool open) {
  place_open = open;
  if (open)
    clip.open_settings();
  else
    clip.close_settings();
}

// Index and kind arrive as floats and are cut to integers. Only kind 1 counts: the button or the
// clip opens the settings, the preview's close button closes them. place_open has to change
// together with the clip's settings, as in set_settings_open.
void zvr_preloadspacebase::child_changed(float child_index_f, float, float, float kind) {
  if (static_cast<int32_t>(kind) != 1) return;
  const int32_t index = static_cast<int32_t>(child_index_f);
  if (index == 2) {
    place_open = false;
    clip.close_settings();
  } else if (index == 0 || index == 1) {
    place_open = true;
    clip.open_settings();
  }
}

// ---- the bank ----

zvr_preloadbank::zvr_preloadbank(int32_t cols, int32_t rows_wanted)
    : zvr_filesaveable("preloadbank", "*.zvrpreload", wxGetTranslation("Select a Preload File"), false) {
  // The default file is saved often: a killed save leaves its partial file.
  zvr_remove_partial_leftovers(to_bytes(default_file_path()));
  instance = this;
  close_button.text = wxGetTranslation("Close");
  close_button.font_size = 18;
  scroll_bar.setValue(1.0f);
  const zvr_wptr<zvr_widget> self(this);
  close_button.set_parent(self, 0);
  zoom_slider.set_parent(self, 1);
  if (g_widgetregistry) g_widgetregistry->add_to_update_set(self);
  zvr_mutual_exclusive_eventreceiver<wxMouseEvent>::mutual_receiver_register_for_receiving_permanent();
  // Comes last because set_size moves the slider, and the slider can only report to a parent that
  // is already set.
  set_size(cols, rows_wanted);
}

zvr_preloadbank::~zvr_preloadbank() {
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_double("/windows/misc/preload", "slider_ui_preloadbank", zoom_slider.getValue());
  }
  load_queue.clear();
  open_place.release();
  while (!places.empty()) places.pop_back();  // last to first
  // A newer bank may have put itself here already; its pointer has to stay.
  if (instance == this) instance = nullptr;
}

void zvr_preloadbank::show_preload_page() const {
  if (editor_links.show_preload_page) editor_links.show_preload_page();
}

bool zvr_preloadbank::preload_page_shown() const {
  return !editor_links.preload_page_shown || editor_links.preload_page_shown();
}

void zvr_preloadbank::update_grid_size() {
  // A slider at 0.6 holds the float just above it: without the allowance its
  // 7.9999995 columns would be cut to 7.
  const double c = (1.0 - static_cast<double>(zoom_slider.getValue())) * 20.0 + 1e-4;
  // Slider 0.5 gives 10 columns, 0 is capped at 20 and 1.0 still gives 1, so the division below
  // never meets a zero. Only the layout changes here, not the number of places.
  columns = c > 20.0 ? 20 : (c >= 1.0 ? static_cast<int32_t>(c) : 1);
  rows = place_count() / columns;
}

// Replaces every place by columns * rows new ones; after that the stored slider value decides the
// layout. set_size(4, 10) makes 40 places, and a slider at 0.5 lays them out as 10 columns by 4
// rows.
void zvr_preloadbank::set_size(int32_t cols, int32_t rows_wanted) {
  clear_places();
  columns = std::max(1, cols);
  rows = std::max(0, rows_wanted);
  SingletonAccessor<zvr_config> cfg;
  if (cfg->get_bool("/io/", "translate_active_to_fixture_mode", false)) {
    const int32_t track_count = zvr_trackmanager::instance ? zvr_trackmanager::instance->track_count : 0;
    // In this mode layers and tracks set the size instead of the arguments: 4 layers and 10 tracks
    // give 10 rows of 4. Without a track manager there are no places.
    columns = 4;
    rows = static_cast<int32_t>(get_layer_count()) * track_count / 4;
    if (cols > 4 || rows < rows_wanted) log_info("C0001:Preload size limited because fixture mode active");
  }
  while (place_count() < columns * rows) add_place();
  update_grid_size();
  // The slider tells the bank (kind 4), which sizes the grid again.
  zoom_slider.setValue(static_cast<float>(cfg->get_double("/windows/misc/preload", "slider_ui_preloadbank", 0.5)));
  update_grid_size();
}

namespace {

// The same file however each path is spelled ("/./", "..", links); paths
// that cannot be resolved compare as written.
bool same_file_path(const wxString& a, const wxString& b) {
  std::error_code a_error;
  std::error_code b_error;
  const std::filesystem::path a_path = std::filesystem::weakly_canonical(to_bytes(a), a_error);
  const std::filesystem::path b_path = std::filesystem::weakly_canonical(to_bytes(b), b_error);
  if (a_error || b_error) return a == b;
  return a_path == b_path;
}

}  // namespace

wxString zvr_preloadbank::default_file_path() { return resource_path("./preload/default.zvrpreload"); }

void zvr_preloadbank::clear_places() {
  const wxString folder = resource_path("./preload/");
  if (!wxFileName::DirExists(folder)) wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
  // Saved while the places still exist. Only the default file is saved here; any other current
  // file is left as it is, and a rebuild for a load saves nothing.
  if (!rebuilding_for_load_ && !current_file.empty() && same_file_path(current_file, default_file_path()))
    save_file(wxFileName(current_file));
  open_place.release();
  while (!places.empty()) places.pop_back();
}

void zvr_preloadbank::add_place() {
  // The place goes to the end of the vector, so this number equals its position there, which
  // get_clip and the load queue go by.
  const int32_t index = place_count();
  auto place = std::make_unique<zvr_preloadspacebase>(index);
  place->set_parent(zvr_wptr<zvr_widget>(this), -33);  // for the hit tests only; never notifies
  places.push_back(std::move(place));
}

void zvr_preloadbank::add_places(int32_t count) {
  for (int32_t i = 0; i < count; ++i) add_place();
  update_grid_size();
}

void zvr_preloadbank::ask_add_places() {
  int32_t count = 5;
  int answer = 0;
  if (zvr_modal_answers::take_result(answer, 0, "Add preload places")) {  // a queued answer is the number typed
    count = answer;
  } else {
    const long chosen = wxGetNumberFromUser(wxGetTranslation("Add preload places"),
                                            wxGetTranslation("Preload places"),
                                            wxGetTranslation("Preload places"), 5, 0, 500);
    count = static_cast<int32_t>(chosen);
  }
  // Cancel yields -1 and adds nothing. A queued answer has not been through the dialog's limits,
  // so 500 is enforced here too.
  if (count > 0) add_places(std::min(count, 500));
}

zvr_wptr<zvr_preloadclip> zvr_preloadbank::get_clip(int32_t index) const {
  if (index < 0 || index >= place_count()) return {};
  const auto& place = places[static_cast<std::size_t>(index)];
  if (!place) return {};
  return zvr_wptr<zvr_preloadclip>(&place->clip);
}

// Counts from the first place and stops at the first gap: with media in places 1, 2 and 4 the
// result is 2. The playlist wizard presets its amount with it.
int32_t zvr_preloadbank::filled_prefix() const {
  int32_t n = 0;
  for (const auto& place : places) {
    if (!place || !place->clip.media) break;
    ++n;
  }
  return n;
}

void zvr_preloadbank::clear_all_media() {
  for (const auto& place : places)
    if (place) place->clip.open_media("null", preload_reset);
}

void zvr_preloadbank::clear_preload() {
  // Looked up before clearing, since the clips cannot tell afterwards whether they held media.
  // Clearing an empty bank does not mark the show as changed.
  const bool held = std::any_of(places.begin(), places.end(), [](const auto& p) { return p && p->clip.media; });
  clear_all_media();
  if (held) note_edit();
}

void zvr_preloadbank::note_edit() const {
  if (editor_links.mark_show_changed) editor_links.mark_show_changed();
}

namespace {

// The files an import asks for: a queued answer (one path a line) or the dialog.
std::vector<wxString> ask_media_files() {
  std::vector<wxString> files;
  wxString answer;
  if (zvr_modal_answers::take_file(answer, wxGetTranslation("Open Media"))) {
    wxStringTokenizer lines(answer, "\n", wxTOKEN_STRTOK);
    while (lines.HasMoreTokens()) files.push_back(lines.GetNextToken());
    return files;
  }
  wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxGetTranslation("Open Media"), "", "",
                      wxGetTranslation("Any media file |*.*"), wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return files;
  wxArrayString paths;
  dialog.GetPaths(paths);
  for (const wxString& p : paths) files.push_back(p);
  return files;
}

}  // namespace

// Only queues the files; run_routes gets them opened later, one at a time. A std::set is sorted,
// so named files fill the places in sorted order.
void zvr_preloadbank::import_multiple_clips(const std::set<wxString>& names, int32_t start) {
  show_preload_page();
  std::vector<wxString> files;
  if (names.empty())
    files = ask_media_files();
  else
    files.assign(names.begin(), names.end());
  if (files.empty()) return;

  const int32_t n = static_cast<int32_t>(files.size());
  t_preload_reset_policy policy = preload_ask;
  // Asked only for several files aimed at existing places; the answer may move the start and sets
  // the policy for all of them. Refusing returns before a place is added or a request queued.
  if (n != 1 && start < place_count()) {
    int32_t chosen = start;
    if (!ask_preload_import(place_count(), chosen, policy)) return;
    start = chosen;
  }
  while (place_count() < start + n + 1) add_place();
  // The loop above leaves a spare place after the last file: 3 files from index 10 need 14 places,
  // use 10 to 12 and leave 13.
  update_grid_size();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t p = start + i;
    if (p < 0 || p >= place_count()) break;
    t_preload_load_request& request = load_queue[p];
    request.file = files[static_cast<std::size_t>(i)];
    request.element.reset();
    request.policy = policy;
    // Kept with the request because it is served in a later call, when the action that made it is
    // over.
    request.origin = current_action_origin();
  }
}

bool zvr_preloadbank::drop_files(const std::set<wxString>& files) {
  // Starting past the last place, a drop adds places and never replaces a filled one, so the
  // import question does not come up.
  import_multiple_clips(files, place_count());
  return true;
}

void zvr_preloadbank::run_routes() {
  if (operator_request_handed_off_) return;  // one place at a time, its questions first
  if (load_queue.empty()) {
    load_progress_.close();  // a queue emptied elsewhere (a rebuild) ends the load too
    return;
  }
  // The frame waits on nobody: the operator's own request opens on the
  // event loop after this frame, where its questions may be shown.
  if (load_queue.begin()->second.origin == zvr_action_origin::operator_input && action_is_remote()) {
    if (!wxTheApp) return;
    // Stays set until serve_operator_request ends. Meanwhile run_routes returns at once, so the
    // same request is not handed off twice and no other opens while its questions are up.
    operator_request_handed_off_ = true;
    // The callback captures no pointer, as this bank may be gone when it runs; it looks up the
    // live one instead.
    wxTheApp->CallAfter([] {
      if (zvr_preloadbank* bank = instance) bank->serve_operator_request();
    });
    return;
  }
  serve_first_request();
}

void zvr_preloadbank::serve_operator_request() {
  if (!operator_request_handed_off_) return;  // a bank made anew since
  // The destructor clears the flag on every way out, early returns and exceptions included; left
  // set, it would stop the queue for good.
  struct handed_back {
    bool& flag;
    ~handed_back() { flag = false; }
  } back{operator_request_handed_off_};
  // Run by a toolkit loop inside the frame's work: the next frame hands it
  // off again.
  if (action_is_remote()) return;
  if (load_queue.empty() || load_queue.begin()->second.origin != zvr_action_origin::operator_input) return;
  serve_first_request();
}

void zvr_preloadbank::serve_first_request() {
  const int32_t index = load_queue.begin()->first;
  // The whole load's gauge: the places served of those served and waiting.
  if (zvr_preloadloadprogress* progress = load_progress_.get(); progress && load_served_ % load_step_ == 0)
    progress->update(static_cast<double>(load_served_) / static_cast<double>(load_served_ + load_queue.size()), index);
  // Counted after the gauge is set: with 3 served and 9 waiting, this one included, the gauge
  // stands at 3 / 12 = 0.25.
  ++load_served_;
  const auto first = load_queue.find(index);
  if (first == load_queue.end()) return;
  t_preload_load_request request = std::move(first->second);
  // Taken off the queue before it is opened: a failing request is not tried again, and a new one
  // for the same place can be queued while this one is being opened.
  load_queue.erase(first);
  const zvr_wptr<zvr_preloadclip> clip = get_clip(index);
  // The request's maker asks, or nobody does (an operator's request is
  // served outside every scope: it is the operator's already).
  const zvr_action_origin_scope origin(request.origin);
  // A file name wins over an element, and a request whose place no longer exists is dropped. A
  // std::exception costs only this place and is logged counting from 1, index 4 as preload 5; the
  // rest of the queue goes on.
  try {
    if (clip && !request.file.empty())
      clip->open_media(request.file, request.policy);
    else if (clip && request.element)
      clip->load_xml(request.element.get(), frame_time_ms.load());
  } catch (const t_preload_cancel_all&) {
    load_queue.clear();  // places filled so far stay filled
  } catch (const std::exception& e) {
    log_error(wxString::Format("Could not load preload %d: %s", index + 1, e.what()));
  }
  // Closed once the last place the load queued has opened.
  if (load_queue.empty()) load_progress_.close();
}

void zvr_preloadbank::child_changed(float child_index_f, float, float, float kind_f) {
  const int32_t index = static_cast<int32_t>(child_index_f);
  const int32_t kind = static_cast<int32_t>(kind_f);
  if (index == 1 && (kind == -1 || kind == 1 || kind == 4)) {
    update_grid_size();
    return;
  }
  if (index == 0 && kind == 1) {
    zvr_preloadspacebase* place = open_place.get();
    if (!place) {
      // The draw names the open place; one opened since then is found here.
      for (const auto& p : places)
        if (p && p->is_settings_open()) place = p.get();
    }
    if (!place) {
      log_error("Preload Close: no preload place is open");
      return;
    }
    place->set_settings_open(false);
    open_place.release();
  }
}

int32_t zvr_preloadbank::receive(wxMouseEvent& event) {
  if (event.GetEventType() != wxEVT_MOUSEWHEEL || event.GetWheelRotation() == 0) return 1;
  // The wheel is ignored while a place is open. open_place alone is not enough, since a place
  // opened after the last draw is not in it yet; hence the loop below.
  if (!preload_page_shown() || get_hover_time() == 0 || open_place || zoom_slider.get_hover_time() != 0) return 1;
  for (const auto& p : places)
    if (p && p->is_settings_open()) return 1;
  const bool up = event.GetWheelRotation() > 0;
  if (event.AltDown()) {
    // 0.01 is a fifth of a column (20 * 0.01), so five notches up take about one column away.
    zoom_slider.setValue(zoom_slider.getValue() + (up ? 0.01f : -0.01f));
  } else if (rows > 0) {
    // A notch shrinks as rows are added: with 10 rows the bar moves by 0.02. The check above rules
    // out a division by zero.
    const float step = 0.2f / static_cast<float>(rows);
    scroll_bar.setValue(scroll_bar.getValue() + (up ? step : -step));
  }
  return 1;
}

