// The budget all still-picture decodes share: a share waits until the ones
// in flight leave room, a share above the whole budget never fits, and a
// picture going away stops the wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "media/picture_decode_budget.h"

namespace {

TEST(PictureDecodeBudgetTest, AShareWaitsForRoomAndAStopEndsTheWait) {
  zvr_picture_decode_budget budget(100);
  const std::atomic<bool> never{false};
  EXPECT_FALSE(budget.take(101, never)) << "above the whole budget";
  ASSERT_TRUE(budget.take(60, never));

  std::atomic<bool> second_took{false};
  std::thread second([&] {
    second_took = budget.take(50, never);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(second_took.load()) << "60 + 50 do not fit in 100";
  budget.give_back(60);
  second.join();
  EXPECT_TRUE(second_took.load());
  EXPECT_EQ(budget.in_flight(), 50u);

  std::atomic<bool> stop{false};
  std::atomic<bool> third_took{true};
  std::thread third([&] { third_took = budget.take(80, stop); });
  stop = true;
  third.join();
  EXPECT_FALSE(third_took.load()) << "a picture going away stops waiting";
  EXPECT_EQ(budget.in_flight(), 50u);
  budget.give_back(50);
  EXPECT_EQ(budget.in_flight(), 0u);
}

TEST(PictureDecodeBudgetTest, AShareIsTheSourceAndWhatTheDecodeMakesOfIt) {
  zvr_picture::t_check header;
  header.width = 16000;
  header.height = 16000;
  header.bits_per_pixel = 24;
  const uint64_t source = 16000ull * 16000 * 3;
  // Shrunk to 1920 wide: the rescaler's rows of the new width, the small copies.
  EXPECT_EQ(picture_decode_bytes(header, true, 1920), source + 1920ull * 16000 * 4 + 1920ull * 1920 * 8);
  // Kept whole: the 32-bit form beside the source, then beside the delivered buffer.
  EXPECT_EQ(picture_decode_bytes(header, false, 0), 16000ull * 16000 * 8);
  // Within the shrink limit nothing is rescaled.
  header.width = header.height = 1000;
  EXPECT_EQ(picture_decode_bytes(header, true, 1920), 1000ull * 1000 * 8);
  EXPECT_TRUE(zvr_picture_decode_budget::instance().fits_at_all(picture_decode_bytes(header, true, 1920)));
}

}  // namespace
