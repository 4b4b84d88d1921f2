#pragma once

// The media cache's share of the frame handler's work, on the main thread
// with the GL context current; each does nothing while no media cache exists.

// Once a second, after the allocator's trim: under memory pressure, frame
// copies above the budget are emptied, the cache chunks of cached media
// that no clip uses are unloaded, and then, while the excess lasts, the
// chunks of used media that none of their clips still needs.
void zvr_media_memory_upkeep();

// After a canvas changed size: the one-pass pooled textures go back to the
// pool, the per-frame media service runs once, and the free textures are
// deleted.
void zvr_release_pooled_textures();
