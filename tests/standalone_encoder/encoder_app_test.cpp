// The encoder program's start-up, up to its main window on screen.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/intl.h>

#include "standalone_encoder/encoder_app.h"
#include "standalone_encoder/encoder_frame.h"
#include "test_environment.h"

TEST(EncoderAppStartUp, ShowsTheIdleMainWindowWithUntranslatedTexts) {
  ZVR_REQUIRE_DISPLAY();
  {
    wxLocale locale;
    zvrse_frame* const frame = zvr_seapp_start(locale);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetParent(), nullptr);
    EXPECT_EQ(frame->GetTitle(), "Video Batch Encoder");
    EXPECT_EQ(frame->status_text(1), "Idle");
    // No catalog is installed: the progress texts stay as they are.
    EXPECT_EQ(wxGetTranslation("Prerun, Frame "), "Prerun, Frame ");
    EXPECT_EQ(wxGetTranslation("Compress, Frame "), "Compress, Frame ");
    frame->Destroy();
    wxTheApp->ProcessIdle();
  }
}
