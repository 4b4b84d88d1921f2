#pragma once

// Keeps the C library's allocator from giving freed frame-sized blocks back
// to the kernel at once: a picture buffer freed every frame (the GL driver's
// pixel buffers among them) is then reused instead of being faulted in anew.
// Call once, early in main().
void zvr_tune_allocator();
