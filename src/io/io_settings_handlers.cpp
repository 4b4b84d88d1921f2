// The controls of the IO settings pages that act at once: Art-Net's
// "Connect", the CITP questions and library folder, and the audio page.
#include <atomic>
#include <chrono>
#include <portaudio.h>
#include <string>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "core/config.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/io_dmx.h"
#include "io/io_dmx_citp.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "io/io_settings_dialog.h"
#include "io/io_settings_handlers.h"
#include "media/audio_manager.h"

namespace {

constexpr const char* artnet_section = "/io/dmx/artnet/";
// How long Reopen waits for the sound server: the frames stand still meanwhile.
constexpr std::chrono::milliseconds k_reopen_wait{500};

// Pauses the frame handler's work while Art-Net restarts and the result is
// shown; the state before comes back on every way out.
class frame_hold {
 public:
  frame_hold() : previous_(zvr_modal_ui_open.exchange(true)) {}
  ~frame_hold() { zvr_modal_ui_open = previous_; }
  frame_hold(const frame_hold&) = delete;
  frame_hold& operator=(const frame_hold&) = delete;

 private:
  bool previous_;
};

wxString folder_from_dialog(const wxString& start) {
  wxString path;
  if (zvr_modal_answers::take_file(path, _("CITP Footage Library Base Path"))) return path;
  wxDirDialog dialog(zvr_main_window(), _("CITP Footage Library Base Path"), start,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

}  // namespace

int latency_step(int value) { return (value / 5) * 5; }

wxString artnet_connect_result(bool artnet_opened, bool citp_started, const wxString& citp_error) {
  if (artnet_opened && citp_started) return "Success";
  if (artnet_opened && !citp_error.empty()) return "Error: " + citp_error;
  return "Error: check log window";
}

wxString audio_reopen_result(int code) {
  if (code == 0) return "Success";
  if (code == zvr_audiomanager::k_server_not_answering)
    return "Open Audio Device Failed: the sound server does not answer (Reopen again once it does)";
  if (code == zvr_audiomanager::k_server_gone)
    return "Open Audio Device Failed: the JACK server went away while the program ran (restart the program to use "
           "it again)";
  return wxString("Open Audio Device Failed: ") + wxString::FromUTF8(Pa_GetErrorText(code));
}

void zvr_IOdialog::on_open_artnet(wxCommandEvent&) { button_connect->Enable(open_artnet_check->GetValue()); }

void zvr_IOdialog::on_connect_artnet(wxCommandEvent&) {
  {
    SingletonAccessor<zvr_config> cfg;
    // Without a chosen card the stored interface stays: an empty text would
    // turn into the default address at the next read.
    if (network_card_choice->GetSelection() != wxNOT_FOUND)
      cfg->set_string(artnet_section, "networkinterface", network_card_choice->GetStringSelection());
    cfg->set_string(artnet_section, "shortname", short_name_field->GetValue());
    cfg->set_string(artnet_section, "longname", long_name_field->GetValue());
    cfg->set_int(artnet_section, "firstuniverse", first_universe_spin->GetValue());
    cfg->set_int(artnet_section, "subnet", subnet_spin->GetValue());
    cfg->set_int(artnet_section, "universe_count", universe_count_spin->GetValue());
    cfg->set_bool(artnet_section, "receive_local", receive_local_check->GetValue());
    cfg->set_bool(artnet_section, "open_artnet", open_artnet_check->GetValue());
  }
  zvr_iodmx* dmx = zvr_iodmx_instance();
  if (!dmx) return;
  frame_hold hold;
  const bool opened = dmx->open_artnet_input();
  // The CITP side follows a working Art-Net input, as "open_citp" says.
  const bool citp_started = opened && dmx->citp_restart_from_settings();
  zvr_messagebox result(this, artnet_connect_result(opened, citp_started, citp_last_error()), "Change Art-Net IP Address", wxOK);
  result.ShowModal();
}

void zvr_IOdialog::on_open_citp(wxCommandEvent&) {
  if (!open_citp_check->GetValue()) return;
  const wxString question = "Activate Fixture Mode, too? ( recommended )";
  zvr_messagebox box(nullptr, question, question, wxYES_NO);
  if (box.ShowModal() == wxID_YES) fixture_mode_check->SetValue(true);
}

void zvr_IOdialog::on_browse_citp_library(wxCommandEvent&) {
  wxString start;
  {
    SingletonAccessor<zvr_config> cfg;
    start = cfg->get_string(artnet_section, "citp_footage_library_base_dir", "");
  }
  const wxString path = folder_from_dialog(start);
  if (path.empty()) return;
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string(artnet_section, "citp_footage_library_base_dir", path);
  }
  citp_library_field->SetValue(path);
  // The next library request of a console crawls the new folder at once.
  if (zvr_iodmx_instance() && citp_media_server()) zvr_iodmx_citp_mediaserver::clear_footage_libraries();
}

void zvr_IOdialog::on_browse_patch_file(wxCommandEvent& event) { event.Skip(); }

void zvr_IOdialog::on_audio_device_chosen(wxCommandEvent& event) { event.Skip(); }

void zvr_IOdialog::on_latency_moved(wxScrollEvent& event) {
  latency_slider->SetValue(latency_step(latency_slider->GetValue()));
  event.Skip();
}

void zvr_IOdialog::fill_audio_choices() {
  output_device_choice->Clear();
  input_device_choice->Clear();
  samplerate_choice->Clear();
  // The start-up owns the audio manager; the dialog never makes one.
  zvr_audiomanager* audio = Singleton<zvr_audiomanager>::request_existing();
  if (!audio || !audio->can_open_streams() ||
      (audio->devices().outputs().empty() && audio->devices().inputs().empty())) {
    if (audio) Singleton<zvr_audiomanager>::release();
    button_reopen->Disable();
    return;
  }
  button_reopen->Enable();
  for (const std::wstring& name : audio->list_device_names(0)) output_device_choice->Append(name);
  for (const std::wstring& name : audio->list_device_names(1)) input_device_choice->Append(name);

  // The open stream's choice; without one the operator's last try, or else the settings.
  t_audio_choice shown;
  if (audio->is_stream_open()) {
    shown.output = audio->output_index();
    shown.input = audio->input_index();
    shown.rate = audio->stream_sample_rate();
    shown.latency_s = shown.output >= 0 ? audio->stream_output_latency() : audio->stream_input_latency();
  } else if (tried_audio_) {
    shown = *tried_audio_;
  } else {
    SingletonAccessor<zvr_config> cfg;
    shown.output = cfg->get_int("/audiomanager/out/", "device", -1);
    shown.input = cfg->get_int("/audiomanager/in/", "device", -1);
    shown.rate = cfg->get_int("/audiomanager/out/", "samplerate", 0);
    shown.latency_s = cfg->get_double("/audiomanager/out/", "latency", 0.0);
    // What the start-up tries last: the first devices at 44100 Hz and 0.1 s.
    if (static_cast<unsigned>(shown.output) >= output_device_choice->GetCount() &&
        static_cast<unsigned>(shown.input) >= input_device_choice->GetCount())
      shown.output = output_device_choice->IsEmpty() ? -1 : 0;
    if (shown.rate <= 0.0) shown.rate = 44100.0;
    if (shown.latency_s <= 0.0) shown.latency_s = 0.1;
  }
  const auto select = [](wxChoice* choice, int position) {
    choice->SetSelection(static_cast<unsigned>(position) < choice->GetCount() ? position : wxNOT_FOUND);
  };
  select(output_device_choice, shown.output);
  select(input_device_choice, shown.input);
  const bool output_side = output_device_choice->GetSelection() != wxNOT_FOUND;
  for (const std::wstring& rate :
       audio->list_sample_rates(output_side ? 0 : 1, output_side ? shown.output : shown.input))
    samplerate_choice->Append(rate);
  samplerate_choice->SetStringSelection(wxString::Format("%g", shown.rate));
  latency_slider->SetValue(static_cast<int>(1000.0 * shown.latency_s));
  Singleton<zvr_audiomanager>::release();
}

void zvr_IOdialog::on_reopen_audio(wxCommandEvent& event) {
  event.Skip();
  const int latency_ms = latency_slider->GetValue();
  double rate = 0.0;
  if (!samplerate_choice->GetStringSelection().ToCDouble(&rate)) return;
  const int out = output_device_choice->GetSelection();
  const int in = input_device_choice->GetSelection();
  zvr_audiomanager* audio = Singleton<zvr_audiomanager>::request_existing();
  if (!audio) return;
  // The show runs on while the server is asked: a held one is not waited for.
  const int code = audio->open_stream(out, rate, latency_ms * 0.001, in, k_reopen_wait);
  Singleton<zvr_audiomanager>::release();
  tried_audio_ = t_audio_choice{out, in, rate, latency_ms * 0.001};
  fill_audio_choices();
  const wxString text = audio_reopen_result(code);
  zvr_messagebox box(zvr_main_window(), text, text, wxOK);
  box.ShowModal();
}
