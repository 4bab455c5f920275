#include "accounts/LinkedInProfileData.h"

#include <QJsonValue>

#include <cmath>

namespace accounts {

namespace {

std::optional<QString> text(const QJsonObject& data, const char* key) {
  const QJsonValue value = data.value(QLatin1String(key));
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

// The decimal text of a JSON number that is a whole number a rate can hold.
std::optional<QString> wholeNumber(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (!std::isfinite(number) || number != std::floor(number) || number < 0 || number > 2147483647.0)
    return std::nullopt;
  return QString::number(static_cast<qint64>(number));
}

}  // namespace

LinkedInFormFill linkedInFormFill(const QJsonObject& data, bool provider, bool overrideStepOneFields) {
  LinkedInFormFill fill;
  if (overrideStepOneFields) fill.email = text(data, "email");
  if (const std::optional<QString> name = text(data, "name")) {
    const QStringList pieces = name->split(u' ', Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) {
      fill.firstName = pieces.first();
      fill.lastName = pieces.last();
    }
  }
  if (provider) fill.tagline = text(data, "description");
  if (provider) fill.experience = text(data, "experience");
  fill.hourlyRate = wholeNumber(data.value(QStringLiteral("hourly_rate")));
  if (provider) fill.summary = text(data, "summary");
  return fill;
}

QString linkedInIDText(const QJsonObject& data) {
  const QJsonValue id = data.value(QStringLiteral("linkedin_id"));
  if (id.isString()) return id.toString();
  return wholeNumber(id).value_or(QString());
}

}  // namespace accounts
