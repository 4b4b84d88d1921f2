// The rich-text medium: construction, naming, XML, commands, editing and cloning.
#include <GL/glew.h>

#include "media/rich_text_media.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>
#include <utility>

#include <oscpack/osc/OscReceivedElements.h>
#include <tinyxml.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtextxml.h>
#include <wx/sstream.h>

#include "core/logging.h"
#include "core/process_state.h"
#include "core/render_size_setting.h"
#include "core/text_codec.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/rich_text_editor.h"
#include "media/rich_text_renderer.h"
#include "media/rich_text_state.h"

namespace {

// Carries a medium's document, size and background between show files, OSC commands and the editor
// window, and has render turn them into a picture. Loading, "settext" and Apply write the same
// fields and then call render; a clone takes the same road through save_xml and load_xml. Names
// are a prefix and a number, checked against the media cache under its mutex.
// install_rich_text_kind hooks construction, editing and the source of the output size into the
// media kinds.
const wxString k_name_prefix = "(zvr_richtext)";

// Another medium of the cache answers to the name or carries it as its file
// name: a show would save both under one name and load them as one medium.
bool name_taken(const wxString& name, const zvr_cached_media* self) {
  std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
  for (const auto& entry : zvr_globalmediacache::media_map()) {
    // A medium may keep its own name, so it is not compared with itself; null entries have no file
    // name to read.
    if (!entry.second || entry.second == self) continue;
    if (entry.first == name || entry.second->filename.GetFullPath() == name) return true;
  }
  return false;
}

// The number of a name "(zvr_richtext)" + digits, or -1 for any other name.
long long number_of(const wxString& name) {
  if (!name.StartsWith(k_name_prefix)) return -1;
  const wxString digits = name.Mid(k_name_prefix.length());
  // 18 digits fit a long long with room for the + 1 of next_display_name. "(zvr_richtext)12" gives
  // 12, "(zvr_richtext)notes4" gives -1.
  if (digits.empty() || digits.length() > 18) return -1;
  for (const wxUniChar c : digits)
    if (c < '0' || c > '9') return -1;
  long long value = 0;
  return digits.ToLongLong(&value) ? value : -1;
}

}  // namespace

t_richtext_state& richtext_state() {
  static t_richtext_state state;
  return state;
}

void richtext_render_size(int32_t& width, int32_t& height) {
  int w = 0;
  int h = 0;
  if (richtext_state().render_size)
    richtext_state().render_size(w, h);
  else
    configured_render_size(w, h);
  // At least 1 each way, whatever the source reports: get_texcoords divides by both.
  width = w < 1 ? 1 : w;
  height = h < 1 ? 1 : h;
}

void register_richtext_xml_handler() {
  // Runs for each medium built, so the handler is looked up first; the toolkit's list owns the one
  // added.
  if (!wxRichTextBuffer::FindHandler(wxRICHTEXT_TYPE_XML))
    wxRichTextBuffer::AddHandler(new wxRichTextXMLHandler("XML", "xml", wxRICHTEXT_TYPE_XML));
}

zvr_cachedrichtext::zvr_cachedrichtext() {
  register_richtext_xml_handler();
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  take_texture(400, 300);
}

zvr_cachedrichtext::~zvr_cachedrichtext() {
  if (zvr_dialog_richtexteditor* window = editor.get()) {
    // Destroy may delete a dialog only later, when events are next idle; the window must not keep
    // a pointer to this medium until then.
    window->set_medium(nullptr);
    window->Destroy();
  }
  if (zvr_dialog_richtextrenderer* window = renderer.get()) window->Destroy();
  zvr_globalmediacache::release_pooled_texture(texture);
}

void zvr_cachedrichtext::set_render_size_source(std::function<void(int&, int&)> source) {
  richtext_state().render_size = std::move(source);
}

long long zvr_cachedrichtext::run_first_number() {
  static const long long first = static_cast<long long>(std::time(nullptr)) * 1000;
  return first;
}

wxString zvr_cachedrichtext::next_display_name() {
  long long number = run_first_number() + created_count();
  {
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
    for (const auto& entry : zvr_globalmediacache::media_map()) {
      // A name of another form counts as -1 + 1 = 0 and changes nothing. Starting from 5000, an
      // entry "(zvr_richtext)7200" raises the number to 7201.
      number = std::max(number, number_of(entry.first) + 1);
      if (entry.second) number = std::max(number, number_of(entry.second->filename.GetFullPath()) + 1);
    }
  }
  // The map lock has been let go by now, so the name is checked again and counted up until it is
  // free.
  wxString name = k_name_prefix + wxString::Format("%lld", number);
  while (name_taken(name, nullptr)) name = k_name_prefix + wxString::Format("%lld", ++number);
  return name;
}

int32_t zvr_cachedrichtext::get_type() const { return media_kind::rich_text; }

bool zvr_cachedrichtext::openVerifyInit(const wxString& name) {
  wxString named = name;
  const wxFileName as_file(name);
  // A name that already has the prefix is kept, so a saved medium loads under the name it was
  // saved with. "texts/notes" with the counter at 4 becomes "(zvr_richtext)notes4".
  if (!name.StartsWith(k_name_prefix) && !as_file.GetFullName().StartsWith(k_name_prefix)) {
    // No file is read behind the name, and its folders would hide the
    // prefix from the factory when a show is loaded again.
    const wxString stem = k_name_prefix + as_file.GetFullName();
    t_richtext_state& s = richtext_state();
    // The counter is shared by all rich-text media and moves past each number tried, taken or not.
    do {
      named = stem + wxString::Format("%u", s.naming_counter);
      ++s.naming_counter;
    } while (name_taken(named, this));
  }
  set_filename(wxFileName(named));
  set_base_dimensions();
  return true;
}

// A show may hold negative sizes; they become 0 before the cast, which would turn -1 into
// 4294967295.
void zvr_cachedrichtext::set_base_dimensions() {
  setDimensions(static_cast<uint32_t>(std::max(render_width, 0)), static_cast<uint32_t>(std::max(render_height, 0)),
                1, 1000.0f, false);
}

void zvr_cachedrichtext::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  TiXmlElement element("MediaRichText");
  element.SetAttribute("RenderWidth", render_width);
  element.SetAttribute("RenderHeight", render_height);
  element.SetAttribute("Background", to_bytes(background.GetAsString(wxC2S_NAME | wxC2S_CSS_SYNTAX)));
  // UTF-8 whatever the locale, as the rest of a show file.
  element.SetAttribute("Text", to_bytes(rich_text));
  // InsertEndChild stores a clone, so the local element may go out of scope.
  parent->InsertEndChild(element);
}

void zvr_cachedrichtext::load_xml(const TiXmlElement* parent, const wxString*) {
  if (!parent) return;
  // An exception ends here with a log line; fields read before it keep their new values.
  try {
    const TiXmlElement* element = parent->FirstChildElement("MediaRichText");
    if (!element) return;
    // A document past its bounds is refused as read: its megabytes are never converted.
    if (const char* value = element->Attribute("Text"))
      if (!refuses_document(value)) rich_text = from_bytes(value);
    // An absent attribute leaves the field alone. Text that is no number reads as 0, which render
    // raises to a width of 1; the height is replaced by the laid-out one once render accepts the
    // document.
    if (const char* value = element->Attribute("RenderWidth")) render_width = std::atoi(value);
    if (const char* value = element->Attribute("RenderHeight")) render_height = std::atoi(value);
    if (const char* value = element->Attribute("Background")) {
      // A text that names no colour keeps the one there is.
      wxColour read;
      if (read.Set(from_bytes(value))) background = read;
    }
    render();
    if (!rich_text.empty()) check_fonts();
    // render leaves its window open when memory runs out, to reuse it; after loading it is closed
    // in either case.
    close_renderer();
  } catch (...) {
    log_info_text("ME010: Cannot load Rich Text");
  }
}

zvr_cached_media* zvr_cachedrichtext::clone() {
  if (!g_globalmediacache) return nullptr;
  zvr_cached_media* copy = g_globalmediacache->get_media(_("New Richtext Do Not Show Dialog"));
  if (!copy) return nullptr;
  TiXmlElement dummy("dummy");
  // The copy gets text, sizes and background as a show file would carry them and renders its own
  // picture, so no texture or pixels are shared.
  save_xml(&dummy);
  copy->load_xml(&dummy, nullptr);
  if (auto* rich = dynamic_cast<zvr_cachedrichtext*>(copy)) rich->launch_copy = true;
  return copy;
}

void zvr_cachedrichtext::on_clip_gone() {
  // At the end of the run the cache deletes every medium itself.
  if (!launch_copy || zvr_shutting_down.load() || !g_globalmediacache) return;
  // Clips still hold the medium: a later call may let it go.
  if (registered_clip_count() > 0 || !user_clips.empty()) return;
  wxString key;
  {
    // The cache is searched by pointer because its key need not equal the medium's display name.
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
    for (const auto& entry : zvr_globalmediacache::media_map())
      if (entry.second == this) key = entry.first;
  }
  // The cache must agree before anything is torn down; on any other answer the medium keeps its
  // window, texture and flag.
  if (key.empty() || g_globalmediacache->forget_unused_medium(key) != zvr_globalmediacache::t_forget::forgotten) return;
  // A second call now returns at the first test.
  launch_copy = false;
  if (zvr_dialog_richtexteditor* window = editor.get()) {
    window->set_medium(nullptr);
    window->Destroy();
  }
  editor = nullptr;
  close_renderer();
  zvr_globalmediacache::release_pooled_texture(texture);
  // With 0, get_texture hands out the default texture, and the destructor does not give the old
  // one back twice.
  texture = 0;
  // Swapping with a temporary frees the memory, which clear() would keep: a 1920 x 1080 picture
  // waits in 6,220,800 bytes.
  std::vector<uint8_t>().swap(pending_pixels);
}

bool zvr_cachedrichtext::receive_command(const osc::ReceivedMessage& message) {
  return receive_command(message, wxString());
}

bool zvr_cachedrichtext::receive_command(const osc::ReceivedMessage& message, const wxString& address_text) {
  if (message.ArgumentCount() == 0) return true;
  osc::ReceivedMessage::const_iterator argument = message.ArgumentsBegin();
  // With an address the arguments are address, "settext", document; without one they start at
  // "settext". An address alone reaches the end here and gives false.
  if (!address_text.empty()) ++argument;
  // AsStringUnchecked does not look at the argument's type, so the type is tested before each use.
  if (argument == message.ArgumentsEnd() || !argument->IsString()) return false;
  if (from_bytes(argument->AsStringUnchecked()) != "settext") return false;
  ++argument;
  if (argument == message.ArgumentsEnd() || !argument->IsString()) return false;
  set_rich_text(from_bytes(argument->AsStringUnchecked()));
  return true;
}

void zvr_cachedrichtext::set_rich_text(const wxString& document) {
  rich_text = document;
  // render puts the shown document back when it refuses the new one, so rich_text may differ from
  // the argument afterwards.
  render();
}

std::pair<double, double> zvr_cachedrichtext::get_texcoords(float x_factor, float y_factor) {
  int32_t output_width = 1;
  int32_t output_height = 1;
  richtext_render_size(output_width, output_height);
  const float w = static_cast<float>(output_width);
  const float h = static_cast<float>(output_height);
  // For an output 800 wide and a picture 400 wide, factors -1 and 1 give 0.25 and 0.75.
  const float s = 0.5f * (w + static_cast<float>(width) * x_factor) / w;
  const float t = 0.5f * (h + static_cast<float>(height) * y_factor) / h;
  return {static_cast<double>(s), static_cast<double>(t)};
}

bool zvr_cachedrichtext::clone_on_launch() const { return true; }

void zvr_cachedrichtext::mouse_event(float, float, int32_t kind) {
  if (kind == 2) edit(_("New Richtext"));
}

wxString zvr_cachedrichtext::get_display_name() const { return _("Rich Text"); }

void zvr_cachedrichtext::load_into(wxRichTextBuffer& buffer) const {
  if (rich_text.empty()) {
    // The control's buffer may still hold an earlier document, so no text means emptying it.
    buffer.ResetAndClearCommands();
    return;
  }
  // A document that is no rich-text XML (an OSC peer's "settext") loads
  // what it can; the toolkit's parse errors would otherwise pop up as
  // dialogs in the middle of a show.
  wxLogNull quiet;
  wxStringInputStream stream(rich_text);
  buffer.LoadFile(stream, wxRICHTEXT_TYPE_XML);
}

wxString zvr_cachedrichtext::edit(const wxString& mode) {
  const bool hidden = mode == _("New Richtext Do Not Show Dialog");
  // Modes are compared as translated text, so callers must pass them through the same translation,
  // as mouse_event and clone do.
  if (mode != _("New Richtext") && mode != _("Edit Richtext") && !hidden) return display_name;

  if (!editor) {
    zvr_dialog_richtexteditor* made = nullptr;
    try {
      made = new zvr_dialog_richtexteditor(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, _("Text Editor"),
                                           wxSize(800, 600));
    } catch (const std::exception&) {
      made = nullptr;
    }
    // A dialog object can exist without a native window; it is destroyed and counts as a failure.
    if (!made || !made->GetHandle()) {
      if (made) made->Destroy();
      log_error("ME002: Cannot create rich text editor");
      return "(zvr_no_richtext)";
    }
    editor = made;
  }
  zvr_dialog_richtexteditor& window = *editor;
  window.set_medium(this);
  wxRichTextCtrl& control = *window.get_text_control();
  // Must come before load_into: a refused document is swapped for the shown one before the toolkit
  // reads it.
  refuse_oversized_text();
  if (rich_text.empty()) {
    control.Clear();
  } else {
    load_into(control.GetBuffer());
    control.SetInsertionPoint(0);
  }
  control.LayoutContent();
  window.Update();
  window.set_text_width(render_width);
  window.set_background(background);

  render();

  if (!hidden) {
    window.Show();
    window.Raise();
    control.SetFocus();
  }
  display_name = next_display_name();
  return display_name;
}

void zvr_cachedrichtext::on_editor_event(t_richtext_editor_event event) {
  zvr_dialog_richtexteditor* window = editor.get();
  if (!window) return;
  if (event == t_richtext_editor_event::closed) {
    window->set_medium(nullptr);
    window->Destroy();
    editor = nullptr;
    return;
  }
  wxRichTextCtrl& control = *window->get_text_control();
  wxRichTextBuffer copy;
  copy.Copy(control.GetBuffer());
  wxString saved;
  wxStringOutputStream stream(&saved, wxConvUTF8);
  // If saving fails, the previous document stays.
  if (copy.SaveFile(stream, wxRICHTEXT_TYPE_XML)) rich_text = saved;
  // The width the operator set, plus what content wider than the visible
  // text reaches out: where the scroll bar overlays the text (GTK), the
  // visible part is wider than the text width, and taking the virtual width
  // as it is would widen the picture by a scroll bar at every Apply.
  const wxSize content = control.GetVirtualSize();
  const wxSize visible = control.GetClientSize();
  // Text width 600, content 650 and visible 617 give 633; content of 600 gives 600. The sum is
  // 64-bit so that it cannot overflow before the cap.
  const int64_t wide = static_cast<int64_t>(window->get_text_width()) + std::max(0, content.x - visible.x);
  render_width = static_cast<int32_t>(std::min<int64_t>(wide, INT32_MAX));  // the rendering clamps it further
  // Provisional: render sets the height anew from its own layout.
  render_height = content.y;
  background = window->get_background();
  render();
}

void install_rich_text_kind(std::function<void(int&, int&)> render_size) {
  t_media_kinds& kinds = media_kinds();
  kinds.rich_text = [] { return new zvr_cachedrichtext(); };
  kinds.edit_richtext = [](zvr_cached_media* medium, const wxString& name) {
    // A medium of another kind is not edited, and its name comes back unchanged.
    auto* rich = dynamic_cast<zvr_cachedrichtext*>(medium);
    return rich ? rich->edit(name) : name;
  };
  zvr_cachedrichtext::set_render_size_source(std::move(render_size));
}
