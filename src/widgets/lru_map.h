#pragma once
#include <cstddef>
#include <iterator>
#include <list>
#include <map>
#include <utility>

// A map that holds at most `capacity` entries: finding or inserting makes an
// entry the most recent, and inserting beyond the capacity drops (and so
// destroys) the least recently used one.
template <class Key, class Value>
class zvr_lru_map {
 public:
  explicit zvr_lru_map(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  // The entry, made the most recent; null when absent.
  Value* find(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }
  // The entry without touching the order; null when absent.
  const Value* peek(const Key& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second->second;
  }
  // Inserts or replaces the entry as the most recent.
  Value& insert(const Key& key, Value value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      it->second->second = std::move(value);
      order_.splice(order_.begin(), order_, it->second);
      return it->second->second;
    }
    order_.emplace_front(key, std::move(value));
    index_.emplace(key, order_.begin());
    while (order_.size() > capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return order_.front().second;
  }
  // Drops least recently used entries while the predicate holds for the
  // oldest one's value; stops at the first for which it does not.
  template <class Pred>
  void drop_oldest_while(Pred pred) {
    while (!order_.empty() && pred(static_cast<const Value&>(order_.back().second))) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
  }
  std::size_t size() const { return order_.size(); }
  std::size_t capacity() const { return capacity_; }
  void clear() {
    index_.clear();
    order_.clear();
  }

 private:
  using item = std::pair<Key, Value>;
  std::size_t capacity_;
  std::list<item> order_;  // most recent first
  std::map<Key, typename std::list<item>::iterator> index_;
};
