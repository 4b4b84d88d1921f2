// Condition texts ("value >= 0.5", "millis > 5000") that owners compile on a
// widget from what the operator and stored shows give them. Input: a flag
// byte, then the texts, one per line. Each is compiled (once-only when the
// flag's bit for it says so) and evaluated over frames at values and frame
// times across the range and beyond; a notified target compiles more
// conditions or frees them all, as owners do.
//   Nothing undefined happens; the toolkit's regex and the parser see any text.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/process_state.h"
#include "core/text_codec.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "widgets/widget.h"
#include "widget_registry_scope.h"
#include "widgets/widget_registry.h"

namespace {

constexpr std::size_t k_max_conditions = 16;
constexpr double k_values[] = {0.0, 0.5, 1.0, -1.0, 1e300, 0.25};
constexpr double k_times[] = {0.0, 1000.0, 5000.0, 4999.5, 86400000.0, 2e9};  // up to weeks of running

class plain_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

// Notified by the conditions; on some notices changes the source's conditions.
class listener : public plain_widget {
 public:
  void child_changed(float index, float, float, float) override {
    ++notices;
    if (!source) return;
    if (static_cast<int>(index) == 3) source->free_conditions();
    if (static_cast<int>(index) == 4 && notices < 8)
      source->compile_condition("value > 0.75", zvr_wptr<zvr_widget>(this), 5, true);
  }
  plain_widget* source = nullptr;
  int notices = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("conditions", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const zvr_fuzz::widget_registry_scope registry;
  {
    auto source = std::make_unique<plain_widget>();
    auto target = std::make_unique<listener>();
    target->source = source.get();
    std::size_t start = 0, count = 0;
    while (start <= bytes.size() && count < k_max_conditions) {
      const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
      source->compile_condition(from_bytes(bytes.substr(start, end - start)),
                                zvr_wptr<zvr_widget>(target.get()), static_cast<int32_t>(count % 6),
                                (flags >> (count % 8)) & 1);
      ++count;
      start = end + 1;
    }
    for (std::size_t i = 0; i < std::size(k_values); ++i) {
      source->value = k_values[i];
      set_frame_time(k_times[i]);
      g_widgetregistry->process_frame();
    }
  }
  set_frame_time(0.0);
  return 0;
}
