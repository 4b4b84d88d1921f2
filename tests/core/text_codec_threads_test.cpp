#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "core/text_codec.h"

// One string shared by threads that all convert it (a picture folder's file
// list, read by the main thread and the cache writer): each gets the same
// bytes and none writes into the shared string.
TEST(TextCodecThreads, OneSharedStringConvertsOnManyThreads) {
  const wxString shared = wxString::FromUTF8("/media/Fotos/Stra\xC3\x9F" "e_0001.png");
  const std::string expected = "/media/Fotos/Stra\xC3\x9F" "e_0001.png";
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) wrong[static_cast<size_t>(t)] += to_bytes(shared) != expected;
    });
  for (std::thread& th : threads) th.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}
