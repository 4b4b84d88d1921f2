/*
 * Keeps the look of text media in the shared configuration: one font description and two colours,
 * each colour in a section of its own below the common one. Nothing is cached here, so render_text
 * picks up a changed setting the next time it runs, while the background buffer of the shared
 * texture keeps the colour it was filled with.
 */
#include "media/text_media.h"

#include <wx/settings.h>

#include "core/config.h"
#include "core/singleton.h"
#include "core/text_codec.h"

namespace {
constexpr char k_section[] = "/media/text/";

// Wraps instead of clamping: 256 becomes 0 and -1 becomes 255.
unsigned char as_byte(int value) { return static_cast<unsigned char>(value); }
}  // namespace

wxColour zvr_cachedtext::read_colour_setting(const wxString& name, const wxColour& default_colour) {
  SingletonAccessor<zvr_config> cfg;
  const std::string section = (wxString(k_section) + name).ToStdString();
  const int red = cfg->get_int(section.c_str(), "col_r", default_colour.Red());
  const int green = cfg->get_int(section.c_str(), "col_g", default_colour.Green());
  const int blue = cfg->get_int(section.c_str(), "col_b", default_colour.Blue());
  // Opaque by design of the setting: no alpha is stored, and the drawing code reads the
  // background's from "text_bg_alpha".
  return wxColour(as_byte(red), as_byte(green), as_byte(blue), 255);
}

void zvr_cachedtext::store_colour_setting(const wxString& name, const wxColour& colour) {
  SingletonAccessor<zvr_config> cfg;
  const wxString section = wxString(k_section) + name;
  cfg->set_int(section, "col_r", colour.Red());
  cfg->set_int(section, "col_g", colour.Green());
  cfg->set_int(section, "col_b", colour.Blue());
}

wxColour zvr_cachedtext::get_foreground_colour() { return read_colour_setting("textFG", wxColour(255, 255, 0)); }

wxColour zvr_cachedtext::get_background_colour() { return read_colour_setting("textBG", wxColour(0, 0, 0)); }

wxFont zvr_cachedtext::get_font() {
  const wxFont gui_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // The GUI font's own description is the default, so an unset "font_string" yields that font.
  const wxString fallback = gui_font.GetNativeFontInfoDesc();
  SingletonAccessor<zvr_config> cfg;
  const wxString description = cfg->get_string(k_section, "font_string", to_bytes(fallback).c_str());
  wxFont font;
  // A description the toolkit cannot read leaves the text in the GUI font, not in none.
  if (description.empty() || !font.SetNativeFontInfo(description) || !font.IsOk()) return gui_font;
  return font;
}
