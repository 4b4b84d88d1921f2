// The playlist creation wizard: its dialog and the cues it makes.
#include "preload/playlist_wizard.h"

#include <algorithm>
#include <cstdint>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/convauto.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textfile.h>
#include <wx/tokenzr.h>
#include <wx/translation.h>

#include "preload/preload_bank.h"
#include "core/config.h"
#include "core/file_drop_target.h"
#include "core/frame_work_pause.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/singleton.h"

namespace {

constexpr int type_choice_id = 7000;
constexpr int load_button_id = 7003;

// Main thread: the playlist registers itself while it exists.
zvr_playlist_wizard_target* g_wizard_target = nullptr;

wxSpinCtrl* make_spin(wxWindow* parent, int min, int max, int initial) {
  auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS, min, max, initial);
  spin->SetIncrement(1);
  return spin;
}

// Only the right end is trimmed, carriage returns included; blanks at the start stay. "  Hello \r"
// becomes "  Hello".
wxString trimmed_right(const wxString& line) {
  wxString copy = line;
  copy.Trim(true);
  return copy;
}

}  // namespace

// The pointer is stored and not owned: it has to be set back to null before the target is
// destroyed, or the next caller gets a dangling pointer.
void set_playlist_wizard_target(zvr_playlist_wizard_target* target) { g_wizard_target = target; }
zvr_playlist_wizard_target* playlist_wizard_target() { return g_wizard_target; }

wxBEGIN_EVENT_TABLE(zvr_dialog_preload2playlist, wxDialog)
  EVT_RADIOBOX(type_choice_id, zvr_dialog_preload2playlist::on_wizard_type)
  EVT_BUTTON(load_button_id, zvr_dialog_preload2playlist::on_load_text_file)
  EVT_COMMAND(wxID_ANY, zvrEVT_FILES_DROPPED, zvr_dialog_preload2playlist::on_files_dropped)
wxEND_EVENT_TABLE()

zvr_dialog_preload2playlist::zvr_dialog_preload2playlist(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title) {
  // Cells fill in the order of the Add calls, so each label has to be added right before its
  // control; one Add too many shifts everything after it.
  auto* grid = new wxFlexGridSizer(2, 5, 5);
  grid->AddGrowableRow(1);
  grid->AddGrowableCol(1);

  type_label = new wxStaticText(this, wxID_ANY, wxGetTranslation("Wizard type"));
  const wxString types[] = {wxGetTranslation("Preload to Playlist"), wxGetTranslation("Text to Playlist")};
  type_choice = new wxRadioBox(this, type_choice_id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 2, types);
  type_choice->SetSelection(0);
  grid->Add(type_label);
  grid->Add(type_choice);

  caption = new wxStaticText(this, wxID_ANY, "XXXXXXX");
  text = new wxTextCtrl(this, wxID_ANY,
                        wxGetTranslation("Drop .txt file here. Every line will be on slide.\nUse Semicolon ';' for "
                                         "multiline - slides."),
                        wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP);
  text->SetToolTip(wxGetTranslation("Drop text file here. One slide per line.\nMore text settings in 'media'"));
  grid->Add(caption);
  grid->Add(text, 1, wxEXPAND);

  load_button = new wxButton(this, load_button_id, "...");
  grid->Add(10, 10);
  grid->Add(load_button);

  clear_label = new wxStaticText(this, wxID_ANY, wxGetTranslation("Clear Playlist"));
  clear = new wxCheckBox(this, wxID_ANY, wxEmptyString);
  clear->SetValue(true);
  grid->Add(clear_label);
  grid->Add(clear);

  column = make_spin(this, 0, 100, 1);
  start = make_spin(this, 1, 20, 1);
  amount = make_spin(this, 0, 20, 20);
  delay = make_spin(this, 0, 1000000, 0);
  fade_in = make_spin(this, 0, 1000000, 1000);
  fade_out = make_spin(this, 0, 1000000, 1000);
  const wxString loops[] = {wxGetTranslation("Onestop"), wxGetTranslation("Loop")};
  loop_mode = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, loops);
  loop_mode->SetSelection(0);
  const std::pair<const char*, wxWindow*> rows[] = {
      {"Playlist column", column},    {"Start at preload", start},     {"Amount", amount},
      {"Start delay (ms)", delay},    {"Fade In Time (ms)", fade_in},  {"Fade Out Time (ms)", fade_out},
      {"Loop Mode", loop_mode},
  };
  for (const auto& row : rows) {
    grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(row.first)));
    grid->Add(row.second);
  }

  // The order is fixed: read_choices passes on the bare index, and create_playlist_cues uses it to
  // pick from trigger_modes. An entry added or moved here has to be changed there too.
  const wxString fades[] = {wxGetTranslation("No Fade"), wxGetTranslation("Auto Crossfade"),
                            wxGetTranslation("Manual Crossfade"), wxGetTranslation("Manual Crossfade, End loop")};
  fade_mode = new wxRadioBox(this, wxID_ANY, wxGetTranslation("Fade Mode"), wxDefaultPosition, wxDefaultSize, 4,
                             fades);
  fade_mode->SetSelection(2);
  grid->Add(fade_mode);
  grid->Add(300, 20);

  auto* frame = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Create Playlist from Preload or Textfile"));
  frame->Add(grid, 1, wxEXPAND | wxALL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  create = new wxButton(this, wxID_OK, wxGetTranslation("Create"));
  cancel = new wxButton(this, wxID_CANCEL, wxGetTranslation("Cancel"));
  buttons->Add(create, 0, wxALL, 5);
  buttons->Add(cancel, 0, wxALL, 5);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(frame, 1, wxEXPAND | wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  create->SetDefault();
  create->SetFocus();
  SetSizerAndFit(top);
  Layout();
  Centre();
  SetTitle(wxGetTranslation("Playlist Creation Wizard"));

  // SetSelection sends no event, so the handler is called once by hand. It brings the caption and
  // the enabled controls in line with the selected type.
  wxCommandEvent none;
  on_wizard_type(none);
  // SetDropTarget hands ownership to the text control; the member is kept only to read the dropped
  // files and must not be deleted.
  drop_target = new zvr_filedroptarget(this);
  text->SetDropTarget(drop_target);
}

zvr_dialog_preload2playlist::~zvr_dialog_preload2playlist() = default;

// The answer is looked up under the title the constructor set last, not the one passed to it.
// After a queued wxID_OK the caller reads the controls just as after a press on Create.
int zvr_dialog_preload2playlist::ShowModal() {
  int answer = 0;
  if (zvr_modal_answers::take_result(answer, wxID_CANCEL, GetTitle())) return answer;
  return wxDialog::ShowModal();
}

// Start and amount belong to the preload type, the text and its load button to the text type.
// Disabled controls keep their values, and create_playlist_cues ignores those of the other type.
void zvr_dialog_preload2playlist::on_wizard_type(wxCommandEvent&) {
  const int selection = type_choice->GetSelection();
  if (selection == 1) {
    text->Enable(true);
    text->SetFocus();
    start->Enable(false);
    amount->Enable(false);
    load_button->Enable(true);
    caption->SetLabel(wxGetTranslation("Create Playlist from Textfile"));
  } else if (selection == 0) {
    text->Enable(false);
    start->Enable(true);
    amount->Enable(true);
    load_button->Enable(false);
    caption->SetLabel(wxGetTranslation("Create Playlist from Preload"));
  }
}

void zvr_dialog_preload2playlist::on_load_text_file(wxCommandEvent&) {
  wxString path;
  if (!zvr_modal_answers::take_file(path, wxGetTranslation("Load txt file"))) {
    wxFileDialog dialog(this, wxGetTranslation("Load txt file"), "", "", "*.txt", wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK) return;
    path = dialog.GetPath();
  }
  if (!path.empty()) load_text_file(path);
}

void zvr_dialog_preload2playlist::on_files_dropped(wxCommandEvent&) {
  if (drop_target && !drop_target->files.empty()) load_text_file(drop_target->files[0]);
}

void zvr_dialog_preload2playlist::load_text_file(const wxString& path) {
  wxTextFile file;
  if (!wxFileName::FileExists(path) || !file.Open(path, wxConvAuto(wxFONTENCODING_SYSTEM))) return;
  // The old text goes only now that the file is open. Each line gets a line break, the last one
  // too; playlist_wizard_lines takes account of that closing break.
  text->Clear();
  for (size_t i = 0; i < file.GetLineCount(); ++i) text->AppendText(file[i] + "\n");
}

wxArrayString playlist_wizard_lines(const wxString& all) {
  wxArrayString lines;
  // Empty tokens are kept because a blank line between two others is a slide of its own.
  // "a\n\nb\n" splits into "a", "", "b" and ""; the last one only stems from the closing line
  // break and is removed, which leaves three lines.
  wxStringTokenizer tokens(all, "\n", wxTOKEN_RET_EMPTY_ALL);
  while (tokens.HasMoreTokens()) lines.Add(tokens.GetNextToken());
  if (!lines.empty() && lines.back().empty() && all.EndsWith("\n")) lines.pop_back();
  return lines;
}

t_playlist_wizard_choices zvr_dialog_preload2playlist::read_choices() {
  t_playlist_wizard_choices c;
  c.kind = type_choice->GetSelection() == 1 ? 1 : 0;
  if (c.kind == 1) {
    text_lines = playlist_wizard_lines(text->GetValue());
    c.text_lines = text_lines;
  }
  c.clear_playlist = clear->GetValue();
  c.column = column->GetValue();
  c.start = start->GetValue();
  c.amount = amount->GetValue();
  c.start_delay_ms = delay->GetValue();
  c.fade_in_ms = fade_in->GetValue();
  c.fade_out_ms = fade_out->GetValue();
  c.loop_mode = loop_mode->GetStringSelection();
  c.fade_mode = fade_mode->GetSelection();
  return c;
}

// Works in a fixed order: settle the count, size or check the grid, then write one cue per row
// from row 0 down. The refusal comes before the first cue is written, so a false result leaves the
// playlist untouched. The text lines in choices are trimmed in place.
bool create_playlist_cues(t_playlist_wizard_choices& choices, zvr_playlist_wizard_target& target) {
  int32_t first = 0;
  int32_t count = 0;
  if (choices.kind == 1) {
    for (wxString& line : choices.text_lines) line = trimmed_right(line);
    count = static_cast<int32_t>(choices.text_lines.size());
  } else {
    first = choices.start;
    count = choices.amount;
  }
  int32_t cols = 3;
  int32_t cues = 20;
  {
    // The accessor lives only for these two reads and is gone before the target is called or the
    // message box waits for the operator.
    SingletonAccessor<zvr_config> cfg;
    cols = cfg->get_int("/windows/misc/playlistgrid", "cols", 3);
    cues = cfg->get_int("/windows/misc/playlistgrid", "cues", 20);
  }
  if (choices.clear_playlist) {
    // One row more than the cues need, but never fewer than configured: with 20 configured, 30
    // cues give 31 rows and 5 cues give 20.
    target.resize_current_container(std::max(cols, 1), std::max(count + 1, cues));
  } else if (choices.column > cols) {  // counted from 1: cols is the last
    zvr_messagebox box(wxTheApp ? wxTheApp->GetTopWindow() : nullptr,
                       wxGetTranslation("Requested column is outside playlist,\nplease rebuild playlist"),
                       wxGetTranslation("Not enough columns"), wxOK);
    box.ShowModal();
    return false;
  }
  // From the operator's count from 1 to an index from 0. Only with a cleared playlist can the
  // column lie past the last one here, and then the last is used: column 7 of 3 becomes index 2.
  const int32_t c = std::min(choices.column - 1, cols - 1);

  static const char* const trigger_modes[] = {"default", "auto", "manual", "manual, end clip"};
  t_playlist_wizard_cue cue;
  cue.clear_on_end = 1;
  cue.start_delay_ms = choices.start_delay_ms;
  cue.fade_in_ms = choices.fade_in_ms;
  cue.fade_out_ms = choices.fade_out_ms;
  cue.clip_play_mode = choices.loop_mode.IsSameAs("loop", false) ? "loop" : "oneshot";
  // The check keeps the index inside the table: 2 gives "manual", and wxNOT_FOUND (-1) gives an
  // empty string.
  cue.clip_trigger_mode = choices.fade_mode >= 0 && choices.fade_mode <= 3 ? trigger_modes[choices.fade_mode] : "";
  for (int32_t j = 0; j < count; ++j) {
    if (choices.kind == 1) {
      cue.preload_index = -33;
      cue.trigger_text_or_media = "text";
      cue.sets_title = true;
      cue.title_text = choices.text_lines[static_cast<std::size_t>(j)];
    } else {
      // Places count from 1 like the start value: start 5 and amount 3 put places 5, 6 and 7 into
      // rows 0, 1 and 2.
      cue.preload_index = first + j;
      cue.trigger_text_or_media = "media";
      cue.sets_title = false;
    }
    target.set_trigger_cue(c, j, cue);  // cells outside the grid are skipped
  }
  return true;
}

bool run_playlist_wizard(wxWindow* parent, zvr_playlist_wizard_target& target,
                         const std::function<void(zvr_dialog_preload2playlist&)>& prepare) {
  // The show stands still while the wizard is open.
  const zvr_frame_work_pause pause;
  // Paired with resume_undo below, which has to be reached on Cancel as well, so nothing in
  // between may return early.
  target.suspend_undo();
  bool created = false;
  {
    zvr_dialog_preload2playlist dialog(parent ? parent : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr),
                                       wxGetTranslation("Preload to Playlist"));
    const zvr_preloadbank* bank = zvr_preloadbank::instance;
    const int32_t places = bank ? bank->place_count() : 0;
    // The ranges are set before the value, since a spin control limits its value to its range.
    // With 12 places of which the first 4 hold media, both run from 1 to 12 and amount is preset
    // to 4.
    dialog.start->SetRange(1, std::max(1, places));
    dialog.amount->SetRange(1, std::max(1, places));
    dialog.amount->SetValue(bank ? bank->filled_prefix() : 0);
    if (prepare) prepare(dialog);
    if (dialog.ShowModal() == wxID_OK) {
      t_playlist_wizard_choices choices = dialog.read_choices();
      created = create_playlist_cues(choices, target);
    }
  }
  target.resume_undo();
  if (created) {
    // Stored once the suspension is lifted and only if cues were made, so a cancelled wizard adds
    // no checkpoint.
    target.store_undo_checkpoint();
    target.rewind();
  }
  return created;
}
