// The IO settings dialog's map editor and its buttons, on the real dialog.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tinyxml.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "event_map_dialog_support.h"
#include "io/event_map_operations_reindex_dialog.h"
#include "io/script_engine.h"
#include "log_capture.h"

namespace {

using namespace zvr_iodialog_test;
using EventMapEditor = dialog_fixture;

// Follows one line from the edit fields to the list, the device and the file. Apply changes the
// dialog's own list; the device gets the line when the question on saving is answered Yes.
TEST_F(EventMapEditor, MidiAddApplySaveWritesTheMappingsFile) {
  choose(zvr_iodialog_device::midi);
  ASSERT_EQ(dialog->current_device, midi.get());
  press(&zvr_IOdialog::on_add_line);
  ASSERT_EQ(dialog->lines.size(), 1u);
  // The new line is the current one, so the fields filled below belong to it.
  ASSERT_EQ(dialog->current_index, 0);
  dialog->key_field->SetValue("2/64");
  dialog->receiver_box->SetValue("/zvr/render/opacity");
  // The action's number serves as the position in the box, so the box must list the actions in
  // numeric order. This one is saved as type 3.
  dialog->type_box->SetSelection(io_action_go_to);
  dialog->time_box->SetValue("1000");
  dialog->value_box->SetValue("0.5");
  press(&zvr_IOdialog::on_apply_line);
  EXPECT_TRUE(dialog->changed);
  EXPECT_EQ(dialog->event_list->GetItemText(0, 0), "2/64");

  const std::string path = zvr_test::scratch_directory() + "map.midimappings";
  // Both answers must be queued before the press, because the handler asks its questions before it
  // returns.
  zvr_modal_answers::queue_result(wxID_YES);  // "Use Event Map Changes?"
  zvr_modal_answers::queue_file(path);
  press(&zvr_IOdialog::on_save_map);
  EXPECT_FALSE(dialog->changed);
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
      "<config0>\n"
      "    <iomapline keyA=\"2\" keyB=\"64\" receiver=\"/zvr/render/opacity\" delta=\"0.5\" time=\"1000\" "
      "type=\"3\" />\n"
      "</config0>\n";
  // Compared byte by byte, so a change in attribute order, indentation or number format fails here
  // too.
  EXPECT_EQ(read_file(path), expected);
  ASSERT_NE(midi->find_entry(2, 64), nullptr) << "the device got the line";
}

// Renumbers the selected rows one after another from the universe and channel entered, leaving
// each row as many channels as its type uses.
TEST_F(EventMapEditor, ReindexFromChannelTenThroughItsDialog) {
  give_map(*dmx, {{0, 1, "/zvr/a", 1}, {0, 2, "/zvr/b", 11}, {0, 3, "/zvr/c", 1}, {0, 9, "/zvr/d", 1}});
  choose(zvr_iodialog_device::dmx);
  ASSERT_EQ(dialog->lines.size(), 4u);
  EXPECT_TRUE(dialog->button_reindex->IsEnabled());
  select({0, 1, 2});
  ASSERT_EQ(dialog->selected_rows, (std::set<int32_t>{0, 1, 2}));
  std::string labels;
  // Must be set up before the press: on_reindex stays in its modal loop until the dialog ends, so
  // nothing after the press could answer it.
  answer_next_modal(
      [&labels](wxDialog& d) {
        // A cast to a reference throws when some other dialog is up, so the wrong one is never
        // filled in.
        auto& r = dynamic_cast<zvr_dialog_getreindex_values&>(d);
        labels = std::string(r.label_a->GetLabel().utf8_str()) + "|" + std::string(r.label_b->GetLabel().utf8_str());
        r.spin_a->SetValue(2);
        r.spin_b->SetValue(10);
      },
      wxID_OK);
  press(&zvr_IOdialog::on_reindex);
  EXPECT_EQ(labels, "Universe Index|First DMX Channel");
  // Rows 0 to 2 start at channel 10. Row 1 has type 11, which takes two channels, 11 and 12, so
  // row 2 gets 13. Row 3 is not selected and keeps 9.
  const int32_t keyB[] = {10, 11, 13, 9};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dialog->lines[i]->keyB, keyB[i]) << "row " << i;
    // The dialog counts universes from 1 and keyA from 0: the 2 entered is stored as 1, and shown
    // as 2 again in the list text below.
    EXPECT_EQ(dialog->lines[i]->keyA, i < 3 ? 1 : 0) << "row " << i;
  }
  EXPECT_EQ(dialog->event_list->GetItemText(1, 0), "2/11");
  EXPECT_TRUE(dialog->changed);

  // Cancelled: nothing changes.
  dialog->changed = false;
  select({3});
  zvr_modal_answers::queue_result(wxID_CANCEL);
  press(&zvr_IOdialog::on_reindex);
  EXPECT_EQ(dialog->lines[3]->keyB, 9);
  EXPECT_FALSE(dialog->changed);

  // On MIDI the button is off, and the device has no format anyway.
  choose(zvr_iodialog_device::midi);
  EXPECT_FALSE(dialog->button_reindex->IsEnabled());
}

// Each handler must check the selection first and stop with a notice, before it gets as far as
// asking for a file.
TEST_F(EventMapEditor, NoticesForReindexAndInsertWithoutTheRightSelection) {
  give_map(*midi, {{1, 1, "/zvr/a", 1}, {1, 2, "/zvr/b", 1}});
  choose(zvr_iodialog_device::midi);
  struct t_case {
    void (zvr_IOdialog::*handler)(wxCommandEvent&);
    std::initializer_list<long> rows;
    const char* text;
  };
  // The second row has a valid selection and is refused because the midi device has no format to
  // reindex by; the third selects two rows where one is needed.
  const t_case cases[] = {
      {&zvr_IOdialog::on_reindex, {}, "Please select some events"},
      {&zvr_IOdialog::on_reindex, {0}, "Not supported"},
      {&zvr_IOdialog::on_insert_map, {0, 1}, "Please select one single insertion point"},
  };
  for (const t_case& c : cases) {
    choose(zvr_iodialog_device::midi);
    select(c.rows);
    std::string shown;
    answer_next_modal([&shown](wxDialog& d) { shown = texts_of(d); }, wxID_OK);
    zvr_modal_answers::queue_file("/nonexistent.midimappings");  // must stay unasked
    press(c.handler);
    EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
    EXPECT_EQ(zvr_modal_answers::pending_files(), 1u) << "no file dialog for " << c.text;
    // Removes the file left in the queue; otherwise the next round would count 2 pending files
    // instead of 1.
    zvr_modal_answers::clear();
  }
}

// Takes Load and Insert through a cancelled file dialog, an unreadable file and a good one, with
// an edit in the list that the device doesn't have yet.
TEST_F(EventMapEditor, LoadAndInsertCancelledChangeNothing) {
  give_map(*midi, {{1, 1, "/zvr/a", 1}, {1, 2, "/zvr/b", 1}});
  choose(zvr_iodialog_device::midi);
  press(&zvr_IOdialog::on_add_line);  // an edit not yet committed
  // Two lines from the device and the one just added. The device itself still holds two, which
  // tells the list and the device's map apart below.
  ASSERT_EQ(dialog->lines.size(), 3u);
  for (auto handler : {&zvr_IOdialog::on_load_map, &zvr_IOdialog::on_insert_map}) {
    // Insert wants exactly one selected row, so any selection left by the round before has to go
    // first.
    unselect_all();
    select({0});
    zvr_modal_answers::queue_file("");  // the file dialog cancelled
    press(handler);
    EXPECT_EQ(dialog->lines.size(), 3u) << "the edit stays, nothing is inserted";
    EXPECT_TRUE(dialog->changed);
  }

  // A file the device cannot read: it says so, and the list stays too.
  const std::string broken = zvr_test::scratch_directory() + "broken.midimappings";
  {
    std::ofstream out(broken);
    // Cut off inside an element, so it can't be parsed. The block closes the stream, which puts
    // the text on disk before the dialog reads it.
    out << "<config0><iomapline";
  }
  {
    zvr_test::log_capture log;
    unselect_all();
    select({0});
    zvr_modal_answers::queue_file(broken);
    press(&zvr_IOdialog::on_insert_map);
    EXPECT_TRUE(log.contains("IO011"));
    // If Insert went on after the failed load, it would add the device's two lines and make 5.
    EXPECT_EQ(dialog->lines.size(), 3u) << "the device's old lines are not inserted again";
  }

  // A file that was chosen: Load shows it, Insert puts its lines at the row.
  const std::string path = zvr_test::scratch_directory() + "two.midimappings";
  {
    TiXmlDocument doc;
    doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "no"));
    // The document stores a copy of the element, so the map may be a temporary.
    doc.InsertEndChild(*map_of({{5, 5, "/zvr/x", 1}, {5, 6, "/zvr/y", 1}}));
    ASSERT_TRUE(doc.SaveFile(path));
  }
  // Cleared so that the check after Insert shows that Insert itself sets it.
  dialog->changed = false;
  unselect_all();
  focus(1);
  ASSERT_EQ(dialog->selected_rows.size(), 1u);
  zvr_modal_answers::queue_file(path);
  press(&zvr_IOdialog::on_insert_map);
  // 3 + 2 lines. The new ones go in at row 1, so the old row 1, "/zvr/b", moves to row 3, and the
  // selection passes to the inserted rows.
  ASSERT_EQ(dialog->lines.size(), 5u);
  EXPECT_EQ(dialog->lines[1]->receiver, "/zvr/x");
  EXPECT_EQ(dialog->lines[2]->receiver, "/zvr/y");
  EXPECT_EQ(dialog->lines[3]->receiver, "/zvr/b");
  EXPECT_EQ(dialog->selected_rows, (std::set<int32_t>{1, 2}));
  EXPECT_TRUE(dialog->changed);

  zvr_modal_answers::queue_file(path);
  press(&zvr_IOdialog::on_load_map);
  // Load replaces all five lines with the file's two. List and device then agree, so nothing
  // counts as changed.
  EXPECT_EQ(dialog->lines.size(), 2u);
  EXPECT_FALSE(dialog->changed);
}

// Exports the map as a table whose first column is the key text the list shows: keyA 1, keyB 7
// appears as 2/7. The second receiver contains the five characters that must be escaped, < > & "
// and '.
TEST_F(EventMapEditor, SaveHtmlWritesTheDevicesKeyTextsEscaped) {
  give_map(*dmx, {{0, 10, "/zvr/render/opacity", 3}, {1, 7, "/zvr/<b>&\"'", 12}});
  choose(zvr_iodialog_device::dmx);
  const std::string path = zvr_test::scratch_directory() + "ZorvanderEvents.htm";
  zvr_modal_answers::queue_file(path);
  press(&zvr_IOdialog::on_save_map_html);
  const std::string expected =
      "<table border=\"1\" width=\"100%\" style=\"border-collapse: collapse; border: solid;\"><colgroup>"
      "<col width=\"1*\"><col width=\"1*\"><col width=\"1*\"><col width=\"4*\"></colgroup>\n"
      "<tr> <th>Action</th> <th>Receiver</th> <th>Type</th> <th>Comment</th></tr>"
      "<tr>\n<td>1/10</td><td>/zvr/render/opacity</td><td>go to</td><td>  </td></tr>\n"
      "<tr>\n<td>2/7</td><td>/zvr/&lt;b&gt;&amp;&quot;&#39;</td><td>trigger a button on press</td><td>  </td></tr>\n"
      "</table>\n";
  EXPECT_EQ(read_file(path), expected);
  // An export is no edit, so the flag stays as it was.
  EXPECT_FALSE(dialog->changed);

  zvr_modal_answers::queue_file("");
  // The first export's file has to go, or its presence would look like a write after the cancel.
  wxRemoveFile(path);
  press(&zvr_IOdialog::on_save_map_html);
  EXPECT_FALSE(wxFileExists(path)) << "cancel writes nothing";
}

// Runs the row buttons one after another on one list, so each step starts from the order and
// selection the last one left.
TEST_F(EventMapEditor, ButtonsMoveAddCopyAndDeleteRows) {
  give_map(*dmx, {{0, 1, "/zvr/a", 1}, {0, 2, "/zvr/b", 1}, {0, 3, "/zvr/c", 1}, {0, 4, "/zvr/d", 1},
                  {0, 7, "/zvr/e", 11}});
  choose(zvr_iodialog_device::dmx);
  select({2, 3});
  press(&zvr_IOdialog::on_line_down);
  std::string order;
  // Drops the 5 characters of "/zvr/", leaving one letter per row.
  for (const auto& l : dialog->lines) order += std::string(l->receiver.utf8_str()).substr(5);
  // Rows 2 and 3 move down as a block: "abcde" becomes "abecd", with e now in row 2. The selection
  // moves along, so another press would move the same lines.
  EXPECT_EQ(order, "abecd");
  EXPECT_EQ(dialog->selected_rows, (std::set<int32_t>{3, 4}));
  EXPECT_TRUE(dialog->changed);

  dialog->changed = false;
  focus(2);  // "/zvr/e", type 11 on channel 7
  press(&zvr_IOdialog::on_copy_line);
  ASSERT_EQ(dialog->lines.size(), 6u);
  // The copy goes below its source and takes the next free channel. Type 11 uses two, 7 and 8, so
  // the copy starts at 9.
  EXPECT_EQ(dialog->lines[3]->keyB, 9);
  EXPECT_EQ(dialog->event_list->GetItemText(3, 1), "/zvr/e");
  EXPECT_TRUE(dialog->changed);

  unselect_all();
  // selected_rows is kept up to date by the list's events, so it must follow deselection too, or
  // Delete would act on old rows.
  EXPECT_TRUE(dialog->selected_rows.empty());
  select({0, 1});
  press(&zvr_IOdialog::on_delete_lines);
  EXPECT_EQ(dialog->lines.size(), 4u);
  // The current line must be dropped after a delete, since its old index could point at another
  // line or past the end.
  EXPECT_EQ(dialog->current_index, iodialog_no_line);
  EXPECT_EQ(dialog->event_list->GetItemCount(), 4);
}

// Covers both directions between a line and the edit fields: focus fills and enables them by type,
// Apply reads them back.
TEST_F(EventMapEditor, RowFocusSetsTheFieldsAndApplyNeedsAType) {
  give_map(*dmx, {{0, 1, "/zvr/a", 10, 0.5, 300}, {0, 2, "/zvr/b", 1}, {0, 3, "/zvr/c", 3, 0.25, 100}});
  choose(zvr_iodialog_device::dmx);
  struct t_case {
    long row;
    bool time_on, value_on;
  };
  // Type 10 uses a time but no value, type 1 neither and type 3 both. Row 2 comes last, so the
  // checks and edits below act on that line.
  for (const t_case& c : {t_case{0, true, false}, t_case{1, false, false}, t_case{2, true, true}}) {
    focus(c.row);
    EXPECT_EQ(dialog->current_index, c.row);
    EXPECT_EQ(dialog->time_box->IsEnabled(), c.time_on) << "row " << c.row;
    EXPECT_EQ(dialog->value_box->IsEnabled(), c.value_on) << "row " << c.row;
  }
  EXPECT_EQ(dialog->time_box->GetValue(), "100.00000");
  EXPECT_EQ(dialog->key_field->GetValue(), "1/3");

  // No action chosen: the line would run as a ramp forcing its receiver to
  // 0, so nothing is applied.
  dialog->type_box->SetSelection(wxNOT_FOUND);
  dialog->type_box->SetValue("");
  dialog->receiver_box->SetValue("/zvr/changed");
  zvr_test::log_capture log;
  press(&zvr_IOdialog::on_apply_line);
  // The receiver typed above must not arrive either: Apply takes over the whole line or nothing.
  EXPECT_EQ(dialog->lines[2]->receiver, "/zvr/c");
  EXPECT_EQ(dialog->lines[2]->type, 3);
  EXPECT_FALSE(dialog->changed);

  // A number that is none becomes 0; an unreadable key text -33.
  dialog->type_box->SetSelection(io_action_go_to);
  dialog->time_box->SetValue("soon");
  dialog->key_field->SetValue("x");
  press(&zvr_IOdialog::on_apply_line);
  EXPECT_EQ(dialog->lines[2]->receiver, "/zvr/changed");
  EXPECT_DOUBLE_EQ(dialog->lines[2]->time, 0.0);
  EXPECT_EQ(dialog->lines[2]->keyA, io_no_key);
  EXPECT_TRUE(dialog->changed);
}

// A script that doesn't compile is reported on the console but still stored in the line, so
// unfinished work isn't lost.
TEST_F(EventMapEditor, ApplyShowsCompileErrorsAndKeepsTheScript) {
  give_map(*midi, {{1, 1, "/zvr/a", 1}});
  choose(zvr_iodialog_device::midi);
  focus(0);
  struct t_case {
    const char* script;
    bool reported;
  };
  for (const t_case& c : {t_case{"function on_trigger(v) { return v; }", false},
                          t_case{"function on_trigger( {", true}}) {
    // The console keeps its earlier text, so an error shows as growth from this length, not as
    // text being present.
    const std::size_t before = jsconsole_text().length();
    dialog->script_editor->SetValue(c.script);
    press(&zvr_IOdialog::on_apply_line);
    EXPECT_EQ(dialog->lines[0]->script, c.script) << "work in progress is kept";
    EXPECT_EQ(jsconsole_text().length() > before, c.reported) << c.script;
  }
  // The report names the mapping and both keys, which tells the operator which line's script is at
  // fault.
  EXPECT_NE(jsconsole_text().Find("midimappings,1,1"), wxNOT_FOUND) << jsconsole_text();
}

TEST_F(EventMapEditor, CommitRefusesAScriptItCannotStore) {
  give_map(*midi, {{1, 1, "/zvr/a", 1}});
  choose(zvr_iodialog_device::midi);
  // Half of a surrogate pair is no character by itself and has no valid UTF-8 form, so the script
  // can't be written as XML text.
  dialog->lines[0]->script = wxString("x = 1; // ") + wxUniChar(0xD800);
  // A second, harmless edit on the same line: if the device showed it later, part of a refused map
  // would have got through.
  dialog->lines[0]->receiver = "/zvr/edited";
  // Set by hand because the lines were edited directly, not through Apply; commit_event_map asks
  // nothing while this is false.
  dialog->changed = true;
  zvr_test::log_capture log;
  zvr_modal_answers::queue_result(wxID_YES);
  dialog->commit_event_map();
  EXPECT_TRUE(log.contains("IO031")) << "reported";
  EXPECT_TRUE(dialog->changed) << "the edits are kept for another try";
  const t_iokey_entry* entry = midi->find_entry(1, 1);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->maplines.size(), 1u);
  EXPECT_EQ(entry->maplines[0].receiver, "/zvr/a") << "the device keeps its map";

  // Answered No: the device keeps its map, the list its edits, no new question.
  zvr_modal_answers::queue_result(wxID_NO);
  dialog->commit_event_map();
  EXPECT_FALSE(dialog->changed);
  // No answer is queued here. A question would stay open until the watchdog closes it and fails
  // the test.
  dialog->commit_event_map();
}

// Learn puts the key of the next incoming event into the key field; the line itself changes when
// Apply is pressed.
TEST_F(EventMapEditor, LearnTakesTheNextEventsKeyAndSwitchingAsksFirst) {
  give_map(*midi, {{1, 1, "/zvr/a", 1}});
  choose(zvr_iodialog_device::midi);
  focus(0);
  press(&zvr_IOdialog::on_learn);
  EXPECT_FALSE(dialog->button_learn->IsEnabled());
  midi->post_event(2, 64, 0.5f, io_mode_none, io_tag_midi);
  // The posted event reaches the dialog through this call, so the field can be checked right after
  // it.
  midi->dispatch_events();
  EXPECT_EQ(dialog->key_field->GetValue(), "2/64");
  EXPECT_TRUE(dialog->button_learn->IsEnabled());
  EXPECT_EQ(dialog->lines[0]->keyB, 1) << "the line waits for Apply";

  // A change, then another device: asked first; No drops the edit.
  press(&zvr_IOdialog::on_add_line);
  zvr_modal_answers::queue_result(wxID_NO);
  choose(zvr_iodialog_device::dmx);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the question was asked";
  EXPECT_EQ(dialog->current_device, dmx.get());
  EXPECT_TRUE(dialog->lines.empty());
  EXPECT_FALSE(dialog->changed);
  choose(zvr_iodialog_device::midi);
  // The line added before the switch is gone and the one the device was given is back.
  EXPECT_EQ(dialog->lines.size(), 1u) << "the device kept its map";
}

// Shows how a key text typed into the list becomes keys. The cases run on the same line, so each
// starts from the keys the one before left.
TEST_F(EventMapEditor, EditedEventTextSetsTheKeys) {
  give_map(*dmx, {{0, 5, "/zvr/a", 1}});
  choose(zvr_iodialog_device::dmx);
  struct t_case {
    const char* text;
    bool cancelled;
    int32_t keyA, keyB;
    const char* shown;
  };
  // "3/20" is stored as universe 2, channel 20, because universes are shown from 1. The cancelled
  // "9/9" leaves those keys alone. "0/10" names a universe below the first, so both keys become
  // io_no_key, shown as "-/-".
  for (const t_case& c : {t_case{"3/20", false, 2, 20, "3/20"}, t_case{"9/9", true, 2, 20, "3/20"},
                          t_case{"0/10", false, io_no_key, io_no_key, "-/-"}}) {
    // The event is built here and handed to the handler directly, so no edit field has to open in
    // the list.
    wxListEvent edit(wxEVT_LIST_END_LABEL_EDIT);
    edit.SetIndex(0);
    edit.m_item.SetText(c.text);
    edit.SetEditCanceled(c.cancelled);
    dialog->on_row_label_edit_ended(edit);
    zvr_test::pump_events(20);  // the list is rebuilt once the edit has ended
    EXPECT_EQ(dialog->lines[0]->keyA, c.keyA) << c.text;
    EXPECT_EQ(dialog->lines[0]->keyB, c.keyB) << c.text;
    EXPECT_EQ(dialog->event_list->GetItemText(0, 0), c.shown) << c.text;
  }
  EXPECT_TRUE(dialog->changed);
}

TEST_F(EventMapEditor, IoMapChoiceAsksForARestartOnlyOnAChange) {
  choose(zvr_iodialog_device::midi);
  EXPECT_FALSE(dialog->io_map_choice->IsEnabled()) << "no presets, no choice";
  // The skin folder is the program's own and stays untouched: the choice is
  // filled here as two presets would fill it.
  config().set_string("/io/midi/", "io_map", "Beta");
  dialog->io_map_choice->Append("Alpha");
  dialog->io_map_choice->Append("Beta");
  wxCommandEvent e(wxEVT_CHOICE, zvr_iodialog_id::io_map);
  // Selecting from code sends no event, so the handler is called by hand after each selection.
  dialog->io_map_choice->SetStringSelection("Beta");
  dialog->on_io_map_chosen(e);  // unchanged: no question (none is answered)
  dialog->io_map_choice->SetStringSelection("Alpha");
  std::string shown;
  // Queued after the unchanged choice, so the notice it catches belongs to the change from Beta to
  // Alpha.
  answer_next_modal([&shown](wxDialog& d) { shown = texts_of(d); }, wxID_OK);
  dialog->on_io_map_chosen(e);
  EXPECT_NE(shown.find("Please Restart"), std::string::npos) << shown;
  EXPECT_EQ(config().get_string("/io/midi/", "io_map", ""), "Alpha");
}

// Choosing the Wii entry shows the DMX device and moves the choice box to it, while the stored
// setting keeps the entry that was chosen.
TEST_F(EventMapEditor, WiiEntryFallsBackToDmx) {
  choose(zvr_iodialog_device::wii);
  EXPECT_EQ(dialog->current_device, dmx.get());
  EXPECT_EQ(dialog->device_choice->GetSelection(), zvr_iodialog_device::dmx);
  EXPECT_TRUE(dialog->button_reindex->IsEnabled());
  EXPECT_EQ(config().get_int("/io/dialogsettings/", "lastopen", -1), zvr_iodialog_device::wii);
}

}  // namespace
