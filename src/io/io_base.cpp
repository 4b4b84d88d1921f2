// The IO device base; filled in with the device list and event queue.
#include <cstddef>
