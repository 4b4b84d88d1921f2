// A job made from a path, and the event types that exist before any window.
#include <gtest/gtest.h>

#include "standalone_encoder/compression_task.h"

// Reads back the starting values of one job and compares five event types pair by pair.
TEST(CompressionTask, ANewJobIsFastWaitingAtThirtyFramesWithoutOverwrite) {
  const compressiontask job("/media/clip.mov");
  EXPECT_EQ(job.filename, "/media/clip.mov");
  EXPECT_EQ(job.quality, compressiontask::fast);
  EXPECT_EQ(job.state, compressiontask::waiting);
  // fps_index is a position in the rate table, not a rate, so it is looked up before comparing.
  EXPECT_EQ(zvrse_frame_rates[job.fps_index], 30);
  EXPECT_FALSE(job.overwrite);
  EXPECT_EQ(job.estimated_ms, 0);
  EXPECT_EQ(job.remaining_ms, 0);
}

TEST(CompressionTask, TheFiveEventTypesAreDistinct) {
  const wxEventType types[] = {zvrse_evt_jobs_changed, zvrse_evt_remaining_text, zvrse_evt_status_text,
                               zvrse_evt_job_error, zvrse_evt_all_done};
  // Starting j at i + 1 compares each pair once, 10 in all.
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t j = i + 1; j < 5; ++j) EXPECT_NE(types[i], types[j]);
}
