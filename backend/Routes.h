#pragma once

#include <string>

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

// Every path of the contract, as the server serves it.
RouteTable apiRoutes();

// Deletes the files under <dataDir>/media that no account refers to: those of an upload or a deletion that
// a crash cut short between the file and the row.
void removeUnreferencedMedia(Connection& db, const std::string& dataDir);

}  // namespace hvb
