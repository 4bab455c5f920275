#include "Routes.h"

namespace hvb {
void addMessageRoutes(RouteTable&) {}
}  // namespace hvb
