#pragma once

namespace hvb {

class Connection;

// Creates every table and index that is missing; safe to run on every start.
void createSchema(Connection& db);

}  // namespace hvb
