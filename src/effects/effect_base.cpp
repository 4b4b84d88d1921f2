/*
 * Holds what one shared effect object keeps for each of its owners: the widgets made from its
 * declared parameters and the accumulation textures of its samplers, both found by the owner's
 * address. Widgets are made on the first request through widgets_of and live until forget_owner or
 * the destructor deletes them. When an effect is replaced, carry_parameters_from copies the values
 * from the old object's widgets into the new one's, so both must still exist then. Uniform
 * locations are cached for the current program. The address is only a key, so an owner's entries
 * have to go before another widget can turn up at the same address.
 */
#include <GL/glew.h>

#include "effects/effect_base.h"

#include <cmath>

#include <wx/filename.h>

#include "controls/colour_picker.h"
#include "controls/extended_slider.h"
#include "core/text_codec.h"
#include "media/globalmediacache.h"
#include "platform/private_temp_folder.h"
#include "widgets/widget.h"

namespace {

// Width, in widget units, over which a parameter slider lays out its parts.
constexpr float k_parameter_slider_width = 13.0f;

// Works from the last widget made to the first. The raw pointer is read before release() lets the
// entry go, and an entry that gives null costs nothing, since deleting null does nothing.
void delete_widgets(std::vector<zvr_wptr<zvr_widget>>& widgets) {
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    zvr_widget* w = it->get();
    it->release();
    delete w;
  }
  widgets.clear();
}

}  // namespace

int64_t sampled_frame(double position, int64_t count) {
  if (count <= 0) return 0;
  // floor comes before the cast because a plain cast rounds towards zero: with 10 frames, -0.5
  // becomes -1, the remainder is -1 and adding 10 gives frame 9, where the cast alone would give
  // frame 0.
  int64_t frame = static_cast<int64_t>(std::floor(position)) % count;
  if (frame < 0) frame += count;
  return frame;
}

int32_t max_draw_buffers() {
  // The first call needs a current GL context, as its answer is kept for the whole process. If the
  // query fails, n keeps its starting value of 1.
  static const int32_t count = [] {
    GLint n = 1;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &n);
    return n < 1 ? 1 : static_cast<int32_t>(n);
  }();
  return count;
}

const wxString& zvr_effectbase::temp_folder() {
  // The shared system folder would let anyone plant links under the names
  // packs extract to; a private folder of this process cannot be.
  static const wxString folder = [] {
    const std::string& own = zvr_platform::private_temp_folder();
    if (!own.empty()) return from_bytes(own);
    return wxFileName::GetTempDir() + "/";
  }();
  return folder;
}

zvr_effectbase::zvr_effectbase() { temp_folder(); }

zvr_effectbase::~zvr_effectbase() {
  // A rescan or the shut-down drops effects whose owners never left: their
  // widgets and buffers go with the effect instead of leaking.
  for (t_effect_sampler& s : samplers)
    for (auto& entry : s.owner_buffers)
      for (auto it = entry.second.rbegin(); it != entry.second.rend(); ++it)
        if (*it != 0 && g_globalmediacache) zvr_globalmediacache::release_pooled_texture(*it);
  // owner_color_widgets is not walked here: its entries point to pickers that are also in
  // owner_widgets, and deleting from both would free them twice.
  for (auto& entry : owner_widgets) delete_widgets(entry.second);
}

// Empties the declared lists only. Widgets already made for owners and the cached uniform
// locations stay as they are.
void zvr_effectbase::clear_declarations() {
  samplers.clear();
  parameters.clear();
  builtins.clear();
  draw_buffers.clear();
  frame_samplers.clear();
}

// Appends to both lists, so it may run only once per owner; widgets_of sees to that. Callers take
// widget i for parameter i, which holds while every parameter is of kind 2 or 34, because another
// kind adds no widget and would shift those after it.
void zvr_effectbase::create_owner_widgets(const zvr_wptr<zvr_widget>& owner) {
  std::vector<zvr_wptr<zvr_widget>>& widgets = owner_widgets[owner.get()];
  std::vector<zvr_wptr<zvr_widget>>& colours = owner_color_widgets[owner.get()];
  zvr_slider_ext* previous_slider = nullptr;
  for (const zvr_effect_parameter& p : parameters) {
    if (p.kind == 2) {
      auto* slider = new zvr_slider_ext();
      slider->label_text = p.label;
      slider->set_label(p.label);
      slider->set_x2(k_parameter_slider_width);
      slider->setValue(static_cast<float>(p.values[2]));
      slider->setDefaultValue(static_cast<float>(p.values[2]));
      // The limits may be declared in either order: values 5, -1, 2 give a range from -1 to 5,
      // with 2 as both the start and the default.
      slider->value_low = std::min(p.values[0], p.values[1]);
      slider->value_high = std::max(p.values[0], p.values[1]);
      slider->set_link(owner);
      widgets.emplace_back(static_cast<zvr_widget*>(slider));
      // Tab walks the number fields in parameter order.
      if (previous_slider) previous_slider->chain_spinctrl(zvr_wptr<zvr_slider_ext>(slider));
      previous_slider = slider;
    } else if (p.kind == 34) {
      auto* picker = new zvr_colorpicker();
      picker->set_colour(static_cast<float>(p.values[0]), static_cast<float>(p.values[1]),
                         static_cast<float>(p.values[2]), static_cast<float>(p.values[3]));
      picker->set_label(p.label);
      picker->set_link(owner);
      widgets.emplace_back(static_cast<zvr_widget*>(picker));
      // The same picker goes into both lists, so that colours can be counted on their own: with
      // slider, picker, slider, picker, colour 1 is widget 3.
      colours.emplace_back(static_cast<zvr_widget*>(picker));
    }
  }
}

void zvr_effectbase::carry_parameters_from(const zvr_effectbase& before) {
  if (parameters.empty()) return;
  for (const auto& entry : before.owner_widgets) {
    const std::vector<zvr_wptr<zvr_widget>>& old_widgets = entry.second;
    // The owner as the old widgets know it: empty once it is gone.
    zvr_wptr<zvr_widget> owner;
    for (const zvr_wptr<zvr_widget>& w : old_widgets)
      if (w && !owner) owner = w->get_link();
    // The map key may be the address of an owner that is gone, so it is only compared with the
    // live owner found through the widgets' links, never followed.
    if (!owner || owner.get() != entry.first) continue;
    const std::vector<zvr_wptr<zvr_widget>>& widgets = widgets_of(owner);
    // Kept per owner. With old labels A, B, A and new labels A, A, C of one kind, the first A
    // takes old 0, the second takes old 2, and C keeps its default.
    std::vector<bool> taken(old_widgets.size(), false);
    for (std::size_t i = 0; i < parameters.size() && i < widgets.size(); ++i) {
      zvr_widget* to = widgets[i].get();
      if (!to) continue;
      // The first old parameter of the same label and kind not yet taken:
      // two parameters of one label keep their order.
      for (std::size_t j = 0; j < before.parameters.size() && j < old_widgets.size(); ++j) {
        const zvr_effect_parameter& old = before.parameters[j];
        const zvr_widget* from = old_widgets[j].get();
        if (taken[j] || !from || old.label != parameters[i].label || old.kind != parameters[i].kind) continue;
        taken[j] = true;
        if (parameters[i].kind == 34) {
          const auto* old_picker = dynamic_cast<const zvr_colorpicker*>(from);
          auto* new_picker = dynamic_cast<zvr_colorpicker*>(to);
          if (old_picker && new_picker)
            new_picker->set_colour(old_picker->colour[0], old_picker->colour[1], old_picker->colour[2],
                                   old_picker->colour[3]);
        } else {
          to->setValue(from->getValue());
        }
        break;
      }
    }
  }
}

// The returned reference outlasts insertions for other owners, as a std::map does not move its
// elements, but ends when forget_owner erases the entry.
const std::vector<zvr_wptr<zvr_widget>>& zvr_effectbase::widgets_of(const zvr_wptr<zvr_widget>& owner) {
  if (owner_widgets.find(owner.get()) == owner_widgets.end()) create_owner_widgets(owner);
  return owner_widgets[owner.get()];
}

void zvr_effectbase::locate_uniforms() {
  // A different program or a changed list length makes all three location lists be built again;
  // entry i of each belongs to entry i of its declaration list.
  if (located_program_ == program() && sampler_locations_.size() == samplers.size() &&
      parameter_locations_.size() == parameters.size() && builtin_locations_.size() == builtins.size())
    return;
  sampler_locations_.clear();
  parameter_locations_.clear();
  builtin_locations_.clear();
  for (const t_effect_sampler& s : samplers) sampler_locations_.push_back(get_uniform_location(s.name));
  for (const zvr_effect_parameter& p : parameters) parameter_locations_.push_back(get_uniform_location(p.uniform));
  for (const t_effect_builtin& b : builtins) builtin_locations_.push_back(get_uniform_location(b.name));
  located_program_ = program();
}

zvr_wptr<zvr_widget> zvr_effectbase::get_parameter_widget(const zvr_wptr<zvr_widget>& owner,
                                                          int32_t index) {
  if (parameters.empty() || !owner) return zvr_wptr<zvr_widget>();
  const std::vector<zvr_wptr<zvr_widget>>& widgets = widgets_of(owner);
  if (index < 0 || static_cast<std::size_t>(index) >= widgets.size()) return zvr_wptr<zvr_widget>();
  return widgets[static_cast<std::size_t>(index)];
}

zvr_wptr<zvr_widget> zvr_effectbase::get_color_widget(const zvr_wptr<zvr_widget>& owner,
                                                      int32_t index) {
  if (parameters.empty() || !owner) return zvr_wptr<zvr_widget>();
  // Called for its effect, not its result: it fills the colour list together with the full one on
  // the owner's first use.
  widgets_of(owner);
  const std::vector<zvr_wptr<zvr_widget>>& colours = owner_color_widgets[owner.get()];
  if (index < 0 || static_cast<std::size_t>(index) >= colours.size()) return zvr_wptr<zvr_widget>();
  return colours[static_cast<std::size_t>(index)];
}

void zvr_effectbase::release_owner_buffers(const zvr_wptr<zvr_widget>& owner) {
  for (t_effect_sampler& s : samplers) {
    auto entry = s.owner_buffers.find(owner.get());
    if (entry == s.owner_buffers.end()) continue;
    for (auto it = entry->second.rbegin(); it != entry->second.rend(); ++it)
      if (*it != 0) zvr_globalmediacache::release_pooled_texture(*it);
    // Erasing the entry keeps the same texture names from being handed back to the pool a second
    // time.
    s.owner_buffers.erase(entry);
  }
}

void zvr_effectbase::forget_owner(const zvr_wptr<zvr_widget>& owner) {
  release_owner_buffers(owner);
  auto widgets = owner_widgets.find(owner.get());
  if (widgets != owner_widgets.end()) {
    delete_widgets(widgets->second);
    owner_widgets.erase(widgets);
  }
  // Only the list is dropped; its pickers were deleted with the owner's widgets just above.
  owner_color_widgets.erase(owner.get());
}
