#pragma once

namespace zvr_platform {

// Lets a native spin button's text field take any characters (a formula
// such as "2*8"), not only digits: GTK filters the others by default.
// `native_spin` is the toolkit's handle of the spin control. False when the
// toolkit's library offers no such switch. Main thread.
bool allow_any_spin_text(void* native_spin);

}  // namespace zvr_platform
