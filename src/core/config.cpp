#include "core/config.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/c_locale_numbers.h"
#include "core/logging.h"
#include "core/replacing_file.h"
#include "core/resource_paths.h"
#include "core/text_codec.h"
#include "core/xml_file_reading.h"
#include "core/xml_file_writing.h"

namespace {

const char* const k_root_name = "ZorvanderConfiguration20";
const char* const k_section_root_name = "Configuration0";
// A damaged list count must not make us build millions of empty entries.
constexpr long k_max_string_array = 1L << 20;

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// "%d": leading blanks skipped, trailing characters after the digits tolerated.
bool parse_int(const char* text, int& out) {
  if (!text) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// A file that is no UTF-8 (Latin-1 names of an older writer) is read byte
// for byte: read as UTF-8, which the declaration of every save claims, a
// letter would start a sequence that swallows what follows it (a quote, an
// entity), and the file would be refused or misread.
bool parse_settings(TiXmlDocument& document, const std::string& bytes) {
  return zvr_parse_xml(document, bytes) && document.RootElement() != nullptr;
}

std::string newest_good_copy(const std::string& folder, std::string& bytes) {
  const char* const names[] = {"config-last-known-good-shutdown.xml", "config-last-known-good-startup.xml"};
  std::string best;
  long long best_time = 0;
  for (const char* name : names) {
    const std::string path = folder + name;
    std::string candidate;
    if (zvr_read_settings_file(path, candidate) != t_settings_file::readable) continue;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    const long long time = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    if (!best.empty() && time <= best_time) continue;
    best = name;
    best_time = time;
    bytes = candidate;
  }
  return best;
}

// What the last store made found wrong with config.xml, until it is logged.
// Written by the store's constructor, taken by log_load_notice, any thread.
std::mutex& load_notice_mutex() {
  static std::mutex mutex;
  return mutex;
}
wxString& load_notice() {
  static wxString notice;
  return notice;
}

}  // namespace

t_settings_file zvr_read_settings_file(const std::string& path, std::string& bytes) {
  bytes.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? t_settings_file::missing : t_settings_file::unreadable;
  if (!S_ISREG(st.st_mode)) return t_settings_file::unreadable;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return t_settings_file::unreadable;
  char buffer[16384];
  bool failed = false;
  while (true) {
    const ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r == 0) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(r));
  }
  ::close(fd);
  if (failed) return t_settings_file::unreadable;
  TiXmlDocument document;
  return parse_settings(document, bytes) ? t_settings_file::readable : t_settings_file::damaged;
}

zvr_config::zvr_config() {
  const std::string folder = to_bytes(config_directory_path());
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) ::mkdir(folder.c_str(), 0755);
  const std::string file = folder + "config.xml";
  zvr_remove_partial_leftovers(file);

  std::string bytes;
  bool recovered = false;
  const t_settings_file state = zvr_read_settings_file(file, bytes);
  if (state == t_settings_file::readable) {
    // The file holds a command run at start-up: writable by its owner only.
    if (::chmod(file.c_str(), 0644) != 0) log_info("S003: Cannot set access for config.xml file");
  } else if (state == t_settings_file::missing) {
    // A config.xml gone while good copies are there (deleted by hand, lost
    // with a disk) is put back from the newest: defaults saved at the quit
    // would become the copies, and after two runs the operator's settings
    // would be gone. No copy at all is a first start.
    std::string copy_bytes;
    const std::string copy = newest_good_copy(folder, copy_bytes);
    if (!copy.empty()) {
      {
        std::lock_guard<std::mutex> lock(load_notice_mutex());
        load_notice() = "S023: config.xml is missing; restored from " + from_bytes(copy);
      }
      bytes = copy_bytes;
      recovered = true;
    }
  } else {
    // The damaged file is kept for whoever wants the settings out of it, and
    // no later save or copy of this run writes over it.
    const std::string damaged = file + ".damaged";
    const bool kept = ::rename(file.c_str(), damaged.c_str()) == 0;
    std::string copy_bytes;
    const std::string copy = newest_good_copy(folder, copy_bytes);
    wxString notice = state == t_settings_file::damaged ? "S020: config.xml is damaged" : "S021: config.xml cannot be read";
    notice += kept ? ", kept as config.xml.damaged" : ", and cannot be kept aside";
    notice += copy.empty() ? wxString("; the settings are the defaults")
                           : "; the settings are those of " + from_bytes(copy);
    {
      std::lock_guard<std::mutex> lock(load_notice_mutex());
      load_notice() = notice;
    }
    bytes = copy_bytes;
    recovered = !copy.empty();
  }
  bool loaded = !bytes.empty() && parse_settings(*this, bytes);
  if (!loaded) {
    Clear();  // a damaged file must not leave half a tree behind
    ClearError();
  }
  SetValue(file.c_str());

  const TiXmlDeclaration decl("1.0", "UTF-8", "no");  // the document keeps copies
  TiXmlNode* first = FirstChild();
  if (first && first->ToDeclaration())
    ReplaceChild(first, decl);
  else if (first)
    InsertBeforeChild(first, decl);
  else
    InsertEndChild(decl);

  TiXmlElement* root = FirstChildElement(k_root_name);
  if (!root) root = static_cast<TiXmlElement*>(LinkEndChild(new TiXmlElement(k_root_name)));
  section_root_ = root->FirstChildElement(k_section_root_name);
  if (!section_root_)
    section_root_ = static_cast<TiXmlElement*>(root->LinkEndChild(new TiXmlElement(k_section_root_name)));
  // The store is made again and again until the run holds it: each later one
  // reads config.xml, which must be the good copy by then.
  if (recovered) save();
}

TiXmlElement* zvr_config::find_or_create_section_bytes(const std::string& section) {
  TiXmlElement* node = section_root_;
  for (const auto& part : split_path(section)) {
    TiXmlElement* child = node->FirstChildElement(part.c_str());
    if (!child) child = static_cast<TiXmlElement*>(node->LinkEndChild(new TiXmlElement(part.c_str())));
    node = child;
  }
  return node;
}

TiXmlElement* zvr_config::find_or_create_section(const wxString& section) {
  wxMutexLocker lock(mutex_);
  return find_or_create_section_bytes(to_bytes(section));
}

void zvr_config::write_attribute(const std::string& section, const std::string& key, const std::string& value) {
  find_or_create_section_bytes(section)->SetAttribute(key.c_str(), value.c_str());
}

int zvr_config::get_int(const char* section, const char* key, int def) {
  wxMutexLocker lock(mutex_);
  const std::string cache_key = std::string(section) + key;
  if (const auto it = int_cache_.find(cache_key); it != int_cache_.end()) return it->second;
  TiXmlElement* sec = find_or_create_section_bytes(section);
  int value = 0;
  if (!parse_int(sec->Attribute(key), value)) {
    sec->SetAttribute(key, std::to_string(def).c_str());
    parse_int(sec->Attribute(key), value);
  }
  int_cache_[cache_key] = value;
  return value;
}

bool zvr_config::get_bool(const char* section, const char* key, bool def) {
  return get_int(section, key, def ? 1 : 0) > 0;
}

double zvr_config::get_double(const char* section, const char* key, double def) {
  wxMutexLocker lock(mutex_);
  TiXmlElement* sec = find_or_create_section_bytes(section);
  double value = 0.0;
  if (!parse_double_c(sec->Attribute(key), value)) {
    sec->SetAttribute(key, format_double_c(def).c_str());
    parse_double_c(sec->Attribute(key), value);
  }
  return value;
}

wxString zvr_config::get_string(const char* section, const char* key, const char* def) {
  wxMutexLocker lock(mutex_);
  TiXmlElement* sec = find_or_create_section_bytes(section);
  const char* value = sec->Attribute(key);
  if (!value || !*value) {
    sec->SetAttribute(key, def ? def : "");
    return from_bytes(def);
  }
  return from_bytes(value);
}

void zvr_config::set_int(const wxString& section, const wxString& key, int value) {
  wxMutexLocker lock(mutex_);
  int_cache_.clear();
  write_attribute(to_bytes(section), to_bytes(key), std::to_string(value));
}

void zvr_config::set_bool(const wxString& section, const wxString& key, bool value) {
  set_int(section, key, value ? 1 : 0);
}

void zvr_config::set_double(const wxString& section, const wxString& key, double value) {
  wxMutexLocker lock(mutex_);
  write_attribute(to_bytes(section), to_bytes(key), format_double_c(value));
}

void zvr_config::set_string(const wxString& section, const wxString& key, const wxString& value) {
  wxMutexLocker lock(mutex_);
  write_attribute(to_bytes(section), to_bytes(key), to_bytes(value));
}

wxArrayString zvr_config::get_string_array(const wxString& section, const wxString& name) {
  wxMutexLocker lock(mutex_);
  wxArrayString out;
  const TiXmlElement* list = find_or_create_section_bytes(to_bytes(section))->FirstChildElement(to_bytes(name).c_str());
  if (!list) return out;
  const char* count_text = list->Attribute("string_array_count");
  if (!count_text) return out;
  errno = 0;
  char* end = nullptr;
  const long count = std::strtol(count_text, &end, 10);
  if (end == count_text || errno == ERANGE || count <= 0) return out;
  const long n = count < k_max_string_array ? count : k_max_string_array;
  out.reserve(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) {
    const std::string item = "item_" + std::to_string(i);
    out.push_back(from_bytes(list->Attribute(item.c_str())));
  }
  return out;
}

void zvr_config::set_string_array(const wxString& section, const wxString& name, const wxArrayString& items) {
  wxMutexLocker lock(mutex_);
  TiXmlElement* sec = find_or_create_section_bytes(to_bytes(section));
  const std::string element_name = to_bytes(name);
  if (TiXmlElement* old = sec->FirstChildElement(element_name.c_str())) sec->RemoveChild(old);
  auto list = std::make_unique<TiXmlElement>(element_name.c_str());
  list->SetAttribute("string_array_count", std::to_string(items.size()).c_str());
  for (size_t i = 0; i < items.size(); ++i)
    list->SetAttribute(("item_" + std::to_string(i)).c_str(), to_bytes(items[i]).c_str());
  sec->LinkEndChild(list.release());
}

std::unique_ptr<TiXmlElement> zvr_config::get_section_copy(const wxString& section) {
  wxMutexLocker lock(mutex_);
  TiXmlNode* copy = find_or_create_section_bytes(to_bytes(section))->Clone();
  return std::unique_ptr<TiXmlElement>(copy ? copy->ToElement() : nullptr);
}

void zvr_config::replace_section(const wxString& section, const TiXmlElement& element) {
  wxMutexLocker lock(mutex_);
  TiXmlElement* sec = find_or_create_section_bytes(to_bytes(section));
  // Copied before the section is emptied: the given element may be the
  // section itself or lie inside it.
  std::vector<std::unique_ptr<TiXmlNode>> copies;
  for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
    copies.emplace_back(child->Clone());
  sec->Clear();
  for (auto& copy : copies) sec->LinkEndChild(copy.release());
}

void zvr_config::remove_section(const wxString& section) {
  wxMutexLocker lock(mutex_);
  TiXmlElement* sec = find_or_create_section_bytes(to_bytes(section));
  if (sec == section_root_) {
    // The root of all sections stays; removing it empties it.
    sec->Clear();
    return;
  }
  sec->Parent()->RemoveChild(sec);
}

bool zvr_config::save() {
  wxMutexLocker lock(mutex_);
  return write_xml_replacing(*this, Value(), 0644);
}

std::string zvr_config::text() {
  wxMutexLocker lock(mutex_);
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* memory = ::open_memstream(&data, &size);
  if (!memory) return {};
  const bool printed = SaveFile(memory);
  std::fclose(memory);
  std::string bytes = printed && data ? std::string(data, size) : std::string();
  std::free(data);
  return bytes;
}

void zvr_config::log_load_notice() {
  wxString notice;
  {
    std::lock_guard<std::mutex> lock(load_notice_mutex());
    notice.swap(load_notice());
  }
  if (!notice.empty()) log_info_text(notice);
}

wxString make_config_key(const wxString& name) {
  wxString out;
  out.reserve(name.length());
  for (const wxUniChar c : name) {
    const wxUint32 v = c.GetValue();
    const bool alnum = (v >= 'A' && v <= 'Z') || (v >= 'a' && v <= 'z') || (v >= '0' && v <= '9');
    out += alnum ? wxUniChar(v >= 'A' && v <= 'Z' ? v + 32 : v) : wxUniChar('_');
  }
  return out;
}

wxString config_resource_path(const wxString& relative) { return resource_path(relative); }

wxString config_directory_path() { return config_resource_path("./config/"); }
