#include "widgets/widget_resolver_links.h"

t_widget_resolver_links& widget_resolver_links() {
  static t_widget_resolver_links links;
  return links;
}
