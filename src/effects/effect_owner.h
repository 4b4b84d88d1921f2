#pragma once
#include <cstdint>

// Type ids of the widgets that own effect passes.
namespace effect_owner_type {
inline constexpr int32_t renderer = 6;
inline constexpr int32_t preload_clip = 13;
inline constexpr int32_t clip = 58;
}  // namespace effect_owner_type

// What a pass needs of a clip-like owner (type ids 58 clip and 13 preload
// clip) beyond its widget part. Clips implement it; the host reaches it from
// the owner widget by a cast, so other owners need nothing.
class zvr_effect_clip_owner {
 public:
  virtual ~zvr_effect_clip_owner() = default;
  // The clip's current position in frames (`currentFrame`, unrounded).
  virtual float effect_frame_position() const = 0;
  // A preload clip's open settings view; clips answer false.
  virtual bool effect_settings_open() const { return false; }
};
