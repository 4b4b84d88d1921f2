/*
 * Feeds a rectangle of the output to a network stream that runs on two conditions: being listed
 * and having a size. Being listed and setting a size both lead to start_stream, which does nothing
 * until both hold, so they may come in either order. The port and name of a stopped stream stay in
 * the claimed members for the next one. Each frame grabs, hands the pixels over and, once the
 * stream has announced itself, shows its URL as the label. Settings and pivots are two forms of
 * the same rectangle, converted by current_settings and apply_settings.
 */
#include "keystone/grabber_ip.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include <tinyxml.h>
#include <wx/filedlg.h>
#include <wx/intl.h>

#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "keystone/grabber_settings_dialogs.h"
#include "keystone/keystone_pivot.h"
#include "keystone/network_stream.h"

namespace {
constexpr int32_t max_stream_side = 4096;
constexpr int32_t kind_released = 1;
}  // namespace

zvr_keystone2grabber_ipsink::zvr_keystone2grabber_ipsink()
    : zvr_keystone2grabber(keystone_grabber_ip) {
  element_name = wxGetTranslation("Net Grabber");
}

zvr_keystone2grabber_ipsink::~zvr_keystone2grabber_ipsink() = default;

std::string zvr_keystone2grabber_ipsink::session_name() const {
  std::string url, sdp, name;
  if (stream_) stream_->announcement(url, sdp, name);
  return name;
}

int32_t zvr_keystone2grabber_ipsink::rtp_port() const { return stream_ ? stream_->rtp_port() : 0; }

// The test is on the size, not on the stream: after 640 x 480 was set, a later 800 x 600 is
// ignored even while the grabber is not listed. A size with a zero side can still be replaced.
void zvr_keystone2grabber_ipsink::set_grab_size(int32_t width, int32_t height) {
  const auto [w, h] = get_grab_size();
  // A running stream keeps its resolution.
  if (w > 0 && h > 0) return;
  zvr_keystone2grabber::set_grab_size(width, height);
  start_stream();
}

void zvr_keystone2grabber_ipsink::on_listed(bool listed) {
  listed_ = listed;
  if (listed) start_stream();
  else stop_stream();
}

void zvr_keystone2grabber_ipsink::start_stream() {
  const auto [w, h] = get_grab_size();
  if (stream_ || !listed_ || w <= 0 || h <= 0) return;
  stream_ = std::make_unique<zvr_network_stream>(claimed_port_, claimed_name_);
  claimed_port_ = stream_->rtp_port();
  stream_->start(w, h);
}

void zvr_keystone2grabber_ipsink::stop_stream() {
  if (!stream_) return;
  // Receivers given its URL or SDP see no still: the session goes with the stream.
  const std::string name = session_name();
  // An empty name, from a stream that had not announced, must not wipe the earlier claim.
  if (!name.empty()) claimed_name_ = name;
  stream_.reset();
}

void zvr_keystone2grabber_ipsink::before_draw_and_render() {
  zvr_grab_output(*this);
  if (!stream_) return;
  const auto [w, h] = get_grab_size();
  if (w > 0 && h > 0)
    stream_->hand_over(w, h, [this](uint8_t* rgba) { return read_grabbed_pixels(rgba); });
  if (stream_->take_announced()) {
    std::string url, sdp, name;
    if (stream_->announcement(url, sdp, name)) {
      claimed_name_ = name;
      set_label(wxString::FromUTF8(url.c_str()));
    }
  }
}

void zvr_keystone2grabber_ipsink::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  const auto [w, h] = get_grab_size();
  TiXmlElement e("Keystone2Grabber_IPSink");
  e.SetAttribute("grabsize_x", w);
  e.SetAttribute("grabsize_y", h);
  zvr_keystone2element::save_xml(&e);
  parent->InsertEndChild(e);
}

void zvr_keystone2grabber_ipsink::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  try {
    int32_t w = 0, h = 0;
    element->QueryIntAttribute("grabsize_x", &w);
    element->QueryIntAttribute("grabsize_y", &h);
    const TiXmlElement* own = element->FirstChildElement("Keystone2Element");
    if (!own) return;  // without its element part the grabber never streams
    zvr_keystone2element::load_xml(own, offset);
    // Its order among the layout's network grabbers gives the name and port it claims.
    int32_t order = 0;
    // Counts the earlier siblings with the same tag, so the third network grabber in the file gets
    // order 2. The claim has to be in place before set_grab_size, which may start the stream with
    // it.
    for (const TiXmlNode* n = element->PreviousSibling(element->Value()); n; n = n->PreviousSibling(element->Value()))
      ++order;
    std::tie(claimed_port_, claimed_name_) = zvr_network_stream::claim_for_order(order);
    if (w < 0 || h < 0 || w > max_stream_side || h > max_stream_side) {
      log_error(wxString::Format("G016: Network grab size %d x %d refused", w, h));
      return;
    }
    set_grab_size(w, h);
  } catch (const std::exception& e) {
    log_error(e.what());
  } catch (...) {
    log_error("cannot load keystone2 element");
  }
}

void zvr_keystone2grabber_ipsink::child_changed(float child_index, float value, float extra, float kind) {
  zvr_keystone2grabber::child_changed(child_index, value, extra, kind);
  if (static_cast<int32_t>(kind) != kind_released) return;
  const auto child = static_cast<int32_t>(child_index);
  if (child == 0) save_sdp_file();
  else if (child == 1) show_settings_dialog();
}

t_network_grabber_settings zvr_keystone2grabber_ipsink::current_settings() const {
  t_network_grabber_settings s;
  const auto [w, h] = get_grab_size();
  // Without a size the defaults stand and size_fixed stays false, so the dialog lets the size be
  // entered.
  if (w <= 0 && h <= 0) return s;
  s.width = w;
  s.height = h;
  s.size_fixed = true;
  if (base.pivots.size() < 3) throw std::runtime_error("Null pointer");
  // Pivot 1 is the top-left corner, pivot 2 the bottom-right one.
  const zvr_keystone2pivot& p1 = *base.pivots[1];
  const zvr_keystone2pivot& p2 = *base.pivots[2];
  // Pivots are offsets from transX and transY: at transX 0.4 with pivots at -0.2 and 0.2, left is
  // 0.2 and the width 0.4.
  s.left = transX + p1.transX;
  s.bottom = transY + p2.transY;
  s.rect_width = p2.transX - p1.transX;
  s.rect_height = p1.transY - p2.transY;
  return s;
}

void zvr_keystone2grabber_ipsink::apply_settings(const t_network_grabber_settings& s) {
  if (!s.size_fixed) set_grab_size(s.width, s.height);
  if (base.pivots.size() < 4) throw std::runtime_error("Null pointer");
  const double w = s.rect_width, h = s.rect_height;
  // The inverse of current_settings, with the position put at the rectangle's middle: left 0.2 and
  // width 0.4 give transX 0.4 and pivots at -0.2 and 0.2.
  transX = s.left + w / 2.0;
  transY = s.bottom + h / 2.0;
  zvr_keystone2pivot& p1 = *base.pivots[1];
  zvr_keystone2pivot& p2 = *base.pivots[2];
  p1.transX = -w / 2.0;
  p1.transY = h / 2.0;
  p2.transX = w / 2.0;
  p2.transY = -h / 2.0;
  square_area();
  mesh_dirty = true;
  store_undo_checkpoints();
}

bool zvr_keystone2grabber_ipsink::show_settings_dialog() {
  t_network_grabber_settings s;
  try {
    s = current_settings();
  } catch (const std::exception& e) {
    log_error(e.what());
    return false;
  }
  // The dialog edits a copy, so cancelling leaves the grabber as it was.
  if (!zvr_run_network_grabber_dialog(s)) return false;
  apply_settings(s);
  return true;
}

bool zvr_keystone2grabber_ipsink::write_sdp_file(const std::string& path) const {
  std::string url, sdp, name;
  if (!stream_ || !stream_->announcement(url, sdp, name)) {
    log_error("G013: The network grabber has not announced its stream yet: no SDP file written");
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  // errno is copied right after the open and again after the write loop, because a later call such
  // as close may change it before the message is built.
  const int open_error = errno;
  std::size_t done = 0;
  // A write may take just part of the data, so the loop goes on from done; an interrupted call is
  // repeated, and any other result of 0 or less ends it as a failure.
  while (ok && done < sdp.size()) {
    const ssize_t n = ::write(fd, sdp.data() + done, sdp.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  const int write_error = errno;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) {
    log_error("G014: Cannot write the SDP file \"" + path + "\": " + std::strerror(fd < 0 ? open_error : write_error));
    return false;
  }
  return true;
}

void zvr_keystone2grabber_ipsink::save_sdp_file() {
  const std::string name = session_name();
  if (name.empty()) {
    write_sdp_file(std::string());  // says why, asks for no file
    return;
  }
  wxString path;
  if (!zvr_modal_answers::take_file(path, "Save Session SDP File")) {
    wxFileDialog dialog(zvr_main_window(), wxGetTranslation("Save Session SDP File"), wxEmptyString,
                        wxString::FromUTF8(name.c_str()) + ".sdp", "*.sdp",
                        wxFD_SAVE);
    const int result = dialog.ShowModal();
    if (result != wxID_OK) return;
    path = dialog.GetPath();
  }
  if (path.empty()) return;
  write_sdp_file(std::string(path.fn_str()));
}
