// LSta over a real preload bank: places without medium, a place with one,
// and places beyond the bank.
#include "citp_test_support.h"

#include <GL/glew.h>

#include <memory>

#include "gl/framebuffer_object.h"
#include "preload/preload_bank.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "media/cached_media.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "net/citp_peer.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace zvr_citp_test {
namespace {

// Decodes an LSta message into entries and checks them against a bank of four places while six
// layers are configured. The media server's reply travels over a loopback connection to a console,
// and entries_of turns its bytes back into fields. Only place 1 holds a picture, so the other
// layers must read as empty.
struct t_entry {
  int layer, library, element;
  std::string name;
  uint32_t position, length;
  int fps;
  uint32_t flags;
};

std::vector<t_entry> entries_of(const t_bytes& lsta) {
  std::vector<t_entry> out;
  // Byte 26 holds the entry count and the first entry starts right after it.
  std::size_t at = 27;
  for (int i = 0; i < lsta.at(26); ++i) {
    t_entry e;
    e.layer = lsta.at(at);
    // The byte at offset 1 of an entry is skipped here.
    e.library = lsta.at(at + 2);
    e.element = lsta.at(at + 3);
    // get_ucs2 moves the offset past the name, whose length varies, so the reads below count from
    // the name's end. Position, length, fps and flags take 4 + 4 + 1 + 4 = 13 bytes.
    e.name = get_ucs2(lsta, at + 4, &at);
    e.position = get32(lsta, at);
    e.length = get32(lsta, at + 4);
    e.fps = lsta.at(at + 8);
    e.flags = get32(lsta, at + 9);
    at += 13;
    out.push_back(e);
  }
  // Landing exactly on the end shows that the count and the entry sizes agree with the message
  // length.
  EXPECT_EQ(at, lsta.size());
  return out;
}

TEST(CitpLayerStatus, PlacesWithoutMediumAndBeyondTheBankReadNoVisualAndAPictureItsName) {
  ZVR_REQUIRE_DISPLAY();
  zvr_test::gl_test_window window(64, 64);
  ASSERT_TRUE(window.ok());
  gl_state_cache_reset();
  FramebufferObject::reset_bind_stack();
  SingletonAccessor<zvr_config> cfg;
  cfg->set_bool("/windows/misc/", "kiosk_mode", true);
  // Two more layers than the bank has places, so layers 4 and 5 have nothing behind them.
  cfg->set_int("/io/dmx/artnet/", "citp_layercount", 6);
  install_still_picture_kind();
  auto cache = std::make_unique<zvr_globalmediacache>();
  auto registry = std::make_unique<zvr_widgetregistry>();
  g_widgetregistry = registry.get();
  {
    // Locals go in reverse order at the end of this block: the server ends before the bank, and
    // the bank before the registry and the cache.
    auto bank = std::make_unique<zvr_preloadbank>(2, 2);  // places 0 to 3
    temp_folder folder;
    const std::string png = folder.path() + "/place.png";
    run_output("convert -size 8x6 xc:red 'PNG24:" + png + "'");
    zvr_cached_media* picture = cache->get_media(wxString::FromUTF8(png));
    ASSERT_NE(picture, nullptr);
    bank->places[1]->clip.set_media(picture, true);
    // These two numbers must come back as the entry's library and element.
    bank->places[1]->clip.media_library_folder = 2;
    bank->places[1]->clip.media_library_file = 5;

    CITP_Peer peer("127.0.0.1", 0, "Zorvander Mediaserver", "Running");
    zvr_iodmx_citp_mediaserver server(&peer, nullptr);
    console_peer console(peer.bound_port());
    ASSERT_TRUE(console.connected());
    // The status needs a connected console, so poll for about a second at least until the peer has
    // taken the connection.
    for (int i = 0; i < 500 && !peer.has_connection(); ++i) {
      peer.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    server.send_layer_status();
    const std::vector<t_bytes> got = console.receive([&] { peer.poll(); }, 1);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(type_of(got[0]), "LSta");
    const std::vector<t_entry> e = entries_of(got[0]);
    ASSERT_EQ(e.size(), 6u);
    for (const int i : {0, 2, 3, 4, 5}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(e[i].layer, i);
      EXPECT_EQ(e[i].name, "No visual");
      EXPECT_EQ(e[i].position + e[i].length + e[i].fps, 0u);
      EXPECT_EQ(e[i].library + e[i].element, 0);
    }
    EXPECT_EQ(e[4].flags, 0u);  // beyond the bank: no layer
    EXPECT_EQ(e[1].name, "place.png");
    EXPECT_EQ(e[1].length, picture->frame_count);
    EXPECT_EQ(e[1].library, 2);
    EXPECT_EQ(e[1].element, 5);
    bank->clear_places();
  }
  registry.reset();
  g_widgetregistry = nullptr;
  cache.reset();
}

}  // namespace
}  // namespace zvr_citp_test
