#include "media/text_media.h"

#include <mutex>
#include <utility>

#include <oscpack/osc/OscReceivedElements.h>
#include <tinyxml.h>
#include <wx/defs.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/textdlg.h>

#include "core/config.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/render_size_setting.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/text_media_state.h"

namespace {

constexpr char k_name_prefix[] = "(zvr_text)";

// Another medium of the cache already answers to the name or carries it as
// its file name: a second one would be saved under the same name in a show,
// and on loading both clips would get one medium with one text.
bool name_taken(const wxString& name, const zvr_cached_media* self) {
  const wxString as_path = wxFileName(name).GetFullPath();
  std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
  for (const auto& entry : zvr_globalmediacache::media_map()) {
    if (!entry.second || entry.second == self) continue;
    if (entry.first == name || entry.second->filename.GetFullPath() == as_path) return true;
  }
  return false;
}

// The given name with the next free number appended.
wxString numbered_name(const wxString& stem, const zvr_cached_media* self) {
  t_text_shared_state& s = text_shared_state();
  wxString name;
  do {
    name = stem + wxString::Format("%u", s.name_counter);
    ++s.name_counter;
  } while (name_taken(name, self));
  return name;
}

}  // namespace

t_text_shared_state& text_shared_state() {
  static t_text_shared_state state;
  return state;
}

void text_render_size(int32_t& width, int32_t& height) {
  int w = 0;
  int h = 0;
  const t_text_shared_state& s = text_shared_state();
  if (s.render_size)
    s.render_size(w, h);
  else
    configured_render_size(w, h);
  width = w < 1 ? 1 : w;
  height = h < 1 ? 1 : h;
}

void zvr_cachedtext::set_render_size_source(std::function<void(int&, int&)> source) {
  text_shared_state().render_size = std::move(source);
}

void zvr_cachedtext::restart_name_counter() { text_shared_state().name_counter = 0; }

int32_t zvr_cachedtext::get_type() const { return media_kind::text; }

bool zvr_cachedtext::openVerifyInit(const wxString& name) {
  wxString own_name = name;
  // A show's path may put a folder before the name.
  const bool named = name.StartsWith(k_name_prefix) || wxFileName(name).GetFullName().StartsWith(k_name_prefix);
  if (!named) {
    // A "/" in the text would make the rest of it the file name, which no
    // longer begins with the prefix: the show could not open it again.
    wxString stem = name;
    stem.Replace("/", "_");
    own_name = numbered_name(k_name_prefix + stem, this);
  } else if (name_taken(name, this)) {
    own_name = numbered_name(name, this);
  }
  set_filename(wxFileName(own_name));
  int32_t render_width = 0;
  int32_t render_height = 0;
  text_render_size(render_width, render_height);
  SingletonAccessor<zvr_config> cfg;
  const int standard_time = cfg->get_int("/media/text/", "text_standard_time", 10000);
  apply_dimensions(static_cast<uint32_t>(render_width), static_cast<uint32_t>(render_height), 1,
                   static_cast<float>(standard_time), false);
  return true;
}

void zvr_cachedtext::set_text(const wxString& new_text) {
  const wxString shown = text;
  text = new_text;
  if (!render_text()) text = shown;
}

void zvr_cachedtext::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  TiXmlElement element("MediaText");
  // UTF-8 whatever the locale, as the rest of a show file.
  element.SetAttribute("Text", to_bytes(text));
  parent->InsertEndChild(element);
}

void zvr_cachedtext::load_xml(const TiXmlElement* parent, const wxString*) {
  if (!parent) return;
  const TiXmlElement* element = parent->FirstChildElement("MediaText");
  if (!element) return;
  const char* value = element->Attribute("Text");
  if (!value) return;
  set_text(from_bytes(value));
}

bool zvr_cachedtext::receive_command(const osc::ReceivedMessage& message) {
  return receive_command(message, wxString());
}

bool zvr_cachedtext::receive_command(const osc::ReceivedMessage& message, const wxString& address_text) {
  if (message.ArgumentCount() == 0) return true;
  osc::ReceivedMessage::const_iterator argument = message.ArgumentsBegin();
  if (!address_text.empty()) ++argument;
  if (argument == message.ArgumentsEnd()) throw osc::MissingArgumentException();
  if (!argument->IsString()) return false;
  const wxString command = from_bytes(argument->AsStringUnchecked());
  if (command != "settext") return false;
  ++argument;
  if (argument == message.ArgumentsEnd()) throw osc::MissingArgumentException();
  if (!argument->IsString()) return false;
  set_text(from_bytes(argument->AsStringUnchecked()));
  return true;
}

void zvr_cachedtext::mouse_event(float, float, int32_t kind) {
  if (kind == 2) edit_text(_("New text"));
}

wxString zvr_cachedtext::get_display_name() const { return text; }

wxString zvr_cachedtext::edit_text(const wxString& given) {
  if (given != _("New text")) return text;
  int result = wxID_CANCEL;
  wxString entered = text;
  if (zvr_modal_answers::take_result(result, wxID_CANCEL, _("New Text"))) {
    if (result == wxID_OK && !zvr_modal_answers::take_file(entered)) entered = text;
  } else {
    wxTextEntryDialog dialog(zvr_main_window(), _("New Text"), _("New Text"), text,
                             wxOK | wxCANCEL | wxCENTRE | wxTE_MULTILINE | wxTE_PROCESS_TAB);
    dialog.SetSize(400, 200);
    // The frame loop pauses while the operator types: the factory that asked
    // is in the middle of opening this medium.
    const bool was_open = zvr_modal_ui_open.exchange(true);
    result = dialog.ShowModal();
    zvr_modal_ui_open = was_open;
    entered = dialog.GetValue();
  }
  // A cancelled edit of a text on show keeps it: only a new medium is dropped.
  if (result != wxID_OK) return "(zvr_no_text)";
  set_text(entered);
  return text;
}

void install_text_kind(std::function<void(int&, int&)> render_size) {
  t_media_kinds& kinds = media_kinds();
  kinds.text = [] { return new zvr_cachedtext(); };
  kinds.edit_text = [](zvr_cached_media* medium, const wxString& name) {
    auto* text = dynamic_cast<zvr_cachedtext*>(medium);
    return text ? text->edit_text(name) : name;
  };
  zvr_cachedtext::set_render_size_source(std::move(render_size));
}
