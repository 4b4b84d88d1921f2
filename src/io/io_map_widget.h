#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "controls/dropdown_choice.h"
#include "controls/panel.h"
#include "controls/text_buttons.h"
#include "io/io_base.h"
#include "widgets/widget.h"

class zvr_mapfacet;

// Tests press Shift without a keyboard: 0 up, 1 down, -1 the real key.
void zvr_mapfacet_force_shift_for_tests(int32_t state);

// One loaded device map: the picture and the faces laid over it.
struct t_iomap_page {
  t_iomap_page() = default;
  ~t_iomap_page();  // gives the picture back to the texture pool
  t_iomap_page(const t_iomap_page&) = delete;
  t_iomap_page& operator=(const t_iomap_page&) = delete;

  std::vector<std::unique_ptr<zvr_mapfacet>> faces;  // keymap order
  uint32_t texture = 0;                              // 0 until the picture is first shown, or when it did not load
  wxString picture_path;                             // read into texture when first shown; empty once tried
  double width = 0.0;                                // picture pixels
  double height = 0.0;
  zvr_iobase* device = nullptr;
};

// A clickable face over one key, knob or fader of a device picture. Its box
// is in page units (the picture spans 0 to 1 both ways, y up). The device's
// dispatch writes its flash time and value (zvr_iodisplay), and the face
// leaves the device's entries when it goes. Type id 18. Main thread only.
class zvr_mapfacet : public zvr_widget, public zvr_iodisplay {
 public:
  zvr_mapfacet(int32_t map_type, int32_t kind, zvr_iobase* device, int32_t keyA, int32_t keyB,
               t_iomap_page* page);
  ~zvr_mapfacet() override;

  int32_t get_type_id() const override { return 18; }
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;

  // Writes one map line from the face's key pair to the target; nothing when
  // the face or the target is gone or the target has no address.
  static void connect_widget(const zvr_wptr<zvr_widget>& face, const zvr_wptr<zvr_widget>& target);
  // Removes every line of the key pair from the device's current map.
  void remove_lines();
  // The red flash intensity at the frame time; 0 once a second has passed.
  float flash_intensity(int32_t now_ms) const;
  // The device's value of the key pair, clamped to [0, 1].
  float device_value() const;

  int32_t map_type;
  int32_t kind;
  zvr_iobase* device;  // lives longer than the map (the devices go after the widgets)
  int32_t keyA;
  int32_t keyB;
  int32_t preview_cycle_start = 0;  // frame time (ms) the hover cycle counts from
  t_iomap_page* page;
  std::vector<t_iopreview> previews;  // refreshed every 52 frames while drawn

 private:
  void post_test_event(float value) const;
  void draw_previews(float low_fraction);
};

// The drag-and-drop IO programming map: one page per device (keyboard,
// MIDI, DMX), a device choice, a panel pulled open by its grip, and the
// "ReSync" button for devices with outputs. Type id 16. Main thread only.
class zvr_programmablemap : public zvr_widget {
 public:
  zvr_programmablemap();
  ~zvr_programmablemap() override;

  int32_t get_type_id() const override { return 16; }
  // The area the map may cover (units): collapsed, its panel is a header
  // strip along the area's top; pulled open it reaches down to the area's
  // foot. A change of width puts the panel back to collapsed.
  void set_box(float x1, float y1, float x2, float y2) override;
  void draw() override;
  void draw_outline() override {}
  // "ReSync" released: the current page's device replays its last values.
  // A widget released over a face from the deletion area with Shift held
  // removes the face's lines (the drop reaches the face's parent).
  void child_changed(float child_index, float value, float extra, float kind) override;

  // Loads the page of a device and appends it, also when the picture or the
  // keymap failed; a null device appends an empty page.
  void load_map(zvr_iobase* device);
  // The page the choice selects; null when it selects none.
  t_iomap_page* current_page() const;
  // The panel has been pulled open from where the owner put it.
  bool is_open() const;
  // Where a picture of the given pixel size goes in window pixels (x1 left,
  // y1 bottom), for a panel of pw by ph pixels whose top-left corner is at
  // (left, top); scroll 1 shows the picture's top. Pictures are laid out for
  // a width of 1024 pixels, shown at most twice as wide as the panel is high.
  static t_rect4f picture_rect(double left, double top, double pw, double ph, double picture_width,
                               double picture_height, double scroll);

  zvr_textbutton title_button;  // "IO Map", drawn while collapsed
  zvr_textbutton resync_button;  // child 1
  zvr_choice2 device_choice;     // child 0
  wxArrayString device_entries;
  zvr_panel panel;
  std::vector<std::unique_ptr<t_iomap_page>> pages;  // 0 keyboard, 1 MIDI, 2 DMX

  static constexpr int32_t choice_child = 0;
  static constexpr int32_t resync_child = 1;
  static constexpr int32_t face_child = 2;
  static constexpr int32_t panel_child = 3;

 private:
  void draw_header(bool open);
};

// What the map reaches of the show, which is built apart from the IO
// library. Main thread only.
struct t_iomap_links {
  // The position of a patch in its set; 0 while empty.
  std::function<int32_t(const zvr_widget& patch)> patch_position;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};
t_iomap_links& iomap_links();

// The drop of a widget onto a face as the controls, patches and tracks
// report it: a line from the face to the widget. Nothing for a widget that
// is not a face.
void zvr_connect_map_face(zvr_widget& face, zvr_widget& target);
