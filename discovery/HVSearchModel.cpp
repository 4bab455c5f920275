#include "discovery/HVSearchModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringMatcher>

#include <algorithm>
#include <limits>
#include <vector>

#include "app/HVNetworkHandler.h"
#include "app/HVRecordStream.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "discovery/SearchSettings.h"
#include "platform/Geodesic.h"
#include "platform/HttpTransport.h"
#include "platform/VectorState.h"

namespace HVSearch {

namespace {

QString sixPlaces(double value) {
  return QString::asprintf("%f", value);
}

// How many users ahead a pass over the records asks for the next one's memory.
constexpr qsizetype kAhead = 8;

// Asks for the cache lines of the record's members `fields` (of one user), without waiting.
template <typename... T>
void prefetch(const HVUser* user, T HVUser::*... fields) {
  if (user) (__builtin_prefetch(&(user->*fields)), ...);
}

// The ordering keys of one user, smaller first, so one lexicographic compare
// decides; computed once per user instead of once per comparison.
struct SortKeys {
  int categoryMiss = 0;       // 0 matches the search's category
  std::int64_t openRank = 0;  // minus the number of open projects; no list after all
  int schoolMiss = 0;         // 0 matches the search's school
  std::int64_t hitsRank = 0;  // minus the keyword hits; no count after all
  double chosen = 0;          // the picked key, turned so that smaller is first
  bool operator<(const SortKeys& o) const {
    if (categoryMiss != o.categoryMiss) return categoryMiss < o.categoryMiss;
    if (openRank != o.openRank) return openRank < o.openRank;
    if (schoolMiss != o.schoolMiss) return schoolMiss < o.schoolMiss;
    if (hitsRank != o.hitsRank) return hitsRank < o.hitsRank;
    return chosen < o.chosen;
  }
};

constexpr std::int64_t kAfterAll = std::numeric_limits<std::int64_t>::max();

SortKeys keysOf(const HVUser& user, const SearchSettings& settings, std::int32_t sortType) {
  SortKeys k;
  if (settings.settingsCategory) {
    // Identifiers compare as 32-bit signed integers.
    k.categoryMiss =
        static_cast<std::int32_t>(user.userCategoryID) == settings.settingsCategory->categoryID ? 0 : 1;
  }
  if (settings.resultsType == SearchSettings::kDemanders) {
    k.openRank = user.openBookings ? -static_cast<std::int64_t>(user.openBookings->size()) : kAfterAll;
  }
  if (settings.settingsSchool) {
    k.schoolMiss = static_cast<std::int32_t>(user.userSchoolID) ==
                           static_cast<std::int32_t>(settings.settingsSchool->schoolID)
                       ? 0
                       : 1;
  }
  k.hitsRank = user.searchIncidences ? -static_cast<std::int64_t>(*user.searchIncidences) : kAfterAll;
  switch (sortType) {
    case kSortExperience:  // fewest years first
      k.chosen = user.numberOfYearsInIndustry;
      break;
    case kSortDistance:  // nearest first; an unmeasured distance last
      k.chosen = user.distanceFrom ? static_cast<double>(*user.distanceFrom)
                                   : std::numeric_limits<double>::infinity();
      break;
    case kSortCost:  // highest rate first
      k.chosen = -static_cast<double>(user.hourlyRate);
      break;
    default:
      break;
  }
  return k;
}

// The user's whole miles from `from`, as HVUser::setDistanceFrom gives them, with the
// iteration cut short once the miles are certain.
void measure(HVUser& user, const halvery::GeodesicOrigin& from) {
  user.distanceFrom = from.wholeDistanceTo(user.userLatitude, user.userLongitude, &HVUser::milesFromMetres);
}

}  // namespace

void keepShown(QList<std::shared_ptr<HVUser>>& users, const SearchSettings& settings, const HVUser* viewer) {
  halvery::clearUpperVectorState();
  const halvery::GeodesicOrigin from =
      viewer ? halvery::GeodesicOrigin(viewer->userLatitude, viewer->userLongitude)
             : halvery::GeodesicOrigin(0, 0);
  // Each tag prepared once for all the users.
  std::vector<QStringMatcher> tags;
  for (const QString& tag : settings.tags) {
    if (!tag.isEmpty()) tags.emplace_back(tag, Qt::CaseSensitive);
  }
  // One pass, each record asked for a few users ahead: a large reply's records have left the
  // caches by now, and the work per user is long enough to cover the wait.
  std::shared_ptr<HVUser>* const list = users.data();
  const qsizetype count = users.size();
  qsizetype kept = 0;
  for (qsizetype i = 0; i < count; ++i) {
    if (i + kAhead < count) prefetch(list[i + kAhead].get(), &HVUser::userLatitude, &HVUser::searchString);
    if (i + kAhead / 2 < count && list[i + kAhead / 2])
      __builtin_prefetch(list[i + kAhead / 2]->searchString.constData());
    HVUser* const user = list[i].get();
    if (!user || user->userLatitude + user->userLongitude == 0.0) continue;
    if (user->isProvider) user->setSearchIncidences(tags);
    measure(*user, from);
    if (kept != i) list[kept] = std::move(list[i]);
    ++kept;
  }
  users.resize(kept);
}

HVParameters searchParameters(const SearchSettings& settings, const HVUser* loggedInUser) {
  HVParameters parameters;
  if (settings.locationType == SearchSettings::kCurrentLocation) {
    parameters.append({QStringLiteral("lat"), sixPlaces(loggedInUser ? loggedInUser->userLatitude : 0.0)});
    parameters.append({QStringLiteral("lon"), sixPlaces(loggedInUser ? loggedInUser->userLongitude : 0.0)});
    parameters.append({QStringLiteral("radius"), QStringLiteral("80.5")});
  }
  if (settings.resultsType == SearchSettings::kProviders) {
    parameters.append({QStringLiteral("type"), QStringLiteral("provider")});
  } else if (settings.resultsType == SearchSettings::kDemanders) {
    parameters.append({QStringLiteral("type"), QStringLiteral("demander")});
  }
  if (loggedInUser) parameters.append({QStringLiteral("user_id"), QString::number(loggedInUser->userID)});
  return parameters;
}

QList<std::shared_ptr<HVUser>> decodeUsers(const QJsonValue& response, const SearchSettings& settings,
                                           const HVUser* viewer) {
  QList<std::shared_ptr<HVUser>> users;
  if (!response.isArray()) return users;  // missing (or not a list) counts as no users
  const QJsonArray list = response.toArray();
  users.reserve(list.size());
  for (const QJsonValue& entry : list) {
    // Nulls are skipped, and so is anything else that is no user.
    if (entry.isObject()) users.append(HVUser::initWithDictionary(entry.toObject()));
  }
  keepShown(users, settings, viewer);
  return users;
}

QList<std::shared_ptr<HVUser>> decodeResult(const halvery::HttpResult& result, const SearchSettings& settings,
                                            const HVUser* viewer, QStringList& errors) {
  errors.clear();
  halvery::clearUpperVectorState();
  if (result.error.isEmpty()) {
    if (auto users = HVRecordStream::usersOfReply(result.body)) {
      keepShown(*users, settings, viewer);
      return std::move(*users);
    }
  }
  std::optional<QJsonObject> reply;
  HVNetworkHandler::decodeReply(result, reply, errors);
  if (!reply) return {};
  return decodeUsers(reply->value(QStringLiteral("response")), settings, viewer);
}

void orderUsers(QList<std::shared_ptr<HVUser>>& users, const SearchSettings& settings,
                std::int32_t sortType) {
  std::vector<std::pair<SortKeys, std::shared_ptr<HVUser>>> keyed;
  keyed.reserve(static_cast<std::size_t>(users.size()));
  for (auto& user : users) keyed.emplace_back(keysOf(*user, settings, sortType), std::move(user));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (qsizetype i = 0; i < users.size(); ++i)
    users[i] = std::move(keyed[static_cast<std::size_t>(i)].second);
}

}  // namespace HVSearch

std::uint64_t HVSearchModel::beginSearch(std::shared_ptr<const SearchSettings> settings) {
  lastSearch_ = std::move(settings);
  return ++issued_;
}

bool HVSearchModel::applyReply(std::uint64_t ticket, const QJsonObject& reply, const SearchSettings& settings,
                               const HVUser* viewer) {
  if (!isLatest(ticket)) return false;
  searchResults_ = filterSearchResults(reply.value(QStringLiteral("response")), settings, viewer);
  return true;
}

bool HVSearchModel::applyResult(std::uint64_t ticket, const halvery::HttpResult& result,
                                const SearchSettings& settings, const HVUser* viewer, QStringList& errors) {
  errors.clear();
  if (!isLatest(ticket)) return false;
  QList<std::shared_ptr<HVUser>> users = HVSearch::decodeResult(result, settings, viewer, errors);
  if (!errors.isEmpty()) return false;
  sortArray(users, settings, sorting_);
  searchResults_ = std::move(users);
  return true;
}

QList<std::shared_ptr<HVUser>> HVSearchModel::filterSearchResults(const QJsonValue& response,
                                                                  const SearchSettings& settings,
                                                                  const HVUser* viewer) {
  QList<std::shared_ptr<HVUser>> users = HVSearch::decodeUsers(response, settings, viewer);
  sortArray(users, settings, sorting_);
  return users;
}

void HVSearchModel::sortArray(QList<std::shared_ptr<HVUser>>& users, const SearchSettings& settings,
                              std::int32_t sortType) {
  sorting_ = sortType;
  HVSearch::orderUsers(users, settings, sortType);
}

void HVSearchModel::sortResults(std::int32_t sortType) {
  if (!lastSearch_) {
    sorting_ = sortType;
    return;
  }
  sortArray(searchResults_, *lastSearch_, sortType);
}

void HVSearchModel::measureDistancesFrom(const HVUser* viewer) {
  halvery::clearUpperVectorState();
  const halvery::GeodesicOrigin from =
      viewer ? halvery::GeodesicOrigin(viewer->userLatitude, viewer->userLongitude)
             : halvery::GeodesicOrigin(0, 0);
  for (const auto& user : searchResults_) HVSearch::measure(*user, from);
}
