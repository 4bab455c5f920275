#include "Routes.h"

namespace hvb {
void addDevRoutes(RouteTable&) {}
}  // namespace hvb
