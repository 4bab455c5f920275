#include "Routes.h"

namespace hvb {
void addProjectRoutes(RouteTable&) {}
}  // namespace hvb
