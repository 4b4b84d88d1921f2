/*
 * Lays out a table of slots in a shared control segment and copies video frames into one data
 * segment per slot. The constructor opens the control segment and, if it gets the lock, builds the
 * table; otherwise data segments are opened on first use. Each frame then goes through sink(),
 * which takes the control lock, marks the slot busy, checks the matrix, copies its rows under the
 * data segment's lock and finally writes the real size. The control lock is always taken before a
 * data lock and released after it.
 */
#include "bridge_plugin/bridge_writer.h"

#include <cstring>
#include <utility>

#include "bridge_plugin/bridge_result.h"
#include "media/matrix_bridge_table.h"

namespace {

using zvr_platform::segment_fault;
using opening = zvr_platform::shared_segment::opening;

// Stores the least significant byte first whatever the processor's byte order: 555 is 0x22B and
// becomes 2B 02 00 00. Shifting the unsigned copy keeps negative values well defined.
void put_int32(uint8_t* at, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Does no range check: the index must already lie in 0 .. slot_count - 1.
uint8_t* slot_of(uint8_t* table, int32_t index) {
  return table + matrix_bridge::slot_offset + matrix_bridge::slot_size * static_cast<std::size_t>(index);
}

}  // namespace

zvr_bridge_writer::zvr_bridge_writer(std::string control_name, t_report report_to)
    : name(std::move(control_name)), report(std::move(report_to)), folder(zvr_platform::bridge_folder()) {
  if (folder.empty()) {
    refused(segment_fault::folder, "for " + name);
    return;
  }
  const segment_fault fault =
      control.open(folder, name, static_cast<std::size_t>(matrix_bridge::control_length), opening::create_or_open);
  if (fault != segment_fault::none) {
    refused(fault, control.file_path());
    return;
  }
  if (!control.try_lock()) return;  // another object is busy with the table: use it as it is
  build_table();
  control.unlock();
}

void zvr_bridge_writer::refused(segment_fault fault, const std::string& path) const {
  // An empty std::function would throw when called, so a writer without a report stays silent.
  if (report) report(zvr_platform::describe(fault, path));
}

// The caller must hold the control lock, since the whole segment is wiped before the slot names go
// in.
void zvr_bridge_writer::build_table() {
  uint8_t* table = control.data();
  std::memset(table, 0, control.size());
  for (int32_t i = 0; i < matrix_bridge::slot_count; ++i) {
    const std::string slot_name = name + std::to_string(i);
    // The 4-byte handle field stays 0: no address of this process goes out.
    std::memcpy(slot_of(table, i), slot_name.c_str(), slot_name.size() + 1);
    zvr_platform::shared_segment& segment = data[static_cast<std::size_t>(i)];
    const segment_fault fault = segment.open(folder, slot_name, static_cast<std::size_t>(matrix_bridge::data_length),
                                             opening::create_or_open);
    if (fault != segment_fault::none) refused(fault, segment.file_path());
    // A refusal reported here is remembered, so data_segment() does not report it again.
    told[static_cast<std::size_t>(i)] = fault != segment_fault::none;
  }
  built = true;
}

// A segment that is still closed is tried again on every call, so one refused earlier can still
// open later. Returns null while it cannot be opened.
zvr_platform::shared_segment* zvr_bridge_writer::data_segment(int32_t index) {
  zvr_platform::shared_segment& segment = data[static_cast<std::size_t>(index)];
  if (!segment.is_open()) {
    const segment_fault fault = segment.open(folder, name + std::to_string(index),
                                             static_cast<std::size_t>(matrix_bridge::data_length), opening::create_or_open);
    if (fault != segment_fault::none) {
      // Once: the host's console is not to fill with a line per frame.
      if (!told[static_cast<std::size_t>(index)]) refused(fault, segment.file_path());
      told[static_cast<std::size_t>(index)] = true;
      return nullptr;
    }
  }
  return &segment;
}

int32_t zvr_bridge_writer::sink(int32_t index, const t_matrix_view* matrix) {
  // Out-of-range indexes are clamped, not refused: -1 writes slot 0.
  if (index < 0) index = 0;
  if (index >= matrix_bridge::slot_count) index = matrix_bridge::slot_count - 1;
  if (!control.try_lock()) return bridge_result::busy;
  uint8_t* slot = slot_of(control.data(), index);
  put_int32(slot + matrix_bridge::slot_width, matrix_bridge::busy_width);
  put_int32(slot + matrix_bridge::slot_height, matrix_bridge::busy_height);

  // The order matters: each pointer is tested before it is read, and the sides are bounded before
  // the stride product and the narrowing casts below use them.
  int32_t result = bridge_result::taken;
  if (matrix == nullptr)
    result = bridge_result::no_matrix;
  else if (matrix->data == nullptr)
    result = bridge_result::no_data;
  else if (matrix->type == nullptr || std::strcmp(matrix->type, "char") != 0)
    result = bridge_result::not_char;
  else if (matrix->planecount != 4)
    result = bridge_result::not_4_planes;
  else if (matrix->dimcount != 2)
    result = bridge_result::not_2_dims;
  else if (matrix->dim[0] < 1 || matrix->dim[1] < 1 || matrix->dim[0] > matrix_bridge::max_side ||
           matrix->dim[1] > matrix_bridge::max_side)
    result = bridge_result::too_large;
  // A row stride shorter than a row would read rows into each other.
  else if (matrix->dimstride[1] < matrix->dim[0] * 4 || matrix->dimstride[0] != 4)
    result = bridge_result::no_data;
  if (result != bridge_result::taken) {
    control.unlock();
    return result;
  }

  const auto width = static_cast<int32_t>(matrix->dim[0]);
  const auto height = static_cast<int32_t>(matrix->dim[1]);
  zvr_platform::shared_segment* segment = data_segment(index);
  // The reader holding the data lock is uploading the last frame: this one
  // is dropped rather than written under it.
  if (segment != nullptr && segment->try_lock()) {
    // Row padding is dropped: with width 100 and a stride of 416, row 1 is read at byte 416 and
    // written at byte 400.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(segment->data() + row * static_cast<std::size_t>(y),
                  matrix->data + static_cast<std::size_t>(matrix->dimstride[1]) * static_cast<std::size_t>(y), row);
    // Bumped after the last row and still under the data lock, so a new serial goes with a
    // complete frame.
    segment->bump_serial();
    segment->unlock();
  }
  put_int32(slot + matrix_bridge::slot_width, width);
  put_int32(slot + matrix_bridge::slot_height, height);
  control.unlock();
  return result;
}
