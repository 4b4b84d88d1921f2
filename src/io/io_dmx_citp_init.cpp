// Building and tearing down the CITP side of the DMX device: the beacon,
// the TCP peer and the media server, and what the clips reach of it.
#include <memory>

#include "clips/clip_links.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "filebrowser/file_browser.h"
#include "io/io_dmx.h"
#include "io/io_dmx_citp.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "net/citp_beacon.h"
#include "net/listen_address.h"

namespace {

constexpr const char* k_section = "/io/dmx/artnet/";
constexpr const char* k_state = "Running";

// Main thread: citp_init and the DMX device's end write them, the frame
// dispatch and the console callbacks read them.
std::unique_ptr<CITP_MasterNode> g_master_node;
std::unique_ptr<CITP_Peer> g_peer;
std::unique_ptr<zvr_iodmx_citp_mediaserver> g_media_server;
// The file-information service the replies read, when no file browser of
// the program provides one; made and ended with the media server.
std::unique_ptr<zvr_filebrowser> g_file_information;
// The coded message of the last citp_init that failed; empty after one that worked.
wxString g_last_error;

// The objects in the reverse order of their making: the server's worker
// is joined here; the peer goes right after the handler registered with it.
void citp_shutdown_objects() {
  g_media_server.reset();
  g_master_node.reset();
  g_peer.reset();
  g_file_information.reset();
}

}  // namespace

const wxString& citp_last_error() { return g_last_error; }

CITP_MasterNode* citp_master_node() { return g_master_node.get(); }
CITP_Peer* citp_peer() { return g_peer.get(); }
zvr_iodmx_citp_mediaserver* citp_media_server() { return g_media_server.get(); }

std::vector<t_citp_video_source>& zvr_iodmx::citp_video_sources() {
  static std::vector<t_citp_video_source> sources;  // main thread
  return sources;
}

void zvr_iodmx::citp_shutdown() {
  g_last_error.clear();
  citp_shutdown_objects();
}

void install_citp_clip_links() {
  t_clip_links& links = clip_links();
  links.citp_media_server_running = [] { return g_media_server != nullptr; };
  links.media_library_path = [](int32_t folder, int32_t file) {
    return g_media_server ? zvr_iodmx_citp_mediaserver::element_path(folder, file) : wxString();
  };
}

void remove_citp_clip_links() {
  t_clip_links& links = clip_links();
  links.citp_media_server_running = nullptr;
  links.media_library_path = nullptr;
}

bool zvr_iodmx::citp_init() {
  citp_shutdown();
  g_last_error.clear();
  int port = 0;
  int width = 0, height = 0;
  wxString name, network_interface, listen_address;
  {
    SingletonAccessor<zvr_config> cfg;
    port = cfg->get_int(k_section, "citp_tcp_port", 60000);
    name = cfg->get_string(k_section, "citp_name", "Zorvander Mediaserver");
    network_interface = cfg->get_string(k_section, "networkinterface", "2.0.0.2");
    listen_address = cfg->get_string(zvr_listen_address_section, zvr_listen_address_key, "");
    width = cfg->get_int(k_section, "citp_videostream_preferred_width", 320);
    height = cfg->get_int(k_section, "citp_videostream_preferred_height", 240);
  }
  const auto fail = [](const wxString& text) {
    g_last_error = text;
    log_error(text);
    citp_shutdown_objects();
    return false;
  };
  // The beacon announces the port and the peer listens on it: both need a real one.
  if (port < 1 || port > 65535)
    return fail(wxString::Format("IO040: zvr_iodmx::citp_init failed: citp_tcp_port %d outside 1..65535", port));

  // The peer first: a beacon must never announce a port nobody listens on.
  g_peer = std::make_unique<CITP_Peer>(listen_address, static_cast<uint16_t>(port), name, k_state);
  if (!g_peer->is_listening())
    return fail(wxString::Format("IO041: zvr_iodmx::citp_init failed: cannot listen on TCP port %d", port) +
                (listen_address.empty() ? wxString() : " of " + listen_address) + ": " + g_peer->listen_error());

  g_master_node = std::make_unique<CITP_MasterNode>();
  wxString error;
  if (!g_master_node->init(name, k_state, network_interface, static_cast<uint16_t>(port), error))
    return fail("IO042: zvr_iodmx::citp_init failed: " + error +
                (g_master_node->notice().empty() ? wxString() : " (" + g_master_node->notice() + ")"));
  if (!g_master_node->notice().empty()) log_info_text("IO043: CITP: " + g_master_node->notice());

  // Before the server, whose crawl queues the files for it.
  if (!zvr_filebrowser::current()) g_file_information = std::make_unique<zvr_filebrowser>();
  g_media_server = std::make_unique<zvr_iodmx_citp_mediaserver>(g_peer.get(), this);

  std::vector<t_citp_video_source>& sources = citp_video_sources();
  sources.clear();
  sources.push_back({"Render", "/zvr/render", width, height, 0});
  sources.push_back({"Track 1", "/zvr/track/1", width, height, 1});
  g_media_server->set_video_sources(sources);

  log_info_text(wxString::Format("CITP: Success open on Port %d as ", port) + name);
  return true;
}

bool zvr_iodmx::citp_restart_from_settings() {
  bool open_citp = false;
  {
    SingletonAccessor<zvr_config> cfg;
    open_citp = cfg->get_bool(k_section, "open_citp", false);
  }
  if (open_citp) return citp_init();
  citp_shutdown();
  return true;
}
