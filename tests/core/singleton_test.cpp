/*
 * Checks how Singleton counts references: the object is made with the first one, shared while any
 * is held and deleted with the last. The tests on `counted` share its static counts, so each has
 * to end with its references released.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/singleton.h"

namespace {

struct counted {
  static int live, constructed;
  counted() { ++live, ++constructed; }
  ~counted() { --live; }
};
int counted::live = 0, counted::constructed = 0;

struct throwing {
  throwing() { throw std::runtime_error("no"); }
};

}  // namespace

TEST(Singleton, SharedWhileHeldAndFreshAfterLastRelease) {
  counted* first = nullptr;
  {
    SingletonAccessor<counted> a;
    {
      SingletonAccessor<counted> b;
      EXPECT_EQ(a.get(), b.get());
      EXPECT_EQ(Singleton<counted>::reference_count(), 2);
      first = a.get();
    }
    EXPECT_EQ(counted::live, 1);  // b's release did not delete it
  }
  EXPECT_EQ(counted::live, 0);
  EXPECT_FALSE(Singleton<counted>::exists());
  // Freshness is shown by the count, because a new object may get the old one's address.
  const int before = counted::constructed;
  SingletonAccessor<counted> again;
  EXPECT_EQ(counted::constructed, before + 1);
  (void)first;
}

TEST(Singleton, ReleaseWithoutReferenceChangesNothing) {
  // A count that fell below 0 here would not reach 1 below.
  Singleton<counted>::release();
  Singleton<counted>::release();
  EXPECT_EQ(Singleton<counted>::reference_count(), 0);
  SingletonAccessor<counted> a;
  EXPECT_EQ(Singleton<counted>::reference_count(), 1);
}

TEST(Singleton, ThrowingConstructorLeavesTheTypeAbsent) {
  EXPECT_THROW(Singleton<throwing>::request(), std::runtime_error);
  EXPECT_FALSE(Singleton<throwing>::exists());
  EXPECT_EQ(Singleton<throwing>::reference_count(), 0);
}
