#pragma once
// The logic of a talent search: the request, the filter and the
// ordering of the returned users, and the state the search screen keeps
// between searches (last search, ordered results, sort key).

#include <QList>

#include <cstdint>
#include <memory>

#include "app/requests/HVSearchRequests.h"

class HVUser;
class SearchSettings;

namespace HVSearch {

enum SortType : std::int32_t { kSortNone = 0, kSortExperience = 1, kSortDistance = 2, kSortCost = 3 };

// The request of a search: around the signed-in user's place for the current
// location, one kind of users or both. Without a signed-in user's place there is
// no current location to send. ("user_id" goes along when someone is signed in.)
HVSearchUsers searchRequest(const SearchSettings& settings, const HVUser* loggedInUser);

// The search that `settings` can run: around the current location only where
// the signed-in user has a place, otherwise the same search of all locations
// (which the title then names), never one around latitude 0, longitude 0.
std::shared_ptr<const SearchSettings> withKnownPlace(std::shared_ptr<const SearchSettings> settings,
                                                     const HVUser* loggedInUser);

// Drops the users of a reply (HVSearchUsers) that a search does not show: none,
// no identifier (hvIsIdentifier), or latitude plus longitude 0. The others keep
// their reply order and get their keyword hits (providers only) and their
// distance from `viewer` (from 0, 0 with nobody signed in, none from a viewer
// without a place). Not ordered.
void keepShown(QList<std::shared_ptr<HVUser>>& users, const SearchSettings& settings, const HVUser* viewer);

// Lets go of `users`. When theirs is the last list holding them, frees them in
// one pass asking for each record's memory a few users ahead: by then a large
// reply's records have left the caches. A list of some thousands goes in the
// order its records lie in memory, not in result order.
void releaseUsers(QList<std::shared_ptr<HVUser>>&& users);

// Orders in place by category match, open projects (demander searches), school
// match, keyword hits, then the sort key; users equal under all keep their order.
void orderUsers(QList<std::shared_ptr<HVUser>>& users, const SearchSettings& settings, std::int32_t sortType);

}  // namespace HVSearch

class HVSearchModel {
 public:
  HVSearchModel() = default;
  ~HVSearchModel();  // the results go through HVSearch::releaseUsers
  HVSearchModel(const HVSearchModel&) = delete;
  HVSearchModel& operator=(const HVSearchModel&) = delete;

  // Makes `settings` the last search and returns the ticket its reply must
  // bring back: only the reply of the latest search is applied.
  std::uint64_t beginSearch(std::shared_ptr<const SearchSettings> settings);
  bool isLatest(std::uint64_t ticket) const { return ticket == m_issued; }

  // Applies the users of a good reply (HVSearchUsers) of the search `ticket`
  // started with `settings`: filtered, measured and ordered, they replace the
  // results. False (nothing changes) for a reply of a search that a later one
  // replaced.
  bool applyUsers(std::uint64_t ticket, QList<std::shared_ptr<HVUser>>&& users,
                  const SearchSettings& settings, const HVUser* viewer);

  // The users a reply shows (HVSearch::keepShown), ordered with the current sort key.
  QList<std::shared_ptr<HVUser>> filterSearchResults(QList<std::shared_ptr<HVUser>>&& users,
                                                     const SearchSettings& settings, const HVUser* viewer);
  // Orders `users` and makes `sortType` the current sort key.
  void sortArray(QList<std::shared_ptr<HVUser>>& users, const SearchSettings& settings,
                 std::int32_t sortType);
  // A sort menu entry: orders the shown results with the last search.
  void sortResults(std::int32_t sortType);
  // A new viewer: every result measured again, the order kept.
  void measureDistancesFrom(const HVUser* viewer);

  const std::shared_ptr<const SearchSettings>& lastSearch() const { return m_lastSearch; }
  const QList<std::shared_ptr<HVUser>>& searchResults() const { return m_searchResults; }
  bool hasResults() const { return !m_searchResults.isEmpty(); }
  std::int32_t sorting() const { return m_sorting; }

 private:
  std::shared_ptr<const SearchSettings> m_lastSearch;
  QList<std::shared_ptr<HVUser>> m_searchResults;
  std::int32_t m_sorting = HVSearch::kSortNone;
  std::uint64_t m_issued = 0;
};
