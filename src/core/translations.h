#pragma once

class wxLocale;

// Sets up the translation catalogue "internat" (looked up in "." and the
// working directory) for the system language, falling back to English when
// translation is off or the catalogue is missing; then sets LC_NUMERIC to
// "C" so numbers always use a decimal point. Main thread, once at start-up.
void setup_translations();

// The locale made by setup_translations (null before and after).
wxLocale* translations_locale();
// Deletes that locale; the application's exit calls it.
void release_translations();
