/*
 * Asks whether a medium is to be compressed, and at which quality and frame rate.
 * ask_compression_import fills the dialog from the configuration, runs it, checks the chosen
 * quality against the picture size, and stores the choices once all checks have passed. The time
 * shown comes from a fixed throughput per quality and is recomputed whenever the slider moves.
 * install_compression_dialog hooks the question into the frame-cache check.
 */
#include "ui/compression_dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "core/config.h"
#include "core/messagebox.h"
#include "core/singleton.h"
#include "media/cached_media.h"
#include "media/compression_check.h"

namespace {

struct t_quality {
  const char* name;
  double pixels_per_second;
};
// The index is the slider position and also the number stored as "quality", so reordering the
// entries changes the meaning of stored settings. k_lossless must remain the index of the last
// entry, as it is the upper end of the slider and of the clamp.
constexpr t_quality k_qualities[] = {
    {"Very Fast", 5242880.0}, {"Fast", 1920000.0}, {"Excellent", 409600.0}, {"Lossless", 26214400.0}};
constexpr int k_lossless = 3;

int clamp_quality(int q) { return q < 0 ? 0 : (q > k_lossless ? k_lossless : q); }

}  // namespace

// The product is formed in double, since it soon exceeds 32 bits. For 1920 x 1080, 1000 frames and
// "Fast", 2073600000 pixels / 1920000 gives 1080 s, or 1080000 ms.
int64_t compression_estimate_ms(int32_t width, int32_t height, int32_t frames, int quality) {
  const double seconds = static_cast<double>(width) * height * frames / k_qualities[clamp_quality(quality)].pixels_per_second;
  return static_cast<int64_t>(static_cast<float>(seconds) * 1000.0f);
}

// Parts of a second are dropped: 3725999 ms gives 01:02:05. The hours do not wrap at 24 and grow
// past two digits if needed.
wxString compression_time_text(int64_t ms) {
  const long long seconds = static_cast<long long>(ms / 1000);
  return wxString::Format("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

zvr_dialog_compressionsettings::zvr_dialog_compressionsettings(wxWindow* parent)
    : zvr_settings_dialog(parent, wxID_ANY, wxString()) {
  // A medium opened from afar compresses with the stored choices, as it
  // would with nobody at the desk.
  remote_answer_ = wxID_OK;
  wxFont bold = GetFont();
  bold.SetPointSize(10);
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  top_line = new wxStaticLine(this);
  file_label = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxSize(164, 16), wxALIGN_CENTRE_HORIZONTAL);
  file_label->SetFont(bold);
  time_label = new wxStaticText(this, wxID_ANY, "00:00:00", wxDefaultPosition, wxSize(80, -1), wxALIGN_CENTRE_HORIZONTAL);
  time_label->SetFont(bold);
  middle_line = new wxStaticLine(this);
  quality_slider = new wxSlider(this, wxID_ANY, 0, 0, k_lossless, wxDefaultPosition, wxSize(200, -1), wxSL_HORIZONTAL);
  quality_label = new wxStaticText(this, wxID_ANY, k_qualities[0].name, wxDefaultPosition, wxSize(80, -1));
  bottom_line = new wxStaticLine(this);
  // The position in this list, not the rate itself, is what gets stored as "framespersecond". The
  // count of 6 is repeated in the radio box below and in the range check of
  // ask_compression_import.
  const wxString rates[] = {"25", "30", "50", "60", "75", "100"};
  fps_box = new wxRadioBox(this, wxID_ANY, "FPS", wxDefaultPosition, wxDefaultSize, 6, rates, 6, wxRA_SPECIFY_COLS);
  import_button = new wxButton(this, wxID_OK, "Import");
  skip_button = new wxButton(this, wxID_CANCEL, "Do not import");

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(top_line, 0, wxEXPAND | wxALL, 5);
  auto* names = new wxBoxSizer(wxHORIZONTAL);
  names->Add(file_label, 1, wxALL, 5);
  names->Add(time_label, 0, wxALL, 5);
  top->Add(names, 0, wxEXPAND);
  top->Add(middle_line, 0, wxEXPAND | wxALL, 5);
  auto* quality = new wxBoxSizer(wxHORIZONTAL);
  quality->Add(quality_slider, 1, wxALL, 5);
  quality->Add(quality_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  top->Add(quality, 0, wxEXPAND);
  top->Add(bottom_line, 0, wxEXPAND | wxALL, 5);
  top->Add(fps_box, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(import_button, 0, wxALL, 5);
  buttons->Add(skip_button, 0, wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  SetSizerAndFit(top);
  CentreOnParent();

  // Every scroll event of the slider, through the virtual slot.
  for (const auto type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
    quality_slider->Bind(type, [this](wxScrollEvent& e) { on_quality_changed(e); });
}

// Uses nothing from the event, so ask_compression_import can call it with an empty one to fill in
// the labels.
void zvr_dialog_compressionsettings::on_quality_changed(wxScrollEvent&) {
  const int q = clamp_quality(quality_slider->GetValue());
  quality_label->SetLabel(k_qualities[q].name);
  time_label->SetLabel(compression_time_text(compression_estimate_ms(media_width, media_height, estimate_frames, q)));
}

bool ask_compression_import(zvr_cached_media& medium) {
  int quality = 0;
  int rate = 0;
  int answer = wxID_CANCEL;
  {
    // Lives until the end of this block, as does the dialog, so the frame work is no longer paused
    // by it when the message boxes below appear.
    const zvr_frame_work_pause pause;
    zvr_dialog_compressionsettings dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    {
      // The inner block lets go of the configuration before the modal loop starts.
      SingletonAccessor<zvr_config> cfg;
      rate = cfg->get_int("/compression/", "framespersecond", 0);
      quality = cfg->get_int("/compression/", "quality", 0);
    }
    dialog.quality_slider->SetValue(clamp_quality(quality));
    // A stored value outside the list leaves the box on its initial selection.
    if (rate >= 0 && rate < 6) dialog.fps_box->SetSelection(rate);
    dialog.file_label->SetLabel(medium.filename.GetFullName());
    dialog.media_width = static_cast<int32_t>(medium.width);
    dialog.media_height = static_cast<int32_t>(medium.height);
    dialog.estimate_frames = 1000;
    wxScrollEvent none;
    // Setting the slider from code sends no scroll event, so the labels are brought up to date by
    // hand.
    dialog.on_quality_changed(none);
    dialog.SetTitle("Compress To Hardware");
    answer = dialog.ShowModal();
    quality = dialog.quality_slider->GetValue();
    rate = dialog.fps_box->GetSelection();
  }
  if (answer != wxID_OK) return false;

  // Widened before multiplying so that large sides cannot overflow. 1024 x 1024 is exactly 1048576
  // and raises no question, while 1920 x 1080 is 2073600 and does.
  const uint64_t pixels = static_cast<uint64_t>(medium.width) * medium.height;
  if (quality == k_lossless && pixels > 1048576) {
    zvr_messagebox box(nullptr,
                       "Large media but 'lossless' chosen - \nyou may experience performance problems\nStill want to use lossless?",
                       "Lossless?", wxYES_NO);
    // Refusing here, like the wrong size below, counts as not importing: the configuration and the
    // medium stay unchanged.
    if (box.ShowModal() != wxID_YES) return false;
  } else if (quality != k_lossless && (medium.width % 4 != 0 || medium.height % 4 != 0)) {
    zvr_messagebox box(nullptr,
                       "Compressed media must be multiple of four in width and height.\nUse 'Lossless' or rescale media.",
                       "Wrong media size", wxOK);
    box.ShowModal();
    return false;
  }
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/compression/", "quality", quality);
    cfg->set_int("/compression/", "framespersecond", rate);
  }
  medium.set_lossless(quality == k_lossless);
  return true;
}

void install_compression_dialog() { compression_dialog_link() = ask_compression_import; }
