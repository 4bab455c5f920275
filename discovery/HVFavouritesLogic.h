#pragma once
// The favourites screen's rules without a window: the sort keys with their
// orders and titles, and the distances to the signed-in user.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class HVUser;

namespace HVFavouritesLogic {

// The chosen key, as the screen keeps it.
enum Sorting : std::int32_t {
  kSortingNone = 0,
  kSortingExperience = 1,
  kSortingDistance = 2,
  kSortingCost = 3
};

// "Experience", "Distance" or "Cost"; empty for no key.
QString titleForSorting(std::int32_t sorting);

// The order of a key: experience with more years first, distance nearest first
// (an unknown distance last), cost with the highest rate first. Null for no key.
std::function<bool(const HVUser& a, const HVUser& b)> orderForSorting(std::int32_t sorting);

// Stores each favourite's whole miles to `viewer` in its distanceFrom; with no
// viewer (nobody signed in) every distance becomes unknown.
void measureDistances(const QList<std::shared_ptr<HVUser>>& favourites, const HVUser* viewer);

// The row's second title line: "%i MILES AWAY", or empty while the distance is unknown.
QString addressText(const HVUser& favourite);

}  // namespace HVFavouritesLogic
