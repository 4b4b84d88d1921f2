#pragma once
// The set under test: the layer fixture's GL window, settings, registry and
// media cache, a track manager of two tracks with four slots each, and the
// set as g_set. Queued dialog answers are dropped before and after.
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "layer_fixture.h"
#include "core/modal_answers.h"
#include "show/patch.h"
#include "show/set.h"
#include "show/snapshot_name_prompt.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "widgets/replace_patch_dialog.h"
#include "widgets/widget_registry.h"

namespace zvr_stest {

class set_fixture : public layer_fixture {
 protected:
  void SetUp() override {
    layer_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cfg().set_int("/windows/out/", "rendersizeX", 32);
    cfg().set_int("/windows/out/", "rendersizeY", 32);
    cfg().set_int("/windows/misc/", "layer_count", 4);
    cfg().set_int("/windows/misc/", "track_count", 2);
    reset_layer_count_cache_for_tests();
    clear_answers();
    // The frame loop's GL default that the quad helpers rely on.
    glEnableClientState(GL_VERTEX_ARRAY);
    manager_ = std::make_unique<zvr_trackmanager>();
    install_patch_links();
    make_set();
  }
  void TearDown() override {
    if (win_) win_->make_current();
    set_.reset();
    manager_.reset();
    clear_answers();
    layer_fixture::TearDown();
  }

  static void clear_answers() {
    zvr_replacepatch_answers::clear();
    zvr_patch_name_answers::clear();
    zvr_modal_answers::clear();
  }
  zvr_set& make_set() {
    set_.reset();
    set_ = std::make_unique<zvr_set>();
    g_set = set_.get();
    return *set_;
  }
  zvr_set& set() { return *set_; }
  zvr_track& track(int i) { return *manager_->tracks.at(static_cast<std::size_t>(i)); }

  // Appends a patch with the title (and load index) and renumbers.
  zvr_patch& add_patch(const wxString& title, int32_t load_index = 0) {
    auto* p = new zvr_patch();
    if (load_index) p->set_load_index(load_index);
    p->set_title_text(title);
    set_->append_patch(p);
    set_->renumber_patches();
    return *p;
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const zvr_wptr<zvr_patch>& p : set_->patches) out.push_back(std::string(p->title_text().utf8_str()));
    return out;
  }
  // One frame of the widget pass's deletions and receivers at frame time ms.
  void pass(int32_t ms) {
    set_frame_time(ms);
    g_widgetregistry->process_frame();
  }

  std::unique_ptr<zvr_trackmanager> manager_;
  std::unique_ptr<zvr_set> set_;
};

}  // namespace zvr_stest
