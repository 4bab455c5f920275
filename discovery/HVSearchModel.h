#pragma once
// The logic of a talent search: the request, the filter and the
// ordering of the returned users, and the state the search screen keeps
// between searches (last search, ordered results, sort key).

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "app/requests/HVSearchRequests.h"

class HVUser;
class QJsonObject;
class QJsonValue;
class SearchSettings;

namespace halvery {
struct HttpResult;
}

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

// Users of the reply's list in reply order, without nulls, without users that
// have no identifier (hvIsIdentifier) and without users whose latitude plus
// longitude is 0; providers get their keyword hits, every user the distance
// from `viewer` (from 0, 0 with nobody signed in, none from a viewer without a
// place). Not ordered.
QList<std::shared_ptr<HVUser>> decodeUsers(const QJsonValue& response, const SearchSettings& settings,
                                           const HVUser* viewer);

// The users of the transport's result of a search (HVSearchUsers::decodeBody),
// kept and measured as decodeUsers does. Errors of the transport or the reply
// come back in `errors`, with no users.
QList<std::shared_ptr<HVUser>> decodeResult(const halvery::HttpResult& result, const SearchSettings& settings,
                                            const HVUser* viewer, QStringList& errors);

// Drops the users a search does not show (none, no identifier, or latitude plus longitude 0)
// and gives the others their keyword hits (providers only) and their distance
// from `viewer`, as decodeUsers and decodeResult do after decoding.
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
  bool isLatest(std::uint64_t ticket) const { return ticket == issued_; }

  // Applies a good reply of the search `ticket` started with `settings`: the
  // ordered users replace the results. False (nothing changes) for a reply of
  // a search that a later one replaced.
  bool applyReply(std::uint64_t ticket, const QJsonObject& reply, const SearchSettings& settings,
                  const HVUser* viewer);

  // The same for the users of the search's reply as decoded (HVSearchUsers).
  bool applyUsers(std::uint64_t ticket, QList<std::shared_ptr<HVUser>>&& users,
                  const SearchSettings& settings, const HVUser* viewer);

  // The same for the transport's result of the search (see decodeResult). False,
  // with nothing changed, for a stale ticket or when `errors` were filled.
  bool applyResult(std::uint64_t ticket, const halvery::HttpResult& result, const SearchSettings& settings,
                   const HVUser* viewer, QStringList& errors);

  QList<std::shared_ptr<HVUser>> filterSearchResults(const QJsonValue& response,
                                                     const SearchSettings& settings, const HVUser* viewer);
  // Orders `users` and makes `sortType` the current sort key.
  void sortArray(QList<std::shared_ptr<HVUser>>& users, const SearchSettings& settings,
                 std::int32_t sortType);
  // A sort menu entry: orders the shown results with the last search.
  void sortResults(std::int32_t sortType);
  // A new viewer: every result measured again, the order kept.
  void measureDistancesFrom(const HVUser* viewer);

  const std::shared_ptr<const SearchSettings>& lastSearch() const { return lastSearch_; }
  const QList<std::shared_ptr<HVUser>>& searchResults() const { return searchResults_; }
  bool hasResults() const { return !searchResults_.isEmpty(); }
  std::int32_t sorting() const { return sorting_; }

 private:
  std::shared_ptr<const SearchSettings> lastSearch_;
  QList<std::shared_ptr<HVUser>> searchResults_;
  std::int32_t sorting_ = HVSearch::kSortNone;
  std::uint64_t issued_ = 0;
};
