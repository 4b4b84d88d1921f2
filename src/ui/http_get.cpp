#include "ui/http_get.h"

#include "platform/lazy_library.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct t_transfer {
  const t_http_request* request = nullptr;
  t_http_answer* answer = nullptr;
  CURL* curl = nullptr;
  std::size_t received = 0;
  bool bad_status = false;
  bool too_large = false;
  bool sink_refused = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<t_transfer*>(user);
  const std::size_t n = size * count;
  // An error page is not read at all: neither kept nor counted as too large.
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    t.bad_status = true;
    return 0;
  }
  if (t.received + n > t.request->max_bytes) {
    t.too_large = true;
    return 0;  // curl ends the transfer with a write error
  }
  t.received += n;
  if (t.request->sink) {
    if (!t.request->sink(data, n)) {
      t.sink_refused = true;
      return 0;
    }
  } else {
    t.answer->body.append(data, n);
  }
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& t = *static_cast<t_transfer*>(user);
  return t.request->abort && t.request->abort->load() ? 1 : 0;
}

struct curl_url_deleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct curl_deleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct curl_text_deleter {
  void operator()(char* p) const { curl_free(p); }
};

int category_of(CURLcode code) {
  switch (code) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return 3;
    case CURLE_OPERATION_TIMEDOUT: return 3;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return 4;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_BAD_CONTENT_ENCODING: return 2;
    case CURLE_PARTIAL_FILE:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED: return 7;
    default: return 1;
  }
}

}  // namespace

bool http_address_allowed(const std::string& url, std::string& why) {
  std::unique_ptr<CURLU, curl_url_deleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    why = "not an address: " + url;
    return false;
  }
  char* raw = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) {
    why = "no scheme in " + url;
    return false;
  }
  const std::unique_ptr<char, curl_text_deleter> scheme(raw);
  const std::string s = scheme.get();
  if (s == "https") return true;
  if (s != "http") {
    why = "only https is fetched, not " + s;
    return false;
  }
  raw = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &raw, 0) != CURLUE_OK) {
    why = "no host in " + url;
    return false;
  }
  const std::unique_ptr<char, curl_text_deleter> host(raw);
  const std::string h = host.get();
  // Plain HTTP can be read and changed on the way: only this machine may answer.
  in_addr v4{};
  if (h == "localhost" || h == "[::1]" || (inet_pton(AF_INET, h.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127))
    return true;
  why = "plain http is fetched only from this machine; use https for " + h;
  return false;
}

std::string http_base_address(const std::string& host_text) {
  std::string text = host_text;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
  text = text.substr(first);
  if (text.find("://") == std::string::npos) text = "https://" + text;
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

t_http_answer http_get(const t_http_request& request) {
  t_http_answer answer;
  std::string why;
  if (!http_address_allowed(request.url, why)) {
    answer.category = 4;
    answer.detail = why;
    return answer;
  }
  if (!lazy_group_usable(t_lazy_group::https, &why)) {
    answer.category = 1;
    answer.detail = "LZ001: cannot load library " + why;
    return answer;
  }
  global_init();
  const std::unique_ptr<CURL, curl_deleter> curl(curl_easy_init());
  if (!curl) {
    answer.category = 1;
    answer.detail = "no HTTP client";
    return answer;
  }
  t_transfer transfer;
  transfer.request = &request;
  transfer.answer = &answer;
  transfer.curl = curl.get();
  char error_text[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // This machine is asked directly, never through a proxy of the environment.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // threads: no SIGALRM for time-outs
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.timeout_seconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, request.timeout_seconds);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Zorvander");
  const CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);

  answer.category = category_of(code);
  if (transfer.bad_status || (answer.status != 0 && (answer.status < 200 || answer.status > 299))) {
    // A redirect's page is not the file asked for.
    answer.category = 6;
    answer.detail = "HTTP status " + std::to_string(answer.status);
  } else if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    answer.category = 7;
    answer.detail = "the answer is larger than " + std::to_string(request.max_bytes) + " bytes";
  } else if (transfer.sink_refused) {
    answer.category = 7;
    answer.detail = "the answer could not be stored";
  } else if (code == CURLE_PARTIAL_FILE) {
    answer.detail = "the answer was cut short";
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    answer.detail = "cancelled";
  } else if (code != CURLE_OK) {
    answer.detail = error_text[0] ? error_text : curl_easy_strerror(code);
  }
  return answer;
}
