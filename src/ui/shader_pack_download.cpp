/*
 * Fetches a list of packs over HTTP and then each pack in turn, hashing the bytes as they are
 * written. fetch_pack writes one pack through zvr_replacing_file and commits it only after the
 * transfer, the checksum and the mark have succeeded. A pack that fails yields a "fail: " row and
 * the loop goes on; a list that fails ends the run with result.error set. keep_going is looked at
 * between packs, and on_row runs on the calling thread.
 */
#include "ui/shader_pack_download.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

#include "core/replacing_file.h"
#include "ui/http_get.h"
#include "ui/program_version.h"
#include "ui/shader_pack_index.h"
#include "ui/shader_pack_list.h"

namespace {

struct evp_deleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Two digits per byte, high half first: 0xA7 gives 10 and 7, so "a7". The digits are lower case
// because the result is compared as text with entry.sha256, which parse_pack_index lowers.
std::string hex(const unsigned char* bytes, unsigned int n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

std::string answer_text(const t_http_answer& a) {
  std::string text = pack_download_error_text(a.category);
  if (!a.detail.empty()) text += " (" + a.detail + ")";
  return text;
}

// One pack into "_<name>" beside its mark; the row's status says how it went.
t_pack_row fetch_pack(const std::string& base, const std::string& folder, const t_pack_index_entry& entry,
                      const t_pack_download_limits& limits) {
  t_pack_row row;
  row.name = entry.name;
  const std::string target = folder + inactive_pack_name(entry.name);
  // Opened before the request, so a folder that cannot be written costs no transfer.
  zvr_replacing_file file(target);
  const std::unique_ptr<EVP_MD_CTX, evp_deleter> digest(EVP_MD_CTX_new());
  if (!file.is_open() || !digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
    row.status = "fail: cannot write " + target;
    return row;
  }
  t_http_request request;
  request.url = base + zvr_program::download_folder + entry.name;
  request.max_bytes = limits.max_pack_bytes;
  request.timeout_seconds = limits.timeout_seconds;
  // Each piece goes to the digest and to the file, so the sum covers the bytes received without
  // reading the file again. A short write returns false.
  request.sink = [&](const char* data, std::size_t size) {
    EVP_DigestUpdate(digest.get(), data, size);
    return std::fwrite(data, 1, size, file.stream()) == size;
  };
  const t_http_answer answer = http_get(request);
  if (!answer.ok()) {
    file.discard();
    row.status = "fail: " + answer_text(answer);
    return row;
  }
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned int sum_size = 0;
  EVP_DigestFinal_ex(digest.get(), sum, &sum_size);
  const std::string received = hex(sum, sum_size);
  // Without a checksum in the list nothing is compared: the pack is kept, and its mark still
  // records the sum received.
  if (!entry.sha256.empty() && received != entry.sha256) {
    file.discard();
    row.status = "fail: checksum differs from the list's";
    return row;
  }
  // The mark first: a pack without one would count as checked.
  if (!write_unverified_mark(folder, entry.name, received)) {
    file.discard();
    row.status = "fail: cannot write the pack's mark in " + folder;
    return row;
  }
  if (!file.commit(0644)) {
    // The mark was written for a pack that did not arrive, so it is taken away again.
    remove_unverified_mark(folder, entry.name);
    row.status = "fail: cannot write " + target;
    return row;
  }
  row.status = "success";
  row.installed = true;
  return row;
}

}  // namespace

const char* pack_download_error_text(int category) {
  static const char* const texts[] = {"No error",
                                      "A generic network error occurred.",
                                      "An error occurred during negotiation",
                                      "The client failed to connect the server",
                                      "Invalid value",
                                      "Wrong configuration",
                                      "The remote file doesn't exist",
                                      "Last action aborted",
                                      "An error occurred during reconnection",
                                      "Someone tried to send a command during a transfer"};
  // A category outside the table gets the generic network error: 12 and -1 both give texts[1].
  return category >= 0 && category < 10 ? texts[category] : texts[1];
}

t_pack_download_result download_shader_packs(const std::string& host, const std::string& effects_folder,
                                             const std::atomic<bool>& keep_going,
                                             const std::function<void(const t_pack_row&)>& on_row,
                                             const t_pack_download_limits& limits) {
  t_pack_download_result result;
  const std::string base = http_base_address(host);
  t_http_request request;
  request.url = base + zvr_program::download_folder + "fxpack.txt";
  request.max_bytes = limits.max_list_bytes;
  request.timeout_seconds = limits.timeout_seconds;
  const t_http_answer list = http_get(request);
  // No row is reported in this case: list_read stays false and error holds the reason.
  if (!list.ok()) {
    result.error = "Downloading shaders from " + host + " failed: " + answer_text(list);
    return result;
  }
  result.list_read = true;
  for (const t_pack_index_entry& entry : parse_pack_index(list.body)) {
    if (!keep_going.load()) {
      result.aborted = true;
      break;
    }
    const t_pack_row row = fetch_pack(base, effects_folder, entry, limits);
    if (on_row) on_row(row);
  }
  // Catches a Cancel during the last pack, after which the loop does not test the flag again.
  if (!keep_going.load()) result.aborted = true;
  return result;
}
