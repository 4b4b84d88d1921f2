#pragma once
// The clip list moved to the show editor's library.
#include "ui/editor_clips.h"
