#include "discovery/HVSearchModel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "cpu/VectorState.h"
#include "discovery/SearchSettings.h"
#include "platform/maps/Geodesic.h"
#include "platform/system/TextMatcher.h"

namespace HVSearch {

namespace {

// How many users ahead a pass over the records asks for the next one's memory.
constexpr qsizetype kAhead = 8;

// From how many users a list is freed in memory order (see releaseUsers): the records
// and texts of some 2,000 users fill more than a core's own caches.
constexpr qsizetype kFreeInMemoryOrderFrom = 2048;

// Asks for the cache lines of the record's members `fields` (of one user), without waiting.
template <typename... T>
void prefetch(const HVUser* user, T HVUser::*... fields) {
  if (user) (__builtin_prefetch(&(user->*fields)), ...);
}

// The ordering keys of one user as unsigned numbers, most significant first, smaller first:
// category miss, open projects, school miss, keyword hits, then the sort key. Computed once per
// user; their order is the order of the signed and real values they stand for.
using SortKeys = std::array<std::uint64_t, 5>;

std::uint64_t orderedBits(std::int64_t value) {
  return static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
}

// Reals as unsigned numbers in the same order (0 and -0 alike; no key is ever NaN).
std::uint64_t orderedBits(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value + 0.0);
  return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

SortKeys keysOf(const HVUser& user, const SearchSettings& settings, std::int32_t sortType) {
  SortKeys k{};
  if (settings.settingsCategory) {
    // Identifiers compare as 32-bit signed integers; 0 matches the search's category.
    k[0] = static_cast<std::int32_t>(user.userCategoryID) == settings.settingsCategory->categoryID ? 0 : 1;
  }
  // Minus the number of open projects (demander searches); no list after all (after an empty
  // one), kept next to the counts so that few bytes tell them apart.
  k[1] = orderedBits(settings.resultsType != SearchSettings::kDemanders ? std::int64_t{0}
                     : user.openBookings ? -static_cast<std::int64_t>(user.openBookings->size())
                                         : std::int64_t{1});
  if (settings.settingsSchool) {
    k[2] = static_cast<std::int32_t>(user.userSchoolID) ==
                   static_cast<std::int32_t>(settings.settingsSchool->schoolID)
               ? 0
               : 1;
  }
  // Minus the keyword hits; no count after all (after minus any 32-bit count).
  k[3] = orderedBits(user.searchIncidences ? -static_cast<std::int64_t>(*user.searchIncidences)
                                           : (std::int64_t{1} << 31) + 1);
  double chosen = 0;  // the picked key, turned so that smaller is first
  switch (sortType) {
    case kSortExperience:  // fewest years first
      chosen = user.numberOfYearsInIndustry;
      break;
    case kSortDistance:  // nearest first; an unmeasured distance last
      chosen = user.distanceFrom ? static_cast<double>(*user.distanceFrom)
                                 : std::numeric_limits<double>::infinity();
      break;
    case kSortCost:  // highest rate first
      chosen = -static_cast<double>(user.hourlyRate);
      break;
    default:
      break;
  }
  k[4] = orderedBits(chosen);
  return k;
}

// The places 0..n-1 of `keys` in the keys' order, equal keys in place order: a stable sort by
// one byte at a time from the least significant, of each key less the least of its kind, skipping
// the bytes that are 0 in all of them (most: a search orders by few distinct values).
std::vector<std::uint32_t> orderOf(const std::vector<SortKeys>& keys) {
  const std::size_t count = keys.size();
  std::vector<std::uint32_t> order(count), spare(count);
  std::iota(order.begin(), order.end(), 0u);
  if (count < 2) return order;
  SortKeys least = keys.front(), spread{};
  for (const SortKeys& k : keys) {
    for (std::size_t w = 0; w < k.size(); ++w) least[w] = std::min(least[w], k[w]);
  }
  for (const SortKeys& k : keys) {
    for (std::size_t w = 0; w < k.size(); ++w) spread[w] |= k[w] - least[w];
  }
  for (std::size_t w = std::tuple_size_v<SortKeys>; w-- > 0;) {
    for (int shift = 0; shift < 64; shift += 8) {
      if (((spread[w] >> shift) & 0xFF) == 0) continue;
      const auto byteOf = [&, w, shift](const SortKeys& k) { return ((k[w] - least[w]) >> shift) & 0xFF; };
      std::array<std::uint32_t, 257> start{};
      for (const SortKeys& k : keys) ++start[byteOf(k) + 1];
      for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
      for (const std::uint32_t i : order) spare[start[byteOf(keys[i])]++] = i;
      order.swap(spare);
    }
  }
  return order;
}

}  // namespace

namespace {
// Distances are measured from a signed-in user's place (none without one), and
// with nobody signed in from latitude 0, longitude 0, which only orders them.
std::optional<halvery::GeodesicOrigin> distanceOrigin(const HVUser* viewer) {
  if (!viewer) return halvery::GeodesicOrigin(0, 0);
  if (!viewer->hasPosition()) return std::nullopt;
  return halvery::GeodesicOrigin(viewer->userLatitude, viewer->userLongitude);
}
}  // namespace

void keepShown(QList<std::shared_ptr<HVUser>>& users, const SearchSettings& settings, const HVUser* viewer) {
  halvery::clearUpperVectorState();
  const std::optional<halvery::GeodesicOrigin> from = distanceOrigin(viewer);
  // Each tag prepared once for all the users.
  std::vector<halvery::TextMatcher> tags;
  for (const QString& tag : settings.tags) {
    if (!tag.isEmpty()) tags.emplace_back(tag);
  }
  // One pass, each record asked for a few users ahead: a large reply's records have left the
  // caches by now, and the work per user is long enough to cover the wait. Every line of the
  // fields read: a record can start anywhere in a cache line.
  std::shared_ptr<HVUser>* const list = users.data();
  const qsizetype count = users.size();
  qsizetype kept = 0;
  for (qsizetype i = 0; i < count; ++i) {
    if (i + kAhead < count)
      prefetch(list[i + kAhead].get(), &HVUser::isProvider, &HVUser::userLatitude, &HVUser::searchString,
               &HVUser::openBookings);
    if (i + kAhead / 2 < count && list[i + kAhead / 2])
      __builtin_prefetch(list[i + kAhead / 2]->searchString.constData());
    HVUser* const user = list[i].get();
    if (!user || !hvIsIdentifier(user->userID) || user->userLatitude + user->userLongitude == 0.0) continue;
    if (user->isProvider) user->setSearchIncidences(tags);
    if (from) {
      user->setDistanceFrom(*from);
    } else {
      user->distanceFrom.reset();
    }
    if (kept != i) list[kept] = std::move(list[i]);
    ++kept;
  }
  users.resize(kept);
}

HVSearchUsers searchRequest(const SearchSettings& settings, const HVUser* loggedInUser) {
  HVSearchUsers request;
  if (settings.locationType == SearchSettings::kCurrentLocation && loggedInUser &&
      loggedInUser->hasPosition())
    request.around = halvery::GeoCoordinate{loggedInUser->userLatitude, loggedInUser->userLongitude};
  if (settings.resultsType == SearchSettings::kProviders) {
    request.kind = HVSearchUsers::Kind::Providers;
  } else if (settings.resultsType == SearchSettings::kDemanders) {
    request.kind = HVSearchUsers::Kind::Demanders;
  }
  return request;
}

std::shared_ptr<const SearchSettings> withKnownPlace(std::shared_ptr<const SearchSettings> settings,
                                                     const HVUser* loggedInUser) {
  if (!settings || settings->locationType != SearchSettings::kCurrentLocation ||
      (loggedInUser && loggedInUser->hasPosition()))
    return settings;
  auto everywhere = std::make_shared<SearchSettings>(*settings);
  everywhere->locationType = SearchSettings::kAllLocations;
  return everywhere;
}

namespace {

// The places 0..count-1 of `list` in the order of their records' addresses: a stable sort by
// eleven bits of the address at a time, from the cache line up, of each less the least.
std::vector<std::uint32_t> memoryOrder(const std::shared_ptr<HVUser>* list, qsizetype count) {
  std::vector<std::uintptr_t> line(static_cast<std::size_t>(count));
  std::uintptr_t least = std::numeric_limits<std::uintptr_t>::max(), most = 0;
  for (qsizetype i = 0; i < count; ++i) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(list[i].get()) >> 6;
    line[static_cast<std::size_t>(i)] = at;
    least = std::min(least, at);
    most = std::max(most, at);
  }
  std::vector<std::uint32_t> order(line.size()), spare(line.size());
  std::iota(order.begin(), order.end(), 0u);
  constexpr int kDigit = 11;
  constexpr std::uintptr_t kMask = (std::uintptr_t{1} << kDigit) - 1;
  const int bits = static_cast<int>(std::bit_width(most - least));
  for (int shift = 0; shift < bits; shift += kDigit) {
    std::array<std::uint32_t, kMask + 2> start{};
    for (const std::uintptr_t at : line) ++start[((at - least) >> shift & kMask) + 1];
    for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (const std::uint32_t i : order) spare[start[(line[i] - least) >> shift & kMask]++] = i;
    order.swap(spare);
  }
  return order;
}

}  // namespace

void releaseUsers(QList<std::shared_ptr<HVUser>>&& users) {
  if (!users.isDetached()) {  // another list holds them: only this one goes
    users = {};
    return;
  }
  std::shared_ptr<HVUser>* const list = users.data();
  const qsizetype count = users.size();
  // A large list goes in the order its records lie in memory, which the caches and the heap's
  // own bookkeeping follow far better than result order. Smaller ones are still in the caches:
  // their order makes no difference there.
  std::vector<std::uint32_t> order;
  if (count >= kFreeInMemoryOrderFrom) order = memoryOrder(list, count);
  const auto user = [&order, list](qsizetype k) -> std::shared_ptr<HVUser>& {
    return list[order.empty() ? k : order[static_cast<std::size_t>(k)]];
  };
  for (qsizetype k = 0; k < count; ++k) {
    // The whole record with its counts in front, which freeing reads and writes; then, nearer,
    // the head of its texts.
    if (k + kAhead / 2 < count && user(k + kAhead / 2)) {
      const char* const record = reinterpret_cast<const char*>(user(k + kAhead / 2).get());
      for (std::size_t at = 0; at < sizeof(HVUser) + 64; at += 64) __builtin_prefetch(record - 64 + at, 1);
    }
    if (k + kAhead / 4 < count && user(k + kAhead / 4)) {
      // Every text of a decoded record shares the search text's block: its count, and the
      // heap's size word just before it.
      if (const auto* block = user(k + kAhead / 4)->searchString.data_ptr().d_ptr()) {
        __builtin_prefetch(block, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(block) - sizeof(std::size_t), 1);
      }
    }
    user(k).reset();
  }
  users = {};
}

void orderUsers(QList<std::shared_ptr<HVUser>>& users, const SearchSettings& settings,
                std::int32_t sortType) {
  const qsizetype count = users.size();
  std::vector<SortKeys> keys;
  keys.reserve(static_cast<std::size_t>(count));
  for (qsizetype i = 0; i < count; ++i) {
    if (i + kAhead < count) prefetch(users[i + kAhead].get(), &HVUser::userCategoryID, &HVUser::openBookings);
    keys.push_back(keysOf(*users[i], settings, sortType));
  }
  QList<std::shared_ptr<HVUser>> ordered;
  ordered.reserve(count);
  for (const std::uint32_t i : orderOf(keys)) ordered.append(std::move(users[i]));
  users = std::move(ordered);
}

}  // namespace HVSearch

HVSearchModel::~HVSearchModel() {
  HVSearch::releaseUsers(std::move(m_searchResults));
}

std::uint64_t HVSearchModel::beginSearch(std::shared_ptr<const SearchSettings> settings) {
  m_lastSearch = std::move(settings);
  return ++m_issued;
}

bool HVSearchModel::applyUsers(std::uint64_t ticket, QList<std::shared_ptr<HVUser>>&& users,
                               const SearchSettings& settings, const HVUser* viewer) {
  if (!isLatest(ticket)) return false;
  HVSearch::releaseUsers(
      std::exchange(m_searchResults, filterSearchResults(std::move(users), settings, viewer)));
  return true;
}

QList<std::shared_ptr<HVUser>> HVSearchModel::filterSearchResults(QList<std::shared_ptr<HVUser>>&& users,
                                                                  const SearchSettings& settings,
                                                                  const HVUser* viewer) {
  QList<std::shared_ptr<HVUser>> shown = std::move(users);
  HVSearch::keepShown(shown, settings, viewer);
  sortArray(shown, settings, m_sorting);
  return shown;
}

void HVSearchModel::sortArray(QList<std::shared_ptr<HVUser>>& users, const SearchSettings& settings,
                              std::int32_t sortType) {
  m_sorting = sortType;
  HVSearch::orderUsers(users, settings, sortType);
}

void HVSearchModel::sortResults(std::int32_t sortType) {
  if (!m_lastSearch) {
    m_sorting = sortType;
    return;
  }
  sortArray(m_searchResults, *m_lastSearch, sortType);
}

void HVSearchModel::measureDistancesFrom(const HVUser* viewer) {
  halvery::clearUpperVectorState();
  const std::optional<halvery::GeodesicOrigin> from = HVSearch::distanceOrigin(viewer);
  for (const auto& user : m_searchResults) {
    if (from) {
      user->setDistanceFrom(*from);
    } else {
      user->distanceFrom.reset();
    }
  }
}
