// jit.zorvander loaded by the stand-in host the way the patching host loads
// it: registration, the result code of every kind of matrix, and what lands
// in the shared segments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge_folder_scope.h"
#include "fake_jit_host.h"
#include "platform/shared_segment.h"

namespace {

using zvr_platform::shared_segment;
// Each test builds a matrix, passes it to the loaded plug-in through the fake host's matrix_calc,
// and then reads the bridge folder to see what was written. The control file is a table of four
// slot records holding names and sizes, and a separate data file for each slot holds the packed
// pixels. Most checks read these files as plain bytes, while the locking checks open the same
// segments a second time and so play the reader. A good frame has to go through first wherever a
// test asks what a later call left alone.
constexpr long k_eror = 0x45524F52, k_invp = 0x494E5650, k_invi = 0x494E5649, k_mstp = 0x4D535450,
               k_mspl = 0x4D53504C, k_msdm = 0x4D53444D, k_obnd = 0x4F424E44;
// 4,194,304 bytes, the length used to open a data segment and the least its file may hold. A 1024
// x 768 frame needs 3,145,728 and would fit, so the k_obnd expected for it does not come from
// running out of these bytes.
constexpr std::size_t k_data_length = 4 * 1024 * 1024;

// Copies the four bytes out, so `at` needs no alignment, and reads them in the machine's own byte
// order. Nothing is checked: the caller makes sure that at + 4 lies within the vector.
int32_t int32_at(const std::vector<uint8_t>& bytes, std::size_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// A file that is missing or cannot be opened gives an empty vector, not an error, so callers check
// the size before they index into the result.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A width x height char/4 matrix whose rows lie `pad` bytes apart beyond
// their cells, every byte telling its cell and plane.
struct t_padded_matrix {
  // The stride is always w * 4 + pad, whatever `type` and `planes` say. A "float32" matrix
  // therefore has a buffer far too small for its cells, and only suits a test in which it is
  // refused before its cells are read.
  t_padded_matrix(long w, long h, long pad, const char* type = "char", long planes = 4)
      : width(w), height(h), stride(w * 4 + pad), bytes(static_cast<std::size_t>(stride * h), 0xEE) {
    // Writes the cells only, so the padding keeps 0xEE. Byte x = 5 of row y = 2 becomes 35 + 26 =
    // 61, and a row copied from the wrong place shows up in the comparison.
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w * 4; ++x) bytes[static_cast<std::size_t>(y * stride + x)] = static_cast<uint8_t>((x * 7 + y * 13) & 0xff);
    matrix = fake_jit::make_matrix(type, planes, {w, h}, {4, stride}, bytes.data());
  }
  // The expected content of a data segment: the first width * 4 bytes of each row, joined without
  // gaps. For 640 x 480 with a pad of 64 it takes 2560 of every 2624 bytes.
  std::vector<uint8_t> packed() const {
    std::vector<uint8_t> out;
    for (long y = 0; y < height; ++y)
      out.insert(out.end(), bytes.begin() + y * stride, bytes.begin() + y * stride + width * 4);
    return out;
  }
  // The order of declaration matters: members are initialised in this order, and `bytes` is sized
  // from `stride` and `height`.
  long width, height, stride;
  std::vector<uint8_t> bytes;
  fake_jit::t_matrix matrix;
};

// Every test gets its own bridge folder scope. folder_ is constructed with the fixture, before
// SetUp loads the plug-in, and is destroyed after TearDown has freed the objects that use the
// folder.
class JitPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(fake_jit::load_plugin(ZVR_JIT_PLUGIN, why)) << why;
    // Drops what loading or an earlier test printed, so that a test can expect an empty console.
    fake_jit::console().clear();
  }
  void TearDown() override {
    for (void* o : made_) fake_jit::free_max_object(o);
  }
  // Builds the outer Max object with an "@index" argument, as a patcher would, and returns the
  // Jitter object inside it, which is what matrix_calc takes. The outer one stays in made_ and is
  // freed in TearDown, so callers free nothing.
  void* make(long index) {
    void* o = fake_jit::new_max_object({fake_jit::symbol_atom("@index"), fake_jit::long_atom(index)});
    made_.push_back(o);
    return fake_jit::jitter_object(o);
  }
  std::string control_path() const { return folder_.path() + "zorvander-jitter-bridge"; }
  std::vector<uint8_t> control_bytes() const { return file_bytes(control_path()); }
  // The table starts with a 4-byte integer, followed by records of 268 bytes with the width at 260
  // and the height at 264 in each. Slot 2 therefore has its width at 264 + 536 = 800 and its
  // height at 804. A short or missing table gives {-1, -1}, which equals no size expected here.
  std::pair<int32_t, int32_t> slot_size(int slot) const {
    const std::vector<uint8_t> table = control_bytes();
    if (table.size() < 4096) return {-1, -1};
    return {int32_at(table, 264 + 268 * static_cast<std::size_t>(slot)), int32_at(table, 268 + 268 * static_cast<std::size_t>(slot))};
  }

  zvr_bptest::t_bridge_folder_scope folder_;
  std::vector<void*> made_;
};

}  // namespace

TEST_F(JitPlugin, RegistersTheMatrixOperatorAndItsClippedIndex) {
  const fake_jit::t_class_record* c = fake_jit::find_class("jit_zorvander");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->methods.count("matrix_calc"), 1u);
  EXPECT_EQ(c->inputs, 1);
  EXPECT_EQ(c->outputs, 1);
  EXPECT_EQ(c->mop_type, "char");
  EXPECT_EQ(c->mop_planecount, 4);
  ASSERT_EQ(c->attributes.size(), 1u);
  EXPECT_EQ(c->attributes[0].name, "index");
  EXPECT_EQ(c->attributes[0].type, "long");
  const fake_jit::t_max_class_record* m = fake_jit::max_class();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->mop_wrapped && m->standard_wrapped);
  EXPECT_EQ(m->messages.count("assist"), 1u);
  EXPECT_EQ(m->obex_offset, static_cast<long>(sizeof(t_object)));
  for (const char* entry : {"ext_main", "main", "jit_zorvander_init"}) EXPECT_TRUE(fake_jit::plugin_exports(entry)) << entry;
  EXPECT_FALSE(fake_jit::plugin_exports("jit_zorvander_new")) << "nothing but the entry points";

  // The index is clipped to 0..3 and not refused: 7 is kept as 3 and -1 as 0, without a word on
  // the console.
  const struct {
    long given, kept;
  } indices[] = {{2, 2}, {7, 3}, {-1, 0}, {0, 0}, {3, 3}};
  for (const auto& row : indices) {
    SCOPED_TRACE(row.given);
    EXPECT_EQ(fake_jit::long_attribute(make(row.given), "index"), row.kept);
  }
  EXPECT_TRUE(fake_jit::console().empty());
}

TEST_F(JitPlugin, APaddedFrameLandsPackedInItsSlot) {
  void* o = make(2);
  t_padded_matrix frame(640, 480, 64);
  // Starts from a value other than 0, so that putting back the old lock differs from merely
  // clearing it. The two lock calls expected below are one to take it and one to restore it.
  frame.matrix.lock = 5;
  fake_jit::t_input_list inputs = fake_jit::make_inputs(&frame.matrix);
  ASSERT_EQ(fake_jit::matrix_calc(o, &inputs), 0);

  const std::vector<uint8_t> table = control_bytes();
  ASSERT_GE(table.size(), 4096u);
  EXPECT_EQ(int32_at(table, 0), 0);
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    // Start of the slot's record, which opens with its zero-terminated name. For slot 2 this is
    // 540, and the field checked at + 256 is 796, right before the width at 800.
    const std::size_t at = 4 + 268 * static_cast<std::size_t>(slot);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.data() + at)), "zorvander-jitter-bridge" + std::to_string(slot));
    EXPECT_EQ(int32_at(table, at + 256), 0) << "no process address in the 4-byte field";
  }
  EXPECT_EQ(slot_size(2), std::make_pair(640, 480));
  EXPECT_EQ(slot_size(1), std::make_pair(0, 0));

  const std::vector<uint8_t> data = file_bytes(folder_.path() + "zorvander-jitter-bridge2");
  ASSERT_GE(data.size(), k_data_length);
  const std::vector<uint8_t> packed = frame.packed();
  ASSERT_EQ(packed.size(), 1228800u);
  EXPECT_TRUE(std::equal(packed.begin(), packed.end(), data.begin())) << "tight rows, the padding left out";
  EXPECT_EQ(frame.matrix.lock, 5) << "the matrix's lock is given back as it was";
  EXPECT_EQ(frame.matrix.lock_calls, 2);

  // Both locks are free again: the writer gave back what it took.
  shared_segment control, slot_data;
  ASSERT_EQ(control.open(folder_.path(), "zorvander-jitter-bridge", 4096, shared_segment::opening::existing_only),
            zvr_platform::segment_fault::none);
  ASSERT_EQ(slot_data.open(folder_.path(), "zorvander-jitter-bridge2", k_data_length, shared_segment::opening::existing_only),
            zvr_platform::segment_fault::none);
  EXPECT_TRUE(control.try_lock());
  EXPECT_TRUE(slot_data.try_lock());
  EXPECT_EQ(slot_data.serial(), 1u);
}

TEST_F(JitPlugin, EveryRefusedMatrixHasItsCodeAndLeavesTheBusySize) {
  void* o = make(1);
  // This accepted frame gives the refusals something to change and something to keep: the slot's
  // size must leave 8 x 4, while the 128 bytes of pixels must stay.
  t_padded_matrix good(8, 4, 0);
  fake_jit::t_input_list good_inputs = fake_jit::make_inputs(&good.matrix);
  ASSERT_EQ(fake_jit::matrix_calc(o, &good_inputs), 0);
  ASSERT_EQ(slot_size(1), std::make_pair(8, 4));

  t_padded_matrix no_data(8, 4, 0);
  no_data.matrix.data = nullptr;
  t_padded_matrix floats(8, 4, 0, "float32");
  t_padded_matrix three_planes(8, 4, 0, "char", 3);
  t_padded_matrix one_dim(8, 4, 0);
  // Only the count is changed; the dimensions and strides of the 2-D matrix stay filled in, so the
  // refusal has to come from dimcount.
  one_dim.matrix.info.dimcount = 1;
  t_padded_matrix too_wide(1024, 768, 0);
  t_padded_matrix short_stride(8, 4, 0);
  // A row of 8 cells takes 32 bytes, so with a stride of 16 each row would begin in the middle of
  // the one before.
  short_stride.matrix.info.dimstride[1] = 16;
  struct row {
    const char* why;
    fake_jit::t_matrix* matrix;  // null: no matrix at the inlet
    long code;
  };
  const row rows[] = {
      {"no input matrix", nullptr, k_invp},       {"no data", &no_data.matrix, k_invi},
      {"float32", &floats.matrix, k_mstp},        {"3 planes", &three_planes.matrix, k_mspl},
      {"one dimension", &one_dim.matrix, k_msdm}, {"1024 x 768", &too_wide.matrix, k_obnd},
      {"rows overlapping", &short_stride.matrix, k_invi},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    fake_jit::t_input_list inputs = fake_jit::make_inputs(r.matrix);
    EXPECT_EQ(fake_jit::matrix_calc(o, &inputs), r.code);
    EXPECT_EQ(slot_size(1), std::make_pair(555, 666));
    // The first row has no matrix and so no lock to look at. For the others, a refusal must not
    // leave the matrix locked.
    if (r.matrix != nullptr) {
      EXPECT_EQ(r.matrix->lock, 0);
    }
  }
  const std::vector<uint8_t> data = file_bytes(folder_.path() + "zorvander-jitter-bridge1");
  const std::vector<uint8_t> packed = good.packed();
  EXPECT_TRUE(std::equal(packed.begin(), packed.end(), data.begin())) << "a refused matrix leaves the last frame";
}

TEST_F(JitPlugin, LocksHeldByTheReaderAreWaitedForByNobody) {
  void* o = make(0);
  t_padded_matrix first(4, 4, 0);
  fake_jit::t_input_list inputs = fake_jit::make_inputs(&first.matrix);
  // The first frame has to be written before the segments are opened below, as serial 1 and its 4
  // x 4 size are what the later checks start from.
  ASSERT_EQ(fake_jit::matrix_calc(o, &inputs), 0);

  shared_segment control, slot_data;
  ASSERT_EQ(control.open(folder_.path(), "zorvander-jitter-bridge", 4096, shared_segment::opening::existing_only),
            zvr_platform::segment_fault::none);
  ASSERT_EQ(slot_data.open(folder_.path(), "zorvander-jitter-bridge0", k_data_length, shared_segment::opening::existing_only),
            zvr_platform::segment_fault::none);

  // The table held elsewhere: EROR, and the slot is not touched.
  ASSERT_TRUE(control.try_lock());
  t_padded_matrix second(6, 2, 0);
  fake_jit::t_input_list second_inputs = fake_jit::make_inputs(&second.matrix);
  EXPECT_EQ(fake_jit::matrix_calc(o, &second_inputs), k_eror);
  // A third opening is needed to ask, since `control` holds the lock itself. That it fails within
  // one process shows that the lock belongs to the opening and not to the process.
  shared_segment other;
  ASSERT_EQ(other.open(folder_.path(), "zorvander-jitter-bridge", 4096, shared_segment::opening::existing_only),
            zvr_platform::segment_fault::none);
  EXPECT_FALSE(other.try_lock()) << "the writer did not let go of a lock it never had";
  control.unlock();
  EXPECT_EQ(slot_size(0), std::make_pair(4, 4));

  // The data segment held by a reader uploading: the size is taken, the
  // frame dropped, and the reader still finds its lock its own.
  ASSERT_TRUE(slot_data.try_lock());
  // Returns 0 although no pixels were copied, so a caller cannot tell a dropped frame from the
  // result code. The unchanged serial is what shows it.
  EXPECT_EQ(fake_jit::matrix_calc(o, &second_inputs), 0);
  EXPECT_EQ(slot_data.serial(), 1u);
  EXPECT_TRUE(std::equal(first.bytes.begin(), first.bytes.end(), slot_data.data()));
  slot_data.unlock();
  EXPECT_EQ(fake_jit::matrix_calc(o, &second_inputs), 0);
  ASSERT_TRUE(slot_data.try_lock());
  // 2 and not 3: the dropped frame did not count, only the two that were copied.
  EXPECT_EQ(slot_data.serial(), 2u);
  EXPECT_TRUE(std::equal(second.bytes.begin(), second.bytes.end(), slot_data.data()));
  slot_data.unlock();
}
