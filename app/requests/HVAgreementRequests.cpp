/*
 * Builds the query parameters for the confidentiality-agreement requests and reads the show reply.
 * Show and create name the signed-in user as side 1 and the partner as side 2, each with the
 * token; accept names only the agreement and the token.
 */
#include "app/requests/HVAgreementRequests.h"

#include <QJsonArray>

#include "app/HVRecords.h"

HVParameters HVNDAShow::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("user_id_1"), hvInteger(me.userID)},
          {QStringLiteral("user_id_2"), hvInteger(partnerID)},
          {QStringLiteral("token"), me.token}};
}

HVNDAShow::Result HVNDAShow::decode(const QJsonObject& reply) {
  const QJsonArray list = reply.value(QStringLiteral("response")).toArray();
  // Only the first element of "response" is read. A missing, non-array or empty list gives null,
  // the "no agreement" result.
  return list.isEmpty() ? nullptr : HVNDA::initWithDictionary(list.first().toObject());
}

HVParameters HVNDACreate::parameters(const HVCredentials& me) const {
  // The names follow the same order as the identifiers: myName belongs to user 1 (the signed-in
  // user) and partnerName to user 2.
  return {{QStringLiteral("user_id_1"), hvInteger(me.userID)},
          {QStringLiteral("user_id_2"), hvInteger(partnerID)},
          {QStringLiteral("token"), me.token},
          {QStringLiteral("user_name_1"), myName},
          {QStringLiteral("user_name_2"), partnerName}};
}

HVParameters HVNDAAccept::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("nda_id"), hvInteger(ndaID)}, {QStringLiteral("token"), me.token}};
}
