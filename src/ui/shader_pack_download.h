#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

// One row of the download's result list.
struct t_pack_row {
  std::string name;    // as the list file names it
  std::string status;  // "success", or "fail: " and why
  bool installed = false;
};

struct t_pack_download_limits {
  std::size_t max_list_bytes = 1 << 16;
  std::size_t max_pack_bytes = 64u << 20;
  long timeout_seconds = 30;
};

struct t_pack_download_result {
  bool list_read = false;
  bool aborted = false;
  std::string error;  // the report when the list could not be had
};

// The error text of the downloader's table for a category (0 to 9).
const char* pack_download_error_text(int category);

// Fetches "<host>/32/fxpack.txt" and then each pack it lists into the
// effects folder (ending with a separator). A pack goes to a partial file,
// bounded in size, checked against the list's SHA-256 when the line has one,
// and only when whole is it renamed to "_<name>": inactive, with the mark
// "_<name>.unverified" beside it, until the operator activates it in the
// manager. A failed, cut, oversized or redirected transfer leaves the folder
// as it was. keep_going is read before each line (another thread may clear
// it); on_row is called once per pack line, on the calling thread. Any thread.
t_pack_download_result download_shader_packs(const std::string& host, const std::string& effects_folder,
                                             const std::atomic<bool>& keep_going,
                                             const std::function<void(const t_pack_row&)>& on_row,
                                             const t_pack_download_limits& limits = {});
