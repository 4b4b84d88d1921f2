#include "controls/key_codes.h"

#include <wx/defs.h>

#include "widgets/event_receivers.h"

namespace {

// A key-down was acted on: the character event that follows it is its echo.
bool drop_next_char = false;

// Codes of the keys that act on their key-down, mapped to the main keyboard; 0 for others.
int editing_key(int code) {
  if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) return '0' + (code - WXK_NUMPAD0);
  switch (code) {
    case WXK_BACK:
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_DELETE:
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN:
      return code;
    case WXK_NUMPAD_ENTER:
      return WXK_RETURN;
    case WXK_NUMPAD_DECIMAL:
      return '.';
    case WXK_NUMPAD_DELETE:
      return WXK_DELETE;
    case WXK_NUMPAD_LEFT:
      return WXK_LEFT;
    case WXK_NUMPAD_UP:
      return WXK_UP;
    case WXK_NUMPAD_RIGHT:
      return WXK_RIGHT;
    case WXK_NUMPAD_DOWN:
      return WXK_DOWN;
    default:
      return 0;
  }
}

}  // namespace

int control_key_code(const zvr_wxkeyevent& event) {
  const int code = event.GetKeyCode();
  switch (event.kind) {
    case 0: {
      const int key = editing_key(code);
      drop_next_char = key != 0;
      return key;
    }
    case 2: {
      if (drop_next_char) {
        drop_next_char = false;
        return 0;
      }
      const int key = editing_key(code);
      return key != 0 ? key : code;
    }
    default:
      drop_next_char = false;
      return 0;
  }
}
