// The media server's answers to PNam, GELI and GEIn, and its ELUp: built
// field by field after a zero header placeholder that the header writer
// fills in last.
#include <algorithm>
#include <limits>
#include <string>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/strconv.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "filebrowser/file_info.h"
#include "io/io_dmx_citp_mediaserver.h"

namespace {

constexpr const char* k_section = "/io/dmx/artnet/";
// The program's version as the consoles see it.
constexpr const char* k_version_text = "5.2.22";
// Numbers of a field one byte wide: a count beyond it is cut to what fits
// rather than wrapped to a small number.
constexpr std::size_t k_byte_max = 255;

// Clamps at both ends, so 300 gives 255 and -4 gives 0. The two wider helpers below take unsigned
// values and cap only the top: a negative argument would turn into a huge number first and come
// out as the maximum.
uint8_t byte_of(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }
uint16_t u16_of(uint64_t v) { return static_cast<uint16_t>(std::min<uint64_t>(v, 0xFFFF)); }
uint32_t u32_of(uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFu)); }

void write_ucs2(citp_packet_stream& out, const wxString& text) { out.write_ucs2(zvr_citp::fit_ucs2(text)); }

// The last component of a path ("clips" of "/footage/clips").
wxString last_component(const wxString& path) {
  // An entry without a file, such as the clear-clip element, goes out with an empty name.
  if (path.empty()) return wxString();
  return wxFileName(path).GetFullName();
}

}  // namespace

namespace zvr_citp {

// With ultra the five blocks come first, one entry each, so the result has layer_count + 5
// entries. Channels count from 1. Blocks of 8, 16, 3, 32 and 64 start at 1, 9, 25, 28 and 60, and
// the layers follow from 124; at 20 channels each, the second is at 144. Without ultra the layers
// start at 1, 21, 41.
std::vector<int32_t> layer_first_channels(int32_t layer_count, int32_t channels_per_layer, bool ultra,
                                          int32_t cue, int32_t master, int32_t track, int32_t mapping,
                                          int32_t soft_mapping) {
  std::vector<int32_t> first;
  int32_t next = 1;
  if (ultra)
    for (const int32_t block : {cue, master, track, mapping, soft_mapping}) {
      first.push_back(next);
      next += block;
    }
  for (int32_t k = 0; k < layer_count; ++k) first.push_back(next + k * channels_per_layer);
  return first;
}

// The minor number is the part before the last dot, so the text needs three parts: "5.2.22" is cut
// to "5.2" and then to "2". A part that does not parse as a number leaves its 0.
void version_numbers(const wxString& version, int32_t& major, int32_t& minor) {
  long a = 0, b = 0;
  version.BeforeFirst('.').ToLong(&a);
  version.BeforeLast('.').AfterLast('.').ToLong(&b);
  major = static_cast<int32_t>(a);
  minor = static_cast<int32_t>(b);
}

std::uint64_t version_timestamp(int64_t modified) {
  // 2147483647 is the last time kept; one second more gives all bits set. 0 passes through
  // unchanged, and MEIn also sends 0 for an element without a path.
  if (modified < 0 || modified > std::numeric_limits<int32_t>::max()) return ~std::uint64_t{0};
  return static_cast<std::uint64_t>(modified);
}

wxString fit_ucs2(const wxString& text) {
  // 1024 bytes hold 511 units and the terminator.
  constexpr std::size_t k_units = 511;
  std::size_t units = 0;
  wxString out;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const wxUniChar c = *it;
    // A code point above 0xFFFF takes a surrogate pair. It is left out whole when only one unit is
    // free: after 510 units, 510 + 2 is over 511 and the text ends there.
    const std::size_t n = c.GetValue() > 0xFFFF ? 2 : 1;
    if (units + n > k_units) break;
    units += n;
    out += c;
  }
  return out;
}

}  // namespace zvr_citp

bool zvr_iodmx_citp_mediaserver::send_elup(std::uint8_t library_type, std::uint8_t library_number,
                                           std::uint8_t update_flags) {
  const citp_packet_stream out = zvr_citp::elup_packet(library_type, library_number, update_flags);
  wxLogDebug("zvr_iodmx_citp_mediaserver::send_elup for %d", static_cast<int>(library_number));
  return get_peer() && get_peer()->send(out);
}

// The console's name is only logged. The answer is two packets, PNam and then SInf, and SInf is
// tried even if PNam failed. The settings are read anew for each request, so a changed layer count
// shows in the next answer.
void zvr_iodmx_citp_mediaserver::On_Receive_PNam_Message(const citp_message& message) {
  const std::string console = message.text8(CITP_PINF_Header::size);
  log_info_text("CITP: receive PNam from " + wxString(console.c_str(), wxConvLibc));

  wxString name;
  int32_t layers = 0, per_layer = 0, cue = 0, master = 0, track = 0, mapping = 0, soft = 0;
  bool ultra = false;
  {
    SingletonAccessor<zvr_config> cfg;
    name = cfg->get_string(k_section, "citp_name", "Zorvander Mediaserver");
    layers = cfg->get_int(k_section, "citp_layercount", 8);
    per_layer = cfg->get_int(k_section, "citp_dmxchannelsperlayer", 20);
    ultra = cfg->get_bool(k_section, "citp_ultra", false);
    cue = cfg->get_int(k_section, "citp_dmxchannels_cue", 8);
    master = cfg->get_int(k_section, "citp_dmxchannels_master", 16);
    track = cfg->get_int(k_section, "citp_dmxchannels_track", 3);
    mapping = cfg->get_int(k_section, "citp_dmxchannels_mapping", 32);
    soft = cfg->get_int(k_section, "citp_dmxchannels_mapping_soft", 64);
  }

  citp_packet_stream pnam;
  pnam.write_zeros(CITP_PINF_Header::size);
  pnam.write_text8(name);
  write_pinf_header(pnam, citp_content_type("PNam"));
  if (!get_peer() || !get_peer()->send(pnam))
    wxLogDebug("zvr_iodmx_citp_mediaserver::On_Receive_PNam_Message send PNam fail");

  // LayerCount is one byte, the five blocks included.
  layers = std::clamp<int32_t>(layers, 0, ultra ? 250 : 255);
  const std::vector<int32_t> first =
      zvr_citp::layer_first_channels(layers, per_layer, ultra, cue, master, track, mapping, soft);
  int32_t major = 0, minor = 0;
  zvr_citp::version_numbers(k_version_text, major, minor);

  citp_packet_stream sinf;
  sinf.write_zeros(CITP_MSEX_Header::size);
  write_ucs2(sinf, name);
  sinf.write_u8(byte_of(major));
  sinf.write_u8(byte_of(minor));
  sinf.write_u8(byte_of(static_cast<int64_t>(first.size())));
  for (const int32_t channel : first) sinf.write_text8(wxString::Format("ArtNet/0/0/%d", channel));
  write_msex_header(sinf, citp_content_type("SInf"));
  if (!get_peer() || !get_peer()->send(sinf))
    wxLogDebug("zvr_iodmx_citp_mediaserver::On_Receive_PNam_Message send SInf fail");
}

// The numbers asked for are ignored: the answer is the whole list. While earlier requests wait for
// a crawl, a new one joins them even if the model has filled meanwhile, and all are answered
// together.
void zvr_iodmx_citp_mediaserver::On_Get_Media_Library_Information_Message(std::uint8_t, std::uint32_t,
                                                                         const std::vector<std::uint8_t>&) {
  {
    std::lock_guard<std::recursive_mutex> lock(library_mutex);
    if (!footage_libraries.empty() && waiting_requests_ == 0) {
      send_library_information(false);
      return;
    }
  }
  // An empty model: the worker crawls at once, so the frame does not walk
  // the footage folder; send_pending_replies answers once it is done.
  if (waiting_requests_++ == 0) {
    // Must be read before the crawl is requested: a worker that finished in between would already
    // be counted, and the target would lie one crawl too far. With 4 crawls done the answer waits
    // for the fifth.
    crawl_wanted_ = crawls_done_.load() + 1;
    {
      // Setting the flag under the mutex keeps it from falling between the worker's check and its
      // sleep, where the notify would be lost and the crawl would wait for the 250 ms timeout.
      std::lock_guard<std::mutex> lock(wake_mutex_);
      crawl_requested_ = true;
    }
    wake_.notify_all();
  }
}

void zvr_iodmx_citp_mediaserver::send_pending_replies() {
  // The worker raises crawls_done_ after the crawl returns, so its result is already in the model.
  // A crawl that found nothing is answered too, with a list of zero libraries.
  if (waiting_requests_ > 0 && crawls_done_.load() >= crawl_wanted_) {
    std::lock_guard<std::recursive_mutex> lock(library_mutex);
    send_library_information(true);
    // One ELIn per waiting request: of three, the first was answered with the announcement above
    // and this loop sends the other two.
    for (; waiting_requests_ > 1; --waiting_requests_) send_library_information(false);
    waiting_requests_ = 0;
  }
  for (const citp_packet_stream& packet : thumbnails_.take_finished()) {
    wxLogDebug("CITP_Mediaserver::parseCINFPacket send EThn");
    if (get_peer()) get_peer()->send(packet);
  }
}

void zvr_iodmx_citp_mediaserver::send_library_information(bool announce) {
  if (announce) {
    // One more than the list below can hold: the numbers 0 to 255 are 256 values and still fit the
    // byte.
    const std::size_t n = std::min(footage_libraries.size(), k_byte_max + 1);
    for (std::size_t i = 0; i < n; ++i) send_elup(1, static_cast<uint8_t>(i), 3);
  }

  citp_packet_stream out;
  out.write_zeros(CITP_MSEX_Header::size);
  out.write_u8(1);
  const std::size_t count = std::min(footage_libraries.size(), k_byte_max);
  out.write_u8(static_cast<uint8_t>(count));
  std::size_t written = 0;
  for (const auto& [number, elements] : footage_libraries) {
    // Stops at the count already written, so the entries match it: of 300 libraries the first 255
    // in key order are listed.
    if (written++ == count) break;
    const uint8_t n = static_cast<uint8_t>(number);  // library -1 (loose files) shows as 255
    // The number, then the lowest and highest DMX value that select it: one value per library.
    out.write_u8(n);
    out.write_u8(n);
    out.write_u8(n);
    if (elements.empty()) {
      write_ucs2(out, "(empty)");
    } else {
      const auto path = footage_library_paths.find(number);
      write_ucs2(out, path == footage_library_paths.end() ? wxString() : last_component(path->second));
    }
    out.write_u8(static_cast<uint8_t>(std::min(elements.size(), k_byte_max)));
  }
  write_msex_header(out, citp_content_type("ELIn"));
  wxLogDebug("CITP_Mediaserver::parseCINFPacket send ELin");
  if (get_peer()) get_peer()->send(out);
}

// All or nothing: one element still being probed drops the half-built packet, and an ELUp goes out
// instead. The lock is held to the end because elements refers into the shared map and
// is_live_library requires it.
void zvr_iodmx_citp_mediaserver::On_Get_Media_Information_Message(std::uint8_t library_number,
                                                                 std::uint8_t element_count, std::uint32_t,
                                                                 const std::vector<std::uint8_t>& element_numbers) {
  std::lock_guard<std::recursive_mutex> lock(library_mutex);
  const int32_t library = library_number;
  const auto fail = [&] {
    wxLogDebug("MEin fail for %d", library);
    send_elup(1, library_number, 3);
  };
  const auto lib = footage_libraries.find(library);
  if (lib == footage_libraries.end()) {
    log_info_text(wxString::Format("D001: On_Get_Media_Information_Message for unknown library %d", library));
    fail();
    return;
  }
  const t_footage_elements& elements = lib->second;

  // All elements, or only those the console names (the ones the library has).
  std::vector<int32_t> wanted;
  if (element_count == 0) {
    // Relies on elements numbered from 0 without gaps. With 0, 1 and 3 the size is 3, number 2 is
    // looked up in vain, and the whole reply turns into the ELUp.
    for (int32_t e = 0; e < static_cast<int32_t>(std::min(elements.size(), k_byte_max)); ++e) wanted.push_back(e);
  } else {
    for (const uint8_t e : element_numbers)
      if (elements.count(e)) wanted.push_back(e);
  }

  const bool live = is_live_library(library);
  citp_packet_stream out;
  out.write_zeros(CITP_MSEX_Header::size);
  out.write_u8(library_number);
  out.write_u8(static_cast<uint8_t>(wanted.size()));
  for (const int32_t e : wanted) {
    const auto found = elements.find(e);
    if (found == elements.end()) {
      fail();
      return;
    }
    // Live devices and the clear-clip entry keep this default record; the file browser is not
    // asked about them.
    zvr_fileinfo record;
    if (live) {
      wxLogDebug("CITP: GEin for Live Media");
    } else if (!found->second.empty()) {
      record = browser_fileinfo(found->second);
      // A file the browser could not probe is answered by its name alone;
      // only one still being worked out makes the console ask again.
      if (!record.valid && record.pending) {
        wxLogDebug("CITP: No GEin, !me.initialized");
        fail();
        return;
      }
      // Starts from a fresh record so that no half-probed size or frame count is sent; the
      // modified time is carried over to keep the version steady.
      if (!record.valid) {
        zvr_fileinfo failed;
        failed.path = found->second;
        failed.modified = record.modified;
        record = failed;
      }
    }
    out.write_u8(static_cast<uint8_t>(e));
    out.write_u8(static_cast<uint8_t>(e));
    out.write_u8(static_cast<uint8_t>(e));
    write_ucs2(out, last_component(record.path));
    // The file's own time, so an unchanged file keeps its version.
    out.write_u64(record.path.empty() ? 0 : zvr_citp::version_timestamp(record.modified));
    // Values too big for their field are capped, not wrapped: a width of 70000 is sent as 65535,
    // where a plain cast would give 4464.
    out.write_u16(u16_of(record.width));
    out.write_u16(u16_of(record.height));
    out.write_u32(u32_of(record.frames));
    out.write_u8(static_cast<uint8_t>(std::min<uint64_t>(record.fps, 255)));
  }
  write_msex_header(out, citp_content_type("MEIn"));
  wxLogDebug("CITP_Mediaserver::parseCINFPacket send MEin for %d", library);
  if (get_peer()) get_peer()->send(out);
}
