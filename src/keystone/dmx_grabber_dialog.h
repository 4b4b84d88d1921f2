#pragma once
#include <string>

#include <wx/dialog.h>

#include "keystone/dmx_layout.h"

class wxChoice;
class wxGrid;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class zvr_keystone2grabber_artnet;
class zvr_keystone2grabber_dmx;
struct zvr_fixture;

// The modal "DMX Grabber" dialog: the layout in a few numbers, fixture files
// loaded and saved, and the 512 channels of one universe as a preview grid.
// It edits the grabber's fixture in place ("Load Fixture" and "Save Fixture"
// change it at once). Main thread.
class zvr_dialogdmxgrabber : public wxDialog {
 public:
  zvr_dialogdmxgrabber(wxWindow* parent, zvr_fixture& fixture);
  ~zvr_dialogdmxgrabber() override;

  t_dmx_layout layout() const;
  void set_layout(const t_dmx_layout& layout);
  // Fills the controls from the fixture when it has a layout.
  void show_fixture();
  void build_fixture();
  // The grid from the controls; a layout past one universe is left unmarked
  // and warned about in the dialog itself, logged (G009) once as it goes past:
  // a box at every step of a spin control would stand in the operator's way.
  void update_preview();
  // The load and save of the two buttons, for a file already chosen.
  bool load_fixture(const std::string& path);
  bool save_fixture(const std::string& path);
  const t_dmx_preview& preview() const { return preview_; }
  bool warns_too_large() const;

 private:
  void on_spin(wxSpinEvent& event);
  void on_choice(wxCommandEvent& event);
  void on_load(wxCommandEvent& event);
  void on_save(wxCommandEvent& event);
  // Cells wide and high enough for every channel number in the grid's font.
  void fit_cells_to_numbers();

  zvr_fixture& fixture_;
  wxSpinCtrl* size_x_ = nullptr;
  wxSpinCtrl* size_y_ = nullptr;
  wxSpinCtrl* start_ = nullptr;
  wxSpinCtrl* before_ = nullptr;
  wxSpinCtrl* after_ = nullptr;
  wxChoice* grab_type_ = nullptr;
  wxGrid* grid_ = nullptr;
  wxStaticText* too_large_ = nullptr;  // the warning, shown while the layout does not fit
  t_dmx_preview preview_;
};

// "Define Fixture" of the grabber control panel: the dialog over the
// grabber's fixture; OK takes the start channel and, when the grabber sends,
// the generated layout and its grab size. A queued modal answer stands in
// for the operator (core/modal_answers.h). True on OK.
bool zvr_define_fixture(zvr_keystone2grabber_dmx& grabber);
// "Set Patchfile": the file's patch for the Art-Net grabber; a file that does
// not parse or holds no patch is reported and the grabber keeps its patch.
bool zvr_set_patch_file(zvr_keystone2grabber_artnet& grabber, const std::string& path);
