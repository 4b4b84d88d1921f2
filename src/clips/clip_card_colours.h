#pragma once
#include "core/gl_state_cache.h"

// The colours of the clip card, its settings panel and media page; every
// one is set through the colour cache.
namespace clip_card_colours {
// A clip that is not on the active layer.
inline constexpr t_color4f outline{0.8f, 0.8f, 0.8f, 0.8f};
// Where a pressed card was picked up.
inline constexpr t_color4f pickup_outline{0.75f, 0.75f, 0.75f, 1.0f};
// Sliders, buttons and choices.
inline constexpr t_color4f control{0.45f, 0.45f, 0.45f, 1.0f};
inline constexpr t_color4f body{0.25f, 0.25f, 0.25f, 1.0f};
inline constexpr t_color4f label{0.55f, 0.55f, 0.55f, 1.0f};
// The active layer's clip, the active tab or effect slot, the reload button.
inline constexpr t_color4f active{0.6f, 0.0f, 0.0f, 1.0f};
// The media information lines draw no background.
inline constexpr t_color4f none{0.0f, 0.0f, 0.0f, 0.0f};
}  // namespace clip_card_colours
