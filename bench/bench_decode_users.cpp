// User records made from the dictionaries of a talent search reply read as a
// JSON tree (HVUser::initWithDictionary), next to the bare JSON parse of the same
// bytes, at the sizes the backend sends (at most 500 users). A decode that did not
// give every user of the reply, each with its identifier, fails with the reason.

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/HVUser.h"
#include "bench/BenchReporter.h"

namespace {

// Each user's identifier is kFirstID plus its position in the reply, so missingUsers can check
// users by position: the fourth user, at index 3, must decode to 1003.
constexpr int kFirstID = 1000;

const char* const kFirst[] = {"Ann", "Bo", "Cher", "Dee", "Eli", "Fay", "Gus", "Hana", "Ivo", "Jade"};
const char* const kLast[] = {"Lee", "Ray", "Smith", "Moreno", "Okafor", "Nguyen", "Kowalski", "Hart"};
// kCities and kStates are read with the same index `city`, so the two lists must keep the same
// length and order; each has seven entries.
const char* const kCities[] = {"New York", "Austin", "Chicago", "Denver", "Seattle", "Boston", "Miami"};
const char* const kStates[] = {"NY", "TX", "IL", "CO", "WA", "MA", "FL"};
const char* const kBadges[] = {"", "blue", "bronze", "silver", "gold"};

// Takes the generator by reference, so its budget and due-date draws advance the same sequence as
// the user fields, and the reply's bytes depend on the order of these calls. The budget lies in
// 100 to 5099.
QJsonObject openBooking(std::mt19937& rng, int id) {
  return QJsonObject{{"id", id},
                     {"title", "Brand refresh for a small bakery"},
                     {"description", "Logo, colours and a one-page style guide; two rounds of changes."},
                     {"budget", static_cast<int>(rng() % 5000) + 100},
                     {"due_date", 1400000000 + static_cast<int>(rng() % 10000000)},
                     {"created_at", 1390000000.5},
                     {"latitude", 40.7},
                     {"longitude", -74.0},
                     {"accepted", false},
                     {"rejected", false},
                     {"completed", false},
                     {"paid", false},
                     {"status", "open"},
                     {"date_reviewed_provider", QJsonValue::Null},
                     {"date_reviewed_demander", QJsonValue::Null}};
}

// A search reply of `count` users with about 30 keys each; every fifth is a demander with open projects.
QByteArray searchReply(int count) {
  // The fixed seed gives the same bytes for a given count on every call, so the parse and the
  // decode of one size read identical input.
  std::mt19937 rng(42);
  QJsonArray users;
  for (int i = 0; i < count; ++i) {
    // Users 0, 5, 10 and so on are demanders: 20 of 100, 100 of 500.
    const bool provider = i % 5 != 0;
    // Indexes by the list's own size, so a name list can grow without touching this line.
    const auto pick = [&rng](const auto& list) { return list[rng() % std::size(list)]; };
    // Drawn once and used for both city and state, so each user's state matches their city.
    const int city = static_cast<int>(rng() % std::size(kCities));
    QJsonObject u{
        {"id", kFirstID + i},
        {"name", QString("%1 %2").arg(pick(kFirst), pick(kLast))},
        {"email", QString("user%1@example.com").arg(i)},
        {"token", QString("tok%1abcdef0123456789").arg(i)},
        {"is_provider", provider},
        {"portfolio", "https://portfolio.example.com/work"},
        {"location_mode", i % 2 ? "current_location" : "address"},
        {"latitude", 25.0 + (rng() % 2000) / 100.0},
        {"longitude", -120.0 + (rng() % 4500) / 100.0},
        {"description", "Brand designer and illustrator"},
        {"rate_provider", static_cast<int>(rng() % 6)},
        {"rate_demander", static_cast<int>(rng() % 6)},
        {"avatar_url", QString("https://img.example.com/avatars/%1.jpg").arg(i)},
        {"hourly_rate", static_cast<int>(rng() % 250)},
        {"experience", "Ten years in agencies, then freelance for food and retail brands."},
        {"skills", "Logo, Illustrator, Photoshop, typography, packaging"},
        {"device_token", QJsonValue::Null},
        {"user_city", kCities[city]},
        {"state", kStates[city]},
        {"zip", "10001"},
        {"linkedin_id", QJsonValue::Null},
        {"video_url", QString("https://video.example.com/pitch/%1.mp4").arg(i)},
        {"stripe_customer_id", QJsonValue::Null},
        {"school_id", static_cast<int>(rng() % 400)},
        {"school_name", "Rhode Island School of Design"},
        {"category_id", static_cast<int>(rng() % 20)},
        {"summary", "I help small businesses look as good as what they make."},
        {"company_name", provider ? QJsonValue(QJsonValue::Null) : QJsonValue("Crumb & Co")},
        {"years_in_industry", static_cast<int>(rng() % 30)},
        {"badge", pick(kBadges)},
    };
    // Each demander gets 1 to 3 open projects with identifiers i*10+k. Since k stays below 10,
    // these never collide: user 5 gets 50 to 52, at most.
    if (!provider) {
      QJsonArray open;
      const int n = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < n; ++k) open.append(openBooking(rng, i * 10 + k));
      u.insert("open_bookings", open);
    }
    users.append(u);
  }
  // The compact form is the byte count that SetBytesProcessed reports.
  return QJsonDocument(QJsonObject{{"response", users}}).toJson(QJsonDocument::Compact);
}

// Why `users` are not the `count` users of searchReply(count), or empty when they are.
std::string missingUsers(const std::vector<std::shared_ptr<HVUser>>& users, int count) {
  // The count is checked first, so the loop below reads only indexes the reply has.
  if (users.size() != static_cast<std::size_t>(count))
    return "the decode gave " + std::to_string(users.size()) + " of the reply's " + std::to_string(count) +
           " users";
  for (std::size_t i = 0; i < users.size(); ++i) {
    // A null record and a wrong identifier give the same reason.
    if (!users[i] || users[i]->userID != kFirstID + static_cast<std::int64_t>(i))
      return "the decode gave user " + std::to_string(i) + " without its identifier";
  }
  return {};
}

// Parses the same reply without building users, as the baseline that BM_DecodeUsers is read
// against.
void BM_ParseOnly(benchmark::State& state) {
  const QByteArray bytes = searchReply(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QJsonDocument document = QJsonDocument::fromJson(bytes);
    benchmark::DoNotOptimize(document);
    // A parse that fails leaves a document that is not an object. The run is marked as an error
    // and its loop stops.
    if (!document.isObject()) {
      state.SkipWithError("QJsonDocument refused the reply");
      break;
    }
  }
  // Counts the reply's bytes once per iteration, so the rate compares directly with BM_DecodeUsers
  // at the same size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DecodeUsers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const QByteArray bytes = searchReply(count);
  for (auto _ : state) {
    // When the parse fails, each step of this chain yields an empty value, so the list comes out
    // empty. missingUsers then reports 0 of the reply's users.
    const QJsonArray list = QJsonDocument::fromJson(bytes).object().value("response").toArray();
    std::vector<std::shared_ptr<HVUser>> users;
    users.reserve(static_cast<std::size_t>(list.size()));
    for (const QJsonValue& value : list) users.push_back(HVUser::initWithDictionary(value.toObject()));
    // Keeps the built records observable, so the decode is not optimised away.
    benchmark::DoNotOptimize(users.data());
    // This check runs inside each timed iteration, so its linear walk over the users is part of
    // the measured time.
    if (const std::string missing = missingUsers(users, count); !missing.empty()) {
      state.SkipWithError(missing.c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Registered in pairs so that each size's parse and decode are reported side by side.
BENCHMARK(BM_ParseOnly)->Arg(100)->Unit(benchmark::kMillisecond);
// Each size's parse and decode are registered one after the other, so they appear side by side in
// the report.
BENCHMARK(BM_DecodeUsers)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnly)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUsers)->Arg(500)->Unit(benchmark::kMillisecond);

// The Reporter is built with no goals, unlike those in the other benchmark programs.
int main(int argc, char** argv) {
  halvery::bench::Reporter reporter;
  return halvery::bench::runBenchmarks(argc, argv, reporter);
}
