/*
 * Lets scripts reach the renderer's keystone elements through small adapter objects. The installed
 * hook runs on each request: it drops adapters whose element is gone, then walks the current
 * element list and hands out weak entries. The adapters live in a static map keyed by element
 * address and are reused between requests.
 */
#include "app/keystone_script_grabbers.h"

#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "app/render.h"
#include "io/script_host.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_grabber.h"

namespace {

// A keystone element as scripts see it. The script host's entries share
// the element's ownership count (aliasing), so they expire with it.
class element_grab_source : public zvr_script_grab_source {
 public:
  explicit element_grab_source(const std::shared_ptr<zvr_keystone2element>& e) : element_(e) {}
  bool is(const std::shared_ptr<zvr_keystone2element>& e) const { return element_.lock() == e; }
  bool gone() const { return element_.expired(); }

  wxString element_name() const override {
    const auto e = element_.lock();
    return e ? e->element_name : wxString();
  }
  void grab_size(int32_t& width, int32_t& height) const override {
    width = height = 0;
    // An expired element, or one that is no grabber, keeps the 0 x 0 set above.
    const auto g = std::dynamic_pointer_cast<zvr_keystone2grabber>(element_.lock());
    if (!g) return;
    const auto [w, h] = g->get_grab_size();
    width = w;
    height = h;
  }
  void copy_pixels(uint8_t* bytes) const override {
    const auto g = std::dynamic_pointer_cast<zvr_keystone2grabber>(element_.lock());
    if (g) g->read_grabbed_pixels(bytes);
  }

 private:
  // Weak, so the static map never keeps a removed element alive.
  std::weak_ptr<zvr_keystone2element> element_;
};

// Main thread: one source per listed element, dropped once its element is gone.
std::map<const zvr_keystone2element*, std::unique_ptr<element_grab_source>>& sources() {
  static std::map<const zvr_keystone2element*, std::unique_ptr<element_grab_source>> s;
  return s;
}

}  // namespace

void install_script_grab_elements() {
  script_host().grab_elements = [] {
    std::vector<std::weak_ptr<zvr_script_grab_source>> entries;
    auto& known = sources();
    // Comes before the renderer test, so stale adapters go even when there is no renderer.
    for (auto it = known.begin(); it != known.end();) it = it->second->gone() ? known.erase(it) : std::next(it);
    if (!g_render) return entries;
    for (const std::shared_ptr<zvr_keystone2element>& e : g_render->keystone_elements.elements()) {
      // A new address gets an empty slot, filled on the next line; a known element keeps its
      // adapter.
      std::unique_ptr<element_grab_source>& source = known[e.get()];
      if (!source || !source->is(e)) source = std::make_unique<element_grab_source>(e);
      // Locking an entry keeps the element alive, and thereby stops the sweep above from erasing
      // the adapter it points to.
      entries.emplace_back(std::shared_ptr<zvr_script_grab_source>(e, source.get()));
    }
    return entries;
  };
}
