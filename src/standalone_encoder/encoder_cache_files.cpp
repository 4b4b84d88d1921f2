#include "standalone_encoder/encoder_cache_files.h"

#include <cstring>
#include <vector>

#include <tinyxml.h>
#include <wx/log.h>
#include <wx/time.h>

#include "core/config.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/chunk_file.h"
#include "standalone_encoder/compression_task.h"

namespace {

// Writes a whole file under a partial name and renames it into place.
bool write_file_whole(const std::string& path, const std::string& bytes) {
  const std::string partial = path + ".part";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(partial.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(partial.c_str());
  return ok;
}

}  // namespace

int32_t zvrse_chunk_start(int32_t frame) { return frame / k_chunk_frames * k_chunk_frames; }

wxString zvrse_chunk_file_name(int32_t frame) { return wxString::Format("__%d.zvc", zvrse_chunk_start(frame)); }

wxFileName zvrse_cache_folder(const wxFileName& source) {
  wxString relpath;
  {
    SingletonAccessor<zvr_config> cfg;
    relpath = cfg->get_string("/filecache/", "relpath", "cache");
  }
  const wxString sep(wxFileName::GetPathSeparator());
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

bool zvrse_chunk_output::open(const wxString& chunk_path) {
  discard();
  chunk_path_ = chunk_path;
  partial_bytes_ = to_bytes(partial_path(chunk_path));
  file_ = std::fopen(partial_bytes_.c_str(), "wb");
  return file_ != nullptr;
}

bool zvrse_chunk_output::write_at(int64_t offset, const void* data, std::size_t size) {
  if (!file_) return false;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return size == 0 || std::fwrite(data, 1, size, file_) == size;
}

bool zvrse_chunk_output::commit() {
  if (!file_) return true;
  bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  ok = ok && std::rename(partial_bytes_.c_str(), to_bytes(chunk_path_).c_str()) == 0;
  if (!ok) std::remove(partial_bytes_.c_str());
  partial_bytes_.clear();
  return ok;
}

void zvrse_chunk_output::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!partial_bytes_.empty()) std::remove(partial_bytes_.c_str());
  partial_bytes_.clear();
}

int32_t zvrse_write_chunk_header(zvrse_chunk_output& out, const wxString& chunk_path, int32_t width,
                                 int32_t height, int32_t total_frames, int32_t millisperframe,
                                 int32_t first_frame, int32_t quality) {
  const char* codec = quality == compressiontask::lossless ? "zvr5" : "zvr6";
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
