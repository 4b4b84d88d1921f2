#pragma once

class zvr_patch;
class zvr_playlistitem;

// A patch released on a playlist cell: each clip of its tracks goes into a
// free preload place with its layer's settings, and the cells from the
// target to the right become "Trigger Clip" cells of those places, one-shot,
// fading in and out by the patch's fade-in time. A warning box ends the
// conversion when the columns or the free places run out. Main thread.
void zvr_convert_patch_to_cells(zvr_playlistitem& cell, zvr_patch& patch);
