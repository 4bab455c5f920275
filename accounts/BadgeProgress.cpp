/*
 * Holds the four badge tiers, defined once in rising thresholds. It turns an amount of money into
 * a fill fraction per tier and a title. The view reads tiers() to build its rows and fillForAmount
 * to size them.
 */
#include "accounts/BadgeProgress.h"

#include <algorithm>

#include "platform/json/Json.h"

namespace BadgeProgress {

QString Tier::frameImageName(bool isProvider) const {
  return frameImageFormat.arg(isProvider ? QStringLiteral("Provider") : QStringLiteral("Demander"));
}

// The array is built on the first call and shared afterwards. Its Blue-to-Gold order is the order
// of Fill::fractions and of the view's rows.
const std::array<Tier, 4>& tiers() {
  static const std::array<Tier, 4> all{
      Tier{QStringLiteral("Blue"), 1000, QStringLiteral("Dewdrop-1"), QStringLiteral("Blue-Drop-Gradient"),
           QStringLiteral("Blue-Drop-Frame-%1")},
      Tier{QStringLiteral("Bronze"), 5000, QStringLiteral("Dewdrop-2"),
           QStringLiteral("Bronze-Drop-Gradient"), QStringLiteral("Bronze-Drop-Frame-%1")},
      Tier{QStringLiteral("Silver"), 10000, QStringLiteral("Dewdrop-3"),
           QStringLiteral("Silver-Drop-Gradient"), QStringLiteral("Silver-Drop-Frame-%1")},
      Tier{QStringLiteral("Gold"), 25000, QStringLiteral("Dewdrop-4"), QStringLiteral("Gold-Drop-Gradient"),
           QStringLiteral("Gold-Drop-Frame-%1")}};
  return all;
}

// Example: 3000 fills Blue to 1.0, since its 1000 is reached, and Bronze to 3000/5000 = 0.6.
// Silver and Gold stay at 0, and the title is "$2000 more for a\rBronze HalveryDrop".
Fill fillForAmount(double amount) {
  const double a = std::max(amount, 0.0);
  const std::int64_t whole = halvery::json::truncToInt64(a);
  Fill fill;
  const auto& all = tiers();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Tier& tier = all[i];
    if (whole >= tier.threshold) {
      fill.fractions[i] = 1.0;
      continue;
    }
    // The fraction uses the full amount, while reaching a tier is judged on the whole part. Tiers
    // after this one keep the zero from Fill's initializer.
    fill.fractions[i] = a / static_cast<double>(tier.threshold);
    fill.title = QStringLiteral("$%1 more for a\r%2 HalveryDrop").arg(tier.threshold - whole).arg(tier.name);
    return fill;
  }
  // Reached only when the whole part meets every threshold, up to Gold's 25000.
  fill.title = QStringLiteral("Congratulations on earning\rall HalveryDrops");
  return fill;
}

}  // namespace BadgeProgress
