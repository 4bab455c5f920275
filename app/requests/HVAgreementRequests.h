#pragma once
// The confidentiality agreement between the signed-in user and a conversation's partner.

#include <QString>

#include <cstdint>
#include <memory>

#include "app/requests/HVRequest.h"

class HVNDA;

// The agreement between the two, if any: the first the backend lists.
struct HVNDAShow {
  static constexpr QStringView kPath = u"nda/show";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t partnerID = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = std::shared_ptr<HVNDA>;  // null: none
  static Result decode(const QJsonObject& reply);
};

// The signed-in user sends the partner an agreement; both names go into its text.
struct HVNDACreate {
  static constexpr QStringView kPath = u"nda/create";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t partnerID = 0;
  QString myName;
  QString partnerName;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

// The signed-in user accepts the agreement the partner sent.
struct HVNDAAccept {
  static constexpr QStringView kPath = u"nda/accept";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t ndaID = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};
