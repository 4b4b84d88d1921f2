/*
 * Builds the OSC bundles that mirror the show's tracks, either as single control values or as one
 * compressed snapshot. osc_collect_values() gathers the current values, and osc_update_packet()
 * compares them with what the caller keeps in `sent` and packs the differences. A caller must hand
 * the same `sent` map to successive calls, since it is the only memory of what was already
 * handled. The snapshot functions keep no state.
 */
#include "net/osc_updates.h"

#include <stdexcept>
#include <tinyxml.h>
#include <wx/log.h>

#include <liblzf/lzf.h>
#include <osc/OscOutboundPacketStream.h>

#include "core/float_compare.h"
#include "net/osc_packets.h"
#include "net/osc_send_filter.h"

osc_values osc_collect_values(const osc_track_provider& provider) {
  const int count = provider.track_count();
  if (count < 1) throw std::runtime_error("no track");
  osc_values values;
  // Index 2 of 4 tracks gives 0.5; the check above keeps the divisor from being zero.
  values["/zvr/trackmanager"] = static_cast<float>(provider.active_track()) / static_cast<float>(count);
  for (int number = 1; number <= count; ++number)
    provider.collect_values(number, "/zvr/track/" + std::to_string(number) + "/", values);
  return values;
}

std::string osc_track_snapshot_xml(const TiXmlElement& track) {
  TiXmlDocument document;
  TiXmlElement root("ZorvanderPatch_V2_0");
  root.InsertEndChild(track);
  document.InsertEndChild(root);
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  document.Accept(&printer);
  return printer.Str();
}

std::vector<char> osc_track_snapshot_packet(const TiXmlElement& track) {
  const std::string text = osc_track_snapshot_xml(track);
  // Twice the text's size leaves room for text that hardly compresses: 300 bytes get 600.
  // lzf_compress returns 0 when the result does not fit.
  std::vector<char> compressed(text.size() * 2);
  const unsigned int size = text.empty() ? 0
                                         : lzf_compress(text.data(), static_cast<unsigned int>(text.size()),
                                                        compressed.data(), static_cast<unsigned int>(compressed.size()));
  if (size == 0) throw std::runtime_error("track snapshot does not compress");
  std::vector<char> buffer(osc_packet_capacity);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  p << osc::BeginBundleImmediate << osc::BeginMessage("/zvr/trackmanager")
    << osc::Blob(compressed.data(), static_cast<osc::osc_bundle_element_size_t>(size)) << osc::EndMessage
    << osc::EndBundle;
  buffer.resize(p.Size());
  return buffer;
}

osc_update_portion osc_update_packet(const osc_values& values, osc_values& sent, const std::string& filter) {
  osc_update_portion portion;
  std::vector<char> buffer(osc_packet_capacity);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  p << osc::BeginBundleImmediate;
  for (const auto& value : values) {
    // Tested before a message is added, so the bundle may end up larger than the limit by one
    // message. Entries not reached keep their old state in `sent` and are found again by the next
    // call.
    if (p.Size() > osc_update_portion_limit) break;
    const auto known = sent.find(value.first);
    // `sent` is left alone here, so small steps add up against the last stored value until they
    // count as a change.
    if (known != sent.end() && floats_equal(known->second, value.second)) continue;
    // Rejected values are stored too: not tested again until they change.
    if (osc_send_filter_passes(filter, value.first)) {
      p << osc::BeginMessage(value.first.c_str()) << value.second << osc::EndMessage;
      wxLogDebug("packet size after xml message(%s): %i", value.first.c_str(), static_cast<int>(p.Size()));
      ++portion.messages;
    }
    sent[value.first] = value.second;
  }
  p << osc::EndBundle;
  buffer.resize(p.Size());
  portion.packet = std::move(buffer);
  return portion;
}
