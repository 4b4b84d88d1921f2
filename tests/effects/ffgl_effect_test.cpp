/*
 * Runs a test plug-in through the effect manager and looks at both sides: the pixels that come
 * out, and a probe inside the plug-in that counts calls and records what the host passed. SetUp()
 * installs the binary as Invert.bundle and opens it; a test then registers the bundle, draws with
 * pass() and compares the probe with earlier readings. Registering already makes a trial instance,
 * so counts are taken as differences from a reading after that. The probe's switches make the
 * plug-in refuse, throw or leave GL state behind.
 */
#include <GL/glew.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "effect_fixtures.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "effects/ffgl_bundle.h"
#include "effects/ffgl_effect.h"
#include "invert_probe.h"
#include "core/text_codec.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "widgets/widget.h"

using namespace zvr_fxtest;

namespace {

// Puts the test plug-in into Invert.bundle and keeps that binary loaded for
// the whole test, so that its probe lives on while the host loads and
// unloads it.
class FfglEffectTest : public effects_test {
 protected:
  void SetUp() override {
    effects_test::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    binary = to_bytes(ffgl_bundle_binary_path(from_bytes(effects_dir().string()), "Invert.bundle"));
    fs::create_directories(fs::path(binary).parent_path());
    fs::copy_file(ZVR_FFGL_TEST_PLUGIN, binary, fs::copy_options::overwrite_existing);
    fs::permissions(binary, fs::perms::owner_all);
    // Opens the very path the host will open, so the loader gives both the same loaded copy and
    // the probe seen here is the one the host's calls change.
    handle_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    auto probe_function = reinterpret_cast<t_invert_probe_function>(dlsym(handle_, "invert_probe"));
    ASSERT_NE(probe_function, nullptr);
    probe = probe_function();
    *probe = t_invert_probe{};
  }
  // The base class goes first, so the host's instances end while the binary is still loaded.
  void TearDown() override {
    effects_test::TearDown();
    if (handle_) dlclose(handle_);
  }

  void register_bundle() { register_ffgl_bundle(*effects, from_bytes(effects_dir().string()), "Invert.bundle"); }
  // The default size fits k_picture. Input 0 together with a medium makes the pass take its
  // picture from the medium.
  int32_t pass(zvr_widget& owner, uint32_t input, double w = 2, double h = 2,
               zvr_cached_media* medium = nullptr) {
    return effects->renderWithFx(medium, w, h, input, "Invert", wp(&owner));
  }

  // Points into the plug-in's own memory, so it is valid only while handle_ is open.
  t_invert_probe* probe = nullptr;
  std::string binary;  // where the host finds the plug-in

 private:
  void* handle_ = nullptr;
};

// Alpha is 255 throughout, so the comparisons depend on colour alone.
const std::vector<uint8_t> k_picture = {10, 20, 30, 255, 200, 100, 0, 255, 0, 0, 0, 255, 255, 128, 64, 255};

// Every fourth byte is alpha and stays as it is; the others become 255 minus their value, as 200
// becomes 55.
std::vector<uint8_t> inverted(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out = rgba;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (i % 4 != 3) out[i] = static_cast<uint8_t>(255 - out[i]);
  return out;
}

// Allows a difference of 2 for rounding in the GL. A size mismatch ends only this helper, before
// it would index past the end; the calling test goes on.
void expect_near(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2) << what << " byte " << i;
}

// The registry's scan of the effects folder registers the bundle by its name.
TEST_F(FfglEffectTest, TheFolderScanRegistersBundles) {
  // SetUp() puts the files in place but registers nothing, so the effect found below is the scan's
  // work.
  ASSERT_EQ(effects->find("Invert"), nullptr);
  effects->scan_effects();
  EXPECT_NE(dynamic_cast<zvr_fxffgl*>(effects->find("Invert")), nullptr);
}

// A plug-in as a single file in the effects folder, as plug-ins usually
// come here, is found by the scan beside the bundle and runs.
TEST_F(FfglEffectTest, TheFolderScanFindsPlainPluginFiles) {
  const fs::path plain = effects_dir() / "Plain.so";
  fs::copy_file(ZVR_FFGL_TEST_PLUGIN, plain, fs::copy_options::overwrite_existing);
  effects->scan_effects();
  EXPECT_NE(dynamic_cast<zvr_fxffgl*>(effects->find("Invert")), nullptr) << "the bundle still counts";
  auto* effect = dynamic_cast<zvr_fxffgl*>(effects->find("Plain"));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(to_bytes(effect->plugin_path), plain.string());
  EXPECT_EQ(effect->parameters.size(), ffgl::max_parameters) << "its parameters were read";

  test_owner clip(58);
  const uint32_t picture = make_texture(2, 2, k_picture);
  const int32_t out = effects->renderWithFx(nullptr, 2, 2, picture, "Plain", wp(&clip));
  expect_near(read_texture(static_cast<uint32_t>(out)), inverted(k_picture), "inverted by the plain file");
  // Ends the instance while the owner still exists, as the effect keeps its instances by owner.
  effect->forget_owner(wp(&clip));
  glDeleteTextures(1, &picture);
}

// Follows parameters from the plug-in's own list to the owner's sliders and back into the plug-in
// at the next pass.
TEST_F(FfglEffectTest, InvertsAClipAndShowsItsFirst64Parameters) {
  register_bundle();
  zvr_fxffgl* effect = dynamic_cast<zvr_fxffgl*>(effects->find("Invert"));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->parameters.size(), ffgl::max_parameters) << "70 offered, 64 shown";
  EXPECT_EQ(effect->parameters[0].label, "Amount") << "16 bytes, blank-filled, no closing zero";
  EXPECT_EQ(effect->parameters[1].label, "Caption");
  EXPECT_EQ(effect->parameters[63].label, "Extra 64");
  EXPECT_DOUBLE_EQ(effect->parameters[0].values[2], 1.0) << "the plug-in's value once its defaults are set";
  EXPECT_DOUBLE_EQ(effect->parameters[1].values[2], 0.0) << "a text parameter reads as 0";
  EXPECT_EQ(effect->parameters[5].kind, 2);
  EXPECT_EQ(probe->live_instances, 0) << "the scan's trial instance is gone";

  test_owner clip(58);
  const uint32_t picture = make_texture(2, 2, k_picture);
  const int32_t out = pass(clip, picture);
  expect_near(read_texture(static_cast<uint32_t>(out)), inverted(k_picture), "inverted");
  EXPECT_EQ(probe->set_calls[k_invert_caption_index], 0) << "a text parameter is never set";
  // Index 64 is the 65th parameter, the first one beyond the limit.
  EXPECT_EQ(probe->set_calls[64], 0) << "parameters past 64 are left alone";
  EXPECT_NE(probe->last_host_framebuffer, 0u);
  EXPECT_EQ(probe->last_host_framebuffer, probe->framebuffer_bound_at_process)
      << "the plug-in is told the framebuffer it draws into";

  // Amount 0 through the owner's slider keeps the picture.
  const zvr_wptr<zvr_widget> amount = effects->get_parameter_widget("Invert", wp(&clip), 0);
  ASSERT_TRUE(amount);
  // Amount scales the inversion, so 0 must bring the input back. The probe confirms that the
  // plug-in was sent the value.
  amount->setValue(0.0f);
  expect_near(read_texture(static_cast<uint32_t>(pass(clip, picture))), k_picture, "amount 0");
  EXPECT_FLOAT_EQ(probe->values[0], 0.0f);
  effects->find("Invert")->forget_owner(wp(&clip));
  glDeleteTextures(1, &picture);
}

TEST_F(FfglEffectTest, ClipInputTimeAndParameterRange) {
  register_bundle();
  frames_medium medium(10, 2, 2);
  medium.frame_time = 40.0f;
  test_owner clip(58);
  clip.frame = -2.5f;
  const int32_t out = pass(clip, 0, 2, 2, &medium);
  ASSERT_EQ(medium.requests.size(), 1u);
  // floor(-2.5) is -3, and -3 + 10 is 7, so a position before the start counts back from the end.
  EXPECT_EQ(medium.requests[0].frame, 7u) << "floor(-2.5) wrapped into 10 frames";
  EXPECT_EQ(medium.requests[0].offset, 0);
  // The requested frame has red 70, which the plug-in turns into 185.
  EXPECT_NEAR(read_texture(static_cast<uint32_t>(out))[0], 255 - 70, 2);
  // Time uses the position before it is floored or wrapped: -2.5 * 40 is -100.
  EXPECT_DOUBLE_EQ(probe->last_time, -100.0) << "frame position x frame duration";

  // A slider's range maps its value: 0.25 over [2, 4] is 2.5.
  const zvr_wptr<zvr_widget> extra = effects->get_parameter_widget("Invert", wp(&clip), 2);
  ASSERT_TRUE(extra);
  extra->value_low = 2.0;
  extra->value_high = 4.0;
  // The slider keeps the fraction, and the plug-in receives 2 + 0.25 * (4 - 2) = 2.5.
  extra->setValue(0.25f);
  pass(clip, 0, 2, 2, &medium);
  EXPECT_FLOAT_EQ(probe->values[2], 2.5f);

  // The output renderer gets no clip frame and time 0.
  test_owner renderer(6);
  const uint32_t picture = make_texture(2, 2, k_picture);
  // Forgets the clip's requests, so that an empty list below speaks for the renderer alone.
  medium.requests.clear();
  pass(renderer, picture, 2, 2, &medium);
  EXPECT_TRUE(medium.requests.empty());
  EXPECT_DOUBLE_EQ(probe->last_time, 0.0);
  glDeleteTextures(1, &picture);
}

TEST_F(FfglEffectTest, OneInstancePerOwnerRemadeOnlyOnItsOwnResize) {
  register_bundle();
  // Read after registering, since the trial instance has already moved these counters.
  const int32_t initialised = probe->initialise_calls;
  const int32_t scanned = probe->instantiations;  // the scan's trial instance
  const uint32_t picture = make_texture(2, 2, k_picture);
  test_owner a(58), b(58);
  pass(a, picture, 4, 4);
  pass(b, picture, 4, 4);
  // The second pass for a comes after one for b, so an effect that kept a single instance would
  // have to make a third.
  pass(a, picture, 4, 4);
  EXPECT_EQ(probe->instantiations, scanned + 2);
  EXPECT_EQ(probe->live_instances, 2);
  EXPECT_EQ(probe->initialise_calls, initialised + 1) << "one binary shared by both instances";

  // Only b changes size; a's instance, and any state the plug-in holds in it, must stay.
  pass(b, picture, 8, 6);
  EXPECT_EQ(probe->instantiations, scanned + 3) << "only b's instance is remade";
  EXPECT_EQ(probe->live_instances, 2);
  EXPECT_EQ(probe->last_viewport_width, 8u);
  EXPECT_EQ(probe->last_viewport_height, 6u);
  auto* effect = dynamic_cast<zvr_fxffgl*>(effects->find("Invert"));
  ASSERT_NE(effect, nullptr);
  // The framebuffer rounds each side up to a power of two, so 6 becomes 8, while the viewport
  // above stays at 8 x 6.
  EXPECT_EQ(effect->instances.at(&b)->framebuffer.pot_width, 8);
  EXPECT_EQ(effect->instances.at(&b)->framebuffer.pot_height, 8);

  effect->forget_owner(wp(&a));
  EXPECT_EQ(probe->live_instances, 1);
  EXPECT_FALSE(effects->get_parameter_widget("Invert", wp(&a), 0).get() == nullptr)
      << "fresh widgets after forgetting";
  const int32_t deinitialised = probe->deinitialise_calls;
  // Only b's instance is left by now. With it goes the last user of the binary, which is then
  // deinitialised once.
  effects.reset();  // the registry's end deletes every instance
  EXPECT_EQ(probe->live_instances, 0);
  EXPECT_EQ(probe->deinitialise_calls, deinitialised + 1);
  glDeleteTextures(1, &picture);
}

// The plug-in's initialisation belongs to the binary and not to a bundle, so it may end only with
// the last instance of either.
TEST_F(FfglEffectTest, TwoBundlesOfOneBinaryShareItsInitialisation) {
  const std::string alias = to_bytes(ffgl_bundle_binary_path(from_bytes(effects_dir().string()), "Alias.bundle"));
  fs::create_directories(fs::path(alias).parent_path());
  // A link and not a copy: the two paths lead to one file, which the loader opens as one library.
  fs::create_symlink(binary, alias);
  register_bundle();
  register_ffgl_bundle(*effects, from_bytes(effects_dir().string()), "Alias.bundle");
  ASSERT_EQ(effects->find("Alias")->parameters.size(), ffgl::max_parameters);
  const int32_t initialised = probe->initialise_calls;
  const int32_t deinitialised = probe->deinitialise_calls;
  const uint32_t picture = make_texture(2, 2, k_picture);
  test_owner clip(58);
  pass(clip, picture);
  effects->renderWithFx(nullptr, 2, 2, picture, "Alias", wp(&clip));
  EXPECT_EQ(probe->initialise_calls, initialised + 1);
  effects->find("Invert")->forget_owner(wp(&clip));
  EXPECT_EQ(probe->deinitialise_calls, deinitialised) << "not while the other bundle's instance runs";
  EXPECT_EQ(probe->live_instances, 1);
  expect_near(read_texture(static_cast<uint32_t>(effects->renderWithFx(nullptr, 2, 2, picture, "Alias", wp(&clip)))),
              inverted(k_picture), "the other instance still draws");
  // Now the last instance goes, and only here may the plug-in be deinitialised.
  effects->find("Alias")->forget_owner(wp(&clip));
  EXPECT_EQ(probe->deinitialise_calls, deinitialised + 1);
  glDeleteTextures(1, &picture);
}

// A failed load is remembered until the next scan. Uses in between neither call the plug-in nor
// repeat the load message.
TEST_F(FfglEffectTest, PluginsThatCannotRunAreReportedAndNeverCalled) {
  struct row {
    const char* why;
    fs::perms perms;
    bool refuse_instantiation;
    const char* report;
  };
  const row rows[] = {
      {"no execute permission", fs::perms::owner_read | fs::perms::owner_write, false,
       " - executable bit not set"},
      {"instantiation refused", fs::perms::owner_all, true, ""},
  };
  const uint32_t picture = make_texture(2, 2, k_picture);
  for (const row& r : rows) {
    // The order matters: the scan drops the last row's registration, the probe is reset after the
    // scan has used it, and the fault is set just before the bundle is registered again.
    effects->scan_effects();
    *probe = t_invert_probe{};
    probe->refuse_instantiation = r.refuse_instantiation;
    fs::permissions(binary, r.perms);
    zvr_test::log_capture log;
    register_bundle();
    EXPECT_TRUE(log.contains("FX001: Cannot load FFGL Plugin " + binary + r.report)) << r.why;
    // The second row has an empty report, so there the permission text must be absent.
    EXPECT_EQ(log.contains("executable bit not set"), std::string(r.report).size() > 0) << r.why;
    ASSERT_NE(effects->find("Invert"), nullptr) << r.why << ": registered all the same";
    EXPECT_TRUE(effects->find("Invert")->parameters.empty()) << r.why;

    test_owner clip(58);
    log.clear();
    // Not tried again at each use: the picture passes through, reported once.
    for (int use = 0; use < 3; ++use) {
      const int32_t out = pass(clip, picture);
      ASSERT_GT(out, 0) << r.why;
      expect_near(read_texture(static_cast<uint32_t>(out)), k_picture, r.why);
    }
    size_t reports = 0;
    for (const std::string& t : log.texts(wxLOG_Status)) reports += t == "FX003: Shader cannot be loadedInvert";
    EXPECT_EQ(reports, 1u) << r.why;
    EXPECT_FALSE(log.contains("FX001")) << r.why << ": reported by the scan, not at each use";
    // The trial instance must not have led to any drawing, and no parameter was sent.
    EXPECT_EQ(probe->process_calls, 0) << r.why;
    EXPECT_EQ(probe->set_calls[0], 0) << r.why;
    effects->find("Invert")->forget_owner(wp(&clip));
  }
  glDeleteTextures(1, &picture);
}

TEST_F(FfglEffectTest, MisbehavingPluginsLeaveTheHostSound) {
  register_bundle();
  const uint32_t picture = make_texture(2, 2, k_picture);
  test_owner clip(58);

  // A plug-in that leaves its own projection behind: the registry's copy
  // still covers the whole output.
  probe->leave_projection_changed = true;
  expect_near(read_texture(static_cast<uint32_t>(pass(clip, picture))), inverted(k_picture), "projection left");
  probe->leave_projection_changed = false;

  struct row {
    const char* why;
    bool refuse, raise;
  };
  // Stands outside the loop, so the count below covers both kinds of failure and all six passes
  // together.
  zvr_test::log_capture log;
  for (const row& r : {row{"failure answered", true, false}, row{"exception raised", false, true}}) {
    probe->refuse_processing = r.refuse;
    probe->throw_in_processing = r.raise;
    // The picture passes through unchanged, frame after frame.
    for (int use = 0; use < 3; ++use) {
      const int32_t out = pass(clip, picture);
      EXPECT_FALSE(effects->last_pass_ran()) << r.why;
      expect_near(read_texture(static_cast<uint32_t>(out)), k_picture, r.why);
    }
  }
  size_t reports = 0;
  for (const std::string& t : log.texts(wxLOG_Status))
    reports += t == "FX005: Effect cannot run, its picture passes through unchanged: Invert";
  EXPECT_EQ(reports, 1u) << "one message, not one a frame";
  probe->refuse_processing = probe->throw_in_processing = false;
  // Unlike a failed load, a failed pass does not switch the effect off: the plug-in is called each
  // time and draws again once it can.
  expect_near(read_texture(static_cast<uint32_t>(pass(clip, picture))), inverted(k_picture), "recovered");
  effects->find("Invert")->forget_owner(wp(&clip));
  glDeleteTextures(1, &picture);
}

}  // namespace
