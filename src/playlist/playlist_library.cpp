// The playlist library: the cue grid, its cells and their playback.
