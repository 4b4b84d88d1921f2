#pragma once

// The show's frame rate: "framerate" under "/performance/" (default 25).
int configured_framerate();
