// oscnotify's "data.cfg" as anyone may write it: any text reads without
// fault, the same way each time, and names a receiver only with both
// settings; a named receiver with any command line makes a request or a
// coded refusal.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "osc_trigger/osc_notify.h"
#include "osc_trigger/osc_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const t_osc_target first = read_osc_target_text(text);
  const t_osc_target again = read_osc_target_text(text);
  if (first.found != again.found || first.host != again.host || first.port != again.port)
    zvr_fuzz::fail("one text read twice names two receivers");
  if (first.found && (text.find("server") == std::string::npos || text.find("port") == std::string::npos))
    zvr_fuzz::fail("a receiver without its two settings");
  if (!first.found && (!first.host.empty() || !first.port.empty())) zvr_fuzz::fail("half a receiver");

  t_osc_request request;
  std::string fault;
  const std::vector<std::string> arguments = {"/zvr/x", "f", "0.5"};
  if (!make_osc_request(first, arguments, request, fault) && fault.compare(0, 1, "N") != 0)
    zvr_fuzz::fail("a refusal without its code");
  return 0;
}
