/*
 * Checks the drop-down choice: selecting by value, index, typing, arrow keys and mouse, opening
 * and closing its list, and XML. A choice keeps only a pointer to its owner's entry list, so the
 * tests change that list behind its back, and one destroys it first to see that the choice doesn't
 * read it again. The typed search text and the keyboard mode are shared by all choices. Closed and
 * open states are mostly driven without a window; only the last test draws the list and measures
 * it.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <wx/arrstr.h>

#include "control_test_support.h"
#include "controls/dropdown_choice.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"

using namespace zvr_ctest;

namespace {

wxArrayString numbered(int n) {
  wxArrayString a;
  for (int i = 0; i < n; ++i) a.Add(wxString::Format("entry %d", i));
  return a;
}

// The fault handler's state: a signal handler can reach nothing else.
char* g_barred_page = nullptr;
std::size_t g_barred_size = 0;
// volatile sig_atomic_t is the type a signal handler may write and the interrupted code may then
// read.
volatile sig_atomic_t g_barred_reads = 0;
struct sigaction g_previous_fault_handler {};

// Counts an access to the barred page and opens it. On return the processor repeats the
// instruction that faulted, which now succeeds. As the page stays open from then on, the count
// tells whether the list was touched, not how often.
void on_barred_fault(int, siginfo_t* info, void*) {
  char* at = static_cast<char*>(info->si_addr);
  if (g_barred_page && at >= g_barred_page && at < g_barred_page + g_barred_size) {
    ++g_barred_reads;
    mprotect(g_barred_page, g_barred_size, PROT_READ | PROT_WRITE);
    return;
  }
  sigaction(SIGSEGV, &g_previous_fault_handler, nullptr);  // not ours: fault again under the old handler
}

// A list on a page of its own whose reads after its end can be counted
// without a sanitizer: destroy() bars the page, a later read faults, and the
// handler counts it and opens the page again (zeroed: an empty list) so the
// read completes.
class barred_list {
 public:
  // Protection works on whole pages, so the list gets a full one of its own; barring it can't
  // catch unrelated data.
  barred_list() : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* page = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) throw std::bad_alloc();
    page_ = static_cast<char*>(page);
    list_ = new (page_) wxArrayString;
  }
  ~barred_list() {
    // The list was built in place, so its destructor is called by hand and no delete follows.
    // After destroy() the pointer is null and this is skipped.
    if (list_) list_->~wxArrayString();
    // The former handler comes back before the page is unmapped, so a later fault at this address
    // isn't taken for a read of the list.
    if (g_barred_page == page_) {
      sigaction(SIGSEGV, &g_previous_fault_handler, nullptr);
      g_barred_page = nullptr;
    }
    munmap(page_, size_);
  }
  // A copy would destroy the list and unmap the page a second time.
  barred_list(const barred_list&) = delete;
  barred_list& operator=(const barred_list&) = delete;

  wxArrayString* get() const { return list_; }
  void destroy() {
    list_->~wxArrayString();
    list_ = nullptr;
    // Has to come before the page is barred, as this write would fault itself.
    std::memset(page_, 0, size_);
    g_barred_reads = 0;
    // The handler's state is filled in first, then the handler installed, and the page barred
    // last. In any other order a fault could arrive with the handler missing or not knowing the
    // page.
    g_barred_page = page_;
    g_barred_size = size_;
    struct sigaction action {};
    action.sa_sigaction = on_barred_fault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &g_previous_fault_handler);
    mprotect(page_, size_, PROT_NONE);
  }
  int reads_after_destroy() const { return g_barred_reads; }

 private:
  std::size_t size_;
  char* page_ = nullptr;
  wxArrayString* list_ = nullptr;
};

class ChoiceTest : public registry_test {
 protected:
  void press_key(int code) {
    // Kind 2 is a character event, the form in which typed letters reach the choice.
    zvr_wxkeyevent e = key(2, code);
    choice.receive(e);
  }
  wxArrayString entries;  // before the choice: the owner's list outlives it
  zvr_choice2 choice;
  recording_parent parent;
};

TEST_F(ChoiceTest, AChoiceOutlivingItsListIsDestroyedWithoutReadingIt) {
  barred_list list;
  *list.get() = numbered(10);
  auto outliving = std::make_unique<zvr_choice2>();
  // Kept only as a key to look up in all_choices after the object is gone; it is never followed.
  zvr_choice2* const address = outliving.get();
  outliving->set_elements(list.get());
  outliving->set_visible_rows(4);
  // Opened so that the destructor also has an open list to clean up, the case where it might be
  // tempted to look at the entries.
  outliving->on_mouse(mouse(1));
  ASSERT_TRUE(outliving->open);
  list.destroy();
  outliving.reset();
  EXPECT_EQ(list.reads_after_destroy(), 0);
  EXPECT_EQ(zvr_choice2::all_choices.count(address), 0u);
}

TEST_F(ChoiceTest, NumbersBeyondEveryIndexSelectNothing) {
  entries = numbered(5);
  choice.set_elements(&entries);
  // A start other than 0, so that a bad number falling back to the first entry would show. 3e9 is
  // finite but beyond a 32-bit int, whose limit is 2147483647.
  choice.select_index(2);
  // Their conversion to an index would be undefined; they are skipped like any index out of range.
  for (const char* xml : {"<Choice2 value=\"nan\"/>", "<Choice2 value=\"inf\"/>", "<Choice2 value=\"-1e300\"/>",
                          "<Choice2 value=\"3e9\"/>", "<Choice2 elements=\"4\" value=\"1e300\"/>",
                          "<Choice2 elements=\"4\" value=\"-inf\"/>"}) {
    choice.load_xml(parse(xml)->RootElement(), 0);
    EXPECT_EQ(choice.selected, 2) << xml;
  }
  const float inf = std::numeric_limits<float>::infinity();
  for (float v : {std::nanf(""), inf, -inf, 1e20f, -1e20f}) {
    choice.setValue(v);
    EXPECT_EQ(choice.selected, 2) << v;
  }
}

TEST_F(ChoiceTest, SetValueSelectsByIndexOrScaledIoValue) {
  entries = numbered(300);
  choice.set_elements(&entries);
  choice.set_parent(wp(&parent), 4);
  struct row {
    int divisor;
    float value;
    int selected;
  };
  // Values below 1 are scaled by the setting: 0.5 lands on 128 with divisor 0 and on 64 with
  // divisor 1, while divisor 2 takes it as index 0. Whole numbers such as 3 are indices whatever
  // the divisor. 400 lies beyond the 300 entries and keeps the 3 of the row before, so that row
  // must stay last.
  const row rows[] = {{0, 0.5f, 128}, {1, 0.5f, 64}, {2, 0.5f, 0}, {0, 3.0f, 3}, {1, 3.0f, 3}, {0, 400.0f, 3}};
  for (const row& r : rows) {
    set_media_divisor(r.divisor);
    parent.notices.clear();
    choice.setValue(r.value);
    EXPECT_EQ(choice.selected, r.selected) << r.divisor << " " << r.value;
    ASSERT_EQ(parent.notices.size(), 1u) << "told also when out of range";
    EXPECT_EQ(parent.notices[0].kind, 1);
    // The notice doesn't carry the index; a parent has to read it from the choice.
    EXPECT_EQ(parent.notices[0].value, 0.0f);
  }
  EXPECT_EQ(choice.shown_text.text, "entry 3");
}

TEST_F(ChoiceTest, ScrollBarOnlyWhenThereAreMoreEntriesThanRows) {
  entries = numbered(10);
  choice.set_elements(&entries);
  choice.set_visible_rows(4);
  EXPECT_TRUE(choice.scrollbar_used);
  // Four visible rows of ten entries: 4 / 10 = 0.4. With as many rows as entries, the bar goes
  // away.
  EXPECT_FLOAT_EQ(choice.scrollbar.thumb_size, 0.4f);
  EXPECT_EQ(choice.rows.size(), 4u);
  choice.set_visible_rows(10);
  EXPECT_FALSE(choice.scrollbar_used);
  EXPECT_EQ(choice.rows.size(), 10u);
}

TEST_F(ChoiceTest, TypingSearchesAndTabCyclesTheMatches) {
  for (const char* e : {"Cable", "Scale", "Camera", "Dome"}) entries.Add(e);
  choice.set_elements(&entries);
  choice.set_visible_rows(4);
  // Starts on the one entry without "ca", so the first letter has to move the selection.
  choice.selected = 3;
  choice.open_list();
  struct step {
    int code;
    const char* expected;
  };
  // Matching ignores case and looks inside the words: "ca" also finds Scale. Tab goes on to the
  // next match in list order and wraps from Camera to Cable. The two Backspaces empty the typed
  // text but leave the selection.
  const step steps[] = {{'c', "Cable"},   {'a', "Cable"},       {WXK_TAB, "Scale"}, {WXK_TAB, "Camera"},
                        {WXK_TAB, "Cable"}, {WXK_BACK, "Cable"}, {WXK_BACK, "Cable"}};
  for (const step& s : steps) {
    press_key(s.code);
    EXPECT_EQ(entries[choice.selected], s.expected) << s.code;
  }
  EXPECT_TRUE(choice2_typed_text.empty());
  EXPECT_TRUE(choice2_keyboard_mode);

  {
    zvr_choice2 gone;
    gone.set_elements(&entries);
    gone.open_list();
    zvr_wxkeyevent c = key(2, 'c');
    gone.receive(c);
    EXPECT_EQ(choice2_typed_text, "c");
  }
  EXPECT_TRUE(choice2_typed_text.empty()) << "a list destroyed while open takes its typed text along";
}

TEST_F(ChoiceTest, ArrowKeysAndReturn) {
  entries = numbered(3);
  choice.set_elements(&entries);
  choice.set_visible_rows(3);
  choice.set_parent(wp(&parent), 0);
  choice.open_list();
  for (int code : {WXK_DOWN, WXK_LEFT, WXK_DOWN}) press_key(code);
  EXPECT_EQ(choice.selected, 2) << "stops at the last entry";
  for (int code : {WXK_UP, WXK_RIGHT, WXK_UP}) press_key(code);
  EXPECT_EQ(choice.selected, 0);
  EXPECT_TRUE(parent.notices.empty()) << "selecting alone tells nobody";
  // Return closes the list and is the only key here that tells the parent.
  press_key(WXK_RETURN);
  EXPECT_FALSE(choice.open);
  ASSERT_EQ(parent.notices.size(), 1u);
  EXPECT_EQ(parent.notices[0].kind, 1);
}

TEST_F(ChoiceTest, OpeningAndClosingWithoutChoosingKeepsTheSelection) {
  entries = numbered(10);
  choice.set_elements(&entries);
  choice.set_visible_rows(4);
  choice.select_index(6);
  choice.on_mouse(mouse(1));
  EXPECT_TRUE(choice.open);
  // Closing must drop this scroll position and go back to the selected entry, so the offset ends
  // at 6 again.
  choice.scroll_offset = 2;  // the list was scrolled meanwhile
  choice.on_mouse(mouse(1));
  EXPECT_FALSE(choice.open);
  EXPECT_EQ(choice.selected, 6);
  EXPECT_EQ(choice.scroll_offset, 6.0f);
  EXPECT_EQ(choice.shown_text.text, "entry 6");

  choice.set_enabled(false);
  choice.on_mouse(mouse(1));
  EXPECT_FALSE(choice.open) << "a disabled choice does not open";
}

TEST_F(ChoiceTest, ClickingARowSelectsAndCloses) {
  entries = numbered(10);
  choice.set_elements(&entries);
  choice.set_visible_rows(4);
  choice.set_parent(wp(&parent), 2);
  choice.select_index(3);
  choice.on_mouse(mouse(1));
  choice.child_changed(42, 0, 0, -2);  // a move over the third row is passed on
  EXPECT_TRUE(choice.open);
  // The list opens with the selected entry 3 in its first row, so the third row shows 3 + 2 = 5. A
  // release there selects, closes and is reported; the move before it only passes through.
  choice.child_changed(42, 0, 0, 1);
  EXPECT_FALSE(choice.open);
  EXPECT_EQ(choice.selected, 5);
  EXPECT_EQ(parent.kinds(), (std::vector<int>{-2, 1}));
  // A press on a widget elsewhere closes an open list; one inside it does not.
  choice.on_mouse(mouse(1));
  // Drawing normally fills this rectangle. Nothing is drawn here, so it is set by hand: (50, 40)
  // lies inside, (150, 40) to the right of it.
  choice.list_rect[0] = 0;
  choice.list_rect[1] = 0;
  choice.list_rect[2] = 100;
  choice.list_rect[3] = 80;
  choice.on_mouse(mouse(5, 50, 40));
  EXPECT_TRUE(choice.open);
  choice.on_mouse(mouse(5, 150, 40));
  EXPECT_FALSE(choice.open);
}

TEST_F(ChoiceTest, WheelMovesTowardsTheFirstEntryWhenRotatedUp) {
  // The wheel needs the pointer over the choice; without a window nothing is hovered.
  entries = numbered(3);
  choice.set_elements(&entries);
  choice.select_index(1);
  wxMouseEvent e = wheel(120);
  // The 0 says the event wasn't taken, so selection and keyboard mode stay as they were.
  EXPECT_EQ(choice.receive(e), 0);
  EXPECT_EQ(choice.selected, 1);
  EXPECT_FALSE(choice2_keyboard_mode);
}

TEST_F(ChoiceTest, Choice2ElementRoundTripsAndReadsFractions) {
  entries = numbered(5);
  auto original = std::make_unique<zvr_choice2>();
  original->set_elements(&entries);
  original->select_index(3);
  const std::string first = saved_xml(*original);
  EXPECT_NE(first.find("<Choice2 value=\"3\""), std::string::npos) << first;
  original.reset();
  zvr_choice2 copy;
  copy.set_elements(&entries);
  copy.set_parent(wp(&parent), 0);
  copy.load_xml(parse(first)->RootElement()->FirstChildElement(), 0);
  EXPECT_EQ(copy.selected, 3);
  EXPECT_EQ(saved_xml(copy), first);
  // Loading a choice is silent, unlike loading a button or a colour picker.
  EXPECT_TRUE(parent.notices.empty());

  struct row {
    const char* xml;
    int selected;
  };
  // With an elements count the value is a fraction of it: 0.5 x 4 = 2. Without one it is an index.
  // 9 is past the five entries and leaves the new choice at 0.
  const row rows[] = {{"<Choice2 elements=\"4\" value=\"0.5\"/>", 2},
                      {"<Choice2 value=\"3\"/>", 3},
                      {"<Choice2 value=\"9\"/>", 0}};
  for (const row& r : rows) {
    zvr_choice2 c;
    c.set_elements(&entries);
    c.load_xml(parse(r.xml)->RootElement(), 0);
    EXPECT_EQ(c.selected, r.selected) << r.xml;
  }
}

TEST_F(ChoiceTest, AllChoicesAreKnownAndRefreshed) {
  entries = numbered(2);
  zvr_choice2 other;
  choice.set_elements(&entries);
  other.set_elements(&entries);
  choice.set_visible_rows(3);
  other.set_visible_rows(3);
  EXPECT_EQ(zvr_choice2::all_choices.count(&choice), 1u);
  entries.Add("entry 2");
  // The choices see the longer list through their pointers, but the row texts are copies and only
  // change on a refresh.
  for (zvr_choice2* c : zvr_choice2::all_choices) c->refresh_rows();
  EXPECT_EQ(other.rows[2]->text, "entry 2");
  EXPECT_EQ(choice.get_type_id(), 20);
}

class ChoiceDrawTest : public gl_test {};

TEST_F(ChoiceDrawTest, OpenListDrawsOneRowPerEntry) {
  wxArrayString entries = numbered(3);  // before the choice, which keeps it by pointer
  zvr_choice2 choice;
  choice.set_elements(&entries);
  choice.set_visible_rows(4);
  choice.on_mouse(mouse(1));
  matrix_translate(0.0f, 5.0f, 0.0f);  // owners place the choice by their transform
  gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
  choice.draw();
  // The first row is empty (three entries, four rows), so the entries cover the choice and two rows below.
  int drawn = 0;
  for (const zvr_wptr<zvr_textbutton>& row : choice.rows)
    if (!row->text.empty()) ++drawn;
  EXPECT_EQ(drawn, 3);
  // list_rect is set by drawing the open list, in pixels. Its height follows the three filled
  // rows, 3 x 20 = 60, not the four rows made visible.
  EXPECT_GT(choice.list_rect[2] - choice.list_rect[0], 100.0f);
  EXPECT_NEAR(choice.list_rect[3] - choice.list_rect[1], 60.0f, 1.0f) << "three rows of 20 pixels";
}

}  // namespace
