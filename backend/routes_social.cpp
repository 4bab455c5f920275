#include "Routes.h"

namespace hvb {
void addSocialRoutes(RouteTable&) {}
}  // namespace hvb
