// The preference dialogs' bindings that their own tests leave out: the
// compression quality slider names its position after every scroll kind.
#include <gtest/gtest.h>

#include <wx/slider.h>
#include <wx/stattext.h>

#include "ui/compression_dialog.h"
#include "ui_test_support.h"

namespace {

using namespace zvr_ui_test;

// Sends a compression dialog's quality slider one scroll event of each listed kind and checks that
// the label names the position. The fixture calls start() before the test body builds the dialog.
class PreferenceBindings : public settings_test {
 protected:
  void SetUp() override { start({}); }
};

TEST_F(PreferenceBindings, EveryScrollKindOfTheQualitySliderNamesThePosition) {
  zvr_dialog_compressionsettings d(nullptr);
  const wxEventType kinds[] = {wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
                               wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
                               wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};
  const char* names[] = {"Very Fast", "Fast", "Excellent", "Lossless"};
  int position = 0;
  for (const wxEventType kind : kinds) {
    // Stepping before use gives 1, 2, 3, 0, 1, 2, 3, 0, 1 over the nine kinds. Neighbours differ,
    // so a kind that left the label alone would show the previous name.
    position = (position + 1) % 4;
    d.quality_slider->SetValue(position);
    wxScrollEvent e(kind, d.quality_slider->GetId(), position);
    e.SetEventObject(d.quality_slider);
    d.quality_slider->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(d.quality_label->GetLabel(), names[position]) << kind;
  }
  // The loop ends at position 1, "Fast", so "Lossless" has to come from this last event.
  d.quality_slider->SetValue(3);
  wxScrollEvent last(wxEVT_SCROLL_THUMBTRACK, d.quality_slider->GetId(), 3);
  d.quality_slider->GetEventHandler()->ProcessEvent(last);
  EXPECT_EQ(d.quality_label->GetLabel(), "Lossless") << "the last position";
}

}  // namespace
