#pragma once
#include <mutex>

// One output channel of the open stream, owned by the audio manager's channel
// list. Its mutex guards the sound queues that the mixer keeps per channel;
// recursive because the mixer's removal step locks it again while it holds it.
struct t_audiochannel {
  std::recursive_mutex mutex;
};
