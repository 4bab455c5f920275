#pragma once
// The earnings badges: four tiers reached when the money paid through a user's
// projects reaches a fixed amount, and how far an amount has come.

#include <QString>

#include <array>
#include <cstdint>

namespace BadgeProgress {

struct Tier {
  QString name;  // "Blue", "Bronze", "Silver", "Gold"
  std::int64_t threshold = 0;
  QString iconName;
  QString barImageName;
  QString frameImageFormat;  // "%1" is "Provider" or "Demander"
  QString frameImageName(bool isProvider) const;
};
const std::array<Tier, 4>& tiers();

// Each tier's bar as a part of its frame (0 to 1) and the title above the bars.
struct Fill {
  std::array<double, 4> fractions{};
  QString title;
};
// A reached tier is full; the next one measures the whole amount against its own
// threshold. Negative amounts count as no money at all.
Fill fillForAmount(double amount);

inline const QString kInfoMessage = QStringLiteral(
    "HalveryDrops are badges of honor. Unlock them through reaching certain financial milestones.");

}  // namespace BadgeProgress
