/*
 * Holds the program's one host table, created empty on first use.
 */
#include "io/script_host.h"

t_script_host& script_host() {
  static t_script_host host;
  return host;
}
