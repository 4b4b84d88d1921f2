/*
 * Reads a folder on its own thread and passes the entries on in batches, so that the caller can
 * show the first ones before the reading ends. The reader gathers paths in local vectors and moves
 * them under mutex_ into folders_ and files_, from where take() moves them on to the caller. A
 * caller polls take() until done() is true; start() and stop() both discard whatever was not
 * taken.
 */
#include "filebrowser/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include "core/text_codec.h"

namespace {

// A hand-over every this many entries or this often, whichever comes first:
// often enough for the first screen, rarely enough to keep the lock cold.
constexpr std::size_t k_batch = 512;
constexpr auto k_batch_time = std::chrono::milliseconds(4);

// Closes the folder however the reading ends.
struct t_dir_handle {
  explicit t_dir_handle(const std::string& path) : dir(opendir(path.c_str())) {}
  ~t_dir_handle() {
    if (dir) closedir(dir);
  }
  t_dir_handle(const t_dir_handle&) = delete;
  t_dir_handle& operator=(const t_dir_handle&) = delete;
  DIR* dir;
};

// Folder, file, or neither (gone meanwhile); links count as what they point at.
enum class t_kind { folder, file, none };

// The type from readdir spares a stat for plain folders and files. Links and unknown types need
// one, and a link whose target is missing counts as a file.
t_kind kind_of(const std::string& path, unsigned char type) {
  if (type == DT_DIR) return t_kind::folder;
  if (type == DT_REG) return t_kind::file;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return type == DT_LNK ? t_kind::file : t_kind::none;
  return S_ISDIR(st.st_mode) ? t_kind::folder : t_kind::file;
}

}  // namespace

zvr_folder_listing::~zvr_folder_listing() { stop(); }

void zvr_folder_listing::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  // Reset only after the join, or the reader could miss the request. The lists are likewise
  // cleared after it, when no further batch can arrive.
  stop_ = false;
  std::lock_guard<std::mutex> lock(mutex_);
  folders_.clear();
  files_.clear();
  finished_ = true;
}

void zvr_folder_listing::start(const wxString& folder) {
  stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the thread exists: a quick reader could otherwise finish first and have its
    // result overwritten, leaving done() false for good.
    finished_ = false;
  }
  thread_ = std::thread([this, folder] { read(folder); });
}

bool zvr_folder_listing::take(std::vector<wxString>& folders, std::vector<wxString>& files) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (folders_.empty() && files_.empty()) return false;
  folders.insert(folders.end(), std::make_move_iterator(folders_.begin()), std::make_move_iterator(folders_.end()));
  files.insert(files.end(), std::make_move_iterator(files_.begin()), std::make_move_iterator(files_.end()));
  folders_.clear();
  files_.clear();
  return true;
}

bool zvr_folder_listing::done() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Entries not yet taken keep this false, so a caller that stops polling at true has missed
  // nothing.
  return finished_ && folders_.empty() && files_.empty();
}

void zvr_folder_listing::read(wxString folder) {
  const std::string base = to_bytes(folder);
  const std::string prefix = !base.empty() && base.back() == '/' ? base : base + "/";
  std::vector<wxString> folders, files;
  auto last = std::chrono::steady_clock::now();
  const auto hand_over = [&](bool final) {
    std::lock_guard<std::mutex> lock(mutex_);
    folders_.insert(folders_.end(), std::make_move_iterator(folders.begin()), std::make_move_iterator(folders.end()));
    files_.insert(files_.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    folders.clear();
    files.clear();
    // Set under the same lock as the last batch, so done() cannot report the end before those
    // entries are visible.
    if (final) finished_ = true;
  };
  {
    t_dir_handle handle(base);
    if (handle.dir) {
      while (!stop_) {
        const dirent* entry = readdir(handle.dir);
        if (!entry) break;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        const std::string path = prefix + name;
        switch (kind_of(path, entry->d_type)) {
          case t_kind::folder:
            folders.push_back(from_bytes(path));
            break;
          case t_kind::file:
            if (name[0] != '.') files.push_back(from_bytes(path));  // hidden files stay out
            break;
          case t_kind::none:
            break;
        }
        // With 600 entries read inside 4 ms, 512 go over here and the other 88 with the final
        // call.
        if (folders.size() + files.size() >= k_batch || std::chrono::steady_clock::now() - last > k_batch_time) {
          hand_over(false);
          last = std::chrono::steady_clock::now();
        }
      }
    }
  }
  // Also reached when the folder could not be opened, which then shows as a finished, empty
  // listing.
  hand_over(true);
}
