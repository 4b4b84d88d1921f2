/*
 * Turns host texts into IPv4 addresses without making callers wait for the system resolver. lookup
 * answers dotted texts itself and passes names through queue_ to one worker thread; run resolves
 * each with mutex_ released and stores the outcome in entries_, where a later lookup finds it.
 */
#include "net/osc_host_resolver.h"

#include <arpa/inet.h>

#include "net/osc_module.h"

osc_host_resolver::osc_host_resolver(std::chrono::milliseconds retry_after) : retry_after_(retry_after) {}

osc_host_resolver::~osc_host_resolver() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so the worker cannot test the flag, miss the change and then sleep
    // through the notification.
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

osc_host_resolver::answer osc_host_resolver::lookup(const std::string& host) {
  answer dotted;
  if (parse_dotted_ipv4(host, dotted.address)) {
    dotted.state = status::resolved;
    return dotted;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  entry& e = entries_[host];
  // With retry_after_ at 5000 ms, a lookup 4999 ms after the failure only returns the stored
  // state; one at 5000 ms queues the name again and still answers unresolved.
  const bool retry = e.known.state == status::unresolved &&
                     std::chrono::steady_clock::now() - e.failed_at >= retry_after_;
  if (!e.queued && (e.known.state == status::pending || retry) && !stopping_) {
    e.queued = true;
    queue_.push_back(host);
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    wake_.notify_one();
  }
  return e.known;
}

void osc_host_resolver::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const std::string host = queue_.front();
    queue_.pop_front();
    lock.unlock();
    const uint32_t address = resolve_osc_host(host.c_str());
    lock.lock();
    entry& e = entries_[host];
    e.queued = false;
    if (address != 0) {
      e.known = {status::resolved, address};
    } else {
      e.known = {status::unresolved, 0};
      e.failed_at = std::chrono::steady_clock::now();
    }
  }
}

bool parse_dotted_ipv4(const std::string& text, uint32_t& address) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  address = ntohl(a.s_addr);
  return true;
}
