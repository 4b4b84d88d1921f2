#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The shared-memory segments of the video-matrix bridge, used alike by the
// plug-in that writes frames (inside the patching host's process) and by the
// program that reads them. A segment is a file of this user in a folder only
// this user can enter, mapped shared; behind the bytes the caller asked for
// lies a trailer with a process-shared robust mutex (the segment's lock)
// and a frame serial. The lock is only ever tried, never waited for, and is
// released only by the side that took it; a holder that dies is noticed by
// the next try, which then takes it.
namespace zvr_platform {

enum class segment_fault {
  none,
  folder,     // the private folder cannot be made, or is not a folder of this user alone
  name,       // the name would leave the folder
  missing,    // asked for an existing segment, and there is none
  not_plain,  // a link, folder or device at the segment's path
  foreign,    // not this user's file, or shorter than the segment
  create,     // the file cannot be made, sized or mapped
};

// The coded text of a fault ("B002: ..."), empty for none.
std::string describe(segment_fault fault, const std::string& path);

// The folder of the bridge's segments, ending in '/': $ZVR_BRIDGE_DIR when
// set, else "zorvander-bridge" in $XDG_RUNTIME_DIR, else
// "/tmp/zorvander-bridge-<uid>". Made with mode 0700 when missing; empty when
// what is there is not a real folder of this user that others cannot enter.
std::string bridge_folder();

class shared_segment {
 public:
  enum class opening { create_or_open, existing_only };
  static constexpr std::size_t trailer_length = 128;

  shared_segment() = default;
  ~shared_segment();
  shared_segment(const shared_segment&) = delete;
  shared_segment& operator=(const shared_segment&) = delete;

  // Maps folder + name with `length` usable bytes. A new file is made under
  // a temporary name, given its zero bytes and its lock, and only then
  // linked at its name, so nobody sees one half made; an existing one is
  // opened without following links and must be a regular file of this user
  // holding at least the whole segment. Closes what was open first.
  segment_fault open(const std::string& folder, const std::string& name, std::size_t length, opening how);
  void close();

  bool is_open() const { return mapping != nullptr; }
  bool existed_before() const { return existed; }
  uint8_t* data() const { return mapping; }
  std::size_t size() const { return length; }
  const std::string& file_path() const { return path; }

  // True when this side now holds the lock; then unlock once, from the
  // same thread. False too when the file no longer holds the segment.
  bool try_lock();
  void unlock();
  bool held() const { return holding; }

  // Counts the frames written; read and bumped with the lock held.
  uint32_t serial() const;
  void bump_serial();

  // The file still holds the whole segment: reading a mapping past a file
  // that someone shrank would fault.
  bool intact() const;

 private:
  segment_fault open_existing(int& fd) const;
  segment_fault create_new(const std::string& folder, const std::string& name, int& fd);
  std::size_t file_length() const;

  std::string path;
  std::size_t length = 0;   // usable bytes, before the trailer
  uint8_t* mapping = nullptr;
  int descriptor = -1;      // kept for intact()
  bool existed = false;
  bool holding = false;     // this object holds the lock
};

}  // namespace zvr_platform
