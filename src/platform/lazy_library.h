#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The libraries only some operator actions need (the movie reader and
// encoder, the camera solver, HTTPS and hashing, the map-line scripts) are
// loaded at their first call instead of at start-up: the program calls stubs
// of their functions (made at build time by cmake/lazy_library_stubs.py),
// which resolve here.

// What a stub file holds of one library.
struct t_lazy_library {
  const char* soname;
  const char* names;         // the function names, each ended by a zero byte
  const uint32_t* offsets;   // of each name in names
  void** slots;              // the resolved addresses, 0 until the first call
};

// Loads the library when it is not yet loaded, looks up function `index`,
// keeps its address in its slot and returns it. A library or function that
// cannot be found ends the process with "LZ001"/"LZ002" on stderr: the call
// cannot go on. Any thread.
extern "C" void* zvr_lazy_resolve(const t_lazy_library* library, uint64_t index);

// The address of an object (not a function) of the library, loading it
// first; ends the process as above when either is missing. Any thread.
void* lazy_library_object(const t_lazy_library& library, const char* name);

// Whether the library of this SONAME was loaded through a stub in this run.
bool lazy_library_loaded(const char* soname);

// What the program's actions need of the lazily loaded libraries. The
// movies group (the reader, the file information, the network stream) is all
// of FFmpeg; the capture conversion needs only its codecs, utilities and
// scaler.
enum class t_lazy_group { movies, picture_conversion, camera_calibration, https, scripts };

// Whether every library of the group can be loaded, loading (and keeping)
// those not loaded yet; a library found broken before is not tried again.
// False gives "<SONAME>: <the loader's reason>" in `why`. An action calls this
// before its first call into the group and fails with its coded message when
// false: a stub cannot return an error, it ends the process. Any thread.
// Without the stubs (the libraries are linked as usual) always true.
bool lazy_group_usable(t_lazy_group group, std::string* why = nullptr);

// The SONAMEs of every lazily loaded library, each once; empty without the
// stubs. Any thread.
std::vector<std::string> lazy_library_sonames();

// Takes another process's finding (the start-up probe) that the library of
// this SONAME cannot be loaded: lazy_group_usable answers false for its
// groups from then on without trying it here. An empty reason takes the
// finding back (tests). Any thread.
void lazy_library_mark_broken(const std::string& soname, const std::string& reason);

// What cannot run without the library of this SONAME, for the operator
// ("movies and the network stream, the capture"); empty for an unknown one.
std::string lazy_library_users(const std::string& soname);
