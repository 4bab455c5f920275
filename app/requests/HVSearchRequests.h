#pragma once
// Finding people: the talent search and the school search.

#include <QList>

#include <memory>
#include <optional>

#include "app/requests/HVRequest.h"
#include "platform/maps/GeoCoordinate.h"

class HVSchool;
class HVUser;

// The users around a place or everywhere, of one kind or both. The reply can
// hold hundreds of users: it is read from the raw body in one streaming pass.
struct HVSearchUsers {
  static constexpr QStringView kPath = u"users/search_users";
  static constexpr HVMethod kMethod = HVMethod::Get;
  // "user_id" goes along when someone is signed in.
  static constexpr HVSignIn kSignIn = HVSignIn::Optional;
  // The backend answers with at most this many users; a reply with more did
  // not come from it and fails as too large.
  static constexpr qsizetype kMaxUsers = 500;

  enum class Kind { Both, Providers, Demanders };
  // The search's centre ("lat", "lon", "radius" 80.5); everywhere when absent.
  std::optional<halvery::GeoCoordinate> around;
  Kind kind = Kind::Both;  // "type"

  HVParameters parameters(const HVCredentials& me) const;
  // The users of the reply's "response", in reply order; entries that are no
  // object are left out, and a missing "response" or one that is no list gives none.
  using Result = QList<std::shared_ptr<HVUser>>;
  static Result decode(const QJsonObject& reply);
  // The same from the transport's result, or its errors; also an error: a list
  // of more than kMaxUsers users, read no further than that.
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
};

// The schools whose names match a text.
struct HVSchoolsSearch {
  static constexpr QStringView kPath = u"schools/search";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::None;
  // The backend answers with at most this many hits; a reply with more did not
  // come from it and fails as too large.
  static constexpr qsizetype kMaxSchools = 50;
  QString search;  // as typed

  HVParameters parameters(const HVCredentials& me) const;
  // One school per hit of the reply's "response" list, in reply order. A hit is
  // read from its "_source" dictionary; hits without one, or without a numeric
  // "id", are no school and are skipped. A missing "name" reads as empty.
  using Result = QList<std::shared_ptr<HVSchool>>;
  static Result decode(const QJsonObject& reply);
  // The same, refused before the tree reads a list past kMaxSchools.
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
};
