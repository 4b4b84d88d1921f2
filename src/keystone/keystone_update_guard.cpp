/*
 * Defines the shared nesting counter, which starts at 0, unguarded.
 */
#include "keystone/keystone_update_guard.h"

int32_t keystone_update_guard = 0;
