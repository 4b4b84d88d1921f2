/*
 * Builds the ten-page window settings dialog, then loads, runs and stores it. run_windows_settings
 * lists the displays, constructs the dialog and ties its controls to configuration keys and
 * defaults through settings tables; load fills the controls, the enabling handlers are called by
 * hand, and store writes back after OK. The SDI values are loaded for display but not stored. The
 * restart keys are read before and after the write to decide whether to ask for a restart. Marked
 * monitors fill the manual output fields, and the move button passes those to the caller's
 * function at once.
 */
#include "ui/windows_settings_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/control_drawing.h"
#include "core/config.h"
#include "core/dialog_position.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "show/layer.h"
#include "show/track_manager.h"
#include "ui/dome_wizard.h"
#include "ui/sdi_format_names.h"
#include "ui/settings_spin_control.h"
#include "widgets/osc_example_addresses.h"

namespace {

wxString tr(const char* text) { return wxGetTranslation(text); }

// These names are part of the stored keys: after a change here, settings saved under the old name
// would no longer be found. The restart list below spells the sections out again and has to agree
// with them.
constexpr const char* main_section = "/windows/main/";
constexpr const char* out_section = "/windows/out/";
constexpr const char* misc = "/windows/misc/";
constexpr const char* playlist = "/windows/misc/playlistgrid";
constexpr const char* sdi = "/windows/sdi/";

wxArrayString layer_mode_names() {
  // Without a track manager the list is empty. The blit mode choice then has no entries, and
  // run_windows_settings falls back to an empty default name.
  return zvr_trackmanager::instance ? zvr_trackmanager::instance->layer_mode_names : wxArrayString();
}

// The settings marked "(r)" that the dialog stores: read at the next start only.
const std::pair<const char*, const char*> k_restart_keys[] = {
    {"/windows/out/", "removedecoration"},    {"/windows/misc/", "usetranslation"},
    {"/windows/out/", "hideorusetinyoutwincursor"}, {"/windows/misc/", "layer_blitmode"},
    {"/windows/misc/", "layer_default_layerpos"}, {"/windows/misc/", "track_count"},
    {"/windows/misc/", "layer_count"},        {"/windows/misc/preload", "cols"},
    {"/windows/misc/preload", "rows"},        {"/windows/misc/playlistgrid", "cols"},
    {"/windows/misc/playlistgrid", "cues"},
};

// A least width that never cuts the spin's own buttons off.
wxSpinCtrl* at_least_wide(wxSpinCtrl* spin, int width) {
  // The wider of the two wins: asked for 60 where the control needs 90, it gets 90. The -1 leaves
  // the height to the control.
  spin->SetMinSize(wxSize(std::max(width, spin->GetBestSize().GetWidth()), -1));
  return spin;
}

// Translates the entries but keeps their order, which matters because some choices and radio boxes
// built from it are stored by position.
wxArrayString names(std::initializer_list<const char*> entries) {
  wxArrayString out;
  for (const char* e : entries) out.Add(tr(e));
  return out;
}

}  // namespace

// The two vectors run in parallel: scales belongs to displays by index. Both are moved into
// members because on_display_marked needs the rectangles long after construction. move_output may
// be empty, and the move button then does nothing.
zvr_dialogwindows::zvr_dialogwindows(wxWindow* parent, const wxString& caption,
                                     std::function<void(wxPoint, wxSize)> move_output, std::vector<wxRect> displays,
                                     std::vector<double> scales)
    : zvr_settings_dialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      move_output_(std::move(move_output)),
      displays_(std::move(displays)),
      scales_(std::move(scales)) {
  notebook = new wxNotebook(this, wxID_ANY);

  const auto group = [](wxWindow* page, const char* label, int orient) {
    auto* box = new wxStaticBoxSizer(orient, page, tr(label));
    // GTK sizes a box by what it holds: a narrow content would cut its caption.
    box->SetMinSize(box->GetStaticBox()->GetTextExtent(tr(label)).x + 24, -1);
    return box;
  };
  const auto label = [](wxWindow* parent, const char* text) {
    return new wxStaticText(parent, wxID_ANY, tr(text));
  };

  // Window UI: the remembered place, or one row that gives it.
  auto* ui = new wxPanel(notebook);
  {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP opens a new group, and the next radio button, made without the flag, joins it.
    // The two therefore exclude each other; another radio button created between them would become
    // part of the group.
    remember_position = new wxRadioButton(ui, wxID_ANY, tr("Remember Last Position And Size"), wxDefaultPosition,
                                          wxDefaultSize, wxRB_GROUP);
    column->Add(remember_position, 0, wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    specify_position = new wxRadioButton(ui, wxID_ANY, tr("Specify Size and Position"));
    main_x = new zvr_wxspinctrl(ui, 0, 10000, 0);
    main_y = new zvr_wxspinctrl(ui, 0, 10000, 0);
    main_width = new zvr_wxspinctrl(ui, 10, 10000, 10);
    main_height = new zvr_wxspinctrl(ui, 10, 10000, 10);
    lock_window = new wxCheckBox(ui, wxID_ANY, tr("Lock"));
    row->Add(specify_position, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // The X caption follows its field while the other captions stand before theirs, so the row
    // reads field, X, Y, field, Width, field, Height, field.
    row->Add(main_x, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    row->Add(label(ui, "X"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    row->Add(label(ui, "Y"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    row->Add(main_y, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    row->Add(label(ui, "Width"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    row->Add(main_width, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    row->Add(label(ui, "Height"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    row->Add(main_height, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    row->Add(lock_window, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    column->Add(row, 0, wxALL, 2);
    ui->SetSizer(column);
  }
  // A definite state until the stored setting is loaded, so that one of the two is chosen from the
  // start.
  remember_position->SetValue(true);

  // Window Output: the two checkboxes, the monitor marks, the manual set-up.
  auto* out = new wxPanel(notebook);
  {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    open_output = new wxCheckBox(out, wxID_ANY, tr("Open Output Window"));
    remove_decoration = new wxCheckBox(out, wxID_ANY, tr("Remove Window Decoration(r)"));
    row->Add(open_output, 0, wxALL, 5);
    row->Add(remove_decoration, 0, wxALL, 5);
    column->Add(row);
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    wxStaticBoxSizer* monitors = group(out, "Automatic output setup: mark output monitors", wxVERTICAL);
    monitors->Add(0, 0);
    for (size_t i = 0; i < displays_.size(); ++i) {
      const wxRect& r = displays_[i];
      // A display without a scale entry counts as 1. For a 1920x1080 rectangle at scale 1.5 the
      // label shows 2880x1620 and 150%. The position is shown unscaled, and displays_ keeps the
      // unscaled rectangle, which is what marking the monitor copies into the fields.
      const float scale = i < scales_.size() ? static_cast<float>(scales_[i]) : 1.0f;
      // The label as the operator knows it: the size in device pixels and
      // the display's scale; the identifier finds the display again.
      const wxString text = wxString::Format(
          "Mon.%zu(%dx%d) @ %d/%d, Scale %d%%)", i + 1, static_cast<int>(static_cast<float>(r.width) * scale),
          static_cast<int>(static_cast<float>(r.height) * scale), r.x, r.y, static_cast<int>(scale * 100.0f));
      auto* mark = new wxCheckBox(monitors->GetStaticBox(), first_monitor_id + static_cast<int>(i), text);
      mark->Bind(wxEVT_CHECKBOX, &zvr_dialogwindows::on_display_marked, this);
      monitors->Add(mark, 1, wxALL, 3);
      // Pushed in display order, so that mark i belongs to displays_[i]; on_display_marked pairs
      // them by that index.
      display_marks.push_back(mark);
    }
    boxes->Add(monitors, 2, wxEXPAND | wxALL, 5);
    wxStaticBoxSizer* manual = group(out, "Manual output setup: enter position and size", wxVERTICAL);
    wxWindow* box = manual->GetStaticBox();
    auto* grid = new wxFlexGridSizer(7, 3, 4, 4);
    output_width = new zvr_wxspinctrl(box, 1, 10000, 1);
    output_height = new zvr_wxspinctrl(box, 1, 10000, 1);
    // The position may be negative, unlike the main window's fields above: a monitor to the left
    // of or above the primary one has negative coordinates.
    output_x = new zvr_wxspinctrl(box, -10000, 10000, 0);
    output_y = new zvr_wxspinctrl(box, -10000, 10000, 0);
    move_button = new wxButton(box, wxID_ANY, tr("do!"));
    different_render_size = new wxCheckBox(box, wxID_ANY, tr("Different Rendering Size"));
    render_width = new zvr_wxspinctrl(box, 1, 10000, 1);
    render_height = new zvr_wxspinctrl(box, 1, 10000, 1);
    amd_fix = new wxCheckBox(box, wxID_ANY, tr("Fullscreen fix for AMD"));
    // Fills one cell with nothing. The grid takes its items left to right, three to a row, so the
    // blanks are what puts each control in its column. The seven rows need 21 items in all; after
    // adding or removing a control the blanks of its row must be counted again.
    const auto empty = [grid] { grid->Add(0, 0); };
    empty(), empty(), empty();
    grid->Add(label(box, "Size"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(output_width);
    grid->Add(output_height);
    grid->Add(label(box, "Position"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(output_x);
    grid->Add(output_y);
    empty(), empty();
    grid->Add(move_button);
    grid->Add(different_render_size);
    empty(), empty();
    grid->Add(label(box, "Size"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(render_width);
    grid->Add(render_height);
    grid->Add(amd_fix);
    empty(), empty();
    manual->Add(grid, 0, wxALL, 3);
    boxes->Add(manual, 3, wxEXPAND | wxALL, 5);
    column->Add(boxes, 1, wxEXPAND);
    out->SetSizer(column);
  }
  // Disabled for the operator, but still one of the stored rows: the value loaded from the
  // configuration is written back unchanged on OK.
  amd_fix->Disable();

  // Startup Action: the show to load, the command to give.
  auto* start = new wxPanel(notebook);
  {
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* show = group(start, "On Start, load Showfile ..", wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    showfile_field = new wxTextCtrl(show->GetStaticBox(), wxID_ANY);
    showfile_button = new wxButton(show->GetStaticBox(), wxID_ANY, "...");
    row->Add(showfile_field, 1, wxEXPAND | wxALL, 3);
    row->Add(showfile_button, 0, wxALL, 3);
    show->Add(row, 0, wxEXPAND);
    show_mode = new wxCheckBox(show->GetStaticBox(), wxID_ANY,
                               tr("Go show mode: raise output window, disable screensaver,\nmove+hide mouse cursor, go kiosk mode"));
    show->Add(show_mode, 0, wxALL, 3);
    column->Add(show, 0, wxEXPAND | wxALL, 5);
    wxStaticBoxSizer* action = group(start, "Startup Action", wxVERTICAL);
    startup_command = new wxTextCtrl(action->GetStaticBox(), wxID_ANY);
    action->Add(startup_command, 0, wxEXPAND | wxALL, 3);
    action->Add(label(action->GetStaticBox(), "Command issued on startup. Example: Keyboard (space)"), 0, wxALL, 3);
    column->Add(action, 0, wxEXPAND | wxALL, 5);
    start->SetSizer(column);
  }

  // Misc: four boxes, a line, the checkboxes.
  auto* m = new wxPanel(notebook);
  {
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* clip = group(m, "Default Clip (when dragging from Deleter to Editor)", wxHORIZONTAL);
    default_clip_field = new wxTextCtrl(clip->GetStaticBox(), wxID_ANY);
    default_clip_button = new wxButton(clip->GetStaticBox(), wxID_ANY, "...");
    clip->Add(default_clip_field, 1, wxEXPAND | wxALL, 3);
    clip->Add(default_clip_button, 0, wxALL, 3);
    column->Add(clip, 0, wxEXPAND | wxALL, 5);
    wxStaticBoxSizer* wheel = group(m, "The Mousewheel Controls ...", wxHORIZONTAL);
    wxArrayString examples;
    // The addresses are suggestions only. The combo box is not read-only, so any other target can
    // be typed, and the default "---" need not be in the list.
    for (const wchar_t* address : osc_address_examples) examples.Add(address);
    wheel_target = new wxComboBox(wheel->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  examples);
    wheel_target->SetMinSize(wxSize(400, -1));
    wheel_sensitivity = new wxSlider(wheel->GetStaticBox(), wxID_ANY, default_wheel_sensitivity, 1, 1000);
    wheel_sensitivity->SetMinSize(wxSize(200, -1));
    wheel->Add(wheel_target, 1, wxEXPAND | wxALL, 3);
    wheel->Add(wheel_sensitivity, 0, wxALL, 3);
    column->Add(wheel, 0, wxEXPAND | wxALL, 5);
    wxStaticBoxSizer* place = group(m, "System location ( needed for sunrise calculation )", wxHORIZONTAL);
    wxWindow* place_box = place->GetStaticBox();
    // Both coordinates are plain text and are loaded and stored as such; this dialog does not
    // check that they are numbers.
    latitude = new wxTextCtrl(place_box, wxID_ANY);
    longitude = new wxTextCtrl(place_box, wxID_ANY);
    night_delay = new zvr_wxspinctrl(place_box, -180, 180, -180);
    place->Add(label(place_box, "Latitude ( Berlin: +52.5 )"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    place->Add(latitude, 0, wxALL, 3);
    place->Add(label(place_box, "Longitude ( Berlin: +13.5 )"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    place->Add(longitude, 0, wxALL, 3);
    place->Add(label(place_box, "Trigger delay into night"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    place->Add(night_delay, 0, wxALL, 3);
    column->Add(place, 0, wxEXPAND | wxALL, 5);
    wxStaticBoxSizer* timer = group(m, "Timer settings", wxHORIZONTAL);
    daily_trigger = new wxTextCtrl(timer->GetStaticBox(), wxID_ANY);
    timer->Add(label(timer->GetStaticBox(), "'Daily' event triggers at"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    timer->Add(daily_trigger, 0, wxALL, 3);
    column->Add(timer, 0, wxEXPAND | wxALL, 5);
    column->Add(new wxStaticLine(m, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    show_splash = new wxCheckBox(m, wxID_ANY, tr("Show Splash"));
    tiny_cursor = new wxCheckBox(m, wxID_ANY, tr("Show tiny cursor in output window(r)"));
    prompt_replacement = new wxCheckBox(m, wxID_ANY, tr("Prompt for replacement path when files are not found"));
    use_translation = new wxCheckBox(m, wxID_ANY, tr("Use translation(r)"));
    reverse_wheel = new wxCheckBox(m, wxID_ANY, tr("Reverse Mousewheel ( e.g. for Tablets )"));
    for (wxCheckBox* c : {show_splash, tiny_cursor, prompt_replacement, use_translation, reverse_wheel})
      column->Add(c, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    m->SetSizer(column);
  }

  // Layers: the modes in a row beside the blit mode's and the positions'
  // boxes, the defaults in a grid below.
  auto* layers = new wxPanel(notebook);
  {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Creates a radio box and adds it to the row in one step, so the order of the calls is the
    // order on the page. One column as the major dimension stacks the entries vertically.
    const auto radio = [&](const char* caption, std::initializer_list<const char*> entries) {
      auto* box = new wxRadioBox(layers, wxID_ANY, tr(caption), wxDefaultPosition, wxDefaultSize, names(entries), 1,
                                 wxRA_SPECIFY_COLS);
      row->Add(box, 0, wxALL, 5);
      return box;
    };
    // The order of the entries is fixed by the stored value, since the selected position is what
    // stands for the mode. Its default comes from zvr_layer::default_aspect_mode_index, so a
    // reordered list would also have to agree with that.
    scale_mode = radio("Layer Scale Mode", {"Fill", "Aspect", "1:1", "Pixelwise"});
    repeat_mode = radio("Layer Repeat Mode", {"No rep", "X rep", "Y rep", "XY rep"});
    wxStaticBoxSizer* blit = group(layers, "Layer Default Blit Mode (r)", wxVERTICAL);
    // The names are read once, while the dialog is built; a later change of the track manager's
    // list does not reach an open dialog.
    blit_mode = new wxChoice(blit->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, layer_mode_names());
    blit->Add(blit_mode, 0, wxALL, 3);
    row->Add(blit, 0, wxALL, 5);
    wxStaticBoxSizer* positions = group(layers, "Predefined Positions ( PosX,PosY,SizeX,SizeY )(r)", wxVERTICAL);
    predefined_positions = new wxRichTextCtrl(positions->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                              wxSize(300, 80));
    positions->Add(predefined_positions, 1, wxEXPAND | wxALL, 3);
    row->Add(positions, 1, wxEXPAND | wxALL, 5);
    column->Add(row, 0, wxEXPAND);
    // Eight cells: two rows of caption and control, then three check boxes and a blank that
    // completes the last row.
    auto* grid = new wxFlexGridSizer(4, 2, 5, 5);
    layer_fade_in = at_least_wide(new zvr_wxspinctrl(layers, 0, 100000, 0), 100);
    layer_opacity = new wxSlider(layers, wxID_ANY, 100, 0, 100, wxDefaultPosition, wxDefaultSize,
                                 wxSL_HORIZONTAL | wxSL_LABELS | wxSL_MIN_MAX_LABELS);
    layer_affects_preload = new wxCheckBox(layers, wxID_ANY, tr("Layer moves affect preload"));
    excluding_opacity = new wxCheckBox(layers, wxID_ANY, tr("Excluding opacity"));
    clip_affects_preload = new wxCheckBox(layers, wxID_ANY, tr("Clip changes affect preload"));
    grid->Add(label(layers, "Layer fade in time (ms)"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(layer_fade_in);
    grid->Add(label(layers, "Layer opacity default value"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(layer_opacity, 0, wxEXPAND);
    grid->Add(layer_affects_preload);
    grid->Add(excluding_opacity);
    grid->Add(clip_affects_preload);
    grid->Add(0, 0);
    column->Add(grid, 0, wxALL, 5);
    layers->SetSizer(column);
  }

  // Set: one row.
  auto* set = new wxPanel(notebook);
  {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    patch_fade_in = at_least_wide(new zvr_wxspinctrl(set, 0, 100000, 0), 100);
    row->Add(label(set, "Default patch fade in time (ms)"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(patch_fade_in, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    set->SetSizer(row);
  }

  // The helpers below serve the Track and the Preload/Playlist page, whose grids are filled cell
  // by cell from left to right.
  const auto cell = [](wxFlexGridSizer* grid, wxWindow* control) {
    grid->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  };
  const auto empty_cells = [](wxFlexGridSizer* grid, int count) {
    for (int i = 0; i < count; ++i) grid->Add(0, 0);
  };

  // Track: three rows of four cells; the visible layers beside the layers.
  auto* track = new wxPanel(notebook);
  {
    // Three rows of four make twelve cells: one check box and three blanks, a caption with its
    // field and two blanks, then two captions with their fields. A missing blank would pull the
    // following controls up into the wrong row.
    auto* grid = new wxFlexGridSizer(3, 4, 2, 2);
    crossfade_on_start = new wxCheckBox(track, wxID_ANY, tr("Activate crossfade on start"));
    track_count = new zvr_wxspinctrl(track, 0, 4, 0);
    layers_per_track = new zvr_wxspinctrl(track, 1, 16, 1);
    // Typed numbers only: no formula here.
    visible_layers = new wxSpinCtrl(track, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                    8, 16, 8);
    cell(grid, crossfade_on_start);
    empty_cells(grid, 3);
    cell(grid, label(track, "Default track count (r)"));
    cell(grid, track_count);
    empty_cells(grid, 2);
    cell(grid, label(track, "Layers per track (r)"));
    cell(grid, layers_per_track);
    cell(grid, label(track, "Visible Layers\nin Layermanager"));
    cell(grid, visible_layers);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, 5);
    track->SetSizer(column);
  }

  // Preload/Playlist: the preload bank's row above the playlist's.
  auto* grids = new wxPanel(notebook);
  {
    const wxString preload_tip = tr("You may also choose 'Clear preload' from the menu bar");
    const wxString playlist_tip = tr("You may also choose 'Clear playlist' from the menu bar");
    // The page itself carries the preload tip. The captions made through tipped get a tip of their
    // own, so those of the playlist point to the playlist's menu entry instead.
    grids->SetToolTip(preload_tip);
    const auto tipped = [&](const char* text, const wxString& tip) {
      wxStaticText* l = label(grids, text);
      l->SetToolTip(tip);
      return l;
    };
    const auto count = [](wxSpinCtrl* spin) { return at_least_wide(spin, 60); };
    // Sixteen cells in two rows of eight. The preload row has six controls and captions and so two
    // blanks; the playlist row has seven, with the undo box, and so one.
    auto* grid = new wxFlexGridSizer(2, 8, 2, 2);
    preload_cols = count(new zvr_wxspinctrl(grids, 1, 10, 1));
    preload_rows = count(new zvr_wxspinctrl(grids, 0, 100, 0));
    // Stored by position through choice_index: 0 is DMX, 1 is Midi and 2 is 1:1. New entries
    // belong at the end, or stored settings would change their meaning.
    io_library_mode = new wxChoice(grids, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   names({"DMX ( 1..255 )", "Midi ( 0..127 )", "1:1"}));
    io_library_mode->SetToolTip(tr("Mode for value-based media selection.\nPlease set citp base path to make this work, too."));
    playlist_cols = count(new zvr_wxspinctrl(grids, 1, 10, 1));
    playlist_rows = count(new zvr_wxspinctrl(grids, 1, 1000, 1));
    // The upper limit is the largest signed 32-bit number, so in practice the control sets no
    // bound. The least width leaves room for longer numbers than the neighbouring counts need.
    max_fade_time = at_least_wide(new zvr_wxspinctrl(grids, 0, 2147483647, 0), 100);
    enable_undo = new wxCheckBox(grids, wxID_ANY, tr("Enable Undo"));
    cell(grid, tipped("Default preload cols (r)", preload_tip));
    cell(grid, preload_cols);
    cell(grid, tipped("Default preload rows (r)", preload_tip));
    cell(grid, preload_rows);
    cell(grid, label(grids, "IO Library Changed Mode"));
    cell(grid, io_library_mode);
    empty_cells(grid, 2);
    cell(grid, tipped("Default playlist cols (r)", playlist_tip));
    cell(grid, playlist_cols);
    cell(grid, tipped("Default playlist rows (r)", playlist_tip));
    cell(grid, playlist_rows);
    cell(grid, label(grids, "Maximum fade and\nauto step time in ms"));
    cell(grid, max_fade_time);
    cell(grid, enable_undo);
    empty_cells(grid, 1);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, 5);
    grids->SetSizer(column);
  }

  // SDI Output: one column in the middle of the page, shown but disabled.
  auto* sdi_page = new wxPanel(notebook);
  {
    auto* column = new wxBoxSizer(wxVERTICAL);
    const auto centred = [column](wxWindow* control) {
      column->Add(control, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 3);
    };
    // Creates a choice and places it at once, so the five calls below also fix the order from top
    // to bottom.
    const auto choice = [&](const wxArrayString& entries) {
      auto* c = new wxChoice(sdi_page, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries);
      centred(c);
      return c;
    };
    sdi_open = new wxCheckBox(sdi_page, wxID_ANY, tr("Enable SDI Output (r)"));
    centred(sdi_open);
    sdi_signal_format = choice(sdi_signal_format_names());
    sdi_data_format = choice(sdi_data_format_names());
    sdi_sync_source = choice(names({"No Sync", "SDI Sync  (Digital input)", "COMP Sync (Composite input)"}));
    sdi_sync_type = choice(names({"Auto", "Bi Level", "Tri Level"}));
    sdi_safe_area = choice(names({"Full Size", "Safe Action", "Safe Title"}));
    // Pressing them does nothing: there is no SDI output on this platform.
    centred(new wxButton(sdi_page, 7018, tr("Reopen SDI Output")));
    centred(new wxButton(sdi_page, 7019, tr("Get SDI State Info")));
    sdi_page->SetSizer(column);
  }
  // Disabling the page disables what is on it, so no single control needs its own call. The stored
  // SDI values can still be loaded into it and seen.
  sdi_page->Disable();

  // domeprojection: the switch above the wizard's button.
  auto* dome = new wxPanel(notebook);
  {
    auto* column = new wxBoxSizer(wxVERTICAL);
    dome_correction = new wxCheckBox(dome, wxID_ANY, tr("Activate domeprojection Correction"));
    dome_wizard_button = new wxButton(dome, dome_wizard_id, tr("domeprojection Correction Wizard ..."));
    column->Add(dome_correction, 0, wxALL, 5);
    column->Add(dome_wizard_button, 0, wxALL, 5);
    dome->SetSizer(column);
  }
  // The wizard gets the state the box has at the click, which may differ from the stored one as
  // long as OK has not been pressed.
  dome_wizard_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { run_domeprojection_wizard(dome_correction->GetValue()); });

  notebook->AddPage(ui, tr("Window UI"));
  notebook->AddPage(out, tr("Window Output"));
  notebook->AddPage(start, tr("Startup Action"));
  notebook->AddPage(m, tr("Misc"));
  notebook->AddPage(layers, tr("Layers"));
  notebook->AddPage(set, tr("Set"));
  notebook->AddPage(track, tr("Track"));
  notebook->AddPage(grids, tr("Preload/Playlist"));
  notebook->AddPage(sdi_page, tr("SDI Output"));
  notebook->AddPage(dome, tr("domeprojection"));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // The standard identifiers are enough: wxDialog itself ends the modal loop with wxID_OK or
  // wxID_CANCEL, so no handler is bound to these two buttons.
  buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 5);
  buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 5);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(notebook, 1, wxEXPAND | wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  // Has to come after the pages are added, because the fit takes the size the notebook needs for
  // them. Centre then works with the final size.
  SetSizerAndFit(top);
  Centre();

  // Both buttons lead to the same handler. It reads the state of specify_position and not the
  // event, so it gives the same result whichever of the two was clicked.
  remember_position->Bind(wxEVT_RADIOBUTTON, &zvr_dialogwindows::on_window_mode, this);
  specify_position->Bind(wxEVT_RADIOBUTTON, &zvr_dialogwindows::on_window_mode, this);
  different_render_size->Bind(wxEVT_CHECKBOX, &zvr_dialogwindows::on_render_size, this);
  move_button->Bind(wxEVT_BUTTON, &zvr_dialogwindows::on_move_output, this);
  showfile_button->Bind(wxEVT_BUTTON, &zvr_dialogwindows::on_choose_showfile, this);
  default_clip_button->Bind(wxEVT_BUTTON, &zvr_dialogwindows::on_choose_default_clip, this);

  SetTitle(tr("Windows Startup Misc"));
}

void zvr_dialogwindows::on_window_mode(wxCommandEvent&) {
  // The four fields count only when the place is specified; with the remembered place they are
  // greyed out but keep their numbers. Also called once after loading, with a blank event.
  const bool specify = specify_position->GetValue();
  for (wxSpinCtrl* s : {main_x, main_y, main_width, main_height}) s->Enable(specify);
}

void zvr_dialogwindows::on_render_size(wxCommandEvent&) {
  // The rendering size can be edited only while it differs from the output size. Greyed fields
  // keep their values, and these are still stored on OK.
  const bool on = different_render_size->GetValue();
  render_width->Enable(on);
  render_height->Enable(on);
}

void zvr_dialogwindows::on_move_output(wxCommandEvent&) {
  // Uses the numbers now in the fields, stored or not, and acts at once without waiting for OK.
  // The caller's function does the moving; the dialog itself knows nothing of the output window.
  if (move_output_)
    move_output_(wxPoint(output_x->GetValue(), output_y->GetValue()),
                 wxSize(output_width->GetValue(), output_height->GetValue()));
}

namespace {

// Shared by the two "..." buttons. A queued answer supplies the path without showing a chooser;
// otherwise the file dialog asks, and cancelling it leaves the field as it was.
void choose_into(wxWindow* parent, wxTextCtrl* field, const wxString& message, const wxString& name,
                 const wxString& wildcard) {
  wxString path;
  if (!zvr_modal_answers::take_file(path, message)) {
    wxFileDialog chooser(parent, message, wxEmptyString, name, wildcard, wxFD_OPEN);
    if (chooser.ShowModal() != wxID_OK) return;
    path = chooser.GetPath();
  }
  // An empty path, as a queued answer may give, does not wipe out what the field holds.
  if (!path.empty()) field->SetValue(path);
}

}  // namespace

void zvr_dialogwindows::on_choose_showfile(wxCommandEvent&) {
  choose_into(this, showfile_field, tr("Startup Showfile"), wxEmptyString,
              "ZVR and ZVRShowfile files (*.zvr;*.zvrshowfile)|*.zvr;*.zvrshowfile");
}

void zvr_dialogwindows::on_choose_default_clip(wxCommandEvent&) {
  choose_into(this, default_clip_field, tr("Default Clip"), "*.*", wxFileSelectorDefaultWildcardStr);
}

// Works out the whole area anew from the marks at each click, so unmarking a monitor shrinks it
// again. Monitors of 1920x1080 at 0/0 and 1920/0 give position 0/0 and size 3840x1080. The result
// is the bounding rectangle: with the outer two of three monitors in a row marked, it covers the
// middle one too.
void zvr_dialogwindows::on_display_marked(wxCommandEvent&) {
  wxRect all;
  bool any = false;
  for (size_t i = 0; i < display_marks.size() && i < displays_.size(); ++i) {
    if (!display_marks[i]->GetValue()) continue;
    // The first marked rectangle is taken as it is; only later ones are united with it, so the
    // blank starting rectangle has no part in the result.
    all = any ? all.Union(displays_[i]) : displays_[i];
    any = true;
  }
  if (!any) {
    // With the last mark gone the output is switched off, but position, size and the decoration
    // box stay as they were, ready for use by hand.
    open_output->SetValue(false);
    return;
  }
  // From here on only controls are changed. The output window stays where it is until the move
  // button is pressed, and the configuration stays as it is until OK.
  open_output->SetValue(true);
  remove_decoration->SetValue(true);
  output_x->SetValue(all.x);
  output_y->SetValue(all.y);
  output_width->SetValue(all.width);
  output_height->SetValue(all.height);
}

int run_windows_settings(wxWindow* parent, std::function<void(wxPoint, wxSize)> move_output) {
  // Held until the function returns, so it covers the display query, the modal dialog and the
  // restart question.
  const zvr_frame_work_pause pause;
  std::vector<wxRect> displays;
  std::vector<double> scales;
  // Both vectors get one entry per display in the same pass, which keeps their indexes equal, as
  // the dialog's constructor expects.
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxDisplay display(i);
    displays.push_back(display.GetGeometry());
    scales.push_back(display.GetScaleFactor());
  }
  // The vectors and the function are moved into the dialog and must not be used here afterwards.
  zvr_dialogwindows d(parent, tr("Output Windows"), std::move(move_output), std::move(displays), std::move(scales));

  const wxString default_clip = wxString("Footage") + wxFileName::GetPathSeparator() + "22_WalkingMan_Outline_Loop_.avi";
  const wxArrayString modes = layer_mode_names();
  // A row ties one control to its section, key and default. Load and store go through the same
  // rows, so a control added to the dialog needs just one row here to be both filled and saved;
  // without a row its value would be lost on closing.
  zvr_settings_table rows;
  // One stored setting serves both radio buttons, so they share a row.
  rows.radio_button(d.specify_position, d.remember_position, main_section, "rememberorspecify", true);
  rows.check(d.lock_window, main_section, "lock_window", false);
  rows.spin(d.main_x, main_section, "posX", 10);
  rows.spin(d.main_y, main_section, "posY", 10);
  rows.spin(d.main_width, main_section, "sizeX", 1024);
  rows.spin(d.main_height, main_section, "sizeY", 512);
  rows.check(d.open_output, out_section, "showoutwin", true);
  rows.check(d.remove_decoration, out_section, "removedecoration", false);
  rows.spin(d.output_x, out_section, "posX", 10);
  rows.spin(d.output_y, out_section, "posY", 10);
  rows.spin(d.output_width, out_section, "sizeX", 640);
  rows.spin(d.output_height, out_section, "sizeY", 360);
  rows.check(d.different_render_size, out_section, "use_different_rendersize", false);
  rows.check(d.amd_fix, out_section, "amd_fullscreen_fix", true);
  rows.spin(d.render_width, out_section, "rendersizeX", 320);
  rows.spin(d.render_height, out_section, "rendersizeY", 240);
  rows.text(d.startup_command, misc, "default_start_io_command", "");
  rows.slider(d.wheel_sensitivity, misc, "fadersensivity", default_wheel_sensitivity);
  rows.combo(d.wheel_target, misc, "defaulttarget", "---");
  rows.text(d.default_clip_field, misc, "defaultclip", default_clip);
  rows.text(d.showfile_field, misc, "defaultshowfile", "");
  rows.check(d.show_splash, misc, "showsplash", true);
  rows.check(d.show_mode, misc, "kiosk_mode", false);
  // The key lies outside the window sections although the box stands on the Misc page: the page a
  // control is on does not tell where its value is stored.
  rows.check(d.prompt_replacement, "/media/general/", "check_and_ask_for_alternative_path", false);
  rows.check(d.use_translation, misc, "usetranslation", true);
  rows.check(d.reverse_wheel, misc, "reverse_mousewheel", false);
  rows.check(d.clip_affects_preload, misc, "clip_affect_preload", true);
  rows.check(d.layer_affects_preload, misc, "layer_affect_preload", true);
  rows.check(d.excluding_opacity, misc, "layer_affect_preload_no_opacity", true);
  rows.check(d.crossfade_on_start, misc, "crossfadeonstart", true);
  rows.radio(d.scale_mode, misc, "scalemode", zvr_layer::default_aspect_mode_index());
  rows.radio(d.repeat_mode, misc, "repeatmode", 0);
  // Stored by name and not by position, so the first mode's name is the default. The check for an
  // empty list keeps modes[0] from reading past its end when there is no track manager.
  rows.choice_name(d.blit_mode, misc, "layer_blitmode", modes.empty() ? wxString() : modes[0]);
  rows.text(d.latitude, misc, "latitude", "52.5");
  rows.text(d.longitude, misc, "longitude", "13.5");
  rows.spin(d.night_delay, misc, "suntimes_trigger_offset", 0);
  rows.text(d.daily_trigger, misc, "timer_daily_triggertime", "12:00");
  // The default text shows the form of an entry: one position per line, its four numbers separated
  // by commas, then a slash and a name.
  rows.rich_text(d.predefined_positions, misc, "layer_default_layerpos",
                 "0, 0, 1920, 1080 / FHD 1\n1920, 0, 1920, 1080 / FHD 2\n0, 0, 3840, 1080 / 2x FHD");
  // Belongs to the output section although it stands on the Misc page. The restart list names the
  // same section and key, so the two must be changed together.
  rows.check(d.tiny_cursor, out_section, "hideorusetinyoutwincursor", true);
  rows.spin(d.layer_fade_in, misc, "layer_default_fadein", 500);
  // The slider runs from 0 to 100 while the setting's default is 1.0, hence the row with a factor
  // of 100.0.
  rows.slider_scaled(d.layer_opacity, misc, "layer_default_fadein_value", 1.0, 100.0);
  rows.spin(d.patch_fade_in, misc, "track_default_fadein", 2000);
  rows.spin(d.track_count, misc, "track_count", 2);
  rows.spin(d.layers_per_track, misc, "layer_count", 8);
  rows.spin(d.visible_layers, misc, "layer_visible_count", 8);
  rows.spin(d.preload_cols, "/windows/misc/preload", "cols", 3);
  rows.spin(d.preload_rows, "/windows/misc/preload", "rows", 5);
  rows.choice_index(d.io_library_mode, "/io", "io_media_divisor", 0);
  rows.spin(d.playlist_cols, playlist, "cols", 3);
  rows.spin(d.playlist_rows, playlist, "cues", 20);
  rows.spin(d.max_fade_time, playlist, "max_fade_time", 100000);
  rows.check(d.enable_undo, playlist, "checkbox_playlist_undo", true);
  // Shown on the disabled page, never written back.
  zvr_settings_table sdi_rows;
  sdi_rows.check(d.sdi_open, sdi, "open_on_start", false);
  sdi_rows.choice_index(d.sdi_signal_format, sdi, "signal_format", 0);
  sdi_rows.choice_index(d.sdi_data_format, sdi, "dataformat", 0);
  sdi_rows.choice_index(d.sdi_sync_source, sdi, "sync_source", 0);
  sdi_rows.choice_index(d.sdi_sync_type, sdi, "sync_type", 0);
  sdi_rows.choice_index(d.sdi_safe_area, sdi, "safe_area", 0);
  // Kept in a table of its own, but loaded and stored alongside the main rows, unlike the SDI
  // table.
  zvr_settings_table dome_rows;
  dome_rows.check(d.dome_correction, "/windows/domeprojection/", "open_on_start", false);
  {
    // The accessor is confined to this block and is released before ShowModal, which may run for
    // as long as the operator likes.
    SingletonAccessor<zvr_config> cfg;
    rows.load(*cfg);
    sdi_rows.load(*cfg);
    dome_rows.load(*cfg);
  }
  wxCommandEvent none;
  // Loading sets the controls from code, which sends no click events, so the dependent fields are
  // brought into line by hand. This has to follow the load, or they would reflect the state from
  // the constructor.
  d.on_window_mode(none);
  d.on_render_size(none);
  // Replaces the centring done by the constructor with the stored place.
  d.Move(dialog_position("Windows"));
  const int result = d.ShowModal();
  if (result == wxID_OK) {
    store_dialog_position(d, "Windows");
    SingletonAccessor<zvr_config> cfg;
    // Reads the restart keys as text from the configuration and not from the controls, so numbers,
    // names and check boxes can be compared in one way.
    const auto restart_settings = [&] {
      std::vector<wxString> values;
      for (const auto& key : k_restart_keys) values.push_back(cfg->get_string(key.first, key.second, ""));
      return values;
    };
    // Must be read before the store below; afterwards the old values are gone and no difference
    // could be found.
    const std::vector<wxString> before = restart_settings();
    rows.store(*cfg);
    dome_rows.store(*cfg);
    // A changed track count, say 2 to 3, makes the lists differ and asks for a restart. A changed
    // number of visible layers does not, since its key is not in the restart list. A new setting
    // that takes effect at the next start has to be added there.
    d.restart_needed = restart_settings() != before;
  }
  // A second test of the result, outside the block above, so that the accessor is gone before the
  // message box opens and before the window is closed.
  if (result == wxID_OK && d.restart_needed) {
    zvr_messagebox ask(nullptr, tr("Please restart"), tr("Please restart"), wxYES_NO);
    // Yes closes the program as its close command does, questions included.
    if (ask.ShowModal() == wxID_YES)
      if (wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr) top->Close();
  }
  // The dialog's own result, whatever was answered to the restart question: the settings are
  // already stored by then, and No merely leaves the program running.
  return result;
}
