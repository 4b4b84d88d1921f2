// Which "data.cfg" texts name a receiver.
#include <gtest/gtest.h>

#include <string>

#include "osc_trigger/osc_target.h"
#include "test_environment.h"

// Feeds short configuration texts to read_osc_target_text and compares found, host and port with a
// table. A receiver counts only when server and port are both strings at the top level of the
// text.
TEST(OscTarget, OnlyTwoStringSettingsNameAReceiver) {
  struct row {
    const char* why;
    const char* text;
    bool found;
    const char* host;
    const char* port;
  };
  const row rows[] = {
      {"both strings", "server = \"127.0.0.1\";\nport = \"7000\";\n", true, "127.0.0.1", "7000"},
      {"a host name, other settings beside", "name = 3; server = \"localhost\"; port = \"9\";", true, "localhost", "9"},
      {"the port as a number", "server = \"127.0.0.1\"; port = 7000;", false, "", ""},
      {"no port", "server = \"127.0.0.1\";", false, "", ""},
      {"inside a group", "net = { server = \"127.0.0.1\"; port = \"7000\"; };", false, "", ""},
      {"not libconfig", "server: 127.0.0.1\nport: 7000\n", false, "", ""},
      {"empty", "", false, "", ""},
      {"an include, never read", "@include \"/dev/null\"\nserver = \"h\"; port = \"1\";", false, "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const t_osc_target t = read_osc_target_text(r.text);
    EXPECT_EQ(t.found, r.found);
    // Host and port are compared for refused rows too: with a server but no port, host still has
    // to come back empty.
    EXPECT_EQ(t.host, r.host);
    EXPECT_EQ(t.port, r.port);
  }
  // A path that cannot be opened gives "not found" as well.
  EXPECT_FALSE(read_osc_target_file(zvr_test::scratch_directory() + "/no-such/data.cfg").found);
}
