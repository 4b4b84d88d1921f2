// The preview read back as JPEG, and sent as an OSC reply to a real UDP
// listener on 127.0.0.1.
#include "../show/preview_fixture.h"

#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include "../show/osc_request.h"

#include <string>

#include "../net/udp_listener.h"
#include "net/osc_module.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace zvr_stest {
namespace {

struct t_bitmap_unload {
  void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using t_bitmap = std::unique_ptr<FIBITMAP, t_bitmap_unload>;

// The JPEG decoded, rows bottom first as FreeImage keeps them.
t_bitmap decode_jpeg(const void* data, std::size_t size) {
  // FreeImage asks for a non-const pointer but reads the caller's bytes in place, so they must
  // stay alive until the stream is closed.
  FIMEMORY* stream = FreeImage_OpenMemory(static_cast<BYTE*>(const_cast<void*>(data)), static_cast<DWORD>(size));
  if (!stream) return nullptr;
  t_bitmap bitmap;
  // The signature is checked first, so bytes of another picture format give a null bitmap, and a
  // caller's ASSERT_TRUE(decoded) also proves that they are JPEG.
  if (FreeImage_GetFileTypeFromMemory(stream, 0) == FIF_JPEG) bitmap.reset(FreeImage_LoadFromMemory(FIF_JPEG, stream, 0));
  FreeImage_CloseMemory(stream);
  return bitmap;
}

// y counts up from the bottom row. FreeImage leaves q untouched for a coordinate outside the
// picture, so such a read gives black.
t_rgb pixel(FIBITMAP* b, int x, int y) {
  RGBQUAD q{};
  FreeImage_GetPixelColor(b, static_cast<unsigned>(x), static_cast<unsigned>(y), &q);
  return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}

using PreviewJpeg = preview_fixture;

// A width whose rows are not a multiple of 4 bytes, with GL's pack alignment
// left at 1 as other read-backs leave it.
TEST_F(PreviewJpeg, DecodesUprightAtThePreviewSizeWithItsColours) {
  test_previewable p;
  EXPECT_EQ(zvr_previewable::encode_jpeg(p).size, 0u);  // nothing rendered yet

  p.source = red_over_blue();
  // At three bytes a pixel a row takes 150 bytes, or 152 when padded to a multiple of 4. Mixing up
  // the two shifts each row by 2 bytes more than the last, some 17 pixels by row 26.
  p.update_preview(50, 30, false);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const t_jpeg_bytes jpeg = zvr_previewable::encode_jpeg(p);
  ASSERT_NE(jpeg.data, nullptr);
  ASSERT_GT(jpeg.size, 0u);
  const t_bitmap decoded = decode_jpeg(jpeg.data, jpeg.size);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(FreeImage_GetWidth(decoded.get()), 50u);
  EXPECT_EQ(FreeImage_GetHeight(decoded.get()), 30u);
  // Starts at -1 so that a failed query cannot pass for the expected 0: encoding must leave no 2D
  // texture bound.
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);

  struct t_case {
    int x, y;
    t_rgb colour;
    const char* why;
  };
  // Rows count from the bottom of 30, so 25 and 26 lie near the top. The points keep clear of the
  // border between the colours, where JPEG compression mixes them.
  const t_case cases[] = {
      {5, 25, {255, 0, 0}, "top left red"},
      {45, 26, {255, 0, 0}, "top right red: rows are not sheared"},
      {5, 4, {0, 0, 255}, "bottom left blue"},
      {45, 3, {0, 0, 255}, "bottom right blue"},
  };
  for (const t_case& c : cases) {
    const t_rgb got = pixel(decoded.get(), c.x, c.y);
    EXPECT_TRUE(near(got, c.colour, 60)) << c.why << ": " << got;
  }

  // The next encoding replaces the bytes with a picture of the new content.
  p.source = solid({0, 255, 0});
  p.update_preview(50, 30, false);
  const t_jpeg_bytes again = zvr_previewable::encode_jpeg(p);
  const t_bitmap green = decode_jpeg(again.data, again.size);
  ASSERT_TRUE(green);
  EXPECT_TRUE(near(pixel(green.get(), 25, 15), {0, 255, 0}, 40));
}

using t_request = osc_request;

// Points the reply configuration at a listener of its own, then builds and registers the module,
// so that the test can read back what send_preview sends.
class PreviewReply : public preview_fixture {
 protected:
  void SetUp() override {
    preview_fixture::SetUp();
    // A skip or fatal failure in the base only ends the base's SetUp, so it has to be asked for
    // here before cfg_ is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(listener_.ok());
    // Before the module exists, as the start-up has them.
    for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/broadcast/"})
      (**cfg_).set_string(section, "address", "127.0.0.1");
    (**cfg_).set_int("/osc/sendingreply/", "port", listener_.port());
    (**cfg_).set_bool("/osc/", "sendingreply", true);
    osc_ = std::make_unique<zvr_osc>();
    set_osc_module(osc_.get());
  }
  void TearDown() override {
    // Unregistered before it is destroyed, so the registered pointer never outlives the module.
    // GoogleTest also runs this after a SetUp that returned early, when osc_ is still null.
    set_osc_module(nullptr);
    osc_.reset();
    preview_fixture::TearDown();
  }

  zvr_test::udp_listener listener_;
  std::unique_ptr<zvr_osc> osc_;
};

// What arrived: the arguments of the one "/zvr/reply" message of an
// immediate bundle, strings as text, the time tag and the blob apart.
struct t_reply {
  bool ok = false;
  std::string failure;
  std::vector<std::string> strings;
  std::string types;
  uint64_t time_tag = 0;
  std::vector<char> blob;
};

// Stops at the first mismatch with ok still false and the reason in failure. An empty packet, as
// from a wait in which nothing came, is not a bundle and ends there too.
t_reply parse_reply(const std::vector<char>& packet) {
  t_reply r;
  try {
    osc::ReceivedPacket received(packet.data(), static_cast<osc::osc_bundle_element_size_t>(packet.size()));
    if (!received.IsBundle()) return r.failure = "not a bundle", r;
    osc::ReceivedBundle bundle(received);
    if (bundle.TimeTag() != 1) return r.failure = "bundle time tag", r;
    if (bundle.ElementCount() != 1) return r.failure = "element count", r;
    osc::ReceivedMessage m(*bundle.ElementsBegin());
    if (std::string(m.AddressPattern()) != "/zvr/reply") return r.failure = "address", r;
    for (auto a = m.ArgumentsBegin(); a != m.ArgumentsEnd(); ++a) {
      r.types += a->TypeTag();
      if (a->IsString()) r.strings.emplace_back(a->AsString());
      if (a->IsTimeTag()) r.time_tag = a->AsTimeTag();
      if (a->IsBlob()) {
        const void* data = nullptr;
        osc::osc_bundle_element_size_t size = 0;
        // AsBlob points into the packet, which in the test is a temporary, so the bytes are copied
        // out.
        a->AsBlob(data, size);
        r.blob.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
      }
    }
    r.ok = true;
  } catch (const osc::Exception& e) {
    r.failure = e.what();
  }
  return r;
}

TEST_F(PreviewReply, SendsTheAddressTimeTagAndJpegAfterAnOptionalTag) {
  // The address is 6019 characters and the tag 3000, so over 9000 bytes of text share one UDP
  // datagram with the picture.
  const std::string long_address = "/zvr/track/1/layer/" + std::string(6000, 'x');
  struct t_case {
    std::string address;
    std::vector<std::string> request_strings;
    wxString tag;
    std::string types;
    const char* why;
  };
  // In the type strings s is a string, t the time tag and b the blob: "sstb" is tag, address, time
  // tag, JPEG.
  const t_case cases[] = {
      {"/zvr/track/2/layer/3", {"preview"}, "", "stb", "no tag: three arguments"},
      {"/zvr/track/2", {"MSGID7", "preview"}, "MSGID7", "sstb", "a tag goes first"},
      {long_address, {"preview"}, wxString(std::string(3000, 't')), "sstb",
       "a long address and tag beside a small picture still go whole"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.why);
    test_previewable p;
    p.source = red_over_blue();
    const t_request request(c.address, c.request_strings);
    p.send_preview(request.message(), c.tag);
    // No update_preview came before, so the width shows that send_preview renders by itself.
    EXPECT_EQ(p.preview_width(), 128);

    const t_reply reply = parse_reply(listener_.receive(2000));
    ASSERT_TRUE(reply.ok) << reply.failure;
    EXPECT_EQ(reply.types, c.types);
    std::vector<std::string> strings;
    if (!c.tag.empty()) strings.push_back(c.tag.ToStdString());
    strings.push_back(c.address);
    EXPECT_EQ(reply.strings, strings);
    EXPECT_EQ(reply.time_tag, 1u);
    const t_bitmap decoded = decode_jpeg(reply.blob.data(), reply.blob.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(FreeImage_GetWidth(decoded.get()), 128u);
    EXPECT_EQ(FreeImage_GetHeight(decoded.get()), 128u);
    EXPECT_TRUE(near(pixel(decoded.get(), 64, 100), {255, 0, 0}, 60));
    EXPECT_TRUE(listener_.receive(100).empty()) << "one packet per request";
  }
}

TEST_F(PreviewReply, NothingIsRenderedOrSentWhileRepliesAreOffOrNoModuleExists) {
  test_previewable p;
  p.source = red_over_blue();
  const t_request request("/zvr/track/1", {"preview"});

  (**cfg_).set_bool("/osc/", "sendingreply", false);
  p.send_preview(request.message(), "");
  (**cfg_).set_bool("/osc/", "sendingreply", true);
  set_osc_module(nullptr);
  p.send_preview(request.message(), "");
  // Still zero after both calls: the switch and the module are checked before any rendering is
  // done.
  EXPECT_EQ(p.updates, 0);
  EXPECT_TRUE(listener_.receive(300).empty());

  // Nothing to show yet: rendered, but nothing sent.
  set_osc_module(osc_.get());
  p.source = 0;
  p.send_preview(request.message(), "");
  EXPECT_EQ(p.updates, 1);
  EXPECT_TRUE(listener_.receive(300).empty());
}

}  // namespace
}  // namespace zvr_stest
