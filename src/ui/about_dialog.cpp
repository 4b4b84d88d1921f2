/*
 * Builds the two text pages of the about dialog and runs it modally. The constructor fetches the
 * forum address from the configuration, puts each text on its own notebook page and places the
 * window; zvr_show_about then runs the dialog and writes its position back to the configuration
 * when it ends with OK.
 */
#include "ui/about_dialog.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/config.h"
#include "core/dialog_position.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "ui/program_version.h"

namespace {

// The page is a child of the notebook and the text a child of the page, so wxWidgets frees both
// along with the dialog.
wxPanel* text_page(wxNotebook* book, const wxString& text) {
  auto* page = new wxPanel(book);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(page, wxID_ANY, text), 1, wxEXPAND | wxALL, 5);
  page->SetSizerAndFit(sizer);
  return page;
}

wxString forum_address() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_string("/update/", "forum", "https://forum.zorvander.org");
}

}  // namespace

// The compiler fills in __DATE__ and __TIME__ when it compiles this source file, so a build that
// does not recompile it keeps the earlier values.
wxString program_build_date() { return __DATE__; }
wxString program_build_time() { return __TIME__; }

wxString about_hints_text(const wxString& forum) {
  return "Welcome to the settings area of Zorvander\n"
         "\n"
         "\n"
         "- Please check the forum at " + forum + " if you have questions.\n"
         "\n"
         "- Some settings need an application restart, marked (r)\n"
         "- Some settings have a performance impact, marked (p)\n"
         "- Some settings need a lot of system RAM marked (m)\n"
         "- Some settings need a lot of GPU RAM, marked (gm)\n"
         "- Some settings may imply a security risk, marked (s) (opening network ports etc.)\n"
         "\n"
         "- Have fun!";
}

wxString about_text() {
  wxString t = "\n\n";
  t += "You are using Zorvander / Codename 'Brunholm' ";
  t += "\n\n";
  // The leading wxString turns the whole chain into string concatenation; two plain literals could
  // not be added.
  t += wxString("Zorvander") + " " + zvr_program::version + " BUILD " + zvr_program::build + " ( no special rev tag ) " +
       "\n" + program_build_date() + "/" + program_build_time();
  t += "\n\n";
  t += "(please refer to this version on any reports)\n\nThis Software uses\n";
  for (const char* library :
       {"wxWidgets library", "OpenGL Extension Wrangler library (GLEW)", "ffmpeg library",
        "FreeImage open source image library (FIPL)", "PortAudio library", "PortMidi library",
        "SpiderMonkey JavaScript engine", "oscpack library", "TinyXML library", "muParser library",
        "OpenCV library", "tinyobjloader library", "stb libraries", "libsquish library", "LZ4 library",
        "liblzf library", "SoundTouch library", "GLM library", "zlib library", "libcurl library",
        "OpenSSL library"})
    t += wxString(" -  the ") + library + "\n";
  return t;
}

zvr_dialog_about::zvr_dialog_about(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "About Zorvander", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               window_name) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* book = new wxNotebook(this, wxID_ANY);
  book->AddPage(text_page(book, about_hints_text(forum_address())), "Hints", false);
  book->AddPage(text_page(book, about_text()), "About", false);
  sizer->Add(book, 1, wxEXPAND);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // The stock OK button ends the modal loop with wxID_OK, the result that zvr_show_about needs to
  // store the position.
  row->Add(new wxButton(this, wxID_OK), 0, wxALL, 5);
  sizer->Add(row, 0, wxALIGN_CENTER);
  SetSizer(sizer);
  SetTitle("About Zorvander");
  SetSize(900, 600);
  Layout();
  Centre();
  // Must come after Centre, because the later call decides where the window stands.
  SetPosition(dialog_position("About"));
}

zvr_dialog_about::~zvr_dialog_about() = default;

void zvr_show_about(wxWindow* parent) {
  zvr_dialog_about dialog(parent);
  int result = wxID_CANCEL;
  // If take_result returns true, the dialog is never shown and the result it leaves is used in
  // place of the user's answer.
  if (!zvr_modal_answers::take_result(result, wxID_CANCEL, "About Zorvander")) result = dialog.ShowModal();
  // Closing the dialog in any other way leaves the stored position as it was.
  if (result != wxID_OK) return;
  const wxPoint at = dialog.GetPosition();
  SingletonAccessor<zvr_config> cfg;
  cfg->set_int("/dialogAbout/", "posx", at.x);
  cfg->set_int("/dialogAbout/", "posy", at.y);
}
