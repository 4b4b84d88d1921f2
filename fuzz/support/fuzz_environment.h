#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "test_environment.h"

namespace zvr_test {
class gl_test_window;
}

namespace zvr_fuzz {

// What a target needs of the toolkit.
enum class t_toolkit {
  base,     // strings, logs, XML: no display
  display,  // the GUI on the X display (dialogs, text controls, GL)
};

// Once, from LLVMFuzzerInitialize: a private scratch folder (resources linked
// to the build's own entries with an empty config/, and HOME below it; Mesa's
// disk cache off), removed at exit; the toolkit started as asked, with its
// records dropped and no dialog that could block. A display target without a
// reachable display, or whose toolkit cannot start on it, says so and exits
// with 3. With hold_settings the
// settings store is taken for the whole run, as the program holds it, so
// that the code under test does not read config.xml at every step.
void start_environment(const char* target, t_toolkit toolkit, bool hold_settings = true);

// Whether ZVR_FUZZ_LOG asks for the toolkit's records and the targets' own
// traces on stderr (for reading one input's run, not for fuzzing).
bool verbose();

// The scratch folder and its resources folder are those of the tests:
// zvr_test::scratch_directory() and zvr_test::resources_directory().

// Answers the next count modal boxes at once (and forgets older answers): an
// input may make the code under test ask the operator, who is not there.
void queue_dialog_answers(std::size_t count);

// Exits with a message when the window has no GL context (display targets
// draw through the tests' GL window, zvr_test::gl_test_window).
void require_gl(const zvr_test::gl_test_window& window, const char* target);

// Writes the bytes to a file, replacing it; false on failure.
bool write_file(const std::string& path, const uint8_t* data, std::size_t size);

}  // namespace zvr_fuzz
