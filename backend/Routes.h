#pragma once

#include "Api.h"

namespace hvb {

// Each area adds its paths (without the leading "/") to the table.
void addAccountRoutes(RouteTable& routes);
void addSearchRoutes(RouteTable& routes);
void addProjectRoutes(RouteTable& routes);
void addMessageRoutes(RouteTable& routes);
void addSocialRoutes(RouteTable& routes);
void addUploadRoutes(RouteTable& routes);
// The development stand-ins answer in the formats of the outside services, so they get the raw response.
void addDevRoutes(RouteTable& routes);

}  // namespace hvb
