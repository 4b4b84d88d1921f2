#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "bridge_plugin/matrix_view.h"
#include "platform/shared_segment.h"

// The plug-in's side of the video-matrix bridge, one per plug-in object: the
// control segment with its slot table and the four data segments, all in
// the bridge folder. Frames go into slot `index` under the control lock and,
// when it can be had, the data segment's lock; each lock is given back only
// by this side and only when it was taken. One host thread at a time calls
// an object.
class zvr_bridge_writer {
 public:
  using t_report = std::function<void(const std::string&)>;

  // Opens the control segment (made when missing) and, when its lock can
  // be had now, lays out a fresh table and opens the four data segments.
  // Refusals go to `report` as coded texts.
  zvr_bridge_writer(std::string control_name, t_report report);

  // The host's result code for one matrix (0 when it was taken). Writes the
  // slot's size, and the frame as tight rows when the data segment's lock
  // can be had; a refused matrix leaves the busy size 555 x 666.
  int32_t sink(int32_t index, const t_matrix_view* matrix);

  bool connected() const { return control.is_open(); }
  // The table was laid out by this object.
  bool built_table() const { return built; }

 private:
  void build_table();
  // This object's handle of a slot's data segment, opened by name when the
  // table was laid out by someone else.
  zvr_platform::shared_segment* data_segment(int32_t index);
  void refused(zvr_platform::segment_fault fault, const std::string& path) const;

  const std::string name;
  const t_report report;
  std::string folder;
  zvr_platform::shared_segment control;
  std::array<zvr_platform::shared_segment, 4> data;
  std::array<bool, 4> told{};  // a slot's refusal was reported
  bool built = false;
};
