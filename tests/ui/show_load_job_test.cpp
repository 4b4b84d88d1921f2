// A show file read off the main thread: the reading thread unpacks, checks
// and parses the members' files while the main thread goes on; the main
// thread then loads the members from the documents parsed there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "core/xml_file_reading.h"
#include "log_capture.h"
#include "test_environment.h"
#include "ui/show_file.h"
#include "ui/show_load_job.h"
#include "ui/show_staging.h"

namespace {

// Members that write their text and load through the shared XML reader.
struct xml_show {
  std::map<std::string, std::string> content{{"zvs", "<set n=\"1\"/>"}, {"zvrplaylist", "<playlist n=\"1\"/>"}};

  std::vector<t_show_member> members() {
    std::vector<t_show_member> list;
    for (const char* ext : {"zvs", "zvrplaylist"}) {
      t_show_member m;
      m.extension = ext;
      const std::string e = ext;
      m.save = [this, e](const wxString& path) {
        TiXmlDocument doc;
        return zvr_parse_xml(doc, content[e]) && doc.SaveFile(std::string(path.utf8_str()).c_str());
      };
      m.load = [this, e](const wxString& path) {
        bool parsed = false;
        const std::unique_ptr<TiXmlDocument> doc = zvr_read_xml_file(std::string(path.utf8_str()), parsed);
        if (!parsed || !doc->RootElement()) return false;
        TiXmlPrinter printer;
        printer.SetStreamPrinting();
        doc->RootElement()->Accept(&printer);
        content[e] = printer.Str();
        return true;
      };
      list.push_back(m);
    }
    return list;
  }
};

bool wait_ready(const zvr_show_load_job& job) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!job.ready())
    if (std::chrono::steady_clock::now() > deadline) return false;
  return true;
}

class ShowLoadJob : public ::testing::Test {
 protected:
  void SetUp() override { file_ = wxString::FromUTF8((zvr_test::scratch_directory() + "/job.zvr").c_str()); }
  wxString file_;
};

TEST_F(ShowLoadJob, TheMembersLoadFromDocumentsParsedOnTheReadingThread) {
  xml_show saved;
  saved.content["zvs"] = "<set n=\"saved\"/>";
  saved.content["zvrplaylist"] = "<playlist n=\"saved\"/>";
  ASSERT_TRUE(zvr_save_show_file(file_, saved.members(), nullptr));

  xml_show show;
  zvr_show_load_job job(file_, zvr_loading_extensions(show.members()));
  // The main thread goes on with its own members meanwhile.
  for (int i = 0; i < 1000 && !job.ready(); ++i) show.content["zvs"] = "<set n=\"" + std::to_string(i) + "\"/>";
  ASSERT_TRUE(wait_ready(job));
  t_show_read read = job.take();
  ASSERT_TRUE(read.problem.empty()) << read.problem;
  ASSERT_EQ(read.documents.size(), 2u);
  // Only the documents parsed there can load the members now.
  for (const auto& [path, parsed] : read.documents) ASSERT_EQ(::unlink(path.c_str()), 0) << path;
  ASSERT_TRUE(zvr_apply_show_file(read, file_, show.members()));
  EXPECT_EQ(show.content["zvs"], "<set n=\"saved\" />");
  EXPECT_EQ(show.content["zvrplaylist"], "<playlist n=\"saved\" />");
}

TEST_F(ShowLoadJob, WhatTheReadingThreadRefusesIsToldOnTheMainThreadAndNoMemberChanges) {
  {
    const std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file_.utf8_str(), "wb"), &std::fclose);
    std::fputs("<zvr_showfile/>", out.get());
  }
  xml_show show;
  zvr_show_load_job job(file_, zvr_loading_extensions(show.members()));
  ASSERT_TRUE(wait_ready(job));
  t_show_read read = job.take();
  EXPECT_NE(read.problem.find("S033:"), wxString::npos) << read.problem;
  zvr_test::log_capture log;
  EXPECT_FALSE(zvr_apply_show_file(read, file_, show.members()));
  EXPECT_TRUE(log.contains("S033: Show not loaded"));
  EXPECT_EQ(show.content["zvs"], "<set n=\"1\"/>");
}

// A job given up while its thread reads (the program closing) stops and is waited for.
TEST_F(ShowLoadJob, AJobGivenUpWhileReadingEndsItsThread) {
  xml_show big;
  big.content["zvs"] = "<set n=\"" + std::string(std::size_t(8) << 20, 'x') + "\"/>";
  ASSERT_TRUE(zvr_save_show_file(file_, big.members(), nullptr));
  for (int i = 0; i < 3; ++i) {
    xml_show show;
    const auto job = std::make_unique<zvr_show_load_job>(file_, zvr_loading_extensions(show.members()));
  }
  xml_show show;
  zvr_show_load_job job(file_, zvr_loading_extensions(show.members()));
  ASSERT_TRUE(wait_ready(job));
  t_show_read read = job.take();
  EXPECT_TRUE(read.problem.empty()) << read.problem;
}

}  // namespace
