/*
 * Sends faked key events to one chosen X window, through a test library loaded at run time. The
 * constructor acquires the display connection and the library function, and send() refuses to work
 * unless ok() finds both. chord() only builds a list of steps and hands it to send().
 */
#include "x11_keyboard.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace zvr_test {

struct x_keyboard::impl {
  using fake_key_function = int (*)(Display*, unsigned int, Bool, unsigned long);
  Display* display = nullptr;
  void* library = nullptr;
  fake_key_function fake_key = nullptr;
};

x_keyboard::x_keyboard() : impl_(std::make_unique<impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  impl_->library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
  if (impl_->library)
    impl_->fake_key = reinterpret_cast<impl::fake_key_function>(dlsym(impl_->library, "XTestFakeKeyEvent"));
}

x_keyboard::~x_keyboard() {
  // The display goes first: an X extension library can hook into the closing of a display, and
  // that code must still be loaded then.
  if (impl_->display) XCloseDisplay(impl_->display);
  if (impl_->library) dlclose(impl_->library);
}

bool x_keyboard::ok() const { return impl_->display && impl_->fake_key; }

bool x_keyboard::send(unsigned long window, const std::vector<std::pair<std::string, bool>>& steps) {
  if (!ok() || !window) return false;
  Display* d = impl_->display;
  // All names are resolved before the grab, so an unknown one returns false with no key sent.
  std::vector<std::pair<KeyCode, bool>> codes;
  for (const auto& [name, press] : steps) {
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name.c_str()));
    if (!code) return false;
    codes.emplace_back(code, press);
  }
  // The server routes each key when it makes it: to the focus of that moment.
  XGrabServer(d);
  XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
  for (const auto& [code, press] : codes) impl_->fake_key(d, code, press ? True : False, 0);
  XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
  XUngrabServer(d);
  XSync(d, False);
  return true;
}

bool x_keyboard::chord(unsigned long window, const std::vector<std::string>& keys) {
  std::vector<std::pair<std::string, bool>> steps;
  for (const std::string& k : keys) steps.emplace_back(k, true);
  // {"Control_L", "z"} becomes Control_L down, z down, z up, Control_L up.
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) steps.emplace_back(*k, false);
  return send(window, steps);
}

}  // namespace zvr_test
