/*
 * Admits picture decodes by their estimated peak memory, so that the shares in flight together
 * stay within one total. Callers size a decode with picture_decode_bytes, block in take until it
 * fits, and return the same number through give_back, which wakes the waiters.
 */
#include "media/picture_decode_budget.h"

#include <algorithm>
#include <chrono>

namespace {

// How often a waiting decode looks whether its picture is going away.
constexpr std::chrono::milliseconds k_stop_poll{20};

}  // namespace

zvr_picture_decode_budget& zvr_picture_decode_budget::instance() {
  static zvr_picture_decode_budget budget;
  return budget;
}

bool zvr_picture_decode_budget::take(uint64_t bytes, const std::atomic<bool>& stop) {
  // A share above the total would otherwise wait in the loop until stop is raised.
  if (!fits_at_all(bytes)) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  while (in_flight_ + bytes > total_) {
    if (stop.load()) return false;
    room_.wait_for(lock, k_stop_poll);
  }
  if (stop.load()) return false;
  in_flight_ += bytes;
  return true;
}

void zvr_picture_decode_budget::give_back(uint64_t bytes) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    in_flight_ -= std::min(bytes, in_flight_);
  }
  // Shares differ in size: a single woken waiter might still not fit while another would.
  room_.notify_all();
}

uint64_t zvr_picture_decode_budget::in_flight() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return in_flight_;
}

uint64_t picture_decode_bytes(const zvr_picture::t_check& header, bool shrinks, uint32_t max_edge) {
  const uint64_t w = header.width;
  const uint64_t h = header.height;
  const uint64_t pixels = w * h;
  const uint64_t source = pixels * std::max<uint64_t>(1, (header.bits_per_pixel + 7) / 8);
  const uint64_t longest = std::max(w, h);
  if (shrinks && max_edge > 0 && longest > max_edge) {
    // 6000 x 4000 at 24 bits with max_edge 1500 gives 1500 x 1000: 72 + 24 + 12 = 108 million
    // bytes.
    const uint64_t target_w = std::max<uint64_t>(1, w * max_edge / longest);
    const uint64_t target_h = std::max<uint64_t>(1, h * max_edge / longest);
    // The rescaler's rows of the new width at the old height, then the
    // shrunk picture in its 32-bit form and the delivered buffer.
    return source + target_w * h * 4 + target_w * target_h * 8;
  }
  // Up to 32 bits a pixel the second term decides; deeper sources make the first larger.
  return std::max(source + pixels * 4, pixels * 8);
}

std::string picture_over_budget_message(const std::string& name, uint64_t bytes) {
  const uint64_t mib = uint64_t{1} << 20;
  // Rounded up, so a share one byte above 1536 MB reads as 1537.
  return "ME016: Picture refused: " + name + ": decoding it takes " + std::to_string((bytes + mib - 1) / mib) +
         " MB, more than the " + std::to_string(zvr_picture_decode_budget::instance().total() / mib) +
         " MB all pictures decoding at once may take";
}
