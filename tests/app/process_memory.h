#pragma once
#include <string>

namespace zvr_test {

// A field of /proc/self/status in kB; -1 when there is none.
long status_kb(const std::string& field);
// The peak resident size starts again from the present one.
bool reset_peak();

// How far the peak may rise over a refused huge request: a few MB, though a
// sanitizer's own shadow memory and quarantine grow by about 130 MB meanwhile.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZVR_PEAK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZVR_PEAK_SANITIZED 1
#endif
#ifdef ZVR_PEAK_SANITIZED
inline constexpr long refused_request_peak_kb = 256 * 1024;
// What a sanitizer keeps of memory the program gave back (its quarantine
// holds freed blocks; malloc_trim does not reach its allocator).
inline constexpr long sanitizer_kept_kb = 256 * 1024;
#else
inline constexpr long refused_request_peak_kb = 16 * 1024;
inline constexpr long sanitizer_kept_kb = 0;
#endif

}  // namespace zvr_test
