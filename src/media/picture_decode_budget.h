#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/picture_bounds.h"

// The memory all still-picture decodes in flight may take together. Each
// decode asks for its share (what its header says decoding will take) and
// waits, on its loader thread, until the others leave room for it: four huge
// pictures opened at once decode one after another instead of side by side.
// A picture whose share alone is above the whole budget never decodes.
// Thread-safe.
class zvr_picture_decode_budget {
 public:
  // 1.5 GiB: the largest picture within the memory bound, shrunk as usual,
  // fits; two of the largest do not.
  static constexpr uint64_t k_default_bytes = uint64_t{3} << 29;

  explicit zvr_picture_decode_budget(uint64_t total_bytes = k_default_bytes) : total_(total_bytes) {}
  zvr_picture_decode_budget(const zvr_picture_decode_budget&) = delete;
  zvr_picture_decode_budget& operator=(const zvr_picture_decode_budget&) = delete;

  // The process's budget.
  static zvr_picture_decode_budget& instance();

  uint64_t total() const { return total_; }
  bool fits_at_all(uint64_t bytes) const { return bytes <= total_; }
  // Waits until `bytes` fit beside the shares in flight and takes them;
  // false (nothing taken) when `stop` was raised meanwhile or the share can
  // never fit.
  bool take(uint64_t bytes, const std::atomic<bool>& stop);
  void give_back(uint64_t bytes);
  uint64_t in_flight() const;

 private:
  const uint64_t total_;
  mutable std::mutex mutex_;
  std::condition_variable room_;  // raised by every give_back
  uint64_t in_flight_ = 0;        // guarded by mutex_
};

// Holds a share for as long as it lives.
class t_picture_decode_share {
 public:
  t_picture_decode_share(zvr_picture_decode_budget& budget, uint64_t bytes, const std::atomic<bool>& stop)
      : budget_(budget), bytes_(bytes), held_(budget.take(bytes, stop)) {}
  ~t_picture_decode_share() {
    if (held_) budget_.give_back(bytes_);
  }
  t_picture_decode_share(const t_picture_decode_share&) = delete;
  t_picture_decode_share& operator=(const t_picture_decode_share&) = delete;
  bool held() const { return held_; }

 private:
  zvr_picture_decode_budget& budget_;
  const uint64_t bytes_;
  const bool held_;
};

// What decoding a picture of that header takes at its peak: the decoded
// source, then either the shrunk copy with the rescaler's intermediate rows
// (shrunk to `max_edge`) or the 32-bit form beside the delivered buffer.
uint64_t picture_decode_bytes(const zvr_picture::t_check& header, bool shrinks, uint32_t max_edge);

// The refusal of a picture whose decoding alone would take more than all
// decodes together may: "ME016: Picture refused: <name>: decoding it takes ...".
std::string picture_over_budget_message(const std::string& name, uint64_t bytes);
