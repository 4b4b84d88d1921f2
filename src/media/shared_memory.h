#pragma once
#include <cstdint>
#include <string>

#include <semaphore.h>

// One named shared-memory segment as this process sees it: the regular file
// "/tmp/" + name mapped shared for reading and writing, and the named
// semaphore of the same name that both sides use as a non-blocking lock
// (try_lock / unlock; nobody waits). Another process (a bridge writer) opens
// the same file and semaphore. Nothing here ever removes either.
//
// Files are created exclusively, without following links, readable and
// writable by the owner only; an existing file is used only when it is a
// regular file of this user holding at least the mapped length, so a
// segment planted by someone else or shorter than asked is refused rather
// than read past its end. One thread at a time uses an object.
class IPCMemory {
 public:
  IPCMemory() = default;
  // Clears every field, then Create.
  IPCMemory(const std::string& name, int32_t length, int32_t mode = -1);
  ~IPCMemory();
  IPCMemory(const IPCMemory&) = delete;
  IPCMemory& operator=(const IPCMemory&) = delete;

  // Opens or creates the segment and its semaphore and posts the semaphore
  // once (an opening frees a semaphore left taken by a process that ended
  // holding it). False, with nothing held, when the name is refused, the
  // file cannot be used or mapped, or the semaphore cannot be opened.
  bool Create(const std::string& name, int32_t length, int32_t mode = -1);

  // sem_trywait: true when this side may now touch the bytes; then unlock
  // exactly once.
  bool try_lock();
  void unlock();

  // The file still holds the mapped length: a writer that shrank it would
  // make reading the mapping fault.
  bool intact() const;

  bool is_valid() const { return valid; }
  // The file was there, as a regular file, before this opening.
  bool existed_before() const { return existed; }
  uint8_t* data() const { return mapping; }
  int32_t size() const { return length; }
  const std::string& file_path() const { return path; }

  // A segment name that stays one file directly in the folder and is a
  // valid semaphore name: not empty, at most max_name_length bytes, no "/",
  // no "..", no control characters.
  static bool is_safe_name(const std::string& name);
  static constexpr std::size_t max_name_length = 250;  // the semaphore's file adds "sem."
  static constexpr const char* folder = "/tmp/";

 private:
  void release();
  // The descriptor of the segment file, opened or created; -1 on refusal.
  int open_file(int32_t wanted_length);

  std::string path;          // folder + name
  bool existed = false;
  bool valid = false;
  int32_t length = 0;        // bytes mapped
  int32_t mode = -1;         // as passed to Create; not read
  uint8_t* mapping = nullptr;
  sem_t* mSemaphoreID = nullptr;
  // Kept open so that intact() can ask the file its size.
  int descriptor = -1;
};
