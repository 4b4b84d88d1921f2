/*
 * Turns PortAudio's device records into an input list, an output list and a map by indexed name.
 * Enumeration copies the records and hands them to the build step, which numbers them by their
 * place and fills in names and positions; the lookups then search the results.
 */
#include "media/audio_devices.h"

#include <portaudio.h>
#include <wx/string.h>

std::wstring make_indexed_name(const std::string& name, int k) {
  return decode_device_name(name) + L"___ZVRINDEX___" + std::to_wstring(k);
}

std::wstring decode_device_name(const std::string& name) {
  wxString text = wxString::FromUTF8(name.c_str());
  if (text.empty()) text = wxString(name.c_str());
  return text.ToStdWstring();
}

std::vector<std::wstring> audio_sample_rate_texts() {
  static const double rates[] = {8000, 9600, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000};
  std::vector<std::wstring> texts;
  // Each rate has at most five digits, within the six that %g keeps, so 96000 comes out in full
  // and not as an exponent.
  for (const double rate : rates) texts.push_back(wxString::Format("%g", rate).ToStdWstring());
  return texts;
}

void zvr_audiodevices::clear() {
  inputs_.clear();
  outputs_.clear();
  by_indexed_name_.clear();
}

void zvr_audiodevices::build(std::vector<t_audiodevice> devices) {
  clear();
  // Two devices named "USB" get the suffixes 0 and 1, in PortAudio order.
  std::map<std::string, int> seen;  // name -> devices of that name so far
  int number = 0;
  for (t_audiodevice& d : devices) {
    d.number = number++;
    d.indexed_name = make_indexed_name(d.name, seen[d.name]++);
    // The list's size before the push is the position the device is about to take. Both positions
    // are set before the copies are made, so the lists and the map agree.
    d.input_position = d.max_input_channels > 0 ? static_cast<int>(inputs_.size()) : -1;
    d.output_position = d.max_output_channels > 0 ? static_cast<int>(outputs_.size()) : -1;
    if (d.input_position >= 0) inputs_.push_back(d);
    if (d.output_position >= 0) outputs_.push_back(d);
    by_indexed_name_[d.indexed_name] = d;
  }
}

void zvr_audiodevices::enumerate() {
  std::vector<t_audiodevice> devices;
  // A negative error code runs the loop zero times and leaves the lists empty.
  const PaDeviceIndex count = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    t_audiodevice d;
    if (info) {
      d.struct_version = info->structVersion;
      d.name = info->name ? info->name : "";
      d.host_api = info->hostApi;
      d.max_input_channels = info->maxInputChannels;
      d.max_output_channels = info->maxOutputChannels;
      d.default_low_input_latency = info->defaultLowInputLatency;
      d.default_low_output_latency = info->defaultLowOutputLatency;
      d.default_high_input_latency = info->defaultHighInputLatency;
      d.default_high_output_latency = info->defaultHighOutputLatency;
      d.default_sample_rate = info->defaultSampleRate;
    }
    devices.push_back(d);  // keeps the numbering even for a device without information
  }
  build(std::move(devices));
}

// The pointer leads into the map and is valid until the next clear or build.
const t_audiodevice* zvr_audiodevices::find(const std::wstring& indexed_name) const {
  const auto it = by_indexed_name_.find(indexed_name);
  return it == by_indexed_name_.end() ? nullptr : &it->second;
}

int zvr_audiodevices::input_position(const std::wstring& indexed_name) const {
  const t_audiodevice* d = find(indexed_name);
  return d ? d->input_position : -1;
}

int zvr_audiodevices::output_position(const std::wstring& indexed_name) const {
  const t_audiodevice* d = find(indexed_name);
  return d ? d->output_position : -1;
}

namespace {
// Number and position differ once a device is left out: if device 0 has no inputs and device 1 has
// some, number 1 is at input position 0. PortAudio's "no device" value of -1 matches no entry,
// since numbers start at 0.
int position_of_number(const std::vector<t_audiodevice>& list, int number) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].number == number) return static_cast<int>(i);
  return -1;
}
}  // namespace

int zvr_audiodevices::input_position_of_number(int number) const { return position_of_number(inputs_, number); }
int zvr_audiodevices::output_position_of_number(int number) const { return position_of_number(outputs_, number); }
