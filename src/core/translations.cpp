#include "core/translations.h"

#include <clocale>
#include <memory>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/singleton.h"

namespace {
std::unique_ptr<wxLocale>& the_locale() {
  static std::unique_ptr<wxLocale> locale;
  return locale;
}

std::unique_ptr<wxLocale> make_locale(int language) {
  auto locale = std::make_unique<wxLocale>();
  // A language without an installed C locale only costs its date and number
  // formats; the toolkit's warning box would block the start-up for that.
  wxLogNull quiet;
  locale->Init(language, wxLOCALE_LOAD_DEFAULT);
  return locale;
}
}  // namespace

void setup_translations() {
  wxLocale::AddCatalogLookupPathPrefix(".");
  wxLocale::AddCatalogLookupPathPrefix(wxGetCwd());

  bool use_translation = true;
  {
    SingletonAccessor<zvr_config> config;
    use_translation = config->get_bool("/windows/misc/", "usetranslation", true);
  }

  auto& locale = the_locale();
  locale.reset();
  locale = make_locale(wxLANGUAGE_DEFAULT);
  const bool found = locale->AddCatalog("internat");
  if (!use_translation || !found) {
    locale.reset();
    locale = make_locale(wxLANGUAGE_ENGLISH);
  }
  std::setlocale(LC_NUMERIC, "C");
}

wxLocale* translations_locale() { return the_locale().get(); }

void release_translations() { the_locale().reset(); }
