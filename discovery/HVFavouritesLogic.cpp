/*
 * Implements the favourites rules without any widgets: the sort titles, the order functions built
 * from HVUser fields, the distance refresh, and the address line text.
 */
#include "discovery/HVFavouritesLogic.h"

#include "app/HVUser.h"

namespace HVFavouritesLogic {

QString titleForSorting(std::int32_t sorting) {
  switch (sorting) {
    case kSortingExperience:
      return QStringLiteral("Experience");
    case kSortingDistance:
      return QStringLiteral("Distance");
    case kSortingCost:
      return QStringLiteral("Cost");
    default:
      return QString();
  }
}

// Unknown keys, including kSortingNone, give an empty function, which callers test before sorting.
std::function<bool(const HVUser& a, const HVUser& b)> orderForSorting(std::int32_t sorting) {
  switch (sorting) {
    case kSortingExperience:
      return [](const HVUser& a, const HVUser& b) {
        return a.numberOfYearsInIndustry > b.numberOfYearsInIndustry;
      };
    case kSortingDistance:
      return [](const HVUser& a, const HVUser& b) {
        // Both distances unknown compares as equal, and only a known distance is placed before an
        // unknown one; this keeps the order strict and weak, so it is usable for sorting.
        if (!a.distanceFrom || !b.distanceFrom) return a.distanceFrom.has_value() && !b.distanceFrom;
        return *a.distanceFrom < *b.distanceFrom;
      };
    case kSortingCost:
      return [](const HVUser& a, const HVUser& b) { return a.hourlyRate > b.hourlyRate; };
    default:
      return nullptr;
  }
}

void measureDistances(const QList<std::shared_ptr<HVUser>>& favourites, const HVUser* viewer) {
  for (const std::shared_ptr<HVUser>& favourite : favourites) {
    if (!favourite) continue;
    if (viewer) {
      favourite->setDistanceFromWithUser(*viewer);
    } else {
      // Without a viewer, each distance is cleared, so addressText returns empty.
      favourite->distanceFrom.reset();
    }
  }
}

QString addressText(const HVUser& favourite) {
  return favourite.distanceFrom ? QStringLiteral("%1 MILES AWAY").arg(*favourite.distanceFrom) : QString();
}

}  // namespace HVFavouritesLogic
