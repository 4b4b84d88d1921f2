#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

// The inputs one picture is drawn from, as a list of numbers: two equal
// keys draw equal pixels. An empty key stands for inputs that may change
// without showing here (time, feedback, a picture still loading).
class t_picture_key {
 public:
  void clear() { values_.clear(); }
  bool empty() const { return values_.empty(); }
  void add(uint64_t v) { values_.push_back(v); }
  void add(int64_t v) { values_.push_back(static_cast<uint64_t>(v)); }
  void add(int32_t v) { values_.push_back(static_cast<uint64_t>(static_cast<int64_t>(v))); }
  void add(uint32_t v) { values_.push_back(v); }
  void add(bool v) { values_.push_back(v ? 1u : 0u); }
  // Bit for bit: -0.0 and 0.0 differ, which only costs a redraw.
  void add(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    values_.push_back(bits);
  }
  void add(float v) { add(static_cast<double>(v)); }
  void add(const void* p) { values_.push_back(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
  bool operator==(const t_picture_key& other) const { return values_ == other.values_; }
  bool operator!=(const t_picture_key& other) const { return !(*this == other); }

 private:
  std::vector<uint64_t> values_;
};

// A pooled texture kept across frames while the inputs it was drawn from
// stay the same, so that an unchanged picture is not drawn again. Holds the
// texture (tag "held") from keep() until the next keep() or forget(), which
// hand the old one back at the next pool service: whoever still shows it in
// the present frame sees it whole. Main thread, GL context current.
class t_kept_picture {
 public:
  t_kept_picture() = default;
  ~t_kept_picture();
  t_kept_picture(const t_kept_picture&) = delete;
  t_kept_picture& operator=(const t_kept_picture&) = delete;

  // The kept texture is still held and was drawn from inputs equal to key
  // (never for an empty key).
  bool still_valid(const t_picture_key& key) const;
  // The texture just drawn becomes the kept one, for those inputs. A one-frame
  // pooled texture is held from now on; for an empty key, the default texture
  // or a texture the pool does not lend, nothing is kept.
  void keep(uint32_t texture, const t_picture_key& key);
  // Nothing is kept any more; the old texture goes back at the next service.
  void forget();

  uint32_t texture() const { return texture_; }
  // Counts the drawings: changes whenever a new picture was drawn, kept or
  // not, so that whoever draws from this picture knows to draw again.
  uint64_t serial() const { return serial_; }
  // How often the kept picture stood in for a drawing (tests, benchmarks).
  uint64_t reuses() const { return reuses_; }
  void count_reuse() { ++reuses_; }

 private:
  void let_go();

  uint32_t texture_ = 0;  // held while key_ is not empty
  t_picture_key key_;
  uint64_t serial_ = 0;
  uint64_t reuses_ = 0;
};
