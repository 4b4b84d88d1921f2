#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

class TiXmlElement;

// Control values by OSC address, in byte order of the addresses.
using osc_values = std::map<std::string, float>;

// What the track updates read from the show: installed by the show model.
// Any of these may throw when a track is gone; the updates of that frame
// are then dropped.
struct osc_track_provider {
  std::function<int()> track_count;
  std::function<int()> active_track;  // the active track's index
  // Adds the current values of track `number` (from 1) under `prefix`.
  std::function<void(int number, const std::string& prefix, osc_values& values)> collect_values;
  // Writes the active track's layers into `track` ("Track").
  std::function<void(TiXmlElement& track)> save_active_layers;
};

// Every value to mirror: "/zvr/trackmanager" (active / count) and each
// track's controls under "/zvr/track/<number>/". Throws when the show has no
// track.
osc_values osc_collect_values(const osc_track_provider& provider);

// The document "ZorvanderPatch_V2_0" holding a copy of `track`, as compact
// text without declaration.
std::string osc_track_snapshot_xml(const TiXmlElement& track);
// "/zvr/trackmanager" with the LZF-compressed snapshot text as its blob.
std::vector<char> osc_track_snapshot_packet(const TiXmlElement& track);

// One frame's portion of changed values.
struct osc_update_portion {
  std::vector<char> packet;  // the finished bundle
  int messages = 0;          // values in it; the bundle goes out only when > 0
};
// Walks `values` in order, stopping before an entry once the bundle is over
// osc_update_portion_limit bytes. A value within FLT_EPSILON of the one in
// `sent` is skipped; others are stored in `sent` and, when `filter` lets
// their address pass, added.
constexpr std::size_t osc_update_portion_limit = 1399;
osc_update_portion osc_update_packet(const osc_values& values, osc_values& sent, const std::string& filter);
