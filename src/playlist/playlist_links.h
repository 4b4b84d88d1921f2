#pragma once
#include <functional>

#include <wx/string.h>

class zvr_playlist;

// What the rest of the program reaches of the playlist: the resolver's
// "/zvr/playlist/..." branch, the playlist wizard's target and the MIDI
// device's time code. The start-up installs them once the playlist exists
// and removes them before deleting it.
void install_playlist_links(zvr_playlist& playlist);
void remove_playlist_links();

// Runs fn with the playlist while one is installed, under the lock that
// remove_playlist_links takes: safe from the MIDI thread, which must not
// reach a playlist that is being deleted. Nothing without a playlist.
void zvr_with_playlist(const std::function<void(zvr_playlist&)>& fn);

// The MIDI device's time code entries: the running time code, and a full
// frame (reset, start time, rewind on the next frame).
void playlist_midi_timecode(const wxString& text);
void playlist_midi_full_frame(const wxString& text);
