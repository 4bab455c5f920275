#include "Routes.h"

namespace hvb {
void addUploadRoutes(RouteTable&) {}
}  // namespace hvb
