/*
 * Fills an empty database with generated data, all inside one transaction. seedDemo builds two
 * fixed demo accounts with projects in every state, payments, reviews, messages, favourites, an
 * agreement and a year of daily figures, all set among a crowd of generated users. seedUsers
 * builds only a crowd of users, with a few open projects, for benchmarks. Both go through Seeder,
 * which holds the connection, a std::mt19937 seeded by the caller and one reading of the current
 * time. The same seed and count therefore make the same random choices. requireEmpty runs first,
 * because categories and schools are inserted with fixed ids.
 */
#include "Seed.h"

#include <random>
#include <stdexcept>
#include <vector>

#include "Auth.h"
#include "Db.h"
#include "DemoMedia.h"
#include "Geo.h"
#include "Views.h"

namespace hvb {

const DemoAccount kDemoTalent{"talent@demo.halvery.example", "demo-talent-1", "talent"};
const DemoAccount kDemoClient{"client@demo.halvery.example", "demo-client-1", "client"};

namespace {

// Each category's id is its position plus one, as inserted below. Design is at index 3, so its id
// is 4, the category_id the demo talent is given.
const char* const kCategories[] = {"Accounting",  "Architecture", "Consulting",  "Design",   "Education",
                                   "Engineering", "Finance",      "Healthcare",  "Legal",    "Marketing",
                                   "Media",       "Photography",  "Real Estate", "Software", "Writing"};

// Schools get ids 1 to 40 in this order, the range drawn for a provider's school_id.
const char* const kSchools[] = {"Arizona State University",
                                "Boston University",
                                "Carnegie Mellon University",
                                "Columbia University",
                                "Cornell University",
                                "Duke University",
                                "Emory University",
                                "Georgetown University",
                                "Georgia Institute of Technology",
                                "Harvard University",
                                "Johns Hopkins University",
                                "Massachusetts Institute of Technology",
                                "New York University",
                                "Northwestern University",
                                "Ohio State University",
                                "Princeton University",
                                "Purdue University",
                                "Rice University",
                                "Stanford University",
                                "Texas A&M University",
                                "Tulane University",
                                "University of California, Berkeley",
                                "University of California, Los Angeles",
                                "University of Chicago",
                                "University of Colorado Boulder",
                                "University of Florida",
                                "University of Michigan",
                                "University of Minnesota",
                                "University of Pennsylvania",
                                "University of Southern California",
                                "University of Texas at Austin",
                                "University of Utah",
                                "University of Washington",
                                "Vanderbilt University",
                                "Yale University",
                                "Rhode Island School of Design",
                                "Parsons School of Design",
                                "Pratt Institute",
                                "Savannah College of Art and Design",
                                "California Institute of the Arts"};

const char* const kFirstNames[] = {
    "Ava",   "Liam",   "Olivia", "Noah",  "Emma",  "Elijah", "Sophia", "James", "Mia",   "Lucas", "Amelia",
    "Mateo", "Harper", "Ethan",  "Chloe", "Aiden", "Grace",  "Leo",    "Zoe",   "Isaac", "Nora",  "Caleb",
    "Lily",  "Owen",   "Ruby",   "Ezra",  "Hazel", "Julian", "Ivy",    "Miles", "Aria",  "Theo"};
const char* const kLastNames[] = {"Smith",  "Johnson",  "Williams", "Brown",  "Jones",    "Garcia", "Miller",
                                  "Davis",  "Martinez", "Lopez",    "Wilson", "Anderson", "Thomas", "Taylor",
                                  "Moore",  "Jackson",  "Martin",   "Lee",    "Thompson", "White",  "Harris",
                                  "Clark",  "Lewis",    "Walker",   "Hall",   "Young",    "Allen",  "King",
                                  "Wright", "Scott",    "Nguyen",   "Patel"};

struct Trade {
  // A user's or project's category_id is this index plus one.
  int category;  // index into kCategories
  const char* tagline;
  const char* skills;
};
const Trade kTrades[] = {
    {3, "Brand identity and packaging designer", "Logo design, branding, packaging, Illustrator"},
    {3, "UX designer for web and mobile", "UX research, wireframes, Figma, prototyping"},
    {13, "Full-stack developer", "C++, Python, React, PostgreSQL, APIs"},
    {13, "Mobile app developer", "iOS, Android, Swift, Kotlin"},
    {9, "Growth marketer for small businesses", "SEO, social media, email campaigns, analytics"},
    {14, "Copywriter and editor", "Copywriting, editing, blog posts, press releases"},
    {11, "Product and event photographer", "Product photography, events, retouching, Lightroom"},
    {0, "Bookkeeping and tax preparation", "Bookkeeping, QuickBooks, payroll, tax returns"},
    {8, "Contract lawyer for startups", "Contracts, NDAs, incorporation, trademarks"},
    {6, "Financial analyst and CFO for hire", "Financial models, forecasting, fundraising"},
    {1, "Residential architect", "Floor plans, permits, AutoCAD, Revit"},
    {10, "Video editor and motion designer", "Video editing, After Effects, animation"},
    {2, "Operations consultant", "Process design, hiring plans, project management"},
    {5, "Mechanical engineer", "CAD, prototyping, SolidWorks, manufacturing"},
};

const char* const kCompanies[] = {"Blue Fern Bakery",      "Northwind Outfitters", "Copper Kettle Coffee",
                                  "Brightpath Tutoring",   "Summit Dental",        "Harbor Light Realty",
                                  "Greenleaf Landscaping", "Maple Street Books",   "Atlas Fitness",
                                  "Pioneer Bike Works",    "Lumen Skin Care",      "Oak & Iron Furniture"};
const char* const kProjectTitles[] = {
    "New logo and brand colours",      "Landing page redesign",         "Bookkeeping for the last quarter",
    "Product photos for the web shop", "Social media campaign",         "Mobile app prototype",
    "Blog posts for the spring",       "Review of a supplier contract", "Explainer video",
    "Financial model for a loan"};
const char* const kMessages[] = {"Hi! I saw your profile and would love to talk about a project.",
                                 "Thanks for reaching out. When would suit you for a call?",
                                 "Tomorrow at 10 works for me.",
                                 "Great, talk then. I will send the brief beforehand.",
                                 "Here is the brief. Let me know if anything is unclear.",
                                 "Looks good. I can start next week."};

// Array length at compile time, used as the bound of every pick.
template <class T, std::size_t N>
constexpr std::size_t count(const T (&)[N]) {
  return N;
}

// Every random value comes from rng in call order. Adding, removing or reordering any pick shifts
// every value drawn after it for the same seed.
struct Seeder {
  Connection& db;
  std::mt19937 rng;
  // Read once, so every timestamp of a seeding run is relative to the same instant.
  double now = nowSeconds();

  // Uniform over 0 to n-1. n must be at least 1; pick(3) gives 0, 1 or 2.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  // Uniform offset in [-amount, amount), in degrees when applied to a coordinate.
  double jitter(double amount) { return std::uniform_real_distribution<double>(-amount, amount)(rng); }

  // Fixed ids 1 to n. Running this on tables that already hold rows would clash on the primary key
  // or the unique category name.
  void categoriesAndSchools() {
    for (std::size_t i = 0; i < count(kCategories); ++i)
      db.query("INSERT INTO categories(id, name) VALUES (?, ?)", static_cast<std::int64_t>(i + 1),
               kCategories[i])
          .run();
    for (std::size_t i = 0; i < count(kSchools); ++i)
      db.query("INSERT INTO schools(id, name) VALUES (?, ?)", static_cast<std::int64_t>(i + 1), kSchools[i])
          .run();
  }

  std::int64_t user(const std::string& email, const std::optional<std::string>& hash, const std::string& name,
                    bool provider, const City& city, double spread) {
    // The trade is drawn before the kind is known, so a demander also consumes this draw and then
    // ignores it.
    const Trade& trade = kTrades[pick(count(kTrades))];
    std::optional<std::string> description, skills, experience, summary, portfolio, company,
        companyDescription;
    std::optional<std::int64_t> school, category;
    std::int64_t rate = 0, years = 0;
    if (provider) {
      description = trade.tagline;
      skills = trade.skills;
      // One to twenty years.
      years = 1 + pick(20);
      experience = std::to_string(years) + " years of work for clients large and small";
      summary = std::string("I help teams with ") + trade.skills + ".";
      portfolio = "www.example.com/" + std::to_string(pick(100000));
      // From 15 to 210 in steps of 5: pick(40) gives 0 to 39, and 15 + 39 × 5 = 210.
      rate = 15 + pick(40) * 5;
      // Roughly two providers in three get a school, with id 1 to 40.
      if (pick(3) != 0) school = 1 + pick(count(kSchools));
      category = trade.category + 1;
    } else {
      company = kCompanies[pick(count(kCompanies))];
      companyDescription = "A local business in " + std::string(city.locality) + ".";
      category = 1 + pick(count(kCategories));
    }
    // Latitude and longitude are each moved by up to `spread` degrees. Profile views are 0 to 499,
    // video views 0 to 199, and created_at falls 30 to 729 days before now.
    db.query(
          "INSERT INTO users(email, password_hash, name, is_provider, location_mode, latitude, longitude, "
          "user_city, "
          "state, zip, description, summary, experience, skills, portfolio, hourly_rate, years_in_industry, "
          "school_id, category_id, company_name, company_description, profile_views, video_views, "
          "created_at) "
          "VALUES (?, ?, ?, ?, 'address', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          email, hash, name, provider, city.latitude + jitter(spread), city.longitude + jitter(spread),
          city.locality, city.state, city.postalCode, description, summary, experience, skills, portfolio,
          rate, years, school, category, company, companyDescription, static_cast<std::int64_t>(pick(500)),
          static_cast<std::int64_t>(pick(200)), now - 86400.0 * (30 + pick(700)))
        .run();
    return db.lastInsertId();
  }

  std::string randomName() {
    return std::string(kFirstNames[pick(count(kFirstNames))]) + " " + kLastNames[pick(count(kLastNames))];
  }

  // The category, title and skills are drawn independently of the demander. The location is
  // jittered by up to 0.05 degrees, and the due date falls 14 to 43 days after `created`.
  std::int64_t project(std::int64_t demander, std::optional<std::int64_t> provider, bool posted,
                       const City& city, int budget, double created) {
    db.query(
          "INSERT INTO projects(demander_id, provider_id, posted, category_id, title, description, skills, "
          "zip, "
          "latitude, longitude, budget, due_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          demander, provider, posted, static_cast<std::int64_t>(1 + pick(count(kCategories))),
          kProjectTitles[pick(count(kProjectTitles))],
          "We are looking for help with this project. Details on request.",
          kTrades[pick(count(kTrades))].skills, city.postalCode, city.latitude + jitter(0.05),
          city.longitude + jitter(0.05), budget, created + 86400.0 * (14 + pick(30)), created)
        .run();
    return db.lastInsertId();
  }

  void message(std::int64_t from, std::int64_t to, const char* text, double ts, bool read) {
    db.query("INSERT INTO messages(sender_id, receiver_id, contents, ts, read) VALUES (?, ?, ?, ?, ?)", from,
             to, text, ts, read)
        .run();
  }

  // Walks 365 days back from now, each day drawn independently. Profile views appear on about one
  // day in three (1 to 12). Providers also get video views on one in four, a favourite on one in
  // fifteen, and earnings on one in twenty-five: 100 × (200..1699) + 0..99 cents, so 20000 to
  // 169999. A booking appears on one day in twenty for either kind.
  void dailyFigures(std::int64_t userId, bool provider) {
    for (int d = 0; d < 365; ++d) {
      double when = now - 86400.0 * d;
      if (pick(3) == 0) addDailyFigure(db, userId, "profile_views", 1 + pick(12), when);
      if (provider && pick(4) == 0) addDailyFigure(db, userId, "video_views", 1 + pick(6), when);
      if (provider && pick(15) == 0) addDailyFigure(db, userId, "favourited_by_demanders", 1, when);
      if (pick(20) == 0)
        addDailyFigure(db, userId, provider ? "provided_bookings" : "demanded_bookings", 1, when);
      if (provider && pick(25) == 0)
        addDailyFigure(db, userId, "earnings_cents", 100 * (200 + pick(1500)) + pick(100), when);
    }
  }
};

// A row in either table counts as not empty; the sum is zero only when both are.
void requireEmpty(Connection& db) {
  auto q = db.query("SELECT (SELECT COUNT(*) FROM users) + (SELECT COUNT(*) FROM categories)");
  q.next();
  if (q.integer(0) != 0) throw std::runtime_error("the database is not empty");
}

}  // namespace

void seedDemo(Database& database, int users, std::uint32_t randomSeed) {
  Connection& db = database.connection();
  requireEmpty(db);
  // Hash before taking the write lock.
  std::string talentHash = hashPassword(kDemoTalent.password);
  std::string clientHash = hashPassword(kDemoClient.password);
  Transaction tx(db);
  Seeder s{db, std::mt19937(randomSeed)};
  s.categoriesAndSchools();
  const auto& cities = demoCities();
  // Both demo accounts and all their own projects are placed at the first demo city.
  const City& newYork = cities[0];

  // A spread of 0.02 degrees keeps the demo accounts near the city centre; generated users get
  // 0.25.
  std::int64_t talent = s.user(kDemoTalent.email, talentHash, "Maya Torres", true, newYork, 0.02);
  // Fixed values that match the demo talent's LinkedIn profile id; category 4 is Design.
  db.query(
        "UPDATE users SET linkedin_id = 'li-demo-talent', description = 'Brand designer for growing "
        "companies', "
        "skills = 'Logo design, branding, packaging, web design', category_id = 4, hourly_rate = 85, "
        "stripe_recipient_id = 'rp_demotalent01', bank_holder_name = 'Maya Torres', bank_type = "
        "'individual', "
        "bank_routing_number = '110000000', bank_account_last4 = '6789' WHERE id = ?",
        talent)
      .run();
  std::int64_t client = s.user(kDemoClient.email, clientHash, "Daniel Brooks", false, newYork, 0.02);
  db.query(
        "UPDATE users SET linkedin_id = 'li-demo-client', company_name = 'Copper Kettle Coffee', "
        "company_description = 'A coffee roastery in Brooklyn.', stripe_customer_id = 'cus_democlient01', "
        "card_brand = 'Visa', card_last4 = '4242' WHERE id = ?",
        client)
      .run();

  std::vector<std::int64_t> providers, demanders;
  for (int i = 0; i < users; ++i) {
    // Round after round over the cities: talent, clients, talent. The kind follows the round, never the
    // city's place in the list, so every city gets both (a kind tied to i % 3 left a third of them
    // without talent).
    const std::size_t round = static_cast<std::size_t>(i) / cities.size();
    const City& city = cities[static_cast<std::size_t>(i) % cities.size()];
    // The round decides the kind: round 0 talent, 1 clients, 2 talent, 3 talent, 4 clients, and so
    // on. With 10 cities, users 0–9 are talent, 10–19 clients and 20–29 talent. With no more users
    // than cities there are no clients, and the check below throws.
    bool provider = round % 3 != 1;
    std::string email = (provider ? "talent" : "client") + std::to_string(i + 1) + "@demo.halvery.example";
    std::int64_t id = s.user(email, std::nullopt, s.randomName(), provider, city, 0.25);
    (provider ? providers : demanders).push_back(id);
    // Identifiers li-seed-1 to li-seed-5 match the connections listed in the LinkedIn profiles.
    if (i < 5)
      db.query("UPDATE users SET linkedin_id = ? WHERE id = ?", "li-seed-" + std::to_string(i + 1), id).run();
  }
  // Later code picks from both lists and indexes providers directly. Throwing here happens before
  // the commit.
  if (providers.size() < 6 || demanders.empty()) throw std::runtime_error("too few users to seed");
  // The demo talent and every other talent show the built-in video pitch.
  db.query("UPDATE users SET video_path = ? WHERE is_provider = 1 AND (id = ? OR id % 2 = 0)", kDemoPitchPath,
           talent)
      .run();

  // Open projects of clients across the cities.
  for (std::size_t i = 0; i < demanders.size(); ++i) {
    // About half the demanders get no open project; the draw is consumed either way.
    if (s.pick(2) == 0) continue;
    // The project's city comes from the demander's position times three, not from where the
    // demander lives.
    const City& city = cities[(i * 3) % cities.size()];
    // The budget is 200 to 2150 in steps of 50, and the project is created 0 to 19 days ago.
    std::int64_t id = s.project(demanders[i], std::nullopt, true, city, 200 + s.pick(40) * 50,
                                s.now - 86400.0 * s.pick(20));
    // At most one random applicant is added per project, so the (project, user) key cannot repeat.
    if (s.pick(2) == 0)
      db.query("INSERT INTO applicants(project_id, user_id, created_at) VALUES (?, ?, ?)", id,
               providers[s.pick(static_cast<int>(providers.size()))], s.now)
          .run();
  }

  // The demo client's projects: two open ones (one with the demo talent as applicant), a hire waiting for
  // the talent's answer, one in progress with the charge held, and one completed and reviewed both ways.
  std::int64_t open1 = s.project(client, std::nullopt, true, newYork, 1500, s.now - 86400.0 * 3);
  // The demo talent is never in `providers`, so these two applicant rows have different keys.
  db.query("INSERT INTO applicants(project_id, user_id, created_at) VALUES (?, ?, ?)", open1, talent, s.now)
      .run();
  db.query("INSERT INTO applicants(project_id, user_id, created_at) VALUES (?, ?, ?)", open1, providers[0],
           s.now)
      .run();
  // The second open project, with no applicant.
  s.project(client, std::nullopt, true, newYork, 800, s.now - 86400.0 * 1);
  // A provider is named, but the project is neither posted nor accepted: the hire waits for the
  // talent's answer.
  s.project(client, talent, false, newYork, 1200, s.now - 86400.0 * 2);
  // Accepted with the agreement sent. Its payment below is held, with 240000 cents matching the
  // budget of 2400 × 100.
  std::int64_t running = s.project(client, talent, false, newYork, 2400, s.now - 86400.0 * 10);
  db.query("UPDATE projects SET accepted = 1, ica_sent = 1 WHERE id = ?", running).run();
  db.query(
        "INSERT INTO payments(project_id, demander_id, provider_id, customer_id, amount_cents, status, "
        "held_at) "
        "VALUES (?, ?, ?, 'cus_democlient01', ?, 'held', ?)",
        running, client, talent, std::int64_t{240000}, s.now - 86400.0 * 9)
      .run();
  // Created 60 days ago, held 59 days ago, and paid and reviewed 40 days ago. That gives 320000
  // cents for a budget of 3200.
  std::int64_t done = s.project(client, talent, false, newYork, 3200, s.now - 86400.0 * 60);
  double paidAt = s.now - 86400.0 * 40;
  // Numbered parameters let ?1 supply paidAt to three columns.
  db.query(
        "UPDATE projects SET accepted = 1, completed = 1, paid = 1, date_paid = ?1, rate_provider = 5, "
        "review_provider = 'Fast, friendly and the new logo is perfect.', date_reviewed_provider = ?1, "
        "rate_demander = 5, review_demander = 'Clear brief and quick feedback.', date_reviewed_demander = ?1 "
        "WHERE id = ?2",
        paidAt, done)
      .run();
  db.query(
        "INSERT INTO payments(project_id, demander_id, provider_id, customer_id, amount_cents, status, "
        "held_at, "
        "released_at) VALUES (?, ?, ?, 'cus_democlient01', ?, 'released', ?, ?)",
        done, client, talent, std::int64_t{320000}, s.now - 86400.0 * 59, paidAt)
      .run();
  // The paid amount is added to both sides, as the generated work below also does.
  db.query("UPDATE users SET paid_cents = paid_cents + 320000, rate_provider = 5 WHERE id = ?", talent).run();
  db.query("UPDATE users SET paid_cents = paid_cents + 320000, rate_demander = 5 WHERE id = ?", client).run();

  // Completed, reviewed work among the other users, so profiles have reviews and badges.
  for (int i = 0; i < 40; ++i) {
    // Each completed job pairs a random client with a random talent; the same pair may repeat
    // across jobs.
    std::int64_t d = demanders[s.pick(static_cast<int>(demanders.size()))];
    std::int64_t p = providers[s.pick(static_cast<int>(providers.size()))];
    // The budget is 300 to 6200 in steps of 100, and its payment is the budget times 100 in cents.
    int budget = 300 + s.pick(60) * 100;
    // Completion falls 5 to 304 days ago. The project is created 20 days before that, and the
    // charge is held one day before.
    double at = s.now - 86400.0 * (5 + s.pick(300));
    std::int64_t id =
        s.project(d, p, false, cities[s.pick(static_cast<int>(cities.size()))], budget, at - 86400.0 * 20);
    // Three to five stars, given to the provider only.
    int stars = 3 + s.pick(3);
    db.query(
          "UPDATE projects SET accepted = 1, completed = 1, paid = 1, date_paid = ?1, rate_provider = ?2, "
          "review_provider = 'Good work, delivered on time.', date_reviewed_provider = ?1 WHERE id = ?3",
          at, static_cast<std::int64_t>(stars), id)
        .run();
    db.query(
          "INSERT INTO payments(project_id, demander_id, provider_id, customer_id, amount_cents, status, "
          "held_at, released_at) VALUES (?, ?, ?, 'cus_seed', ?, 'released', ?, ?)",
          id, d, p, static_cast<std::int64_t>(budget) * 100, at - 86400.0, at)
        .run();
    // Both sides' paid_cents rise by the same amount. d and p come from disjoint lists, so they
    // are different rows.
    db.query("UPDATE users SET paid_cents = paid_cents + ? WHERE id IN (?, ?)",
             static_cast<std::int64_t>(budget) * 100, d, p)
        .run();
  }
  // Each provider with any reviewed project gets the rounded average of those ratings. For
  // example, ratings 3, 4 and 4 average 3.67 and become 4. This overwrites the 5 set on the demo
  // talent, which stays 5 since its only review is 5. rate_demander is left as set.
  db.exec(
      "UPDATE users SET rate_provider = (SELECT CAST(ROUND(AVG(rate_provider)) AS INTEGER) FROM projects p "
      "WHERE p.provider_id = users.id AND p.date_reviewed_provider IS NOT NULL) WHERE id IN (SELECT "
      "provider_id "
      "FROM projects WHERE date_reviewed_provider IS NOT NULL)");

  // Conversations: the two demo accounts, and a few other people writing to each of them.
  for (std::size_t i = 0; i < count(kMessages); ++i) {
    // The messages alternate, starting with the client. With six messages, i = 0 is sent six hours
    // ago and the last one an hour ago.
    bool fromClient = i % 2 == 0;
    double ts = s.now - 3600.0 * (count(kMessages) - i);
    bool lastOne = i + 1 == count(kMessages);
    // Every message is marked read except the last, which stays unread for its receiver.
    s.message(fromClient ? client : talent, fromClient ? talent : client, kMessages[i], ts, !lastOne);
  }
  for (int i = 0; i < 4; ++i) {
    // i % size wraps when there are fewer than four clients. providers[1] to providers[4] are
    // used.
    std::int64_t d = demanders[i % demanders.size()], p = providers[i + 1];
    // Only the first of these messages to the demo talent is unread.
    s.message(d, talent, kMessages[0], s.now - 86400.0 * (i + 1), i != 0);
    s.message(client, p, kMessages[0], s.now - 86400.0 * (i + 2), true);
    // The reply comes ten minutes after the client's message, and only the second reply is unread.
    s.message(p, client, kMessages[1], s.now - 86400.0 * (i + 2) + 600, i != 1);
  }

  // Favourites: the demo client keeps a few talents; other clients favourite the demo talent.
  for (int i = 0; i < 5; ++i)
    db.query("INSERT OR IGNORE INTO favourites(demander_id, provider_id, created_at) VALUES (?, ?, ?)",
             client, providers[i * 2], s.now - 86400.0 * i)
        .run();
  // A plain INSERT, since the demo talent is never among `providers` and no earlier row can have
  // this key.
  db.query("INSERT INTO favourites(demander_id, provider_id, created_at) VALUES (?, ?, ?)", client, talent,
           s.now)
      .run();
  // Up to the first eight clients favourite the demo talent, one day apart.
  for (std::size_t i = 0; i < demanders.size() && i < 8; ++i)
    db.query("INSERT OR IGNORE INTO favourites(demander_id, provider_id, created_at) VALUES (?, ?, ?)",
             demanders[i], talent, s.now - 86400.0 * i)
        .run();
  // Both parties accepted, the day after the agreement was created.
  db.query(
        "INSERT INTO agreements(user_id_1, user_id_2, user_name_1, user_name_2, user_accepted_1, "
        "user_accepted_2, created_at, accepted_at) VALUES (?, ?, 'Daniel Brooks', 'Maya Torres', 1, 1, ?, ?)",
        client, talent, s.now - 86400.0 * 12, s.now - 86400.0 * 11)
      .run();

  // Only the two demo accounts get a year of daily figures.
  s.dailyFigures(talent, true);
  s.dailyFigures(client, false);
  tx.commit();
}

// Makes `users` generated users in random cities with a spread of 1.5 degrees. With users = 0,
// only categories and schools are committed.
void seedUsers(Database& database, int users, std::uint32_t randomSeed) {
  Connection& db = database.connection();
  requireEmpty(db);
  Transaction tx(db);
  Seeder s{db, std::mt19937(randomSeed)};
  s.categoriesAndSchools();
  const auto& cities = demoCities();
  for (int i = 0; i < users; ++i) {
    // i = 0 is a demander and i = 1 and 2 are providers, so one user in three is a demander.
    bool provider = i % 3 != 0;
    const City& city = cities[s.pick(static_cast<int>(cities.size()))];
    std::int64_t id = s.user("user" + std::to_string(i + 1) + "@bench.halvery.example", std::nullopt,
                             s.randomName(), provider, city, 1.5);
    // About a third of demanders get one open project with a budget of 500, created now.
    if (!provider && s.pick(3) == 0) s.project(id, std::nullopt, true, city, 500, s.now);
  }
  tx.commit();
}

}  // namespace hvb
