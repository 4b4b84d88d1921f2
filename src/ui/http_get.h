#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

// One HTTP(S) GET through libcurl. Redirects are not followed and only
// http and https are spoken; the body is bounded. Any thread; each call has
// its own handle.
struct t_http_request {
  std::string url;
  std::size_t max_bytes = 1 << 16;  // more than this ends the transfer (error category 7)
  long timeout_seconds = 10;        // for the connect and for the whole transfer
  const std::atomic<bool>* abort = nullptr;  // set by another thread: the transfer stops
  // Receives the body chunk by chunk instead of `t_http_answer::body`;
  // false stops the transfer.
  std::function<bool(const char* data, std::size_t size)> sink;
};

struct t_http_answer {
  // The error category of the downloader's table: 0 none, 1 network,
  // 2 protocol, 3 no connection, 4 invalid value (a refused address),
  // 6 a status other than 2xx, 7 aborted (also: too large, cut short).
  int category = 0;
  long status = 0;      // the HTTP status; 0 without an answer
  std::string body;     // without a sink
  std::string detail;   // what went wrong, in words; empty when fine
  bool ok() const { return category == 0; }
};

t_http_answer http_get(const t_http_request& request);

// Whether the address may be fetched: https anywhere, plain http only from
// this machine's loopback (127.0.0.0/8, localhost, [::1]). `why` says no.
bool http_address_allowed(const std::string& url, std::string& why);

// "host", "host:port" or a full address: the address with its scheme
// (https when none is given) and without trailing slashes.
std::string http_base_address(const std::string& host_text);
