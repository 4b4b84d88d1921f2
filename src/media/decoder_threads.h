#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

// Owns the threads of movie decoders, so that none outlives the program:
// a thread that has ended is joined when the next one starts, and join_all
// (the program's shut-down, and the owner's destructor among the statics)
// waits for every one without a time limit. The owner is made after the
// statics of the singletons a decoder uses, so it goes before them.
class zvr_decoder_threads {
 public:
  static zvr_decoder_threads& instance();
  ~zvr_decoder_threads();
  zvr_decoder_threads(const zvr_decoder_threads&) = delete;
  zvr_decoder_threads& operator=(const zvr_decoder_threads&) = delete;

  // Runs `body` on a new thread; false when none could be made.
  bool start(std::function<void()> body);
  // Main thread: asks every thread to end (ending() is true meanwhile) and
  // joins each; threads started later run as usual.
  void join_all();
  // True while join_all waits: a decoder that still has work ends it.
  bool ending() const { return ending_.load(); }
  // Threads started and not yet joined, ended ones included.
  int32_t unjoined_count();

 private:
  zvr_decoder_threads();
  struct t_entry {
    std::thread thread;
    std::atomic<bool> done{false};  // written by the thread as its last step
  };
  void join_ended();  // under mutex_

  std::mutex mutex_;             // guards threads_
  std::list<t_entry> threads_;   // a list: an entry stays where its thread sees it
  std::atomic<bool> ending_{false};  // written by join_all, read by the threads
};
