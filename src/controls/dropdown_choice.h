#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include <wx/string.h>

#include "controls/button.h"
#include "controls/scrollbar.h"
#include "controls/text_buttons.h"
#include "core/weak_pointer.h"
#include "widgets/event_receivers.h"

class wxArrayString;
class wxMouseEvent;

// The drop-down list: shows the selected entry of a list of texts the owner
// keeps and, opened, the entries as rows with a scroll bar when there are
// more entries than rows. Selected by a row click, the arrow keys, typing
// part of an entry, the wheel, and setValue from IO, OSC and routes.
class zvr_choice2 : public zvr_button,
                    public zvr_mutual_exclusive_eventreceiver<wxMouseEvent>,
                    public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  zvr_choice2();
  ~zvr_choice2() override;

  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  int32_t get_type_id() const override { return 20; }
  void save_xml(TiXmlElement* parent) override;
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  // An index (values from 1 on) or an IO value scaled by the media divisor; the parent gets kind 1.
  void setValue(float v) override;
  void set_x2(float w) override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  int32_t receive(wxMouseEvent& event) override;
  int32_t receive(zvr_wxkeyevent& event) override;

  // The entries (not owned; null for none). Selects the first entry.
  void set_elements(wxArrayString* entries);
  void set_visible_rows(uint32_t n);
  // Selects the first entry equal to the text; nothing when there is none.
  void select_string(const wxString& entry);
  void refresh_rows();
  void update_shown_text();
  // Selects without telling the parent.
  void select_index(int32_t index);
  void open_list();
  void close_list();
  int32_t entry_count() const;

  std::vector<zvr_wptr<zvr_textbutton>> rows;
  zvr_textbutton shown_text;
  bool open = false;
  bool open_upwards = false;
  float list_rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // screen pixels of the open list
  bool scrollbar_used = false;
  int32_t saved_offset = -1;
  zvr_scrollbar scrollbar;
  uint32_t row_count = 0;
  float scroll_offset = 0.0f;
  int32_t selected = 0;
  bool chosen = false;
  wxArrayString* elements = nullptr;
  int32_t match_cycle = 0;

  // Every live choice, so a list shared by several can refresh them all.
  static std::set<zvr_choice2*> all_choices;

 private:
  void notify(float kind) const;
  // Hands the rows to the registry; reads nothing of the list.
  void release_rows();
  void search_typed(int32_t fallback);
};

// Characters typed while a list is open; shared by all choices, cleared when a list closes.
extern wxString choice2_typed_text;
// True after a key event reached an open choice, false after a mouse event did.
extern bool choice2_keyboard_mode;
