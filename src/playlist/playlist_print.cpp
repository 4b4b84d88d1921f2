/*
 * Prints the playlist as HTML, one table per container with a row per cue, and saves it as a web
 * page or as PostScript. playlist_print_command builds the HTML, obtains a path and picks the
 * writer by the path's ending. Both writers report failure by returning false, which the command
 * logs.
 */
#include "playlist/playlist_print.h"

#include <cstdio>

#include <unistd.h>

#include <wx/app.h>
#include <wx/cmndata.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/generic/printps.h>
#include <wx/html/htmprint.h>
#include <wx/log.h>

#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/replacing_file.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"

// Works in a single pass over the source, so the ampersand of an entity just written is not
// escaped again.
wxString html_escaped(const wxString& text) {
  wxString out;
  out.reserve(text.size());
  for (const wxUniChar c : text) {
    switch (static_cast<wxChar>(c)) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

wxString html_colour_digits(float red, float green, float blue) {
  // Fractions are cut off, not rounded: 0.45 gives 114, which is 72 in hex. The mask keeps an
  // out-of-range component from spilling into its neighbours; 2.0 gives 510 and is cut to FE.
  const auto digit = [](float v) { return static_cast<unsigned>(static_cast<int>(v * 255.0)) & 0xFFu; };
  return wxString::Format("%06X", digit(red) * 65536u + digit(green) * 256u + digit(blue));
}

wxString playlist_print_html(const zvr_playlist& playlist) {
  const wxString grey = html_colour_digits(playlist_print_colour[0], playlist_print_colour[1], playlist_print_colour[2]);
  wxString html;
  for (const auto& container : playlist.containers) {
    const zvr_playlistcontainer& c = *container;
    const std::size_t columns = c.columns.size();
    // The first column sets the number of rows, so cells of a longer column beyond it are not
    // printed. A container without columns gives a table without rows.
    const std::size_t rows = columns ? c.columns[0].size() : 0;
    html += "<table border=\"1\" width=\"100%\" style=\"border-collapse: collapse; border: solid;\"><colgroup>";
    // One more than the cue columns, for the row comments at the left.
    for (std::size_t i = 0; i < columns + 1; ++i) html += "<col width=\"1*\">";
    html += "</colgroup>\n";
    for (std::size_t r = 0; r < rows; ++r) {
      html += "<tr>\n";
      wxString comment;
      // A row without a comment still gets its cell, which keeps the cue columns aligned.
      if (r < c.row_comments.size() && c.row_comments[r]) comment = c.row_comments[r]->text;
      html += "<td bgcolor=\"#" + grey + "\">" + html_escaped(comment) + "</td>";
      for (std::size_t k = 0; k < columns; ++k) {
        const zvr_playlistitem* cell =
            r < c.columns[k].size() ? c.columns[k][r].get() : nullptr;
        // A column shorter than the first prints an empty grey cell.
        const t_color4f colour = cell ? cell->CellColor : t_color4f{playlist_print_colour[0], playlist_print_colour[1],
                                                                    playlist_print_colour[2], 1.0f};
        html += "<td bgcolor=\"#" + html_colour_digits(colour.r, colour.g, colour.b) + "\">" +
                (cell ? html_escaped(cell->text) : wxString()) + "</td>";
      }
      html += "</tr>\n";
    }
    html += "</table>\n";
  }
  return html;
}

bool write_playlist_print(const wxString& path, const wxString& html) {
  zvr_replacing_file file(std::string(path.fn_str()));
  if (!file.is_open()) return false;
  const wxScopedCharBuffer bytes = html.utf8_str();
  // A short write returns before commit is reached.
  if (std::fwrite(bytes.data(), 1, bytes.length(), file.stream()) != bytes.length()) return false;
  return file.commit(file.mode_for_target());
}

// The partial file lies beside the target, so the final rename stays within one directory, and the
// process id in its name keeps two running programs apart.
bool write_playlist_postscript(const wxString& path, const wxString& html) {
  // The toolkit's own PostScript printer needs no print server or dialog.
  // It writes where it is told, so it is told a partial file first.
  const wxString partial = wxString::Format("%s.zvr-partial.%ld", path, static_cast<long>(getpid()));
  wxPrintData data;
  data.SetPrintMode(wxPRINT_MODE_FILE);
  data.SetFilename(partial);
  wxPrintDialogData dialog_data(data);
  // Every page: the printer keeps "to" where it is unless it is past the last.
  dialog_data.SetAllPages(true);
  dialog_data.SetFromPage(1);
  dialog_data.SetToPage(32000);
  wxPostScriptPrinter printer(&dialog_data);
  wxHtmlPrintout printout("Zorvander Playlist");
  printout.SetHtmlText(html);
  // Silences the toolkit's log until the function returns, so the caller's own log entry is what
  // reports a failure.
  const wxLogNull quiet;  // font metrics it approximates, a file it cannot make
  // The steps run in this order and stop at the first failure. The target is replaced only by the
  // rename, so a failed print leaves an earlier file as it was and removes the partial one.
  if (!printer.Print(nullptr, &printout, false) || !wxFileExists(partial) || !wxRenameFile(partial, path, true)) {
    wxRemoveFile(partial);
    return false;
  }
  return true;
}

void playlist_print_command(const zvr_playlist& playlist) {
  const wxString html = playlist_print_html(playlist);
  wxString path;
  // The dialog opens only when no prepared answer supplies the path.
  if (!zvr_modal_answers::take_file(path, "HTML File")) {
    wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, "HTML File", "", "ZorvanderPlaylist.htm",
                        "*.htm|*.htm|PostScript (*.ps)|*.ps", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath();
  }
  // A cancelled dialog leaves the path empty and ends the command without a log entry.
  if (path.empty()) return;
  // The ending is compared without regard to case, so "Cues.PS" becomes PostScript; any other
  // ending, or none, gives HTML.
  const bool written = path.Lower().EndsWith(".ps") ? write_playlist_postscript(path, html) : write_playlist_print(path, html);
  if (!written) log_error("S071: Cannot write the playlist print " + path);
}
