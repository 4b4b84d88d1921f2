#include <gtest/gtest.h>
#include <wx/defs.h>

#include "core/modal_answers.h"
#include "core/zvr_clock.h"

TEST(Clock, FrozenClockSetsAndSteps) {
  zvr_clock::set_ms(1000.0);
  EXPECT_DOUBLE_EQ(zvr_clock::now_ms(), 1000.0);
  zvr_clock::step_ms(40.0);
  EXPECT_DOUBLE_EQ(zvr_clock::now_ms(), 1040.0);
  zvr_clock::release();
  EXPECT_FALSE(zvr_clock::is_frozen());
  const double a = zvr_clock::now_ms();
  EXPECT_GE(zvr_clock::now_ms(), a);  // monotonic again
}

TEST(ModalAnswers, AnswersComeBackInOrderThenRunOut) {
  zvr_modal_answers::clear();
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_modal_answers::queue_result(wxID_NO);
  zvr_modal_answers::queue_file("/tmp/a.zvr");
  int r = 0;
  ASSERT_TRUE(zvr_modal_answers::take_result(r));
  EXPECT_EQ(r, wxID_YES);
  ASSERT_TRUE(zvr_modal_answers::take_result(r));
  EXPECT_EQ(r, wxID_NO);
  EXPECT_FALSE(zvr_modal_answers::take_result(r));
  wxString f;
  ASSERT_TRUE(zvr_modal_answers::take_file(f));
  EXPECT_EQ(f, "/tmp/a.zvr");
  EXPECT_FALSE(zvr_modal_answers::take_file(f));
}

#include "core/text_codec.h"

TEST(TextCodec, Utf8RoundTripsAndOtherBytesSurviveAsLatin1) {
  const wxString name = wxString::FromUTF8("Caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(from_bytes(to_bytes(name)), name);
  EXPECT_EQ(from_bytes(std::string("caf\xe9")), wxString::FromUTF8("caf\xc3\xa9"));
  EXPECT_TRUE(from_bytes(nullptr).empty());
}

TEST(TextCodec, BytesTheToolkitWouldMisreadAsUtf8AreLatin1AndWriteBack) {
  const std::string cases[] = {
      std::string("name\xf4\x9e\x91\x9b"),  // past U+10FFFF: the toolkit's text wrote back as nothing
      "U\xe0\x8b\x8b",                     // overlong form of U+02CB
      "\xf0\x86\x8e\xac",                   // overlong form of U+63AC
      "\xed\xa0\x80",                       // a lone surrogate
      std::string("a\0\xc3", 3),             // cut short after a NUL
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    const wxString text = from_bytes(bytes);
    EXPECT_EQ(text, wxString(bytes.data(), wxConvISO8859_1, bytes.size()));
    EXPECT_EQ(from_bytes(to_bytes(text)), text);
  }
  const std::string utf8 = "\xf4\x8f\xbf\xbf \xef\xbf\xbd \xc2\x80";  // U+10FFFF, U+FFFD, U+0080
  EXPECT_EQ(to_bytes(from_bytes(utf8)), utf8);
}
