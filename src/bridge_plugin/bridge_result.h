#pragma once
#include <cstdint>

// The host's four-character result codes as the bridge plug-in returns them.
namespace bridge_result {
inline constexpr int32_t taken = 0;
inline constexpr int32_t busy = 0x45524F52;          // EROR: the control lock is held elsewhere
inline constexpr int32_t no_matrix = 0x494E5650;     // INVP
inline constexpr int32_t no_data = 0x494E5649;       // INVI
inline constexpr int32_t not_char = 0x4D535450;      // MSTP
inline constexpr int32_t not_4_planes = 0x4D53504C;  // MSPL
inline constexpr int32_t not_2_dims = 0x4D53444D;    // MSDM
inline constexpr int32_t too_large = 0x4F424E44;     // OBND: a side of 1024 or more
}  // namespace bridge_result
