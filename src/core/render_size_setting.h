#pragma once

// The render size the output settings give ("/windows/out/"): "rendersizeX"
// x "rendersizeY" when "use_different_rendersize" is on, else the output
// window's stored "sizeX" x "sizeY"; at least 1 x 1. For code that has no
// output window to ask.
void configured_render_size(int& width, int& height);

// Whether "use_different_rendersize" under "/windows/out/" is on.
bool render_size_differs_from_output();
