/*
 * Finds or makes the cache folder of a source movie and writes the chunk files and the
 * video-information file kept there. A chunk is written through zvrse_chunk_output: open() starts
 * a partial file, the header goes to offset 0, write_at() adds data at given offsets, and commit()
 * gives the file its real name. Without a commit the chunk's name is never touched.
 */
#include "standalone_encoder/encoder_cache_files.h"

#include <cstring>
#include <memory>
#include <vector>

#include <tinyxml.h>
#include <wx/log.h>
#include <wx/time.h>

#include "core/config.h"
#include "core/replacing_file.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/chunk_file.h"
#include "standalone_encoder/compression_task.h"

namespace {

// Writes a whole file under a partial name, synced, and renames it into place.
bool write_file_whole(const std::string& path, const std::string& bytes) {
  // Each early return destroys the uncommitted file, so an earlier file at `path` stays as it was.
  zvr_replacing_file file(path);
  if (!file.is_open()) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) return false;
  return file.commit(file.mode_for_target());
}

}  // namespace

// Integer division drops the remainder: with 50 frames a chunk, frame 137 gives 137 / 50 = 2 and 2
// * 50 = 100, so its file is "__100.zvc".
int32_t zvrse_chunk_start(int32_t frame) { return frame / k_chunk_frames * k_chunk_frames; }

wxString zvrse_chunk_file_name(int32_t frame) { return wxString::Format("__%d.zvc", zvrse_chunk_start(frame)); }

wxFileName zvrse_cache_folder(const wxFileName& source) {
  wxString relpath;
  {
    SingletonAccessor<zvr_config> cfg;
    relpath = cfg->get_string("/filecache/", "relpath", "cache");
  }
  const wxString sep(wxFileName::GetPathSeparator());
  // "/v/loop.mov" with the default relpath gives "/v/cache/loopmov/". The extension is part of the
  // name, so loop.mov and loop.avi get separate folders.
  const wxFileName folder = wxFileName::DirName(source.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR) + relpath +
                                                sep + source.GetName() + source.GetExt() + sep);
  if (!folder.DirExists()) {
    // Not reported here (the window would show the toolkit's box): the
    // chunk that then cannot be created ends the job with its own text.
    const wxLogNull quiet;
    wxFileName::Mkdir(folder.GetPath(), 0777, wxPATH_MKDIR_FULL);
  }
  return folder;
}

// Defaulted here and not in the header, where zvr_replacing_file is only declared and the
// unique_ptr could not delete it.
zvrse_chunk_output::zvrse_chunk_output() = default;
zvrse_chunk_output::~zvrse_chunk_output() = default;

bool zvrse_chunk_output::open(const wxString& chunk_path) {
  // A chunk still open from before and not committed is dropped.
  discard();
  chunk_path_ = chunk_path;
  file_ = std::make_unique<zvr_replacing_file>(to_bytes(chunk_path));
  if (!file_->is_open()) file_.reset();
  return is_open();
}

bool zvrse_chunk_output::write_at(int64_t offset, const void* data, std::size_t size) {
  if (!file_) return false;
  if (std::fseek(file_->stream(), static_cast<long>(offset), SEEK_SET) != 0) return false;
  return size == 0 || std::fwrite(data, 1, size, file_->stream()) == size;
}

bool zvrse_chunk_output::commit() {
  if (!file_) return true;
  const bool ok = file_->commit(file_->mode_for_target());
  // Let go whether or not the commit worked, so a second commit() finds nothing open and returns
  // true.
  file_.reset();
  return ok;
}

void zvrse_chunk_output::discard() { file_.reset(); }

int32_t zvrse_write_chunk_header(zvrse_chunk_output& out, const wxString& chunk_path, int32_t width,
                                 int32_t height, int32_t total_frames, int32_t millisperframe,
                                 int32_t first_frame, int32_t quality) {
  const char* codec = quality == compressiontask::lossless ? "zvr5" : "zvr6";
  // The last chunk may be short: of 120 frames, the chunk starting at 100 holds 20, while the one
  // starting at 0 is cut from 120 to 50. The header takes the frame time in microseconds, so 40 ms
  // is passed as 40000.
  int32_t frames = total_frames - first_frame;
  if (frames > k_chunk_frames) frames = k_chunk_frames;
  const t_cacheheader header =
      make_cache_header(k_chunk_build_encoder, static_cast<int32_t>(wxGetLocalTime()), frames, codec, width,
                        height, millisperframe * 1000, to_bytes(chunk_path));
  const std::vector<uint8_t> bytes = encode_cache_header(header);
  if (!out.write_at(0, bytes.data(), bytes.size())) return 0;
  return k_chunk_first_record;
}

bool zvrse_write_videoinfo(const wxString& folder, int32_t width, int32_t height, int32_t length,
                           int32_t millisperframe) {
  TiXmlDocument doc;
  // LinkEndChild hands each element to its parent, so `doc` frees them all and nothing here
  // deletes them.
  auto* root = new TiXmlElement("ZVRVideoinfo");
  root->SetAttribute("zvrversion", "3202");
  auto* info = new TiXmlElement("videoinfo");
  info->SetAttribute("width", width);
  info->SetAttribute("height", height);
  info->SetAttribute("length", length);
  info->SetAttribute("millisperframe", millisperframe);
  root->LinkEndChild(info);
  doc.LinkEndChild(root);
  TiXmlPrinter printer;
  doc.Accept(&printer);
  return write_file_whole(to_bytes(folder + k_zvrse_videoinfo_name), printer.Str());
}
