#include "Seed.h"

#include "Db.h"

namespace hvb {
const DemoAccount kDemoTalent{"talent@demo.halvery.example", "demo-talent-1", "talent"};
const DemoAccount kDemoClient{"client@demo.halvery.example", "demo-client-1", "client"};
void seedDemo(Database&, int, std::uint32_t) {}
void seedUsers(Database&, int, std::uint32_t) {}
}  // namespace hvb
