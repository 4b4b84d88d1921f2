/*
 * Builds and runs the tabbed media settings window, a small form for one capture device, and the
 * command that ties both to the config. Data takes two paths: some check and radio boxes, the font
 * and colours, and a device's size and rate go to zvr_config as soon as they are chosen, while the
 * on_ok rows and the device states wait for OK. Cancel therefore keeps what the first path has
 * stored. run_media_settings sets the order: construct, load on_ok, run three handlers that enable
 * controls, show, store. Handlers close their config accessor before calling code that opens
 * another, such as update_text_sample.
 */
#include "ui/media_settings_dialog.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/fontdlg.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/config.h"
#include "core/dialog_position.h"
#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "media/globalmediacache.h"
#include "media/live_capture.h"
#include "media/text_media.h"

namespace {

// Pixels a list header takes beside its text (margins, separator, sort mark).
constexpr int k_list_heading_padding = 28;

// Looks the text up in the loaded catalogues at run time; with no entry there the English text
// itself comes back, so a missing translation still gives a usable label.
wxString tr(const char* text) { return wxGetTranslation(text); }

// Window ids given to some of the controls. The handlers in the constructor are bound to the
// control objects themselves, so they do not depend on these values.
enum {
  id_avi_open = 6999,
  id_quicktime_open = 7000,
  id_swf_open = 7001,
  id_swf_handler = 7002,
  id_sequence_open = 7004,
  id_sequence_shrink = 7005,
  id_images_open = 7007,
  id_images_shrink = 7009,
  id_live_open = 7011,
  id_live_list = 7012,
  id_ignore_unknown = 7013,
  id_virtual_open = 7014,
  id_font = 7017,
  id_text_colour = 7018,
  id_background_colour = 7019,
};

// Column indices of live_list. The order must match the order in which the constructor appends the
// headings, because cells are read and written through these names.
enum { column_name, column_state, column_width, column_height, column_fps };

// Text of a numeric list cell: 0 becomes "-", 320 becomes "320".
wxString number_text(int value) { return value == 0 ? wxString("-") : wxString::Format("%d", value); }

// Parent for the font and colour dialogs. The result is null when there is no application object,
// no top window, or a top window that is not a wxTopLevelWindow, so callers must accept null.
wxTopLevelWindow* main_window() {
  return wxTheApp ? dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow()) : nullptr;
}

// A framed group on a page, its sizer vertical.
wxStaticBoxSizer* group(wxWindow* page, const char* caption) {
  // Controls placed in the group take its GetStaticBox() as parent, not the page, so that they are
  // children of the frame that surrounds them. Keep this for new controls.
  return new wxStaticBoxSizer(wxVERTICAL, page, tr(caption));
}

// A page holds one group that spans its width; proportion 1 lets it take the height too.
void set_page_body(wxPanel* page, wxSizer* body, int proportion = 0) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(body, proportion, wxEXPAND | wxALL, 5);
  page->SetSizer(column);
}

// At least `width` pixels wide, and never narrower than the toolkit draws it
// (the digits of its range and both buttons): a narrower box cuts off "+".
wxSpinCtrl* spin(wxWindow* parent, int low, int high, int width = -1) {
  // The value starts at `low`, so a control that is not loaded from the config shows its minimum
  // until SetValue is called.
  auto* s = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, low,
                           high, low);
  // With a width of 120 and a best size of 140 the minimum is 140; with a best size of 90 it is
  // 120. The default of -1 skips this and leaves the toolkit's own size.
  if (width > 0) s->SetMinSize(wxSize(std::max(width, s->GetBestSize().x), -1));
  return s;
}

// The slider starts at `low` and shows its value and both ends of the range. `extra` adds style
// bits, such as the tick marks of the script limit.
wxSlider* slider(wxWindow* parent, int low, int high, long extra = 0) {
  return new wxSlider(parent, wxID_ANY, low, low, high, wxDefaultPosition, wxDefaultSize,
                      wxSL_HORIZONTAL | wxSL_LABELS | wxSL_MIN_MAX_LABELS | extra);
}

// The handler that stores a check box's value under the key at once.
void store_box_at_once(wxCheckBox* box, const char* section, const char* key) {
  // The lambda keeps the two bare pointers, not copies of the text, so section and key must
  // outlive the box; string literals do. Setting the box from code raises no check box event, so
  // loading a value does not store it again.
  box->Bind(wxEVT_CHECKBOX, [section, key](wxCommandEvent& e) {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_bool(section, key, e.IsChecked());
    // Skipping lets other handlers of the same event run as well.
    e.Skip();
  });
}

}  // namespace

// Returns a reference to one shared function object, so a caller can assign a replacement. It
// starts empty, and on_choose_font then opens the real font dialog.
std::function<bool(wxFont&)>& zvr_dialogmedia::font_chooser() {
  static std::function<bool(wxFont&)> chooser;
  return chooser;
}

// Works like font_chooser, but is consulted by choose_colour, so one replacement serves both the
// text and the background colour.
std::function<bool(wxColour&)>& zvr_dialogmedia::colour_chooser() {
  static std::function<bool(wxColour&)> chooser;
  return chooser;
}

// Works in a fixed sequence: build the pages, add them to the notebook, bind the handlers, load
// the controls that store at once, then list the on_ok rows. The table is only filled here, not
// loaded; run_media_settings does that. The control members are plain pointers to windows owned by
// their wx parents, so they are valid as long as the dialog lives and must not be deleted.
zvr_dialogmedia::zvr_dialogmedia(wxWindow* parent, const wxString& title)
    : zvr_settings_dialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  notebook = new wxNotebook(this, wxID_ANY);

  // Avi / Qt
  auto* avi_page = new wxPanel(notebook);
  {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* avi = group(avi_page, "AVI Settings");
    avi_open = new wxCheckBox(avi->GetStaticBox(), id_avi_open, tr("Open avi media"));
    avi_prefer_external = new wxCheckBox(avi->GetStaticBox(), wxID_ANY, tr("Prefer external codecs"));
    const wxString tip = tr("If you check this toolbox, the software will not ask \"Internal or External\" any more");
    avi_prefer_external->SetToolTip(tip);
    avi->Add(avi_open, 0, wxALL, 3);
    avi->Add(avi_prefer_external, 0, wxALL, 3);
    auto* qt = group(avi_page, "Quicktime Settings");
    quicktime_open = new wxCheckBox(qt->GetStaticBox(), id_quicktime_open, tr("Open Quicktime Media"));
    quicktime_prefer_external = new wxCheckBox(qt->GetStaticBox(), wxID_ANY, tr("Prefer external codecs"));
    quicktime_prefer_external->SetToolTip(tip);
    qt->Add(quicktime_open, 0, wxALL, 3);
    qt->Add(quicktime_prefer_external, 0, wxALL, 3);
    auto* decoders = new wxBoxSizer(wxHORIZONTAL);
    preloaded_decoders = spin(avi_page, 0, 2);
    decoders->Add(preloaded_decoders, 0, wxALL, 3);
    decoders->Add(new wxStaticText(avi_page, wxID_ANY, tr("Max. preloaded decoders ( gm )")), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 3);
    hardware_acceleration = new wxCheckBox(avi_page, wxID_ANY, tr("Use hardware acceleration for decoding"));
    column->Add(avi, 0, wxEXPAND | wxALL, 5);
    column->Add(qt, 0, wxEXPAND | wxALL, 5);
    column->Add(decoders);
    column->Add(hardware_acceleration, 0, wxALL, 5);
    avi_page->SetSizer(column);
  }
  // Flash Movies
  auto* swf_page = new wxPanel(notebook);
  {
    auto* flash = group(swf_page, "Flash Settings");
    swf_open = new wxCheckBox(flash->GetStaticBox(), id_swf_open, tr("Open Flash Media"));
    // The position in this list is the number stored as "handler": 0 for the system player, 1 for
    // GameSWF. Reordering the entries would change the meaning of configs already stored.
    const wxString players[] = {tr("System Flash Player (best compatibility)"),
                                tr("GameSWF OpenGL Flash Player (fastest)")};
    swf_handler = new wxRadioBox(flash->GetStaticBox(), id_swf_handler, tr("Open Flash with"), wxDefaultPosition,
                                 wxDefaultSize, 2, players, 1, wxRA_SPECIFY_COLS);
    auto* script = new wxStaticBoxSizer(wxHORIZONTAL, flash->GetStaticBox(), tr("Scratchable or Script Controlled?"));
    script->Add(new wxStaticText(script->GetStaticBox(), wxID_ANY,
                                 tr("If swf frame count shorter \nthan this limit, let AS (ActionScript) \ncontrol flash progress")),
                0, wxALL, 3);
    swf_script_limit = slider(script->GetStaticBox(), 0, 100, wxSL_AUTOTICKS);
    script->Add(swf_script_limit, 1, wxALL, 3);
    // A spacer of 200 by 20 pixels that keeps room free to the right of the slider, which takes
    // the rest of the row.
    script->Add(200, 20);
    flash->Add(swf_open, 0, wxALL, 3);
    flash->Add(swf_handler, 0, wxALL, 3);
    flash->Add(script, 0, wxEXPAND | wxALL, 3);
    set_page_body(swf_page, flash);
  }
  // Image Sequence
  auto* sequence_page = new wxPanel(notebook);
  {
    auto* box = group(sequence_page, "Image Sequence Settings");
    sequence_open = new wxCheckBox(box->GetStaticBox(), id_sequence_open, tr("Check for image sequences"));
    // The position is stored as "shrink": 0 keeps the original size, 1 applies the limit.
    // on_imagesequence_shrink tests for 1, so the order here and that test belong together.
    const wxString sizes[] = {tr("Open in Original Size (Shrink to OpenGL Maximum)"), tr("Specify Limit")};
    sequence_shrink = new wxRadioBox(box->GetStaticBox(), id_sequence_shrink, tr("Size Control"), wxDefaultPosition,
                                     wxDefaultSize, 2, sizes, 1, wxRA_SPECIFY_COLS);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sequence_max_edge = spin(box->GetStaticBox(), 64, 4096, 120);
    sequence_max_edge_label = new wxStaticText(box->GetStaticBox(), wxID_ANY, tr("Maximum Edge Length"));
    row->Add(sequence_max_edge, 0, wxALL, 3);
    row->Add(sequence_max_edge_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    box->Add(sequence_open, 0, wxALL, 3);
    box->Add(sequence_shrink, 0, wxALL, 3);
    box->Add(row);
    set_page_body(sequence_page, box);
  }
  // Images
  auto* images_page = new wxPanel(notebook);
  {
    auto* box = group(images_page, "Image Settings");
    images_open = new wxCheckBox(box->GetStaticBox(), id_images_open, tr("Open Images"));
    images_glcompress = new wxCheckBox(box->GetStaticBox(), wxID_ANY, tr("GL Compress"));
    images_glcompress->SetToolTip(
        tr("Compresses Image with OpenGL.\nLossy but saves 4x GPU memory\nRecommended for high-resolution natural pictures"));
    // The same coding as for sequences, 0 for the original size and 1 for the limit, but under the
    // images section and tested by on_image_shrink.
    const wxString sizes[] = {tr("Keep Original Size"), tr("Specify Limit")};
    images_shrink = new wxRadioBox(box->GetStaticBox(), id_images_shrink, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, 2, sizes, 1, wxRA_SPECIFY_COLS);
    images_max_edge_label = new wxStaticText(box->GetStaticBox(), wxID_ANY, tr("Maximum Edge Length"));
    images_max_edge = spin(box->GetStaticBox(), 1, 11520);
    // A grid fills row by row in the order of the Add calls. The spacer takes the cell beside the
    // compress box, which pushes the radio box and the edge length into the second row.
    auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
    grid->Add(images_glcompress);
    grid->Add(200, 20);
    grid->Add(images_shrink);
    auto* edge = new wxBoxSizer(wxHORIZONTAL);
    edge->Add(images_max_edge_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    edge->Add(images_max_edge, 0, wxALL, 3);
    grid->Add(edge);
    box->Add(images_open, 0, wxALL, 3);
    box->Add(grid);
    set_page_body(images_page, box);
  }
  // Live Devices
  auto* live_page = new wxPanel(notebook);
  {
    auto* box = group(live_page, "Live Capture Device Settings");
    live_open = new wxCheckBox(box->GetStaticBox(), id_live_open, tr("Open Live Capture Devices(r)(p)"));
    // Report mode is what gives the list its columns; the headings and rows are added further
    // down, once the config is open.
    live_list = new wxListCtrl(box->GetStaticBox(), id_live_list, wxDefaultPosition, wxSize(-1, 150),
                               wxLC_REPORT | wxBORDER_SUNKEN);
    live_ignore_unknown = new wxCheckBox(box->GetStaticBox(), id_ignore_unknown, tr("Ignore New and Unknown Devices(r)"));
    live_fast_redraw = new wxCheckBox(box->GetStaticBox(), wxID_ANY, tr("Fast live redraw (r)"));
    live_fast_redraw->SetToolTip(
        tr("Redraw immediately after new live frame is captured. Warning: changes media server frame rate."));
    live_direct_gma = new wxCheckBox(box->GetStaticBox(), wxID_ANY, tr("Windows: use DirectGMA when available"));
    box->Add(live_open, 0, wxALL, 3);
    box->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, tr("Ignore Device: (Click to change Setting)")), 0, wxALL, 3);
    box->Add(live_list, 1, wxEXPAND | wxALL, 3);
    box->Add(live_ignore_unknown, 0, wxALL, 3);
    box->Add(live_fast_redraw, 0, wxALL, 3);
    box->Add(live_direct_gma, 0, wxALL, 3);
    // Proportion 1 here and proportion 1 on the list are both needed for the list to take the
    // spare height of the page; with either at 0 it would keep its minimum.
    set_page_body(live_page, box, 1);
  }
  // Virtual Camera
  auto* virtual_page = new wxPanel(notebook);
  {
    auto* box = group(virtual_page, "Zorvander Virtual Capture Device");
    virtual_open = new wxCheckBox(box->GetStaticBox(), id_virtual_open,
                                  tr("Start and Register Zorvander Virtual Capture and Feedback Device(r)"));
    auto* size = new wxBoxSizer(wxHORIZONTAL);
    capture_width = spin(box->GetStaticBox(), 1, 4096, 120);
    capture_height = spin(box->GetStaticBox(), 1, 4096, 120);
    // Without these two calls the boxes would show 1 by 1, the bottom of their range.
    capture_width->SetValue(320);
    capture_height->SetValue(240);
    capture_note = new wxStaticText(box->GetStaticBox(), wxID_ANY, tr(" / This sets the avi capture size, too."));
    size->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, tr("Capture Width(r)")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    size->Add(capture_width, 0, wxALL, 3);
    size->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, tr("Capture Height(r)")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    size->Add(capture_height, 0, wxALL, 3);
    size->Add(capture_note, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    strict_feedback = new wxCheckBox(box->GetStaticBox(), wxID_ANY, tr("Strict internal feedback(r),(p!)"));
    strict_feedback->SetToolTip(tr("Much faster feedback, but does not work with external applications like the Flash "
                                   "Media Encoder or capturing to avi in general"));
    auto* syphon = new wxBoxSizer(wxHORIZONTAL);
    syphon_server = new wxCheckBox(box->GetStaticBox(), wxID_ANY, tr("Start Syphon Server (r)"));
    syphon_name = new wxTextCtrl(box->GetStaticBox(), wxID_ANY);
    syphon->Add(syphon_server, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    syphon->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, tr("Server Name")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    syphon->Add(syphon_name, 1, wxALL, 3);
    box->Add(virtual_open, 0, wxALL, 3);
    box->Add(size);
    box->Add(strict_feedback, 0, wxALL, 3);
    box->Add(syphon, 0, wxEXPAND);
    set_page_body(virtual_page, box);
  }
  // Jitter / PD
  auto* bridge_page = new wxPanel(notebook);
  {
    auto* grid = new wxFlexGridSizer(5, 4, 0, 0);
    auto* heading = new wxStaticText(bridge_page, wxID_ANY, tr("\nJitter To Zorvander Bridge"));
    wxFont bold = heading->GetFont();
    bold.SetPointSize(10);
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    heading->SetFont(bold);
    // The toolkit keeps the size the plain font gave: the widest line measured in bold.
    wxSize title_size = heading->GetBestSize();
    // The '\0' turns off wxSplit's escape character, so a backslash in a translated heading stays
    // as it is. The heading begins with a line break, so its first piece is empty and adds no
    // width.
    for (const wxString& line : wxSplit(heading->GetLabel(), '\n', '\0'))
      title_size.x = std::max(title_size.x, heading->GetTextExtent(line).x);
    heading->SetMinSize(title_size);
    bridge_heading = heading;
    bridge_count = spin(bridge_page, 0, 4);
    const wxString help = tr(
        "To send video (matrix) data from Jitter to Zorvander:\n"
        "1. Get the Jitter external jit.zorvander from the Zorvander web site.\n"
        "2. Plug it into your Jitter patch and run the patch.\n"
        "3. Start Zorvander with at least one bridge set here.\n"
        "4. Look for the live devices named \"Jitter 1\" and on.");
    // Four columns, filled left to right, so the spacers decide where things land. The heading is
    // cell 2, in row 1, column 2. Three spacers later the bridge label is cell 6 and the count
    // cell 7, in row 2, columns 2 and 3. Nine spacers finish row 2 and leave rows 3 and 4 empty,
    // one more opens row 5, and the help is cell 18, under the label. Adding or dropping one
    // spacer shifts everything after it.
    grid->Add(20, 20);
    grid->Add(heading);
    grid->Add(20, 20);
    grid->Add(20, 20);
    grid->Add(20, 20);
    grid->Add(new wxStaticText(bridge_page, wxID_ANY, tr("Amount of Jitter Bridges (0 = dont create any )(r)")), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(bridge_count);
    grid->Add(20, 20);
    for (int i = 0; i < 8; ++i) grid->Add(20, 20);
    grid->Add(20, 20);
    grid->Add(new wxStaticText(bridge_page, wxID_ANY, help));
    bridge_page->SetSizer(grid);
  }
  // Supertitle Text
  auto* text_page = new wxPanel(notebook);
  {
    auto* grid = new wxFlexGridSizer(8, 5, 5, 5);
    text_sample = new wxRichTextCtrl(text_page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, 125),
                                     wxRE_READONLY | wxBORDER_NONE);
    font_button = new wxButton(text_page, id_font, tr("Choose Font"));
    text_colour_button = new wxButton(text_page, id_text_colour, tr("Choose Text Color"));
    background_colour_button = new wxButton(text_page, id_background_colour, tr("Choose Background Color (r)"));
    text_alpha = slider(text_page, 0, 255);
    text_alpha->SetMinSize(wxSize(138, -1));
    text_alpha->SetToolTip(tr("0 = Full Transparency"));
    text_standard_time = spin(text_page, 0, 100000000, 120);
    text_offset_vertical = spin(text_page, -4096, 4096, 120);
    text_offset_vertical->SetToolTip(tr("This is the top pixel position of the text"));
    text_offset_horizontal = spin(text_page, -4096, 4096, 120);
    text_offset_horizontal->SetToolTip(
        tr("This is the anchor position of the text\nRight aligned text will be right of this pixel position."));
    const wxString vertical[] = {tr("From Top"), tr("From Bottom")};
    text_alignment_vertical = new wxRadioBox(text_page, wxID_ANY, tr("Text Alignment Vertical"), wxDefaultPosition,
                                             wxDefaultSize, 2, vertical, 1, wxRA_SPECIFY_COLS);
    const wxString horizontal[] = {tr("Left"), tr("Center"), tr("Right")};
    text_alignment_horizontal = new wxRadioBox(text_page, wxID_ANY, tr("Text Alignment Horizontal"), wxDefaultPosition,
                                               wxDefaultSize, 3, horizontal, 1, wxRA_SPECIFY_COLS);
    text_layer_position = spin(text_page, 1, 8);
    text_track_position = spin(text_page, 1, 4);
    const wxString anchor_tip = tr("Text anchor position in pixels.\nThis is where the text is positioned.");
    auto label = [text_page](const char* text) { return new wxStaticText(text_page, wxID_ANY, tr(text)); };
    auto* vlabel = label("Text Offset Vertical");
    vlabel->SetToolTip(anchor_tip);
    auto* hlabel = label("Text Offset Horizontal");
    hlabel->SetToolTip(anchor_tip);
    // The page as a table of eight rows by four columns, where nullptr marks an empty cell. To
    // move a control, move its entry; the loop below turns the table into sizer items.
    wxWindow* cells[8][4] = {
        {label("Text Appearance"), text_sample, nullptr, nullptr},
        {font_button, nullptr, nullptr, nullptr},
        {text_colour_button, nullptr, nullptr, nullptr},
        {background_colour_button, nullptr, nullptr, nullptr},
        {label("Text Background Alpha (r)"), text_alpha, label("Text Standard Time (ms)"), text_standard_time},
        {vlabel, text_offset_vertical, hlabel, text_offset_horizontal},
        {text_alignment_vertical, nullptr, text_alignment_horizontal, nullptr},
        {label("Layer Position"), text_layer_position, label("Track Position"), text_track_position},
    };
    for (auto& row : cells) {
      // The left margin is a column of its own, which is why the grid has five columns for four
      // cells: 8 rows of 5 make 40 items.
      grid->Add(20, 1);
      for (wxWindow* cell : row) {
        if (cell)
          grid->Add(cell, 0, wxEXPAND);
        else
          grid->Add(1, 1);
      }
    }
    text_page->SetSizer(grid);
  }

  // The order of these calls is the order of the tabs.
  notebook->AddPage(avi_page, tr("Avi / Qt"));
  notebook->AddPage(swf_page, tr("Flash Movies"));
  notebook->AddPage(sequence_page, tr("Image Sequence"));
  notebook->AddPage(images_page, tr("Images"));
  notebook->AddPage(live_page, tr("Live Devices"));
  notebook->AddPage(virtual_page, tr("Virtual Camera"));
  notebook->AddPage(bridge_page, tr("Jitter / PD"));
  notebook->AddPage(text_page, tr("Supertitle Text"));

  lay_out_with_ok_cancel(notebook, ok_button, cancel_button);
  CentreOnScreen();

  // The controls that store at once.
  store_box_at_once(avi_open, "/media/avi/", "open");
  store_box_at_once(quicktime_open, "/media/quicktime/", "open");
  store_box_at_once(swf_open, "/media/swf/", "open");
  store_box_at_once(sequence_open, "/media/imagesequences/", "open");
  store_box_at_once(images_open, "/media/images/", "open");
  store_box_at_once(live_open, "/media/live/", "open");
  store_box_at_once(live_ignore_unknown, "/media/live/", "ignoreunknown");
  swf_handler->Bind(wxEVT_RADIOBOX, [](wxCommandEvent& e) {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/media/swf/", "handler", e.GetInt());
    e.Skip();
  });
  sequence_shrink->Bind(wxEVT_RADIOBOX, &zvr_dialogmedia::on_imagesequence_shrink, this);
  images_shrink->Bind(wxEVT_RADIOBOX, &zvr_dialogmedia::on_image_shrink, this);
  virtual_open->Bind(wxEVT_CHECKBOX, &zvr_dialogmedia::on_virtual_open, this);
  live_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &zvr_dialogmedia::on_live_device_activated, this);
  // The lambdas call virtual methods at the time of the click, so an override in a derived class
  // is the one that runs.
  font_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { on_choose_font(e); });
  text_colour_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { on_choose_text_colour(e); });
  background_colour_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { on_choose_background_colour(e); });

  // Loaded here: the controls that store at once, and the live devices.
  {
    SingletonAccessor<zvr_config> cfg;
    // The third argument is the value used when the key is not stored yet, so on a fresh config
    // the media kinds start out open.
    avi_open->SetValue(cfg->get_bool("/media/avi/", "open", true));
    quicktime_open->SetValue(cfg->get_bool("/media/quicktime/", "open", true));
    swf_open->SetValue(cfg->get_bool("/media/swf/", "open", true));
    const int handler = cfg->get_int("/media/swf/", "handler", 0);
    // A number outside the list is not passed to SetSelection, which accepts only existing
    // entries. With a stored 2 the radio box stays on its first entry, 0.
    if (handler >= 0 && handler < 2) swf_handler->SetSelection(handler);
    sequence_open->SetValue(cfg->get_bool("/media/imagesequences/", "open", true));
    const int sequence = cfg->get_int("/media/imagesequences/", "shrink", 0);
    if (sequence >= 0 && sequence < 2) sequence_shrink->SetSelection(sequence);
    // This key is also a row of on_ok, and run_media_settings loads it a second time. Key and
    // default (1024) must agree in both places; the same goes for the images' edge length with
    // 1920.
    sequence_max_edge->SetValue(cfg->get_int("/media/imagesequences/", "maxedge", 1024));
    sequence_shrink->Disable();
    // Only the state at construction: on_imagesequence_shrink enables the box again when the
    // limit, entry 1, is selected.
    sequence_max_edge->Disable();
    sequence_max_edge_label->Disable();
    images_open->SetValue(cfg->get_bool("/media/images/", "open", true));
    const int images = cfg->get_int("/media/images/", "shrink", 1);
    if (images >= 0 && images < 2) images_shrink->SetSelection(images);
    images_max_edge->SetValue(cfg->get_int("/media/images/", "maxedge", 1920));
    live_open->SetValue(cfg->get_bool("/media/live/", "open", true));

    // Each column at least as wide as its heading, with the header's padding.
    for (const char* heading : {"Device name", "State", "Size X", "Size Y", "Frames per second"}) {
      const long column = live_list->AppendColumn(heading, wxLIST_FORMAT_LEFT, 100);
      live_list->SetColumnWidth(static_cast<int>(column),
                                std::max(100, live_list->GetTextExtent(heading).x + k_list_heading_padding));
    }
    // Without a media cache the list is simply empty, and the loop below adds no rows.
    const wxArrayString devices = g_globalmediacache ? g_globalmediacache->capture_devices : wxArrayString();
    for (size_t i = 0; i < devices.size(); ++i) {
      // The copy into a std::string is needed because utf8_str() may return a temporary buffer;
      // c_str() then stays valid for all three reads.
      const std::string section(zvr_livecapture::settings_section(devices[i]).utf8_str());
      // A device without stored values gets 320 by 240 at 25 frames per second. edit_live_device
      // reads the same keys with the same defaults, so change them together.
      const int w = cfg->get_int(section.c_str(), "size_w", 320);
      const int h = cfg->get_int(section.c_str(), "size_h", 240);
      const int fps = cfg->get_int(section.c_str(), "fps", 25);
      // InsertItem creates the row with the name in the first column and returns its index; the
      // other cells can be set only once the row exists.
      const long row = live_list->InsertItem(static_cast<long>(i), devices[i]);
      // A row starts as "known" or "unknown". The third state, "fail", appears after an attempt to
      // open the device in edit_live_device. These words are compared as text later, so they stay
      // untranslated.
      live_list->SetItem(row, column_state, zvr_livecapture::isKnown(devices[i]) ? "known" : "unknown");
      live_list->SetItem(row, column_width, number_text(w));
      live_list->SetItem(row, column_height, number_text(h));
      live_list->SetItem(row, column_fps, number_text(fps));
    }
    live_direct_gma->Disable();
    live_ignore_unknown->SetValue(cfg->get_bool("/media/live/", "ignoreunknown", true));
    virtual_open->SetValue(cfg->get_bool("/media/virtual/", "open", true));
  }
  // on_virtual_open enables both size boxes again if the virtual camera is switched on.
  capture_width->Disable();
  capture_height->Disable();
  swf_handler->Disable();
  capture_note->Disable();

  // Loaded and stored by the command, in this order.
  on_ok.check(avi_prefer_external, "/media/avi/", "prefer_external", true);
  on_ok.spin(preloaded_decoders, "/media/ffmpeg/", "preloaded_decoders", 1);
  on_ok.check(hardware_acceleration, "/media/ffmpeg/", "use_hardware_acceleration", false);
  on_ok.check(quicktime_prefer_external, "/media/quicktime/", "prefer_external", true);
  on_ok.slider(swf_script_limit, "/media/swf/", "ASlimit", 10);
  on_ok.spin(sequence_max_edge, "/media/imagesequences/", "maxedge", 1024);
  on_ok.spin(images_max_edge, "/media/images/", "maxedge", 1920);
  on_ok.check(images_glcompress, "/media/images/", "glcompress", false);
  on_ok.check(live_direct_gma, "/media/live/", "try_visionrgb_dma", false);
  on_ok.check(live_fast_redraw, "/media/live/", "liveframe_quick_redraw", false);
  on_ok.check(strict_feedback, "/media/virtual/", "pure_internal", true);
  on_ok.check(syphon_server, "/media/virtual/", "start_syphon_server", false);
  on_ok.text(syphon_name, "/media/virtual/", "syphon_server_name", "Zorvander");
  on_ok.spin(bridge_count, "/media/jitter_bridges/", "open", 0);
  on_ok.radio(text_alignment_horizontal, "/media/text/", "text_Halignment", 1);
  on_ok.radio(text_alignment_vertical, "/media/text/", "text_Valignment", 1);
  on_ok.slider(text_alpha, "/media/text/", "text_bg_alpha", 255);
  on_ok.spin(text_offset_horizontal, "/media/text/", "text_anchorH", 0);
  on_ok.spin(text_offset_vertical, "/media/text/", "text_anchorV", 20);
  on_ok.spin(text_layer_position, "/media/text/", "text_layer_pos", 7, 1);
  on_ok.spin(text_track_position, "/media/text/", "text_track_pos", 0, 1);
  on_ok.spin(text_standard_time, "/media/text/", "text_standard_time", 10000);

  // Comes after the config block above has closed its accessor, because the method opens its own.
  update_text_sample();
  // Replaces whatever title the caller passed to the constructor.
  SetTitle(tr("Media Settings"));
}

// Ignores the event and reads the radio box itself, so run_media_settings can call it with an
// empty event to set the initial state. Such a call also writes the shown selection back to the
// config: a stored 5, refused at loading, becomes 0.
void zvr_dialogmedia::on_imagesequence_shrink(wxCommandEvent&) {
  const int selection = sequence_shrink->GetSelection();
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/media/imagesequences/", "shrink", selection);
  }
  sequence_max_edge->Enable(selection == 1);
}

// The counterpart of on_imagesequence_shrink for single images; it switches the label together
// with the box. It too depends on the control and not on the event.
void zvr_dialogmedia::on_image_shrink(wxCommandEvent&) {
  const int selection = images_shrink->GetSelection();
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/media/images/", "shrink", selection);
  }
  images_max_edge->Enable(selection == 1);
  images_max_edge_label->Enable(selection == 1);
}

// Stores the check box and lets the capture size be edited only while the virtual camera is on. It
// is also called once before the dialog is shown, to undo or confirm the disabling done by the
// constructor.
void zvr_dialogmedia::on_virtual_open(wxCommandEvent&) {
  const bool on = virtual_open->GetValue();
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_bool("/media/virtual/", "open", on);
  }
  capture_width->Enable(on);
  capture_height->Enable(on);
}

void zvr_dialogmedia::on_live_device_activated(wxListEvent& event) { edit_live_device(event.GetIndex()); }

// Copies the row into a form, and on OK writes size and rate to the config at once, tries to open
// the device if "known" was picked, and refreshes the row. The state goes only into the list;
// run_media_settings stores it if the main dialog is closed with OK too. Cancelling the form
// changes nothing.
void zvr_dialogmedia::edit_live_device(long row) {
  // Guards against an index that has no row, such as -1 or one past the end; an empty list refuses
  // every index.
  if (row < 0 || row >= live_list->GetItemCount()) return;
  zvr_dialog_livedevice_settings device(this);
  device.device_label->SetLabel(live_list->GetItemText(row, column_name));
  // Works because the list and the choice use the same untranslated words, "fail" included.
  device.state_choice->SetStringSelection(live_list->GetItemText(row, column_state));
  device.width_spin->SetValue(live_list->GetItemText(row, column_width));
  device.height_spin->SetValue(live_list->GetItemText(row, column_height));
  device.fps_spin->SetValue(live_list->GetItemText(row, column_fps));
  if (device.ShowModal() != wxID_OK) return;
  const wxString name = device.device_label->GetLabel();
  const std::string section(zvr_livecapture::settings_section(name).utf8_str());
  {
    // The inner scope releases the accessor before open_live_device is called, and the new size
    // and rate are already in the config by then.
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int(section.c_str(), "size_w", device.width_spin->GetValue());
    cfg->set_int(section.c_str(), "size_h", device.height_spin->GetValue());
    cfg->set_int(section.c_str(), "fps", device.fps_spin->GetValue());
  }
  // Picking "known" is a request, not a result: the cell shows "known" if the device opens, and
  // "fail" if it does not or if there is no media cache. With any other choice no device is opened
  // and the cell reads "unknown".
  if (device.state_choice->GetStringSelection() != "known")
    live_list->SetItem(row, column_state, "unknown");
  else
    live_list->SetItem(row, column_state,
                       g_globalmediacache && g_globalmediacache->open_live_device(name) ? "known" : "fail");
  // The cells are filled from the config and not from the form, so the row shows what was really
  // stored.
  SingletonAccessor<zvr_config> cfg;
  live_list->SetItem(row, column_width, wxString::Format("%d", cfg->get_int(section.c_str(), "size_w", 320)));
  live_list->SetItem(row, column_height, wxString::Format("%d", cfg->get_int(section.c_str(), "size_h", 240)));
  live_list->SetItem(row, column_fps, wxString::Format("%d", cfg->get_int(section.c_str(), "fps", 25)));
}

// Redraws the sample from the stored settings, not from the dialog, so a new font or colour must
// be stored before this is called. An exception ends in a log line: a sample that cannot be drawn
// does not stop the dialog from opening.
void zvr_dialogmedia::update_text_sample() {
  try {
    wxString description;
    {
      // Read in its own scope, so the accessor is gone before the zvr_cachedtext calls below.
      SingletonAccessor<zvr_config> cfg;
      description = cfg->get_string("/media/text/", "font_string", "");
    }
    const wxColour fg = zvr_cachedtext::get_foreground_colour();
    const wxColour bg = zvr_cachedtext::get_background_colour();
    wxRichTextAttr style;
    style.SetTextColour(fg);
    style.SetBackgroundColour(bg);
    style.SetAlignment(wxTEXT_ALIGNMENT_LEFT);
    wxFont font;
    // The font goes into the style only if a description is stored and the toolkit can parse it.
    // Otherwise the style names no font and the sample keeps the control's own.
    if (!description.empty() && font.SetNativeFontInfo(description)) style.SetFont(font);
    // The default style applies to text written afterwards, so it has to be set before WriteText.
    // Clear removes the previous sample, which would otherwise stay in front of the new one.
    text_sample->SetDefaultStyle(style);
    text_sample->SetBackgroundColour(bg);
    text_sample->Clear();
    text_sample->WriteText(tr("Sample Text"));
  } catch (...) {
    log_info("ME008: Cannot update rich text");
  }
}

// Offers the current font, takes the choice from the replacement or from the system dialog, and
// stores it as the toolkit's description string, the form update_text_sample parses.
void zvr_dialogmedia::on_choose_font(wxCommandEvent&) {
  wxFont font = zvr_cachedtext::get_font();
  bool chosen = false;
  if (font_chooser()) {
    chosen = font_chooser()(font);
  } else {
    wxFontData data;
    data.SetInitialFont(font);
    wxFontDialog dialog(main_window(), data);
    if (dialog.ShowModal() == wxID_OK) {
      font = dialog.GetFontData().GetChosenFont();
      chosen = true;
    }
  }
  // A replacement may report success with an unusable font, so validity is tested for both ways.
  // In either case the stored font stays as it was.
  if (!chosen || !font.IsOk()) return;
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string("/media/text/", "font_string", font.GetNativeFontInfoDesc());
  }
  update_text_sample();
}

namespace {

// `colour` goes in as the preselected colour and comes out as the choice. If the system dialog is
// cancelled the result is false and `colour` is left untouched.
bool choose_colour(wxColour& colour) {
  if (zvr_dialogmedia::colour_chooser()) return zvr_dialogmedia::colour_chooser()(colour);
  wxColourData data;
  data.SetColour(colour);
  wxColourDialog dialog(main_window(), &data);
  if (dialog.ShowModal() != wxID_OK) return false;
  colour = dialog.GetColourData().GetColour();
  return true;
}

}  // namespace

// Starts from the stored colour, stores the choice under "textFG" and then redraws the sample,
// which reads the colour back. A cancelled choice returns before anything is written.
void zvr_dialogmedia::on_choose_text_colour(wxCommandEvent&) {
  wxColour colour = zvr_cachedtext::get_foreground_colour();
  if (!choose_colour(colour)) return;
  zvr_cachedtext::store_colour_setting("textFG", colour);
  update_text_sample();
}

// The same steps as for the text colour, with "textBG" as the key; that colour fills the sample
// control as well as the background of its text.
void zvr_dialogmedia::on_choose_background_colour(wxCommandEvent&) {
  wxColour colour = zvr_cachedtext::get_background_colour();
  if (!choose_colour(colour)) return;
  zvr_cachedtext::store_colour_setting("textBG", colour);
  update_text_sample();
}

// Five rows of two cells: name and state, three labelled numbers, and the buttons. The form opens
// with neutral values; edit_live_device fills it in before showing it.
zvr_dialog_livedevice_settings::zvr_dialog_livedevice_settings(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Live Devices")) {
  auto* grid = new wxFlexGridSizer(5, 2, 0, 0);
  // The 42 dashes hold the width. The window is fitted to its contents at the end of this
  // constructor, while the real device name is set only later.
  device_label = new wxStaticText(this, wxID_ANY, wxString('-', 42));
  // Left untranslated because these words are compared with list cells and "known" or "unknown" is
  // written to the config.
  const wxString states[] = {"known", "unknown", "fail"};
  state_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, states);
  state_choice->SetSelection(0);
  width_spin = spin(this, 0, 5000);
  height_spin = spin(this, 0, 5000);
  fps_spin = spin(this, 0, 1000);
  grid->Add(device_label, 0, wxALL, 10);
  grid->Add(state_choice, 0, wxALL, 10);
  grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("Capture Width")), 0, wxALL, 10);
  grid->Add(width_spin, 0, wxALL, 10);
  grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("Capture Height")), 0, wxALL, 10);
  grid->Add(height_spin, 0, wxALL, 10);
  grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("Capture Frames per Second")), 0, wxALL, 10);
  grid->Add(fps_spin, 0, wxALL, 10);
  // With the standard ids wxDialog closes by itself and ShowModal returns the id, so the buttons
  // need no handler.
  grid->Add(new wxButton(this, wxID_OK), 0, wxALL, 10);
  grid->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 10);
  SetSizerAndFit(grid);
  Centre();
  state_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { on_state_choice(e); });
}

// "fail" has to be in the choice so that a failed device can be shown, but it is a result and not
// a setting. Changing the selection from code raises no new choice event, so this does not call
// itself.
void zvr_dialog_livedevice_settings::on_state_choice(wxCommandEvent&) {
  if (state_choice->GetStringSelection() == "fail") state_choice->SetStringSelection("unknown");
}

// Asks for a prepared answer under this window's title first. Without one the real dialog runs.
// With one no window is shown: the hook, if set, may fill in the form as a user would, and the
// answer is returned.
int zvr_dialog_livedevice_settings::ShowModal() {
  int answer = 0;
  if (!zvr_modal_answers::take_result(answer, wxID_CANCEL, GetTitle())) return wxDialog::ShowModal();
  if (form_hook()) form_hook()(*this);
  return answer;
}

// One shared hook, empty until assigned. It is called only when a prepared answer is taken, not
// when the real dialog is shown.
std::function<void(zvr_dialog_livedevice_settings&)>& zvr_dialog_livedevice_settings::form_hook() {
  static std::function<void(zvr_dialog_livedevice_settings&)> hook;
  return hook;
}

// Runs the whole dialog and returns the button id that closed it. The constructor fills the
// controls that store at once and this function loads the on_ok rows, so showing the dialog
// without these steps would leave many controls at their initial values.
int run_media_settings(wxWindow* parent) {
  // Declared first so that it is destroyed last: the pause outlasts the dialog and the final
  // storing, and ends on both return paths.
  const zvr_frame_work_pause pause;
  zvr_dialogmedia dialog(parent, tr("Media Settings"));
  {
    // The scope ends the accessor before the handlers below, which open their own.
    SingletonAccessor<zvr_config> cfg;
    dialog.on_ok.load(*cfg);
  }
  // Must follow the load, which also sets this box from its on_ok row and would overwrite the
  // value.
  dialog.strict_feedback->SetValue(true);
  dialog.strict_feedback->Disable();
  // The three handlers ignore their event, so one empty event serves them all. They bring the
  // enabled state of the size boxes in line with the values just loaded.
  wxCommandEvent none;
  dialog.on_imagesequence_shrink(none);
  dialog.on_image_shrink(none);
  dialog.on_virtual_open(none);
  // Overrides the centring done by the constructor, so it has to come after it.
  dialog.Move(dialog_position("Media"));
  const int result = dialog.ShowModal();
  // Any other result leaves the window position, the on_ok rows and the device states unstored.
  if (result != wxID_OK) return result;
  store_dialog_position(dialog, "Media");
  SingletonAccessor<zvr_config> cfg;
  dialog.on_ok.store(*cfg);
  // Writes a state for each listed device, edited or not. Only "known" survives as it is; a row
  // showing "fail" is stored as "unknown".
  for (long row = 0; row < dialog.live_list->GetItemCount(); ++row) {
    const wxString name = dialog.live_list->GetItemText(row, column_name);
    const std::string section(zvr_livecapture::settings_section(name).utf8_str());
    cfg->set_string(section.c_str(), "opening_state",
                    dialog.live_list->GetItemText(row, column_state) == "known" ? "known" : "unknown");
  }
  return result;
}
