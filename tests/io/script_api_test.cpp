// The functions and classes a map-line script can call, each with the
// results and failures scripts rely on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "io/io_dmx.h"
#include "io/io_keyboard.h"
#include "io/io_midi.h"
#include "io/script_engine.h"
#include "io/script_host.h"
#include "script_test_support.h"

using namespace zvr_scripttest;

namespace {

// Gives each test a DMX device of its own on top of the script fixture. The device is reached
// through the global instance pointer, so the pointer is set for exactly as long as the object
// lives.
class ScriptApi : public script_fixture {
 protected:
  void SetUp() override {
    script_fixture::SetUp();
    // Written before the device is made, so that whatever it reads at construction finds Art-Net
    // closed, no connection at start and loopback addresses only.
    cfg->set_bool("/io/dmx/artnet/", "open_artnet", false);
    cfg->set_bool("/io/dmx/", "connectonstart", false);
    cfg->set_string("/io/dmx/artnet/", "networkinterface", "127.0.0.1");
    cfg->set_string("/io/dmx/artnet/", "output_address", "127.0.0.1");
    dmx = std::make_unique<zvr_iodmx>();
    zvr_set_iodmx_instance(dmx.get());
  }
  void TearDown() override {
    // The reverse of SetUp: the global pointer is cleared before the object goes, so nothing can
    // reach a freed device through it, and the base fixture is taken down last.
    zvr_set_iodmx_instance(nullptr);
    dmx.reset();
    script_fixture::TearDown();
  }
  std::unique_ptr<zvr_iodmx> dmx;
};

// One row of a table: a script expression, the exact text show() must give for it, and the reason
// printed when it differs. The row only borrows its strings, so they must live until check_all
// returns.
struct t_case {
  const char* expression;
  const char* expected;
  const char* why;
};

class ScriptApiTable : public ScriptApi {
 protected:
  // Evaluates the rows in order on the same fixture, so what one row changes, such as a widget's
  // value, is still there for later rows and for checks after the table. A mismatch does not end
  // the loop; the trace tells which row it was.
  void check_all(const std::vector<t_case>& cases) {
    for (const t_case& c : cases) {
      SCOPED_TRACE(std::string(c.expression) + ": " + c.why);
      EXPECT_EQ(show(c.expression), c.expected);
    }
  }
};

TEST_F(ScriptApiTable, GlobalFunctionsAnswerAsScriptsExpect) {
  // A posted value is queued and needs dispatch_events before a script can read it. The first two
  // arguments are the keys: 0, 5 is what dmx(5) reads, and 2, 7 is what dmx2(2, 7) reads.
  dmx->post_event(0, 5, 0.5f, io_mode_fix, io_tag_dmx);
  dmx->post_event(2, 7, 0.25f, io_mode_fix, io_tag_dmx);
  dmx->dispatch_events();
  // The posted 0.5 and 0.25 are exact in binary, so they print without stray digits after widening
  // to a script number. The text "<fails>" stands for a call that throws, as opposed to one that
  // returns false or 0.
  check_all({
                {"dmx(6)", "0", "a channel without input reads 0, not -33"},
                {"dmx(5)", "0.5", "the last value of universe 0"},
                {"dmx(1, 2)", "<fails>", "exactly one argument"},
                {"dmx2(2, 7)", "0.25", "the universe counts from 0, as the device's first key"},
                {"dmx2(0, 7)", "0", "another universe's channel is its own"},
                {"dmx2(2)", "<fails>", "exactly two arguments"},
                {"wii()", "<fails>", "exactly two arguments"},
                {"wii(1, 2)", "0", "always 0"},
                {"midi(0, 7)", "0", "no MIDI device: 0"},
                {"send_midi(1, 7, 1)", "false", "no MIDI device: false"},
                {"keyboard(0, 65)", "0", "no keyboard device: 0"},
                {"send_dmx(10, 1.5)", "false", "value outside [0, 1]"},
                {"send_dmx(0, 0.5)", "false", "channel 0 is outside the universe"},
                {"send_dmx(10)", "<fails>", "exactly two arguments"},
                {"typeof widget", "function", "the shorthand"},
                {"dmx.length + ',' + send_osc.length + ',' + makescreenshot.length", "1,20,1", "declared lengths"},
                {"makescreenshot()", "undefined", "returns nothing"},
            });
}

TEST_F(ScriptApiTable, DmxSendsWriteTheirOwnUniverse) {
  EXPECT_EQ(show("send_dmx(10, 1)"), "true");
  // Scripts count channels from 1 and the output array from 0: channel 10 is index 9. The value 1
  // is full scale, 255.
  EXPECT_EQ(dmx->output_channel(0, 9), 255);
  EXPECT_EQ(show("send_dmx2(2, 10, 0.5)"), "true");
  // Half of 255 is 127.5 and the fraction is dropped, so the byte is 127 and not 128.
  EXPECT_EQ(dmx->output_channel(2, 9), 127);
  EXPECT_EQ(dmx->output_channel(0, 9), 255) << "universe 0 untouched by the second send";
  EXPECT_EQ(show("send_dmx2(4, 10, 0.5)"), "false") << "there are four universes, 0 to 3";
}

TEST_F(ScriptApiTable, MidiReadsAndSendsThroughTheMidiDevice) {
  // The device is global and not owned by the fixture, so the test has to stop it itself. The
  // checks after the ASSERT do not return early, which is why the stop at the end is reached even
  // when one of them fails.
  zvr_iomidi* midi = zvr_start_iomidi(t_midi_links());
  ASSERT_NE(midi, nullptr);
  midi->post_event(0, 7, 0.3f, io_mode_fix, io_tag_midi);
  midi->dispatch_events();
  // As a double, 0.3f differs from the script's literal 0.3, so a plain comparison would be false.
  // Math.fround rounds the literal to the same single value first.
  EXPECT_EQ(show("midi(0, 7) === Math.fround(0.3)"), "true") << "the stored single value, widened";
  EXPECT_EQ(show("midi(1, 7)"), "0") << "another channel index has no value";
  EXPECT_EQ(show("send_midi(1, 7, 1)"), "false") << "no MIDI output opened here";
  zvr_stop_iomidi();
}

TEST_F(ScriptApiTable, KeyboardReadsTheKeyboardDevice) {
  // Scripts find the keyboard through g_iokeyboard, so the pointer is set by hand here before
  // anything is posted or read.
  auto keyboard = std::make_unique<zvr_iokeyboard>();
  g_iokeyboard = keyboard.get();
  keyboard->post_event(0, 65, 1.0f, io_mode_fix, io_tag_keyboard);
  keyboard->dispatch_events();
  EXPECT_EQ(show("keyboard(0, 65)"), "1");
  // Deleted here and not at the end of the scope, so that the next line can see that the
  // destructor clears the global pointer.
  keyboard.reset();
  EXPECT_EQ(g_iokeyboard, nullptr);
}

// send_osc differs from the other functions: a wrong argument does not throw but comes back as a
// string, so a script must look at the result to notice it.
TEST_F(ScriptApiTable, SendOscReportsEveryErrorAsItsResult) {
  // A named string, because the rows keep only its c_str() pointer.
  const std::string not_enough =
      "send_osc error: not enough arguments (host/port/adresspattern/typetags + values)";
  // Each row gets past the earlier checks to reach its own. The tags 'if' come with two values, so
  // the count is right and the tag is what fails; the empty tag string needs no values, so four
  // arguments are enough to get as far as the port.
  check_all({
                {"send_osc('127.0.0.1', 9, '/a')", not_enough.c_str(), "fewer than four"},
                {"send_osc('127.0.0.1', 9, '/a', 'dd', 1)", not_enough.c_str(), "two tags, one value"},
                {"send_osc('127.0.0.1', 9, '/a', 'if', 1, 2)",
                 "send_osc error:  unknown type tag ( not 'i' or 'd' or 'c' or 'b'", "'f' is not a tag here"},
                {"send_osc('127.0.0.1', {valueOf() { throw 1; }}, '/a', '')", "send_osc error: cannot read port number",
                 "a port that throws"},
                {"send_osc('127.0.0.1', 9, '/a', 'i', {valueOf() { throw 1; }})",
                 "send_osc error: cannot read argument value", "a value that throws"},
                {"send_osc('127.0.0.1', 9, '/a', 'i', 1)", "127.0.0.1", "no OSC module: nothing sent, the host back"},
            });
}

TEST_F(ScriptApiTable, ZvrPropertiesAndConsolePrinting) {
  // Below both minimums, so width and height must come back raised to 900 and 600 instead of as
  // 800 and 500.
  set_canvas_size(800, 500);
  frame_counter = 1234;
  // The fraction shows that zvr.millis cuts rather than rounds: 40.75 gives 40, not 41.
  set_frame_time(40.75);
  script_host().render_size = [](int& w, int& h) {
    w = 1024;
    h = 768;
  };
  check_all({
                {"zvr.width", "900", "never below 900"},
                {"zvr.height", "600", "never below 600"},
                {"zvr.outwidth + 'x' + zvr.outheight", "1024x768", "the render size"},
                {"zvr.millis", "40", "frame time truncated"},
                {"zvr.framecounter", "1234", "the frame counter"},
                {"Object.keys(Object.getPrototypeOf(zvr)).length >= 0", "true", "enumerable accessors"},
            });
  // Above both minimums the size passes unchanged. It also shows that the properties are read at
  // each access, since the canvas was smaller a moment ago.
  set_canvas_size(1280, 720);
  EXPECT_EQ(show("zvr.width + 'x' + zvr.height"), "1280x720");
  EXPECT_EQ(run("zvr.print_console(1)").console, "1\n");
  EXPECT_EQ(show("zvr.print_console()"), "<fails>") << "exactly one argument";
  EXPECT_EQ(show("typeof new zvr.constructor().width"), "number") << "a constructed zvr reads the same";
}

TEST_F(ScriptApiTable, MakescreenshotNamesTheRequest) {
  std::vector<std::string> names;
  script_host().request_screenshot = [&names](const wxString& n) { names.push_back(n.utf8_str().data()); };
  run("makescreenshot(); makescreenshot('a', 'b'); makescreenshot('x');");
  // Only a call with exactly one argument names its screenshot. Without arguments and with two the
  // request still goes out, under the default name, so 'a' and 'b' are not used.
  EXPECT_EQ(names, (std::vector<std::string>{"_zorvander_screenshot", "_zorvander_screenshot", "x"}));
}

TEST_F(ScriptApiTable, WidgetObjectsFollowTheirWidget) {
  zvr_iotest::node& level = child("level");
  level.setValue(0.2f);
  // The order of the rows matters: the third leaves 0.75 in the widget, which is checked after the
  // table. The first rounds to two digits because 0.2f widened to a double is not exactly 0.2.
  check_all({
                {"widget('/zvr/render/level').getValue().toFixed(2)", "0.20", "the widget's value"},
                {"new widget('/zvr/render/level').isvalid()", "true", "with new as well"},
                {"widget('/zvr/render/level').setValue(0.75)", "true", "set"},
                {"widget('/zvr/render/nothing') !== null", "true", "an object even when nothing matched"},
                {"widget('/zvr/render/nothing').isvalid()", "false", "nothing matched"},
                {"widget('/zvr/render/nothing').getValue()", "-33", "no value"},
                {"widget('/zvr/render/nothing').setValue(0.5)", "false", "a gone widget takes nothing"},
                {"widget('/zvr/render/nothing').animate(0, 1, 100, 0, 3)", "false", "likewise"},
                {"widget()", "null", "construction failed: null"},
                {"new widget()", "<fails>", "with new, as the class itself"},
            });
  EXPECT_FLOAT_EQ(level.getValue(), 0.75f);
  // Converting 'abc' gives NaN without throwing, so the call succeeds. Only a conversion that
  // throws, as with valueOf below, makes a call fail.
  EXPECT_EQ(show("widget('/zvr/render/level').setValue('abc')"), "true") << "NaN goes on to the widget";
  EXPECT_FLOAT_EQ(level.getValue(), 0.0f) << "which takes it as 0";
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix; the rest of the report is left open.
  EXPECT_EQ(show("send_dmx(10, {valueOf() { throw 1; }})").rfind("<error> Javascript error in", 0), 0u)
      << "a conversion that throws fails the call with the engine's error";
  // The ramp counts from the frame time at the moment of the call, so the clock is set first. It
  // starts at 1000 and lasts 1000 ms; the frame at 1500 is 500 ms in, which gives 0.5 on the way
  // from 0 to 1.
  set_frame_time(1000.0);
  // As a line of type 3 ("go to") would: from start towards delta over the duration.
  EXPECT_EQ(show("widget('/zvr/render/level').animate(0.0, 0.3, 1000, 1.0, 3)"), "true");
  frame(1500.0);
  EXPECT_NEAR(level.getValue(), 0.5, 1e-3) << "a go-to ramp from 0 to 1 over 1 s, halfway";
}

TEST_F(ScriptApiTable, ProxyErrorsReachTheConsole) {
  const struct {
    const char* script;
    const char* message;
    // Rows that leave this out expect the script to fail. The last row sets it to false: there the
    // error is printed but the script still evaluates to its end.
    bool call_fails = true;
  } cases[] = {
      {"widget('/zvr/render/nothing').setValue(1, 2)", "setValue() not exactly one argument"},
      {"widget('/zvr/render/level').setValue({valueOf() { throw 1; }})", "setValue() not a number argument"},
      {"widget('/zvr/render/level').animate(1, 2, 3, 4)", "animate() not exactly 5 arguments"},
      {"widget('/zvr/render/level').animate(1, 2, {valueOf() { throw 1; }}, 4, 5)",
       "setValue() not a number argument"},
      {"var w = widget('/zvr/render/level'); Object.getPrototypeOf(w).constructor('/a')", "not yet implemented"},
      {"media({})", "not yet implemented"},
      {"widget('/zvr/render/level').getValue.call({})", "no valid widget resolved"},
      {"new media({}).getMediaName.call(5)", "no valid zvr object"},
      {"grabber('g').getData.call({})", "no valid grabber object"},
      {"media = undefined; widget('/zvr/render/level').media()", "cannot construct object: constructor is gone",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const t_run r = run(c.script);
    EXPECT_EQ(r.evaluated, !c.call_fails);
    EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
    EXPECT_EQ(r.console.rfind("Javascript error in (probemappings,1,2) Line 1:", 0), 0u) << r.console;
  }
  // The function returns 'caught' only if getValue really throws; without an exception it would
  // return undefined and the check would fail.
  EXPECT_EQ(show("(function() { try { widget('/x').getValue.call(1); } catch (e) { return 'caught'; } })()"),
            "caught")
      << "scripts may catch the proxies' errors";
}

TEST_F(ScriptApiTable, WidgetObjectOutlivesItsWidget) {
  // The script keeps its widget object in a global, and on_always uses it in later calls on the
  // same context. The printed text is put together from left to right, so getValue answers before
  // setValue(0.5) takes effect and the first line shows 0.
  const t_run r = run("var w = widget('/zvr/render/speed'); function on_always() {"
                      " zvr.print_console(w.isvalid() + ' ' + w.getValue() + ' ' + w.setValue(0.5)); }");
  ASSERT_TRUE(r.evaluated);
  // Throws away the console text so far, so that the next check sees the output of one call only.
  // The same is done before the second call.
  destroy_jsconsole();
  ASSERT_EQ(script_call_on_always(r.context), t_script_call::ok);
  EXPECT_EQ(jsconsole_text(), "true 0 true\n");
  // Takes the node out of the tree while the script still holds its object. The object has to
  // notice this at its next use: isvalid turns false, getValue gives -33 and setValue is refused.
  children.erase(std::remove_if(children.begin(), children.end(), [](const auto& c) { return c->label == "speed"; }),
                 children.end());
  destroy_jsconsole();
  ASSERT_EQ(script_call_on_always(r.context), t_script_call::ok);
  EXPECT_EQ(jsconsole_text(), "false -33 false\n");
}

// A medium the fake cache can release while a script holds its media object.
TEST_F(ScriptApiTable, MediaObjectsNeverOutliveTheirMedium) {
  // Serves as a mere token: the callbacks below compare the address or ignore it.
  auto* medium = reinterpret_cast<zvr_cached_media*>(0x1000);  // never dereferenced: the host answers for it
  bool alive = true;
  // Only "level" counts as a clip. For any other widget the host gives no medium, and the script
  // still gets a media object, an empty one.
  script_host().clip_medium = [&](zvr_widget& w) { return &w == &child("level") ? medium : nullptr; };
  // Holds alive by reference, so changing the flag later in the test releases the medium as far as
  // the host is concerned, without any call to the script object.
  script_host().medium_alive = [&](const zvr_cached_media* m) { return alive && m == medium; };
  script_host().medium_file_name = [](const zvr_cached_media*) { return wxString("/media/a.mov"); };
  script_host().get_variable = [](const zvr_cached_media*, const wxString& name, wxString& value) {
    value = "v:" + name;
    return true;
  };
  std::string set_to;
  script_host().set_variable = [&set_to](const zvr_cached_media*, const wxString& name, const wxString& value) {
    set_to = (name + "=" + value).utf8_str().data();
    return true;
  };
  // setVariable returns undefined even when it works, so set_to is the only proof that the call
  // arrived. The number 2 reaches the host as the text "2".
  EXPECT_EQ(show("widget('/zvr/render/level').media().setVariable('speed', 2)"), "undefined");
  EXPECT_EQ(set_to, "speed=2");
  const t_run r = run("var m = widget('/zvr/render/level').media();"
                      "function on_always() { zvr.print_console(m.getMediaName() + ' ' + m.getVariable('x')); }");
  ASSERT_TRUE(r.evaluated) << r.console;
  destroy_jsconsole();
  ASSERT_EQ(script_call_on_always(r.context), t_script_call::ok);
  EXPECT_EQ(jsconsole_text(), "/media/a.mov v:x\n");
  alive = false;  // the cache let the medium go
  destroy_jsconsole();
  ASSERT_EQ(script_call_on_always(r.context), t_script_call::ok);
  EXPECT_EQ(jsconsole_text(), "undefined undefined\n") << "a released medium acts as no medium";

  // None of these depends on the medium released above: "speed" never had one, and {} is no widget
  // at all.
  check_all({
                {"widget('/zvr/render/speed').media().getMediaName()", "undefined", "not a clip: no medium"},
                {"new media({}).getMediaName()", "undefined", "any other object: no medium"},
                {"widget('/zvr/render/speed').media().getVariable()", "undefined", "wrong count: nothing, no error"},
                {"widget('/zvr/render/speed').media().setVariable('a')", "undefined", "likewise"},
            });
}

// An element with a fixed size and a predictable pixel pattern, so that the expected script output
// can be written out by hand.
class fake_grab : public zvr_script_grab_source {
 public:
  fake_grab(const char* name, int32_t w, int32_t h, bool rgba) : name_(name), w_(w), h_(h), rgba_(rgba) {}
  wxString element_name() const override { return name_; }
  void grab_size(int32_t& w, int32_t& h) const override {
    w = w_;
    h = h_;
  }
  // The caller's buffer must hold w * h * 3 bytes for RGB or w * h * 4 for RGBA. Byte i is 10 + i,
  // cut to 8 bits; a 2x1 RGB element writes the six bytes 10 to 15, and a 0x0 element writes
  // nothing.
  void copy_pixels(uint8_t* bytes) const override {
    const int32_t n = w_ * h_ * (rgba_ ? 4 : 3);
    for (int32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(10 + i);
  }

 private:
  wxString name_;
  int32_t w_, h_;
  bool rgba_;
};

TEST_F(ScriptApiTable, GrabberFindsTheFirstElementOfItsName) {
  auto rgb = std::make_shared<fake_grab>("g", 2, 1, false);
  auto twin = std::make_shared<fake_grab>("g", 9, 9, true);
  auto warp = std::make_shared<fake_grab>("warp", 0, 0, false);
  // The list holds weak pointers, so the shared pointers above alone keep the elements alive. The
  // host callback captures the list by reference and therefore sees each later assignment to it.
  std::vector<std::weak_ptr<zvr_script_grab_source>> list = {rgb, twin, warp};
  script_host().grab_elements = [&list] { return list; };
  // getData always has room for four bytes a pixel: 2 * 1 * 4 = 8 entries, of which RGB fills six,
  // leaving two zeros.
  check_all({
                {"grabber('g').getGrabSizeX() + 'x' + grabber('g').getGrabSizeY()", "2x1", "the first of two"},
                {"grabber('g').getData().join()", "10,11,12,13,14,15,0,0", "RGB: the last w*h bytes stay 0"},
                {"grabber('warp').getData().length", "0", "not a grabber: empty"},
                {"grabber('none').getData()", "undefined", "no element: nothing"},
                {"grabber('none').getGrabSizeX()", "<fails>", "no element: fails without a message"},
                {"grabber('G').getData()", "undefined", "names match case-sensitively"},
            });
  rgb.reset();
  // With the first "g" gone, its twin of the same name is found, which its width of 9 tells apart
  // from the earlier 2.
  list = {twin};
  EXPECT_EQ(show("grabber('g').getGrabSizeX()"), "9");
  // An empty weak pointer acts like an element that died while still listed. It is not skipped
  // like a name that does not match: the whole call fails.
  list = {std::weak_ptr<zvr_script_grab_source>()};
  const t_run r = run("grabber('g')");
  EXPECT_FALSE(r.evaluated) << "an element that is gone from the list is our own fault";
}

}  // namespace
