// The settings file: any bytes as config.xml. Every attribute the file holds
// is read as a string, an int, a bool or a double (by its name's length),
// every string list as a list; the store is saved. What the program saved must then read back the
// same: the saved file is loaded and read (every value as it was saved),
// saved again, and loaded again (the same once more).
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"

namespace {

constexpr std::size_t k_max_keys = 256;  // enough to reach every part of the reader

struct t_key {
  std::string section;  // "/a/b/"
  std::string name;
  bool is_list;
};

void collect(const TiXmlElement* element, const std::string& section, std::vector<t_key>& keys) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a && keys.size() < k_max_keys; a = a->Next())
    keys.push_back({section, a->Name(), false});
  for (const TiXmlElement* child = element->FirstChildElement(); child && keys.size() < k_max_keys;
       child = child->NextSiblingElement()) {
    const std::string name = child->Value();
    if (child->Attribute("string_array_count")) keys.push_back({section, name, true});
    collect(child, section + name + "/", keys);
  }
}

std::vector<t_key> keys_of(zvr_config& cfg) {
  std::vector<t_key> keys;
  const TiXmlElement* root = cfg.FirstChildElement("ZorvanderConfiguration20");
  const TiXmlElement* sections = root ? root->FirstChildElement("Configuration0") : nullptr;
  if (sections) collect(sections, "/", keys);
  return keys;
}

// Reads every key (a read of a missing or unreadable value writes the
// default), then what each holds: a string, or a list's items joined.
std::vector<std::string> read_all(zvr_config& cfg, const std::vector<t_key>& keys) {
  for (const t_key& k : keys) {
    if (k.is_list) {
      cfg.get_string_array(from_bytes(k.section), from_bytes(k.name));
      continue;
    }
    // One way per key, as the program reads each setting one way: a string
    // read as a number would be replaced by the number's default.
    const char* section = k.section.c_str();
    const char* name = k.name.c_str();
    switch (k.name.size() % 4) {
      case 0:
        cfg.get_string(section, name, "default");
        break;
      case 1:
        cfg.get_int(section, name, 5);
        break;
      case 2:
        cfg.get_bool(section, name, true);
        break;
      default:
        cfg.get_double(section, name, 0.5);
        break;
    }
  }
  std::vector<std::string> values;
  for (const t_key& k : keys) {
    std::string value;
    if (k.is_list) {
      for (const wxString& item : cfg.get_string_array(from_bytes(k.section), from_bytes(k.name)))
        value += to_bytes(item) + '\n';
    } else {
      value = to_bytes(cfg.get_string(k.section.c_str(), k.name.c_str(), "default"));
    }
    values.push_back(value);
  }
  if (zvr_fuzz::verbose())
    for (std::size_t i = 0; i < keys.size(); ++i)
      std::fprintf(stderr, "%s %s%s = \"%s\"\n", keys[i].section.c_str(), keys[i].name.c_str(),
                   keys[i].is_list ? " (list)" : "", values[i].c_str());
  return values;
}

// Fails when a value read back differs from what was saved.
void compare(const std::vector<t_key>& keys, const std::vector<std::string>& saved,
             const std::vector<std::string>& back) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (back[i] != saved[i])
      zvr_fuzz::fail("\"" + keys[i].section + "\" \"" + keys[i].name + "\" was saved as \"" + saved[i] +
                     "\" and reads back as \"" + back[i] + "\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("config", zvr_fuzz::t_toolkit::base, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string file = zvr_test::resources_directory() + "config/config.xml";
  if (!zvr_fuzz::write_file(file, data, size)) zvr_fuzz::fail("cannot write " + file);
  std::vector<t_key> keys;
  std::vector<std::string> first, second;
  {
    SingletonAccessor<zvr_config> cfg;
    keys = keys_of(*cfg);
    first = read_all(*cfg, keys);
    ZVR_FUZZ_CHECK(cfg->save());
  }
  {
    SingletonAccessor<zvr_config> cfg;
    second = read_all(*cfg, keys);
    ZVR_FUZZ_CHECK(cfg->save());
  }
  compare(keys, first, second);
  SingletonAccessor<zvr_config> cfg;
  compare(keys, second, read_all(*cfg, keys));
  return 0;
}
