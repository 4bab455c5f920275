/*
 * Pure helpers for the profile screen that need no widgets. They compare user identifiers, turn
 * two positions into a miles line, clean up and check a portfolio link, and pick out the non-empty
 * profile texts and the rated reviews. normalisedPortfolioLink feeds portfolioURL, and the view
 * controller calls the other helpers while it builds its page.
 */
#include "discovery/HVProfileLogic.h"

#include <QRegularExpression>

#include <cmath>

#include "app/HVUser.h"
#include "app/requests/HVProfileRequests.h"
#include "platform/maps/Geodesic.h"

namespace HVProfileLogic {

bool isOwnProfile(const HVUser* viewer, const HVUser& shown) {
  return viewer && viewer->userID != 0 && viewer->userID == shown.userID;
}

QString addressText(const HVUser* viewer, const HVUser& shown) {
  if (!viewer || !viewer->hasPosition() || !shown.hasPosition()) return QString();  // a place unknown
  const double metres = halvery::geodesicDistance(viewer->userLatitude, viewer->userLongitude,
                                                  shown.userLatitude, shown.userLongitude);
  // A NaN distance from the geodesic calculation gives the same empty text as a missing position,
  // so the title shows only the name.
  if (std::isnan(metres)) return QString();
  return QStringLiteral("%1 MILES AWAY").arg(HVUser::milesFromMetres(metres));
}

QString normalisedPortfolioLink(const QString& link) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
  if (scheme.match(link).hasMatch()) return link;
  QString address = link;
  if (!address.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) address.prepend(QLatin1String("www."));
  return QStringLiteral("http://") + address;
}

std::optional<QUrl> portfolioURL(const QString& link) {
  // Only a blank link is refused here. The untrimmed text is what gets normalised and parsed.
  if (link.trimmed().isEmpty()) return std::nullopt;
  const QUrl url(normalisedPortfolioLink(link), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // A strict parse must succeed, the scheme must be http or https in any letter case, and a host
  // must be present.
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      url.host().isEmpty()) {
    return std::nullopt;
  }
  return url;
}

QList<QPair<QString, QString>> profileFields(const HVUser& user) {
  QList<QPair<QString, QString>> fields;
  // Pointers into the user avoid copying texts that are then skipped; only the non-empty ones are
  // copied into the result.
  const QPair<QString, const QString*> candidates[] = {
      {QStringLiteral("Skills"), &user.userSkills},
      {QStringLiteral("Summary"), &user.userSummary},
      {QStringLiteral("Experience"), &user.userExperience},
      {QStringLiteral("Education"), &user.userSchoolName},
  };
  for (const auto& [title, text] : candidates) {
    if (!text->isEmpty()) fields.append({title, *text});
  }
  return fields;
}

QList<HVReview> reviewsOf(const QList<HVReviewEntry>& entries, bool shownIsProvider) {
  QList<HVReview> reviews;
  for (const HVReviewEntry& entry : entries) {
    // The rating is read from the side the shown user played, and an entry without one on that
    // side is left out.
    const std::optional<std::int32_t>& rating = shownIsProvider ? entry.rateProvider : entry.rateDemander;
    if (!rating) continue;
    if (shownIsProvider) {
      // For a provider, the reviewer is the entry's demander, and the text and date are the
      // provider-side ones. The demander branch mirrors this with the provider as reviewer.
      reviews.append({entry.demander, entry.reviewProvider, *rating, entry.dateReviewedProvider});
    } else {
      reviews.append({entry.provider, entry.reviewDemander, *rating, entry.dateReviewedDemander});
    }
  }
  return reviews;
}

}  // namespace HVProfileLogic
