#pragma once
// What the profile screen decides without a window: whose profile it is, the
// distance line, the portfolio address, the profile fields and the reviews.

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

class HVUser;
struct HVReviewEntry;

// One review as the profile shows it.
struct HVReview {
  QString reviewer;
  QString review;
  std::int32_t rating = 0;  // whole stars
  QString date;             // as received
};

namespace HVProfileLogic {

// The viewer's own profile: someone is signed in and both identifiers are equal
// and not 0 (a record without an identifier is nobody's own).
bool isOwnProfile(const HVUser* viewer, const HVUser& shown);

// "%i MILES AWAY" from a signed-in viewer; empty when nobody is signed in or a
// position is not a valid coordinate.
QString addressText(const HVUser* viewer, const HVUser& shown);

// The link as an address: a link that has a scheme (in any case) is kept;
// otherwise "http://" goes in front, after "www." unless the link begins with it.
QString normalisedPortfolioLink(const QString& link);
// The web address of a portfolio link, or nothing when the link does not make a
// valid http or https address (other schemes would open local files or run code).
std::optional<QUrl> portfolioURL(const QString& link);

// The profile's fields that have a text, in the order shown: "Skills",
// "Summary", "Experience", "Education".
QList<QPair<QString, QString>> profileFields(const HVUser& user);

// The reviews that have a numeric rating, in list order, read with the fields
// of the shown user's role.
QList<HVReview> reviewsOf(const QList<HVReviewEntry>& entries, bool shownIsProvider);

}  // namespace HVProfileLogic
