/*
 * Lets the operator choose where media cache files go, and delete cached chunk files and the
 * settings stored for single media files. run_filecache_settings builds the dialog, shows the
 * stored mode and writes a changed one only after OK. A newly chosen folder and both kinds of
 * deletion take effect at once, so Cancel does not bring them back. The cache tree and the
 * settings list carry full paths and stored file names as their item texts, and the delete
 * handlers read those texts back to know what to remove.
 */
#include "ui/filecache_dialog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <tinyxml.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "core/config.h"
#include "core/dialog_position.h"
#include "core/logging.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "media/cache_folder.h"
#include "media/globalmediacache.h"

namespace {

wxString tr(const char* text) { return wxGetTranslation(text); }

constexpr const char* section = "/filecache/";
// The trailing slash is needed: on_delete_file_settings appends the entry's key directly to this
// path.
constexpr const char* file_settings = "/media/mediafilesettings/";

// Gives the configured absolute cache folder, or the default one while none is stored. It reads
// the configuration on each call, so a folder just chosen shows up without being passed around.
wxString absolute_folder() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_string(section, filecache_abspath_key().utf8_str(), default_cache_folder().utf8_str());
}

// Every ".zvc" file in the folder and below; the files that stay.
void delete_chunks_below(const wxString& folder, wxArrayString& failed) {
  wxArrayString chunks;
  {
    // Keeps wxWidgets from reporting folders it cannot read; the silence ends with the block.
    const wxLogNull quiet;
    // wxDIR_DIRS makes the search descend into sub-folders, and wxDIR_HIDDEN includes hidden files
    // and folders.
    wxDir::GetAllFiles(folder, &chunks, "*.zvc", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
  }
  for (const wxString& chunk : chunks) {
    const wxLogNull quiet;
    // A failed removal counts only while the file is still there; one that vanished in the
    // meantime is as good as deleted.
    if (!wxRemoveFile(chunk) && wxFileName::FileExists(chunk)) failed.Add(chunk);
  }
}

// True once nothing of the entry's is left: its file, or every chunk file
// below its folder (the folder itself goes when nothing else is in it).
bool delete_entry_files(const wxString& path, wxArrayString& failed) {
  // The list collects failures over several entries, so success means that this call added none.
  // With 2 failures from earlier entries, a result of 2 is true and 3 is false. A path that no
  // longer exists also gives true.
  const size_t before = failed.size();
  if (wxFileName::DirExists(path)) {
    delete_chunks_below(path, failed);
    const wxLogNull quiet;
    wxFileName::Rmdir(path);  // only when empty by now; other files keep it
  } else if (wxFileName::FileExists(path)) {
    const wxLogNull quiet;
    if (!wxRemoveFile(path) && wxFileName::FileExists(path)) failed.Add(path);
  }
  return failed.size() == before;
}

}  // namespace

// Builds the three pages and the buttons, binds the handlers and fills the tree and the list from
// disk and configuration. The mode set here is only a start value: the caller selects the stored
// one and then calls on_cache_mode.
zvr_dialogfilecache::zvr_dialogfilecache(wxWindow* parent, const wxString& title)
    : zvr_settings_dialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(800, 500), wxDEFAULT_DIALOG_STYLE) {
  notebook = new wxNotebook(this, wxID_ANY);

  path_page = new wxPanel(notebook);
  {
    auto* grid = new wxFlexGridSizer(2, 3, 5, 5);
    // Column 1 is the middle one, so the path field takes the spare width.
    grid->AddGrowableCol(1);
    const wxString modes[] = {tr("No Filecache"), tr("Relative Cachefolder to Clip"), tr("Absolute Cachefolder")};
    mode_box = new wxRadioBox(path_page, wxID_ANY, tr("Cache Path"), wxDefaultPosition, wxDefaultSize, 3, modes, 1,
                              wxRA_SPECIFY_COLS);
    mode_box->SetSelection(0);
    mode_box->SetToolTip(tr(
        "'No Filecache' will directly load from media files, if possible (does not work with image sequences)\n"
        "'Relative Cachefolder' will create a folder relative to media file. Use this if you have different clips "
        "with the same name\n'Absolute' is the recommended default."));
    // Shows the folder of the mode; the folder itself is chosen with "...".
    path_field = new wxTextCtrl(path_page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_PROCESS_ENTER | wxTE_READONLY);
    path_field->SetToolTip(tr("Enter cachefolder here"));
    folder_button = new wxButton(path_page, wxID_ANY, "...");
    folder_button->SetToolTip(tr("Press button to choose a folder"));
    grid->Add(mode_box);
    // The 1x1 spacers fill cells: two complete the first row after the mode box, the third puts
    // the path field in the middle column of the second row.
    grid->Add(1, 1);
    grid->Add(1, 1);
    grid->Add(1, 1);
    grid->Add(path_field, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->Add(folder_button, 0, wxALIGN_CENTER_VERTICAL);
    path_page->SetSizer(grid);
  }
  management_page = new wxPanel(notebook);
  {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, management_page,
                                     tr("Current Cached Media (Image Sequences have relative paths and do not show up here!)"));
    cache_tree = new wxTreeCtrl(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_FULL_ROW_HIGHLIGHT | wxBORDER_SUNKEN);
    cache_tree->SetToolTip(tr("You can see and delete unused cache files here\nAbsolute cache mode (see previous tab) only!"));
    delete_button = new wxButton(box->GetStaticBox(), wxID_ANY, tr("Delete"));
    box->Add(cache_tree, 1, wxEXPAND | wxALL, 5);
    box->Add(delete_button, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(box, 1, wxEXPAND);
    management_page->SetSizer(column);
  }
  settings_page = new wxPanel(notebook);
  {
    auto* box = new wxStaticBoxSizer(
        wxVERTICAL, settings_page,
        tr("These are stored settings for specific files. To change a setting, delete it here and reload the media file"));
    settings_list = new wxListCtrl(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxLC_REPORT | wxBORDER_SUNKEN);
    delete_settings_button = new wxButton(box->GetStaticBox(), wxID_ANY, tr("Delete selected settings"));
    box->Add(settings_list, 1, wxEXPAND);
    box->Add(delete_settings_button, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(box, 1, wxEXPAND);
    settings_page->SetSizer(column);
  }
  notebook->AddPage(path_page, tr("Cache Path"));
  notebook->AddPage(management_page, tr("Cache Management"));
  notebook->AddPage(settings_page, tr("File Specific Settings"));

  // The standard ids let the dialog end itself with wxID_OK or wxID_CANCEL, so neither button
  // needs a handler here.
  ok_button = new wxButton(this, wxID_OK);
  cancel_button = new wxButton(this, wxID_CANCEL);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok_button, 0, wxALL, 5);
  buttons->Add(cancel_button, 0, wxALL, 5);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(notebook, 1, wxEXPAND | wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  SetSizer(top);
  SetSize(800, 500);
  Centre();

  mode_box->Bind(wxEVT_RADIOBOX, &zvr_dialogfilecache::on_cache_mode, this);
  folder_button->Bind(wxEVT_BUTTON, &zvr_dialogfilecache::on_choose_folder, this);
  delete_button->Bind(wxEVT_BUTTON, &zvr_dialogfilecache::on_delete_cache_files, this);
  delete_settings_button->Bind(wxEVT_BUTTON, &zvr_dialogfilecache::on_delete_file_settings, this);

  fill_cache_tree();
  fill_file_settings();
  SetTitle(tr("Cache and File Settings"));
}

// Lists one folder and calls itself for its sub-folders. A folder that cannot be opened adds
// nothing, so a cache folder that does not exist yet leaves just the root.
void zvr_dialogfilecache::add_folder(const wxString& folder, const wxTreeItemId& under) {
  const wxLogNull quiet;
  wxDir dir(folder);
  if (!dir.IsOpened()) return;
  // Ends in a separator, so that base + name is a full path: "/cache/m" and "a.zvc" give
  // "/cache/m/a.zvc". Deletion uses that item text as the path.
  const wxString base = wxFileName::DirName(folder).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
  // Chunk files under their own folder's entry, sorted; then the sub-folders,
  // each a direct child of the root, as the cache keeps one folder per medium.
  wxArrayString files, folders;
  wxString name;
  for (bool more = dir.GetFirst(&name, "*.zvc", wxDIR_FILES | wxDIR_HIDDEN); more; more = dir.GetNext(&name))
    files.Add(base + name);
  for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS | wxDIR_HIDDEN); more; more = dir.GetNext(&name))
    folders.Add(base + name);
  files.Sort();
  folders.Sort();
  for (const wxString& f : files) cache_tree->AppendItem(under, f);
  const wxTreeItemId root = cache_tree->GetRootItem();
  for (const wxString& f : folders) {
    const wxTreeItemId entry = cache_tree->AppendItem(root, f);
    // The chunks go under the new entry, deeper folders again under the root. With folders a, a/x
    // and b the root's children read a, a/x, b.
    add_folder(f, entry);
  }
}

// Rebuilds the tree from disk. Item ids taken before this call are dead afterwards.
void zvr_dialogfilecache::fill_cache_tree() {
  cache_tree->DeleteAllItems();
  const wxString folder = absolute_folder();
  const wxTreeItemId root = cache_tree->AddRoot(folder);
  add_folder(folder, root);
  cache_tree->Expand(root);
}

// Brings the path field and the controls in line with the selected mode. It reads the mode from
// the radio box and not from the event, so other methods can call it with an empty event.
void zvr_dialogfilecache::on_cache_mode(wxCommandEvent& event) {
  const int mode = mode_box->GetSelection();
  if (mode == 0) {
    path_field->ChangeValue(wxEmptyString);
  } else if (mode == 1) {
    // The folder name the cache-folder rule uses beside each clip.
    SingletonAccessor<zvr_config> cfg;
    path_field->ChangeValue(cfg->get_string(section, "relpath", "cache"));
  } else if (mode == 2) {
    path_field->ChangeValue(absolute_folder());
  }
  // The tree lists the absolute folder only, so browsing and deleting are open in mode 2 alone.
  folder_button->Enable(mode == 2);
  cache_tree->Enable(mode == 2);
  delete_button->Enable(mode == 2);
  event.Skip();
}

void zvr_dialogfilecache::on_choose_folder(wxCommandEvent& event) {
  wxString chosen;
  // A prepared answer takes the place of the chooser, which then does not open. A cancelled
  // chooser leaves the text empty, and nothing is stored.
  if (!zvr_modal_answers::take_file(chosen, tr("Select a new cache directory"))) {
    wxDirDialog chooser(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, tr("Select a new cache directory"),
                        absolute_folder(), wxDD_DEFAULT_STYLE, wxDefaultPosition, wxSize(400, 300));
    chooser.Centre();
    if (chooser.ShowModal() == wxID_OK) chosen = chooser.GetPath();
  }
  if (!chosen.empty()) {
    {
      SingletonAccessor<zvr_config> cfg;
      cfg->set_string(section, filecache_abspath_key(), chosen + wxFileName::GetPathSeparator());
    }
    // Runs the mode handler again so that the path field shows the folder just stored.
    wxCommandEvent none;
    on_cache_mode(none);
  }
  event.Skip();
}

// Deletes the files behind the selected entries, then takes out the entries whose files are gone.
// What could not be deleted stays in the tree and is named in one message at the end.
void zvr_dialogfilecache::on_delete_cache_files(wxCommandEvent&) {
  failed_deletions.Clear();
  wxArrayTreeItemIds selected;
  cache_tree->GetSelections(selected);
  const wxTreeItemId root = cache_tree->GetRootItem();
  // Folders first, so a file entry below a deleted folder is seen as gone.
  std::vector<wxTreeItemId> order;
  // Each folder goes to the front, each childless entry to the back: a selection of file f, folder
  // A, folder B is worked through as B, A, f.
  for (const wxTreeItemId id : selected)
    if (cache_tree->ItemHasChildren(id) || id == root) order.insert(order.begin(), id);
    else order.push_back(id);
  std::vector<wxTreeItemId> done;
  for (const wxTreeItemId& id : order) {
    // An id in done has left the tree, so asking for its text would no longer be valid.
    if (std::find(done.begin(), done.end(), id) != done.end()) continue;
    const wxString path = cache_tree->GetItemText(id);
    delete_entry_files(path, failed_deletions);
    // The root stands for the whole cache folder, so its deletion covers the sub-folders too. The
    // loop must end here, because the refill has invalidated the ids still in the order.
    if (id == root) {
      fill_cache_tree();  // what is left below the folder
      break;
    }
    // The entry and its children leave only when their files are gone.
    wxTreeItemIdValue cookie;
    // Collected first and deleted afterwards: removing a child during the walk would upset
    // GetNextChild.
    std::vector<wxTreeItemId> gone;
    for (wxTreeItemId child = cache_tree->GetFirstChild(id, cookie); child.IsOk();
         child = cache_tree->GetNextChild(id, cookie))
      if (!wxFileName::FileExists(cache_tree->GetItemText(child))) gone.push_back(child);
    for (const wxTreeItemId& child : gone) {
      done.push_back(child);
      cache_tree->Delete(child);
    }
    // For a file entry the file decides, as it has no children. For a folder entry FileExists is
    // false, so the children left decide.
    if (!wxFileName::FileExists(path) && !cache_tree->ItemHasChildren(id)) {
      done.push_back(id);
      cache_tree->Delete(id);
    }
  }
  if (failed_deletions.empty()) return;
  wxString message = "S058: Cannot delete these cache files:";
  for (const wxString& f : failed_deletions) message += "\n" + f;
  log_info_text(message);
  zvr_messagebox box(this, message, tr("Cannot delete"), wxOK);
  box.ShowModal();
}

// ClearAll drops the columns along with the rows, hence they are added again on each fill. Without
// a stored section the list ends up with headings only.
void zvr_dialogfilecache::fill_file_settings() {
  settings_list->ClearAll();
  settings_list->AppendColumn("Filename", wxLIST_FORMAT_LEFT);
  settings_list->AppendColumn("Codec", wxLIST_FORMAT_LEFT);
  SingletonAccessor<zvr_config> cfg;
  cfg->save();
  const std::unique_ptr<TiXmlElement> copy = cfg->get_section_copy(file_settings);
  if (!copy) return;
  for (const TiXmlElement* e = copy->FirstChildElement(); e; e = e->NextSiblingElement()) {
    // Attribute returns null for a missing attribute; such an entry still gets its row, with a
    // blank cell.
    const char* name = e->Attribute("filename");
    const char* codec = e->Attribute("internal_externalcodec");
    const long row = settings_list->InsertItem(settings_list->GetItemCount(), wxString::FromUTF8(name ? name : ""));
    settings_list->SetItem(row, 1, wxString::FromUTF8(codec ? codec : ""));
  }
  // Autosizing measures the rows present, so it has to follow the loop.
  settings_list->SetColumnWidth(1, wxLIST_AUTOSIZE);
  settings_list->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

// The rows stay in place during the loop, which keeps the row numbers valid for GetNextItem; the
// list is refilled once at the end. An entry in use is skipped and the others are still removed.
void zvr_dialogfilecache::on_delete_file_settings(wxCommandEvent&) {
  for (long row = settings_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = settings_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    const wxString name = settings_list->GetItemText(row, 0);
    // The medium is looked up under key, while the setting is removed under the name as listed, so
    // the two are kept apart.
    wxString key = name;
    // Without a media cache there is no medium to ask about, and the setting is removed directly.
    if (g_globalmediacache) {
      g_globalmediacache->resolve_missing_path(key);
      // A medium a clip still shows keeps its setting; the message box waits
      // without any media lock held.
      if (g_globalmediacache->forget_unused_medium(key) == zvr_globalmediacache::t_forget::in_use) {
        zvr_messagebox box(nullptr, tr("Cannot delete entry while clip is running"), tr("Cannot delete"), wxOK);
        box.ShowModal();
        continue;
      }
    }
    SingletonAccessor<zvr_config> cfg;
    cfg->remove_section(wxString(file_settings) + make_config_key(name));
  }
  fill_file_settings();
}

int run_filecache_settings(wxWindow* parent) {
  zvr_dialogfilecache dialog(parent, tr("File Cache Settings"));
  int mode = 1;
  {
    SingletonAccessor<zvr_config> cfg;
    mode = cfg->get_int(section, "usecache", 1);
  }
  // A stored value outside 0 to 2 selects mode 0: 3 or -1 shows "No Filecache", and OK then stores
  // 0. With nothing stored the mode is 1.
  dialog.mode_box->SetSelection(mode >= 0 && mode <= 2 ? mode : 0);
  wxCommandEvent none;
  // SetSelection sends no event, so the handler is called by hand; otherwise the path field and
  // the buttons would not match the mode.
  dialog.on_cache_mode(none);
  dialog.Move(dialog_position("Filecache"));
  const int result = dialog.ShowModal();
  if (result == wxID_OK) {
    store_dialog_position(dialog, "Filecache");
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int(section, "usecache", dialog.mode_box->GetSelection());
  }
  return result;
}
