// A kept receiver against the real resolver: it answers what a fresh
// resolve would, and looks up again exactly when that answer may differ.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_show_links.h"
#include "widgets/widget_resolver.h"
#include "widgets/widget_resolver_cache.h"

namespace zvr_wtest {
namespace {

// Drives one zvr_resolved_receiver with a hand-set clock and counts how often it falls back on the
// real resolver. The get helper passes address and time to kept_, which calls the look-up only
// when its stored answer may be stale. A test can therefore check both the widget returned and the
// number of look-ups behind it. The address kind decides the policy: live addresses are looked up
// on each request, named ones are kept until something changes, and impossible ones are asked
// once.
class ResolvedReceiver : public fake_show_test {
 protected:
  void SetUp() override {
    fake_show_test::SetUp();
    render_ = &make_fixed(6);
    render_->child("opacity");
    widget_resolver_links().render = [this] { return wp(render_); };
  }
  // The kept answer, counting the look-ups it needed.
  zvr_widget* get(const wxString& address, double now_ms) {
    // The lambda runs only when the receiver decides to resolve, so lookups_ stays unchanged when
    // a kept answer is served.
    return kept_.get(address, now_ms, [this](const wxString& a) {
                  ++lookups_;
                  return resolver_.resolve(a);
                })
        .get();
  }
  // The caller owns the widget, so a test can destroy it at a chosen moment while kept_ still
  // refers to it.
  std::unique_ptr<node> named(const char* name) {
    auto w = std::make_unique<node>();
    w->set_name(name);
    return w;
  }

  zvr_widgetresolver resolver_;
  zvr_resolved_receiver kept_;
  node* render_ = nullptr;
  int lookups_ = 0;
};

TEST_F(ResolvedReceiver, AddressKindsFollowTheGrammarsFirstTwoTokens) {
  using kind = zvr_widgetresolver::t_address_kind;
  // Empty parts are skipped and "zvr" matches in any case, so "//ZVR//Track//1" is live. "set" and
  // "editor" match only in lower case, so their other spellings fall to the name map. Without
  // "zvr" first and a second token after it, no widget can ever answer.
  const std::pair<const char*, kind> cases[] = {
      {"/zvr/editor", kind::live},      {"/zvr/javascript", kind::live},
      {"/zvr/render/opacity", kind::live}, {"//ZVR//Track//1", kind::live},
      {"/zvr/set", kind::live},         {"/zvr/sequencer/1", kind::live},
      {"/zvr/fixture/active/x", kind::live}, {"/zvr/SET", kind::name},
      {"/zvr/Editor", kind::name},      {"/zvr/gen/level", kind::name},
      {"/zvr/tracks/1", kind::name},    {"/zvr", kind::never},
      {"/zvrx/gen/level", kind::never}, {"[no receiver]", kind::never},
      {"", kind::never},
  };
  for (const auto& c : cases) EXPECT_EQ(zvr_widgetresolver::address_kind(c.first), c.second) << c.first;
}

TEST_F(ResolvedReceiver, ANamedWidgetIsKeptUntilItGoesAndFoundAgainWhenRemade) {
  auto first = named("/zvr/gen/level");
  EXPECT_EQ(get("/zvr/gen/level", 0.0), first.get());
  EXPECT_EQ(get("/zvr/gen/level", 40.0), first.get());
  EXPECT_EQ(lookups_, 1) << "nothing changed: no second look-up";
  first.reset();
  EXPECT_EQ(get("/zvr/gen/level", 80.0), nullptr) << "a destroyed widget is never handed out";
  EXPECT_EQ(get("/zvr/gen/level", 120.0), nullptr);
  auto again = named("/zvr/gen/level");
  EXPECT_EQ(get("/zvr/gen/level", 160.0), again.get()) << "a widget made since ends the miss at once";
  // The last widget named so wins, as in the name map itself.
  auto newer = named("/zvr/gen/level");
  EXPECT_EQ(get("/zvr/gen/level", 200.0), newer.get());
}

TEST_F(ResolvedReceiver, AMissIsLookedUpAgainAfterTheRetryTime) {
  // The widget exists before the miss, so its construction cannot be what ends it. The second
  // request comes at exactly 1000 + miss_retry_ms, which makes the limit inclusive.
  auto w = std::make_unique<node>();
  EXPECT_EQ(get("/zvr/gen/later", 1000.0), nullptr);
  // Named without a widget being made or destroyed: only the time tells.
  w->set_name("/zvr/gen/later");
  const double retry = 1000.0 + zvr_resolved_receiver::miss_retry_ms;
  EXPECT_EQ(get("/zvr/gen/later", retry), w.get());
  // A clock that went back counts as time up too.
  kept_.forget();
  auto other = std::make_unique<node>();
  EXPECT_EQ(get("/zvr/gen/other", 5000.0), nullptr);
  other->set_name("/zvr/gen/other");
  EXPECT_EQ(get("/zvr/gen/other", 0.0), other.get());
}

TEST_F(ResolvedReceiver, ShowAddressesAreResolvedEveryTimeAndNeverAddressesOnce) {
  zvr_widget* opacity = render_->find_child("opacity").get();
  EXPECT_EQ(get("/zvr/render/opacity", 0.0), opacity);
  // The clock stays at 0.0 while the link changes, so only a fresh look-up can find the new child.
  node& other = make_fixed(6);
  other.child("opacity");
  widget_resolver_links().render = [&other] { return wp(&other); };
  EXPECT_EQ(get("/zvr/render/opacity", 0.0), other.find_child("opacity").get()) << "follows the show";
  EXPECT_EQ(lookups_, 2);
  lookups_ = 0;
  for (double t : {0.0, 1000.0, 99000.0}) EXPECT_EQ(get("[no receiver]", t), nullptr);
  EXPECT_EQ(lookups_, 1);
}

TEST_F(ResolvedReceiver, AnotherAddressOrACopyResolvesAfresh) {
  auto a = named("/zvr/gen/a");
  auto b = named("/zvr/gen/b");
  EXPECT_EQ(get("/zvr/gen/a", 0.0), a.get());
  EXPECT_EQ(get("/zvr/gen/b", 0.0), b.get());
  // Addresses a and b cost one look-up apiece; the third, for an unchanged b, shows that a kept
  // answer does not survive being copied out and back.
  const zvr_resolved_receiver copy(kept_);
  kept_ = copy;
  EXPECT_EQ(get("/zvr/gen/b", 0.0), b.get());
  EXPECT_EQ(lookups_, 3);
}

TEST_F(ResolvedReceiver, AStampedCallerIsComparedOnlyWhenItsStampChanges) {
  auto a = named("/zvr/gen/a");
  auto b = named("/zvr/gen/b");
  const auto resolve = [this](const wxString& address) {
    ++lookups_;
    return resolver_.resolve(address);
  };
  EXPECT_EQ(kept_.get("/zvr/gen/a", 1, 0.0, resolve).get(), a.get());
  EXPECT_EQ(kept_.get("/zvr/gen/a", 1, 40.0, resolve).get(), a.get());
  EXPECT_EQ(lookups_, 1);
  EXPECT_EQ(kept_.get("/zvr/gen/b", 2, 80.0, resolve).get(), b.get()) << "a new stamp compares";
  // Stamp 3 forces a comparison, the address proves equal, and the count stays at 2.
  EXPECT_EQ(kept_.get("/zvr/gen/b", 3, 80.0, resolve).get(), b.get());
  EXPECT_EQ(lookups_, 2) << "a new stamp with the same address keeps the widget";
  // The kept widget's death is seen without a new stamp.
  b.reset();
  EXPECT_EQ(kept_.get("/zvr/gen/b", 3, 120.0, resolve).get(), nullptr);
  auto again = named("/zvr/gen/b");
  EXPECT_EQ(kept_.get("/zvr/gen/b", 3, 160.0, resolve).get(), again.get());
}

}  // namespace
}  // namespace zvr_wtest
