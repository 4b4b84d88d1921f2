// The update check's comparison and the operator's message for each kind of
// answer, then the whole check against a server of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "loopback_http_server.h"
#include "test_environment.h"
#include "ui/update_check.h"

namespace {

namespace fs = std::filesystem;

// Stands for a request that went through: status 200 and the given text, with the category left as
// t_http_answer sets it, so that update_check_message has only the text to judge.
t_http_answer body(const std::string& text) {
  t_http_answer a;
  a.status = 200;
  a.body = text;
  return a;
}

// The sign is seen from the server's side: -1 means the web version is newer than 5.2.22, 1 that
// it is older. For 5.10.0 the first fields tie at 5 and 10 against 2 decides, giving -1, where a
// text comparison would put "10" before "2".
TEST(UpdateCheck, VersionsCompareAsThreeNumbers) {
  struct {
    const char* web;
    bool is_version;
    // Also 0 for text that is no version, so 0 means "the same" only when the return value is
    // true.
    int result;
    const char* why;
  } cases[] = {
      {"5.2.22", true, 0, "the same"},
      {"5.10.0", true, -1, "10 > 2 as numbers, not as text"},
      {"5.2.21", true, 1, "older on the server"},
      {"5.2.22\n", true, 0, "trailing line end dropped"},
      {"6.0", false, 0, "two fields"},
      {"5.2.22.1", false, 0, "four fields"},
      {"5.x.30", false, 0, "a field that is no number"},
      {"5..22", false, 0, "an empty field"},
      {" 5.2.22", false, 0, "leading blank"},
      {"99999999999.0.0", false, 0, "no overflow"},
  };
  for (const auto& c : cases) {
    // 7 is no possible outcome, so a call that returns false without writing the result fails the
    // check for 0 below.
    int result = 7;
    EXPECT_EQ(compare_versions(c.web, "5.2.22", result), c.is_version) << c.why;
    EXPECT_EQ(result, c.result) << c.why;
  }
}

TEST(UpdateCheck, MessagesSayWhatTheAnswerWas) {
  const wxString site = "https://example.org/download";
  EXPECT_EQ(update_check_message(body("5.2.22\n"), "5.2.22", site), "This is the latest version (web:5.2.22 this:5.2.22)");
  EXPECT_EQ(update_check_message(body("5.2.21"), "5.2.22", site), "This is a newer version (web:5.2.21 this:5.2.22)");
  EXPECT_EQ(update_check_message(body("5.10.0"), "5.2.22", site),
            "There is a newer version ( 5.10.0 ) at https://example.org/download");
  // Anything that is not a version never reads as "latest".
  EXPECT_TRUE(update_check_message(body("<html>portal</html>"), "5.2.22", site).StartsWith("S070: Could not check"));
  // For this category the message carries the answer's detail word for word after the S070 prefix.
  t_http_answer missing;
  missing.category = 6;
  missing.status = 404;
  missing.detail = "HTTP status 404";
  EXPECT_EQ(update_check_message(missing, "5.2.22", site), "S070: Could not check for an update: HTTP status 404");
  // No detail is set here: a category 3 answer gets a fixed text of its own, without the S070
  // prefix.
  t_http_answer refused;
  refused.category = 3;
  EXPECT_EQ(update_check_message(refused, "5.2.22", site), "Error: Unable to connect!");
}

TEST(UpdateCheck, AddressesArePlainHttpOnlyOnLoopback) {
  std::string why;
  EXPECT_TRUE(http_address_allowed("https://updates.example.org/mac50.txt", why));
  EXPECT_TRUE(http_address_allowed("http://127.0.0.1:8000/mac50.txt", why));
  EXPECT_TRUE(http_address_allowed("http://localhost/x", why));
  EXPECT_FALSE(http_address_allowed("http://updates.example.org/mac50.txt", why));
  EXPECT_FALSE(http_address_allowed("http://127.0.0.1.example.org/mac50.txt", why)) << "a name, not the loopback";
  // Reads the reason left by the refusal just above, which has to point the operator to https.
  EXPECT_NE(why.find("https"), std::string::npos) << why;
  EXPECT_FALSE(http_address_allowed("file:///etc/passwd", why));
  // A loopback host excuses plain http only, not other schemes.
  EXPECT_FALSE(http_address_allowed("ftp://127.0.0.1/x", why));
  // A bare host name gets https and loses its trailing slash; an address that names its scheme, as
  // below, keeps it and is only trimmed.
  EXPECT_EQ(http_base_address("updates.example.org/"), "https://updates.example.org");
  EXPECT_EQ(http_base_address(" http://127.0.0.1:9/ "), "http://127.0.0.1:9");
}

TEST(UpdateCheck, GetIsBoundedAndChecksTheStatus) {
  const fs::path root = fs::path(zvr_test::scratch_directory()) / "update_server";
  fs::create_directories(root);
  // The unnamed stream is closed at the end of the statement, so the file is complete before the
  // server starts.
  std::ofstream(root / "mac50.txt") << "5.10.0\n";
  std::ofstream(root / "big.txt") << std::string(5000, '5');
  zvr_test::loopback_http_server server(root.string());
  ASSERT_TRUE(server.running());

  t_http_request r;
  r.url = server.address("/mac50.txt");
  const t_http_answer fine = http_get(r);
  EXPECT_TRUE(fine.ok()) << fine.detail;
  EXPECT_EQ(fine.body, "5.10.0\n");

  r.url = server.address("/none.txt");
  const t_http_answer missing = http_get(r);
  EXPECT_EQ(missing.category, 6);
  EXPECT_EQ(missing.status, 404);
  // The address is still the absent page; with only 16 bytes allowed, the status must win over the
  // size, giving 6 and not 7.
  r.max_bytes = 16;
  EXPECT_EQ(http_get(r).category, 6) << "an error page larger than the bound is still an error page";
  r.max_bytes = 1 << 16;

  r.url = server.address("/big.txt");
  r.max_bytes = 256;
  const t_http_answer big = http_get(r);
  EXPECT_EQ(big.category, 7);
  // Of the 5000 bytes served, no more than the bound may be kept, even though the request failed.
  EXPECT_LE(big.body.size(), 256u);
}

TEST(UpdateCheck, AServerWhoseCertificateIsNotTrustedIsRefused) {
  const fs::path root = fs::path(zvr_test::scratch_directory()) / "tls_server";
  fs::create_directories(root);
  // Newer than 5.2.22, so a body accepted by mistake would turn into an update offer and fail the
  // last check.
  std::ofstream(root / "mac50.txt") << "9.9.9\n";
  const std::string cert = (root / "cert.pem").string(), key = (root / "key.pem").string();
  // -nodes leaves the key without a passphrase, so the server can load it unattended.
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + key +
                           "' -out '" + cert + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a certificate";
  zvr_test::loopback_http_server server(root.string(), cert, key);
  ASSERT_TRUE(server.running());
  t_http_request r;
  r.url = server.address("/mac50.txt", "https");
  const t_http_answer answer = http_get(r);
  EXPECT_FALSE(answer.ok()) << "a self-made certificate proves nothing";
  EXPECT_NE(answer.detail.find("certificate"), std::string::npos) << answer.detail;
  EXPECT_TRUE(answer.body.empty());
  EXPECT_EQ(update_check_message(answer, "5.2.22", "x").Find("There is a newer version"), wxNOT_FOUND);
}

}  // namespace
