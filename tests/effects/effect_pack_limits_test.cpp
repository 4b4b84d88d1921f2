// What an effect pack may unpack to: judged from the archive's directory
// before anything is inflated, inflation stopped as soon as a member gives
// more than its directory claims.
#include <gtest/gtest.h>

#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "effect_fixtures.h"
#include "effects/effect_base.h"
#include "effects/effect_pack.h"
#include "log_capture.h"

using namespace zvr_fxtest;

namespace {

// A small valid shader, so that a refusal comes from the sizes around it.
const std::string k_shader =
    "uniform sampler2D zvr_tex_plus_0_zvr;\n"
    "void main() { gl_FragColor = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st); }\n";

using t_members = std::vector<std::pair<std::string, std::string>>;

void write_zip(const fs::path& path, const t_members& members) {
  wxFFileOutputStream file(wxString::FromUTF8(path.string()));
  ASSERT_TRUE(file.IsOk());
  wxZipOutputStream zip(file);
  for (const auto& m : members) {
    ASSERT_TRUE(zip.PutNextEntry(wxString::FromUTF8(m.first)));
    // Long runs of one character deflate to very little, so these archives stay small on disk
    // while their unpacked sizes pass the bounds.
    zip.Write(m.second.data(), m.second.size());
  }
  // Closing writes the central directory, without which the file is no readable archive.
  ASSERT_TRUE(zip.Close());
}

void put32(std::string& bytes, size_t at, uint32_t v) {
  // Lowest byte first, as zip stores numbers: 1000 becomes e8 03 00 00. It overwrites in place, so
  // no offset in the archive shifts.
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Every record of the archive (local header, central directory, data
// descriptor) that gives `actual` as a member's unpacked size claims `claim`.
void make_claims_lie(const fs::path& path, uint32_t actual, uint32_t claim) {
  std::string bytes;
  {
    // The inner block closes the file before it is written again below.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto size_at = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return v;
  };
  int patched = 0;
  // Each record type is found by its signature and holds the unpacked size at its own distance
  // from there.
  const struct {
    const char* signature;
    size_t size_offset;
  } records[] = {{"PK\x03\x04", 22}, {"PK\x01\x02", 24}, {"PK\x07\x08", 12}};
  // Compressed data may contain a signature by chance, so a hit counts when the field lies inside
  // the file and equals the real size. That size should therefore differ from those of the other
  // members.
  for (const auto& r : records)
    for (size_t at = bytes.find(r.signature); at != std::string::npos; at = bytes.find(r.signature, at + 4))
      if (at + r.size_offset + 4 <= bytes.size() && size_at(at + r.size_offset) == actual) {
        put32(bytes, at + r.size_offset, claim);
        ++patched;
      }
  ASSERT_GE(patched, 2) << "the local header and the directory";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class EffectPackLimitsTest : public effects_test {
 protected:
  // The pack loaded with small bounds, as a test can reach them.
  bool load(const fs::path& path, zvr_test::log_capture& log) {
    // Built anew on each call, so a refusal in one case can't carry over to the next.
    zvr_fxpack pack;
    pack.name = "Limited";
    pack.pack_path = wxString::FromUTF8(path.string());
    pack.limits.shader_bytes = 64 * 1024;
    pack.limits.member_bytes = 256 * 1024;
    pack.limits.total_bytes = 300 * 1024;
    pack.limits.entries = 16;
    // Drops the reports of earlier loads; what the caller then finds in the log belongs to this
    // pack.
    log.clear();
    const bool loaded = pack.load();
    // Stays failed: a second use neither reads the pack nor reports again.
    if (!loaded) {
      const size_t reports = log.records().size();
      EXPECT_FALSE(pack.load());
      EXPECT_EQ(log.records().size(), reports);
    }
    return loaded;
  }
  fs::path extracted(const std::string& file) const {
    // Unpacked files carry the pack's name as a prefix without a separator: t.png becomes
    // Limitedt.png.
    return fs::path(zvr_effectbase::temp_folder().utf8_string()) / ("Limited" + file);
  }
};

TEST_F(EffectPackLimitsTest, MembersPastTheirBoundsAreRefusedBeforeInflating) {
  // The blanks alone fill the 64 kB bound; the comment marks and the shader push the source past
  // it.
  const std::string shader_past_bound = "/*" + std::string(64 * 1024, ' ') + "*/\n" + k_shader;
  // Each refused case breaks one bound and stays within those checked before it. The texture of
  // 257 * 1024 = 263168 bytes is just over the 256 kB for one member, while two of 200 kB pass
  // singly and fail together at 400 kB against 300 kB.
  const struct {
    const char* why;
    t_members members;
    const char* logged;  // empty: the pack loads
  } cases[] = {
      {"within every bound", {{"effects/a.zvf", k_shader}, {"textures/t.png", std::string(200 * 1024, 'x')}}, ""},
      {"a shader past its bound", {{"effects/a.zvf", shader_past_bound}}, "FX007: Shader source too long"},
      {"a texture past the member bound",
       {{"effects/a.zvf", k_shader}, {"textures/t.png", std::string(257 * 1024, 'x')}},
       "FX006: Effect pack refused, its member textures/t.png unpacks to 263168 bytes"},
      {"members past the pack's total",
       {{"effects/a.zvf", k_shader},
        {"textures/t.png", std::string(200 * 1024, 'x')},
        {"textures/u.png", std::string(200 * 1024, 'x')}},
       "FX006: Effect pack refused, its members unpack to"},
      {"more entries than a pack may hold",
       [] {
         // One shader and 16 text files make 17 entries, one more than allowed, though their sizes
         // are tiny.
         t_members many{{"effects/a.zvf", k_shader}};
         for (int i = 0; i < 16; ++i) many.push_back({"readme" + std::to_string(i) + ".txt", "x"});
         return many;
       }(),
       "FX006: Effect pack refused, its directory holds 17 entries"},
      // Members the pack does not unpack are not judged.
      {"a big member outside textures/ and effects/",
       {{"effects/a.zvf", k_shader}, {"notes/big.txt", std::string(400 * 1024, 'x')}},
       ""},
  };
  zvr_test::log_capture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const fs::path path = effects_dir() / "Limited.fxpack";
    write_zip(path, c.members);
    // The first case really unpacks this file; left there, it would make the later checks for
    // "nothing unpacked" fail.
    fs::remove(extracted("t.png"));
    const bool loaded = load(path, log);
    EXPECT_EQ(loaded, !*c.logged);
    if (*c.logged) {
      EXPECT_TRUE(log.contains(c.logged));
      EXPECT_TRUE(log.contains(path.string())) << "the report names the pack";
      EXPECT_FALSE(fs::exists(extracted("t.png"))) << "nothing unpacked";
    }
  }
}

TEST_F(EffectPackLimitsTest, InflationStopsPastTheDirectorysClaim) {
  // A texture and a shader, each 100 kB, whose directory claims 1000 bytes.
  zvr_test::log_capture log;
  const fs::path path = effects_dir() / "Limited.fxpack";
  // Real size of the member to falsify; make_claims_lie finds the records by this number.
  const uint32_t actual = 100 * 1024;
  write_zip(path, {{"effects/a.zvf", k_shader}, {"textures/t.png", std::string(actual, 'x')}});
  // The claim of 1000 bytes is within every bound, so the check of the directory lets the pack
  // through and the excess can be noticed only while inflating.
  make_claims_lie(path, actual, 1000);
  fs::remove(extracted("t.png"));
  EXPECT_FALSE(load(path, log));
  EXPECT_TRUE(log.contains("FX006: Effect pack refused, its member textures/t.png unpacks to more than the 1000 bytes "
                           "its directory claims"));
  EXPECT_FALSE(fs::exists(extracted("t.png"))) << "the file cut short is removed";

  // The filler makes the source exactly as long as the texture was: 2 characters open the comment
  // and 3 close it with the line break. An inexact length would leave the records unpatched.
  const std::string source = "/*" + std::string(actual - 2 - k_shader.size() - 3, ' ') + "*/\n" + k_shader;
  ASSERT_EQ(source.size(), actual);
  write_zip(path, {{"effects/a.zvf", source}});
  make_claims_lie(path, actual, 1000);
  EXPECT_FALSE(load(path, log));
  // The source is also past the 64 kB shader bound, yet the report is about the false claim, since
  // inflating stops soon after 1000 bytes.
  EXPECT_TRUE(log.contains("FX006: Effect pack refused, its member effects/a.zvf unpacks to more than the 1000 bytes"));
}

TEST_F(EffectPackLimitsTest, AShaderStreamPastTheBoundIsRefused) {
  // Here the source comes from a plain stream with no directory to state its size, so the reading
  // itself must enforce the bound. The limits stay at their defaults.
  zvr_fxpack effect;
  effect.name = "Long";
  // Filler as long as the default bound, so the text exceeds it whatever its value is.
  const std::string text = "/*" + std::string(t_pack_limits().shader_bytes, ' ') + "*/\n" + k_shader;
  wxMemoryInputStream in(text.data(), text.size());
  wxString error;
  EXPECT_FALSE(zvr_effectbase::preprocess_source(in, effect, error));
  EXPECT_TRUE(error.StartsWith("FX007: Shader source too long")) << error;
  // The source is turned down before any program is built from it.
  EXPECT_EQ(effect.program(), 0u);
}

}  // namespace
