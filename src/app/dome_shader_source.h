#pragma once

// The fragment texts of the keystone pass's two fixed programs. They are
// compared with the shader cache by their exact text, so they never change.

// Warps the element picture "fbo_content" through the warp map, multiplies
// it by the blend map and screens the black-level map on top; "rendersize"
// is the output's pixel size.
extern const char* const dome_fragment_source;

// Multiplies the picture at the fragment's window position (TSAMP0) by the
// mask at the element's texture coordinates (TSAMP1).
extern const char* const bitmask_fragment_source;
