#include "media/decoder_threads.h"

#include <exception>
#include <utility>

#include "core/heapmanager.h"
#include "core/singleton.h"
#include "media/audio_manager.h"

zvr_decoder_threads& zvr_decoder_threads::instance() {
  static zvr_decoder_threads owner;
  return owner;
}

zvr_decoder_threads::zvr_decoder_threads() {
  // The statics of the singletons a decoder takes are made first, so they
  // are destroyed after this owner has joined its threads.
  Singleton<zvr_heapmanager>::exists();
  Singleton<zvr_audiomanager>::exists();
}

zvr_decoder_threads::~zvr_decoder_threads() { join_all(); }

bool zvr_decoder_threads::start(std::function<void()> body) {
  std::lock_guard<std::mutex> lock(mutex_);
  join_ended();
  threads_.emplace_back();
  t_entry& entry = threads_.back();
  try {
    entry.thread = std::thread([&entry, body = std::move(body)] {
      body();
      entry.done.store(true);
    });
  } catch (const std::exception&) {
    threads_.pop_back();
    return false;
  }
  return true;
}

void zvr_decoder_threads::join_ended() {
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->done.load()) {
      it->thread.join();  // it has left its body: this returns at once
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
}

void zvr_decoder_threads::join_all() {
  std::list<t_entry> doomed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    doomed.splice(doomed.end(), threads_);
  }
  if (doomed.empty()) return;
  ending_.store(true);
  for (t_entry& entry : doomed) entry.thread.join();
  ending_.store(false);
}

int32_t zvr_decoder_threads::unjoined_count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int32_t>(threads_.size());
}
