#pragma once
#include <map>
#include <string>
#include <vector>

// One audio device as PortAudio describes it, with the names and list
// positions the audio manager keeps for it.
struct t_audiodevice {
  // Copy of PortAudio's device information.
  int struct_version = 0;
  std::string name;  // PortAudio's text (UTF-8 in practice)
  int host_api = -1;
  int max_input_channels = 0;
  int max_output_channels = 0;
  double default_low_input_latency = 0.0;
  double default_low_output_latency = 0.0;
  double default_high_input_latency = 0.0;
  double default_high_output_latency = 0.0;
  double default_sample_rate = 0.0;

  int number = -1;            // PortAudio device number
  std::wstring indexed_name;  // name, marker, count of same-named devices before it
  int input_position = -1;    // position in the input list, -1 where not listed
  int output_position = -1;   // position in the output list, -1 where not listed
};

// name + "___ZVRINDEX___" + k: tells apart devices that share a name and
// survives changes of PortAudio's numbering.
std::wstring make_indexed_name(const std::string& name, int k);
// The device name as UTF-8, or in the platform's 8-bit encoding when that
// gives nothing.
std::wstring decode_device_name(const std::string& name);
// The rates offered for every device, formatted "%g".
std::vector<std::wstring> audio_sample_rate_texts();

// The device lists in PortAudio order and the map by indexed name. Filled on
// the main thread during the audio manager's construction, read-only after.
class zvr_audiodevices {
 public:
  // Builds the lists from device records in PortAudio order (their number,
  // indexed name and positions are filled in here).
  void build(std::vector<t_audiodevice> devices);
  // Builds the lists from PortAudio, which must be initialised.
  void enumerate();
  void clear();

  const std::vector<t_audiodevice>& inputs() const { return inputs_; }
  const std::vector<t_audiodevice>& outputs() const { return outputs_; }
  // The record of an indexed name, or null.
  const t_audiodevice* find(const std::wstring& indexed_name) const;
  // Input and output positions of an indexed name, -1 when it is not known.
  int input_position(const std::wstring& indexed_name) const;
  int output_position(const std::wstring& indexed_name) const;
  // The position of PortAudio device number in a list, -1 when not listed.
  int input_position_of_number(int number) const;
  int output_position_of_number(int number) const;

 private:
  std::vector<t_audiodevice> inputs_;
  std::vector<t_audiodevice> outputs_;
  std::map<std::wstring, t_audiodevice> by_indexed_name_;
};
