/*
 * Keeps the cost of messages to unanswered addresses low by letting the receive thread drop
 * repeats. An address first passes through count(), which stores it with its generation; from then
 * on count_remembered() can match datagrams against it. Both add to one counter and one first
 * address, which take_summary() turns into text and clears. All three take the same mutex, because
 * they run on different threads.
 */
#include "net/osc_unknown_addresses.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

bool osc_unknown_addresses::count_remembered(const char* data, std::size_t size, uint64_t generation) {
  // A message: its address up to the first NUL within the datagram (bundles
  // and anything else go to the main thread).
  if (!data || size == 0 || data[0] != '/') return false;
  const void* end = std::memchr(data, '\0', size);
  if (!end) return false;
  const std::string address(data, static_cast<const char*>(end));
  std::lock_guard<std::mutex> lock(mutex_);
  if (!counting_) return false;
  const auto found = remembered_.find(address);
  if (found == remembered_.end()) return false;
  const t_remembered& r = found->second;
  // An entry with an outdated generation stays in the table but no longer matches, so the message
  // goes on and count() can overwrite the entry.
  if (r.memory != t_memory::forever && !(r.memory == t_memory::name_generation && r.generation == generation))
    return false;
  if (counted_++ == 0) first_ = address;
  return true;
}

bool osc_unknown_addresses::count(const std::string& address, t_memory memory, uint64_t generation) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (counting_ && memory != t_memory::none && address.size() <= remembered_address_max) {
    // An address already in the full table is only updated; a new one empties the table first.
    if (remembered_.size() >= remembered_limit && remembered_.find(address) == remembered_.end())
      remembered_.clear();
    remembered_[address] = t_remembered{memory, generation};
  }
  if (!logged_in_period_) {
    logged_in_period_ = true;
    return true;
  }
  if (counted_++ == 0) first_ = address;
  return false;
}

std::string osc_unknown_addresses::take_summary(clock::time_point now, bool counting) {
  std::lock_guard<std::mutex> lock(mutex_);
  counting_ = counting;
  if (!counting) remembered_.clear();
  if (now - period_start_ < report_period) return std::string();
  const double seconds = std::chrono::duration<double>(now - period_start_).count();
  period_start_ = now;
  // Reset even when nothing was counted, so the next unknown message is logged directly.
  logged_in_period_ = false;
  if (counted_ == 0) return std::string();
  char head[160];
  std::snprintf(head, sizeof head, "IO048: OSC: %" PRIu64 " more messages to unknown addresses in the last %.2f s, ",
                counted_, seconds);
  std::string text = std::string(head) + "the first to " + first_;
  counted_ = 0;
  first_.clear();
  return text;
}
