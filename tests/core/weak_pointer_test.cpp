#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/weak_pointer.h"

namespace {

// Stand-ins for the widget classes: a base holding the bookkeeping, and a
// control reached through a virtual base, as buttons and layers are.
struct fake_widget : zvr_ptrbase {
  int value = 7;
};
struct fake_button : virtual fake_widget {
  int pressed = 0;
};

struct registered_widget : fake_widget {
  registered_widget() { add_strong_reference(); }
};

using wptr = zvr_wptr<fake_widget>;

const void* address(const wptr& p) { return static_cast<const void*>(&p); }

std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

std::vector<const void*> sorted(std::vector<const void*> v) {
  std::sort(v.begin(), v.end(), [](const void* a, const void* b) {
    return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
  });
  return v;
}

}  // namespace

TEST(WeakPointer, EmptyPointersReadEmptyAndRegisterNowhere) {
  registered_widget w;
  wptr from_null(static_cast<fake_widget*>(nullptr));
  wptr by_default;
  wptr copied(by_default);
  wptr assigned(&w);
  assigned = by_default;  // set -> empty

  for (const wptr* p : {&from_null, &by_default, &copied, &assigned}) {
    EXPECT_FALSE(*p);
    EXPECT_EQ(p->get(), nullptr);
    EXPECT_TRUE(*p == nullptr);
  }
  EXPECT_TRUE(w.registered_weak_pointers().empty());
  EXPECT_EQ(message_of([&] { (void)by_default->value; }), "Null pointer");
  EXPECT_EQ(message_of([&] { (void)*from_null; }), "Null pointer");
}

TEST(WeakPointer, NoStrongReferenceThrowsAndRegistersNothing) {
  fake_widget w;  // never registered
  EXPECT_EQ(message_of([&] { wptr p(&w); }), "No strong pointer yet");
  EXPECT_TRUE(w.registered_weak_pointers().empty());

  w.add_strong_reference();
  { wptr p(&w); }
  w.drop_strong_reference();
  // Unregistered again: the mutex was left unlocked by the throw above, and
  // the same rule holds after the strong count returned to 0.
  EXPECT_EQ(message_of([&] { wptr p(&w); }), "No strong pointer yet");
  EXPECT_TRUE(w.registered_weak_pointers().empty());
}

TEST(WeakPointer, CopyAssignReleaseKeepOneEntryEach) {
  registered_widget w;
  wptr a(&w);
  wptr b(a);
  wptr c;
  c = a;
  EXPECT_EQ(w.registered_weak_pointers(),
            (std::vector<const void*>{address(a), address(b), address(c)}));
  EXPECT_EQ(b->value, 7);
  EXPECT_EQ(&*c, &w);

  wptr& self = c;
  c = self;  // self-assignment stays set, listed once
  EXPECT_EQ(c.get(), &w);
  EXPECT_EQ(w.registered_weak_pointers().size(), 3u);

  b.release();
  b.release();  // second call does nothing
  EXPECT_FALSE(b);
  EXPECT_EQ(w.registered_weak_pointers(), (std::vector<const void*>{address(a), address(c)}));

  a.copyfrom(c);  // already listed: no duplicate
  EXPECT_EQ(w.registered_weak_pointers().size(), 2u);

  { wptr scoped(a); }
  EXPECT_EQ(w.registered_weak_pointers().size(), 2u);  // destruction releases
}

TEST(WeakPointer, LosingTheStrongReferenceEmptiesEveryPointerAtOnce) {
  auto* w = new registered_widget;
  std::vector<std::unique_ptr<wptr>> holders;
  for (int i = 0; i < 20; ++i) holders.push_back(std::make_unique<wptr>(w));
  wptr kept(*holders.front());

  w->drop_strong_reference();
  for (const auto& h : holders) EXPECT_FALSE(*h);
  EXPECT_FALSE(kept);
  EXPECT_EQ(message_of([&] { (void)kept->value; }), "Null pointer");
  EXPECT_EQ(w->get_strong_count(), 0);
  delete w;

  // The target is gone: releasing, copying and destroying must not touch it.
  kept.release();
  wptr copy(kept);
  EXPECT_FALSE(copy);
  holders.clear();
}

TEST(WeakPointer, DestroyedTargetStillRegisteredEmptiesItsPointers) {
  // A target destroyed without dropping its strong reference must not leave
  // pointers that read as set.
  auto* w = new registered_widget;
  wptr p(w);
  delete w;
  EXPECT_FALSE(p);
}

TEST(WeakPointer, SeventeenthRegistrationSortsAndReleaseKeepsOrder) {
  registered_widget w;
  wptr origin(&w);
  // Empty pointers at known addresses, registered from the highest address down
  // so that insertion order and address order differ.
  std::vector<std::unique_ptr<wptr>> ptrs;
  for (int i = 0; i < 20; ++i) ptrs.push_back(std::make_unique<wptr>());
  std::sort(ptrs.begin(), ptrs.end(), [](const auto& a, const auto& b) {
    return reinterpret_cast<std::uintptr_t>(a.get()) > reinterpret_cast<std::uintptr_t>(b.get());
  });

  std::vector<const void*> added{address(origin)};
  for (int i = 0; i < 15; ++i) {
    *ptrs[i] = origin;
    added.push_back(address(*ptrs[i]));
  }
  ASSERT_EQ(w.registered_weak_pointers().size(), 16u);
  EXPECT_EQ(w.registered_weak_pointers(), added);  // 16: insertion order

  ptrs[0]->copyfrom(origin);  // duplicate at 16, found linearly
  EXPECT_EQ(w.registered_weak_pointers(), added);

  *ptrs[15] = origin;  // the 17th
  added.push_back(address(*ptrs[15]));
  EXPECT_EQ(w.registered_weak_pointers(), sorted(added));

  ptrs[3]->copyfrom(origin);  // duplicate above 16, found by binary search
  EXPECT_EQ(w.registered_weak_pointers(), sorted(added));

  for (int i = 16; i < 20; ++i) {
    *ptrs[i] = origin;
    added.push_back(address(*ptrs[i]));
  }
  EXPECT_EQ(w.registered_weak_pointers(), sorted(added));

  for (int i : {19, 2, 10, 0, 17}) {
    added.erase(std::find(added.begin(), added.end(), address(*ptrs[i])));
    ptrs[i]->release();
    EXPECT_EQ(w.registered_weak_pointers(), sorted(added));
  }
  ASSERT_EQ(w.registered_weak_pointers().size(), 16u);
  for (int i : {19, 2}) {  // back to 16: still sorted; the next one appends, then 17 sorts again
    *ptrs[i] = origin;
    added.push_back(address(*ptrs[i]));
  }
  EXPECT_EQ(w.registered_weak_pointers(), sorted(added));
}

TEST(WeakPointer, ComparesAndOrdersByTargetAddress) {
  registered_widget x, y;
  wptr a(&x), a2(&x), b(&y), none;
  EXPECT_TRUE(a == a2);
  EXPECT_FALSE(a != a2);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a == &x);
  EXPECT_TRUE(&y == b);
  EXPECT_TRUE(none == nullptr);
  EXPECT_TRUE(a != nullptr);

  std::set<wptr> set{b, a, a2, none};
  ASSERT_EQ(set.size(), 3u);  // a and a2 are one entry
  std::vector<fake_widget*> order;
  for (const wptr& p : set) order.push_back(p.get());
  std::vector<fake_widget*> expected{nullptr, &x, &y};
  std::sort(expected.begin(), expected.end(), std::less<fake_widget*>());
  EXPECT_EQ(order, expected);
}

TEST(WeakPointer, TargetThroughVirtualBaseUsesItsWidgetBookkeeping) {
  auto* button = new fake_button;
  button->add_strong_reference();
  zvr_wptr<fake_button> p(button);
  zvr_wptr<fake_button> q(p);
  zvr_wptr<fake_widget> as_widget(button);
  EXPECT_EQ(p.get(), button);
  EXPECT_EQ(p->pressed, 0);
  EXPECT_EQ(button->registered_weak_pointers().size(), 3u);
  button->drop_strong_reference();
  EXPECT_FALSE(p);
  EXPECT_FALSE(q);
  EXPECT_FALSE(as_widget);
  delete button;
}

TEST(WeakPointer, ThreadsCopyingWhileTheTargetIsUnregistered) {
  registered_widget w;
  const wptr origin(&w);
  std::atomic<bool> go{false}, stop{false};
  std::atomic<int> wrong{0};
  std::atomic<long> seen_empty{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      std::vector<wptr> mine;
      while (!stop.load()) {
        wptr c(origin);
        // One read each: the target may be emptied between two reads.
        const auto* now = c.get();
        if (now && now != &w) ++wrong;
        if (!now) ++seen_empty;
        mine.push_back(c);
        if (mine.size() > 40) mine.erase(mine.begin(), mine.begin() + 20);
        for (const wptr& m : mine) {
          const auto* held = m.get();
          if (held && held != &w) ++wrong;
        }
      }
    });
  }
  go.store(true);
  while (w.registered_weak_pointers().size() < 100) std::this_thread::yield();
  w.drop_strong_reference();  // while the threads keep copying
  while (seen_empty.load() < 1000) std::this_thread::yield();
  stop.store(true);
  for (auto& t : threads) t.join();

  EXPECT_EQ(wrong.load(), 0);
  EXPECT_FALSE(origin);
  // Nothing registered itself on the emptied target.
  EXPECT_TRUE(w.registered_weak_pointers().empty());
}

TEST(WeakPointer, ConcurrentCopiesLeaveTheListExact) {
  registered_widget w;
  const wptr origin(&w);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      std::deque<wptr> mine;
      for (int i = 0; i < 2000; ++i) {
        mine.emplace_back(origin);
        if (i % 3 == 0) mine.pop_front();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(w.registered_weak_pointers(), (std::vector<const void*>{address(origin)}));
}
