// The report of a shader that failed to link: the driver's program and
// shader logs, the label and the shader's source (the input's four parts,
// split at NULs), with the lines the log names quoted from the source.
//   The report is the logs and the label, then "(n)\t\t" and line n of the
//   source for distinct n in rising order, each a line the source has;
//   nothing undefined happens.
#include <cstdint>
#include <string>
#include <vector>

#include "gl/glsl_proxy.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

void check_quotes(const std::string& report, std::size_t at, const std::string& source) {
  const std::vector<std::string> lines = lines_of(source);
  std::size_t previous = 0;
  while (at < report.size()) {
    ZVR_FUZZ_CHECK(report[at] == '(');
    const std::size_t close = report.find(')', at);
    ZVR_FUZZ_CHECK(close != std::string::npos && close > at + 1 && close - at <= 20);
    const std::size_t n = std::stoul(report.substr(at + 1, close - at - 1));
    ZVR_FUZZ_CHECK(n > previous && n <= lines.size());
    const std::string quoted = "\t\t" + lines[n - 1] + "\n";
    ZVR_FUZZ_CHECK(report.compare(close + 1, quoted.size(), quoted) == 0);
    previous = n;
    at = close + 1 + quoted.size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("shader_link_report", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(4);
  std::size_t part = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && part < 3)
      ++part;
    else
      parts[part] += static_cast<char>(data[i]);
  }
  const std::string report = shader_link_report(parts[0], parts[1], parts[2], parts[3]);
  const std::string head = "Shader Load Error:\n\n" + parts[0] + "\n----\n" + parts[1] + "\n\nin shader\n" +
                           parts[2] + ".fxpack\n\n---------------------\n\n";
  ZVR_FUZZ_CHECK(report.compare(0, head.size(), head) == 0);
  check_quotes(report, head.size(), parts[3]);
  return 0;
}
