#pragma once
// The signed-in client's favourite talent.

#include <QList>

#include <memory>

#include "app/requests/HVRequest.h"

class HVUser;
class QJsonArray;

// The favourites, newest state of the backend; with their open projects the
// list can be long: it is read from the raw body in one streaming pass.
struct HVFavouritesList {
  static constexpr QStringView kPath = u"favourites/list";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = QList<std::shared_ptr<HVUser>>;
  static Result decode(const QJsonObject& reply);
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
  // The entries {"provider": user} as the list and the sign-in reply carry them.
  static Result decodeEntries(const QJsonArray& entries);
};

struct HVFavouriteCreate {
  static constexpr QStringView kPath = u"favourite/create";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  qint64 providerID = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

struct HVFavouriteDestroy {
  static constexpr QStringView kPath = u"favourite/destroy";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  qint64 providerID = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};
