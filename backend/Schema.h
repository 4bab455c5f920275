#pragma once

#include <span>

namespace hvb {

class Connection;

// One step of the schema: takes a database from the version before it (its place in the list) to the
// next, inside the step's transaction.
struct SchemaStep {
  const char* description;
  void (*apply)(Connection& db);
};

// This build's steps, oldest first (see Schema.cpp for how to add one). A database records in
// PRAGMA user_version how many it has run; 0 is a new file, or one of the builds before versions.
std::span<const SchemaStep> schemaSteps();

int schemaVersion(Connection& db);

// Brings the database to the version of `steps`, one step at a time, each in its own transaction with
// the version it reaches, and every row kept. A database of a later version is refused (DbError), untouched.
void upgradeSchema(Connection& db, std::span<const SchemaStep> steps = schemaSteps());

}  // namespace hvb
