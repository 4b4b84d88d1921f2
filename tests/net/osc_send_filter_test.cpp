// The send filter: which control addresses go out.
#include "net/osc_send_filter.h"

#include "osc_test_support.h"

namespace {

TEST(OscSendFilter, Cases) {
  // A filter is read line by line as "sign,pattern", and a pattern matches anywhere in the
  // address. Once there is an include, an address needs at least one match; a matching exclude
  // rejects it regardless. '*' counts as a pattern although nothing remains without its star,
  // whereas "+," counts as no rule.
  struct {
    const char* filter;
    const char* address;
    bool passes;
    const char* why;
  } cases[] = {
      {"", "/zvr/track/1/opacity", true, "an empty filter passes everything"},
      {"+,/zvr/track/1/\n-,opacity", "/zvr/track/1/blend", true, "included, not excluded"},
      {"+,/zvr/track/1/\n-,opacity", "/zvr/track/1/opacity", false, "excluded wins"},
      {"+,/zvr/track/1/\n-,opacity", "/zvr/track/2/blend", false, "not included"},
      {"-,*", "/zvr/trackmanager", false, "'*' alone matches everything"},
      {"+,*", "/zvr/trackmanager", true, "including everything"},
      {"+,/zvr/track/1/\r\n", "/zvr/track/1/x", false, "a Windows line end stays in the pattern"},
      {"+,/zvr/track/1/\r\n", "/zvr/track/1/\r", true, "and matches only that character"},
      {"\n\n+,/a\n\n", "/a/b", true, "empty lines are skipped"},
      {"+,/a,ignored,more", "/a", true, "fields after the pattern are ignored"},
      {",/a\n+,", "/b", true, "lines with an empty sign or pattern are ignored"},
      {"*,/a\n+ ,/a", "/b", true, "other signs are ignored (not trimmed)"},
      {"+, /a", "/a", false, "the pattern is not trimmed"},
      {"+,/A", "/a", false, "case-sensitive"},
      {"+,/a\n+,/b", "/b", true, "any include matches"},
      {"+,*tr*ack", "/zvr/track/1", true, "every '*' is removed"},
  };
  for (const auto& c : cases) EXPECT_EQ(osc_send_filter_passes(c.filter, c.address), c.passes) << c.why;
}

using OscSendFilterSetting = zvr_test::osc_settings_fixture;

TEST_F(OscSendFilterSetting, LoadedAtConstructionAndStoredBack) {
  // This is written before the module exists, because the constructor is what reads it here.
  config().set_string("/osc/sending/", "filter_out", "-,opacity");
  zvr_osc osc;
  EXPECT_FALSE(osc.parse_send_filter("/zvr/track/1/opacity"));
  osc.store_send_filter("+,/zvr/track/2/");
  EXPECT_EQ(config().get_string("/osc/sending/", "filter_out", ""), "+,/zvr/track/2/");
  // The new filter replaces the old one and is not merged with it: this address contains
  // "opacity", which the earlier exclude would have rejected.
  EXPECT_TRUE(osc.parse_send_filter("/zvr/track/2/opacity"));
  EXPECT_FALSE(osc.parse_send_filter("/zvr/track/1/opacity"));
  // This write goes round store_send_filter, so load_send_filter has to run before the next
  // decision is asked for.
  config().set_string("/osc/sending/", "filter_out", "");
  EXPECT_EQ(osc.load_send_filter(), "");
  EXPECT_TRUE(osc.parse_send_filter("/zvr/track/1/opacity"));
}

}  // namespace
