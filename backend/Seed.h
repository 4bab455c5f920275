#pragma once

#include <cstdint>
#include <string>

namespace hvb {

class Database;

struct DemoAccount {
  const char* email;
  const char* password;
  const char* kind;
};
extern const DemoAccount kDemoTalent;
extern const DemoAccount kDemoClient;

// Fills an empty database with categories, schools, the two demo accounts and `users` more talent and
// clients spread over the demo cities, with open projects, conversations, favourites and statistics.
void seedDemo(Database& database, int users = 300, std::uint32_t randomSeed = 20240601);
// Only categories, schools and many users (no passwords): for measuring the search.
void seedUsers(Database& database, int users, std::uint32_t randomSeed = 7);

}  // namespace hvb
