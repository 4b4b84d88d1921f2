#include "net/osc_links.h"

t_osc_links& osc_links() {
  static t_osc_links links;
  return links;
}
