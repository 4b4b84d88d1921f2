/*
 * Checks the store that stands between those who ask for file records and the probe that makes
 * them. get_fileinfo answers from the store or queues the path, and finish delivers the result and
 * takes the path off the queue. The tests play both sides on one thread, so each order of calls is
 * fixed. Records, thumbnails, failures and waiting requests have separate bounds.
 */
#include <gtest/gtest.h>

#include "filebrowser/file_info_store.h"

namespace {

zvr_fileinfo finished(const wxString& path) {
  zvr_fileinfo r;
  r.valid = 1;
  r.path = path;
  r.pixel_bytes = zvr_fileinfo::k_pixel_bytes;
  // The trailing parentheses set the bytes to zero, so no test reads indeterminate memory.
  r.pixels.reset(new unsigned char[zvr_fileinfo::k_pixel_bytes]());
  return r;
}

}  // namespace

TEST(FileInfoStore, QueuesInBytewiseOrderOnceAndClearsOnRequest) {
  zvr_fileinfo_store store;
  for (const char* p : {"/m/b.mov", "/m/a.mov", "/m/b.mov", ""}) EXPECT_EQ(store.get_fileinfo(p).valid, 0u);
  EXPECT_EQ(store.pending_count(), 2u) << "a path queued twice is held once; empty is never queued";
  wxString first;
  ASSERT_TRUE(store.first_request(first));
  // b.mov was asked for first, yet a.mov is handed out: the order follows the path's bytes, not
  // the time of asking.
  EXPECT_EQ(first, "/m/a.mov");
  // This text is not looked up as a path; it empties the queue.
  store.get_fileinfo("clear_fileinfo_request");
  EXPECT_FALSE(store.first_request(first));
}

TEST(FileInfoStore, HandsOutCopiesThatShareButDoNotOwnThePixels) {
  zvr_fileinfo_store store;
  store.get_fileinfo("/m/a.mov");
  zvr_fileinfo r = finished("/m/a.mov");
  // Set to 1 so that the 0 in the copy below must come from the store.
  r.owns_pixels = 1;
  store.finish("/m/a.mov", r);
  EXPECT_EQ(store.pending_count(), 0u);
  const zvr_fileinfo copy = store.get_fileinfo("/m/a.mov");
  EXPECT_EQ(copy.valid, 1u);
  EXPECT_EQ(copy.owns_pixels, 0u);
  EXPECT_EQ(copy.pixels.get(), r.pixels.get());
}

TEST(FileInfoStore, AnswersAFailedProbeAsFailedWithoutQueueingItAgain) {
  zvr_fileinfo_store store;
  store.get_fileinfo("/m/bad.mov");
  zvr_fileinfo failed;
  failed.path = "/m/bad.mov";
  failed.modified = 77;
  // Together with the path and time, this marks a probe that ended without a result, unlike the
  // blank record used for the vanished file below.
  failed.pending = 0;
  store.finish("/m/bad.mov", failed);
  EXPECT_EQ(store.pending_count(), 0u);
  const zvr_fileinfo answer = store.get_fileinfo("/m/bad.mov");
  EXPECT_EQ(answer.valid, 0u);
  EXPECT_EQ(answer.pending, 0u) << "a waiting reader must learn that it failed";
  EXPECT_EQ(answer.modified, 77);
  EXPECT_EQ(store.pending_count(), 0u);
  // A path that vanished (no file) is no failure: it is asked again.
  store.get_fileinfo("/m/gone.mov");
  store.finish("/m/gone.mov", zvr_fileinfo());
  EXPECT_EQ(store.get_fileinfo("/m/gone.mov").pending, 1u);
  EXPECT_EQ(store.pending_count(), 1u);
  // A later good probe (the file was replaced) wins over the failure.
  store.finish("/m/bad.mov", finished("/m/bad.mov"));
  EXPECT_EQ(store.get_fileinfo("/m/bad.mov").valid, 1u);
  EXPECT_EQ(store.failed_count(), 0u);

  zvr_fileinfo_store bounded;
  // Five failures more than the bound, so the first five, numbered 0 to 4, must be dropped.
  for (size_t i = 0; i < zvr_fileinfo_store::k_max_failed + 5; ++i) {
    failed.path = wxString::Format("/m/%06zu.bad", i);
    bounded.finish(failed.path, failed);
  }
  EXPECT_EQ(bounded.failed_count(), zvr_fileinfo_store::k_max_failed);
  EXPECT_EQ(bounded.get_fileinfo("/m/000000.bad").pending, 1u) << "the oldest failure was forgotten";
}

TEST(FileInfoStore, KeepsTheRecordsOfLibrariesBeyondAThousandFilesAndBoundsOnlyTheirThumbnails) {
  // A crawl asks for every file in turn, again and again: with more files
  // than the store keeps, each pass would push out the records it needs next.
  zvr_fileinfo_store store;
  auto path = [](size_t i) { return wxString::Format("/m/%05zu.mov", i); };
  const size_t files = 3000;
  for (size_t i = 0; i < files; ++i) store.finish(path(i), finished(path(i)));
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < files; ++i) ASSERT_EQ(store.get_fileinfo(path(i)).valid, 1u) << path(i);
  EXPECT_EQ(store.pending_count(), 0u) << "nothing probed again";
  EXPECT_EQ(store.record_count(), files);
  // Thumbnails have their own, smaller bound. The records of the files stay complete apart from
  // their pixels.
  EXPECT_EQ(store.thumbnail_count(), zvr_fileinfo_store::k_max_thumbnails);
  EXPECT_FALSE(store.get_fileinfo(path(0)).pixels) << "least recently used: its thumbnail went to its cache file";
  EXPECT_TRUE(store.get_fileinfo(path(files - 1)).pixels);
}

TEST(FileInfoStore, KeepsAtMostItsBoundOfRecordsLettingTheLeastRecentlyUsedGo) {
  zvr_fileinfo_store store;
  auto path = [](size_t i) { return wxString::Format("/m/%05zu.mov", i); };
  zvr_fileinfo bare;  // no pixels: the bound of records alone
  bare.valid = 1;
  store.finish(path(0), finished(path(0)));
  const zvr_fileinfo held = store.get_fileinfo(path(0));
  // With path 0 this makes exactly k_max_records, so nothing has been pushed out yet.
  for (size_t i = 1; i < zvr_fileinfo_store::k_max_records; ++i) store.finish(path(i), bare);
  // Asking counts as use and makes path 1 the oldest, so the next record pushes that one out
  // instead of path 0.
  EXPECT_EQ(store.get_fileinfo(path(0)).valid, 1u);  // now the most recently used
  store.finish(path(99999), bare);
  EXPECT_EQ(store.record_count(), zvr_fileinfo_store::k_max_records);
  EXPECT_EQ(store.get_fileinfo(path(0)).valid, 1u) << "used lately, kept";
  EXPECT_EQ(store.get_fileinfo(path(1)).valid, 0u) << "the least recently used went";
  held.pixels[0] = 1;  // a copy handed out keeps its pixels alive
  EXPECT_EQ(held.pixels[0], 1);

  zvr_fileinfo_store queue;
  // Ten requests beyond the bound do not make the queue grow.
  for (size_t i = 0; i < zvr_fileinfo_store::k_max_pending + 10; ++i) queue.get_fileinfo(path(i));
  EXPECT_EQ(queue.pending_count(), zvr_fileinfo_store::k_max_pending);
}
