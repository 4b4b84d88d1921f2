#pragma once
// Line contexts made straight from script text, for the script tests: each
// test reads what its scripts print to the console.
#include <string>
#include <vector>

#include "io/io_mapline.h"
#include "io/script_engine.h"
#include "io/script_host.h"
#include "io_test_support.h"

namespace zvr_scripttest {

class script_fixture : public zvr_iotest::io_fixture {
 protected:
  void SetUp() override {
    io_fixture::SetUp();
    destroy_jsconsole();
    script_host() = t_script_host();
    // A frame's script time of a whole second: what a hook does is not cut
    // short where the show's third of a frame ends (making the console
    // window alone can take that), unless a test asks for the show's own.
    cfg->set_int("/performance/", "framerate", 1);
    cfg->set_int("/io/scripts/", "frame_time_percent", 100);
  }
  // The show's own frame's script time: a third of 25 frames a second.
  void show_frame_script_time() {
    cfg->set_int("/performance/", "framerate", 25);
    cfg->set_int("/io/scripts/", "frame_time_percent", 33);
  }
  void TearDown() override {
    for (zvr_script_context* c : contexts_) script_destroy_context(c);
    contexts_.clear();
    script_host() = t_script_host();
    destroy_jsconsole();
    io_fixture::TearDown();
  }

  struct t_run {
    bool evaluated = false;
    std::string console;  // what the script printed or the error report
    zvr_script_context* context = nullptr;
  };
  // A line context for the script, evaluated once; the console emptied before.
  t_run run(const std::string& script) {
    destroy_jsconsole();
    t_eventmap line;
    line.keyA = 1;
    line.keyB = 2;
    line.script = wxString::FromUTF8(script.c_str());
    t_run r;
    r.evaluated = script_create_context("probemappings,1,2", line);
    r.context = line.script_context;
    if (line.script_context) contexts_.push_back(line.script_context);
    r.console = jsconsole_text().utf8_str().data();
    return r;
  }
  // What String(expr) prints; "<fails>" when the call ends the script without a report.
  std::string show(const std::string& expression) {
    const t_run r = run("zvr.print_console(String(" + expression + "));");
    if (!r.evaluated && r.console.empty()) return "<fails>";
    if (!r.evaluated) return "<error> " + r.console;
    return r.console.substr(0, r.console.size() - 1);  // the line break print_console adds
  }

 private:
  std::vector<zvr_script_context*> contexts_;
};

}  // namespace zvr_scripttest
