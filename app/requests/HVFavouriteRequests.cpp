/*
 * Builds the parameters for listing, adding and removing the signed-in user's favourite providers,
 * and decodes the list reply. A parsed reply goes through decode, and a raw body goes through
 * decodeBody. decodeBody hands hvDecodeRead both the record stream's favourites reader and decode.
 * Both paths end in user records built from each entry's "provider" dictionary. Entries whose
 * provider identifier hvIsIdentifier rejects are dropped.
 */
#include "app/requests/HVFavouriteRequests.h"

#include <QJsonArray>

#include "app/HVRecordStream.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVStreamedReply.h"

HVParameters HVFavouritesList::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("token"), me.token}, {QStringLiteral("demander_id"), hvInteger(me.userID)}};
}

HVFavouritesList::Result HVFavouritesList::decode(const QJsonObject& reply) {
  // A missing or non-array "response" reads as an empty array, so the result is an empty list
  // rather than an error.
  return decodeEntries(reply.value(QStringLiteral("response")).toArray());
}

HVOutcome<HVFavouritesList::Result> HVFavouritesList::decodeBody(const halvery::HttpResult& result) {
  return hvDecodeRead<Result>(result, &HVRecordStream::favouritesOfReply, &decode);
}

HVFavouritesList::Result HVFavouritesList::decodeEntries(const QJsonArray& entries) {
  Result favourites;
  for (const QJsonValue& entry : entries) {
    // A missing or non-object "provider" value reads as an empty dictionary before the user record
    // is built.
    auto provider = HVUser::initWithDictionary(entry.toObject().value(QStringLiteral("provider")).toObject());
    // Nobody the backend could name: removing it would send user 0 back.
    if (hvIsIdentifier(provider->userID)) favourites.append(std::move(provider));
  }
  return favourites;
}

HVParameters HVFavouriteCreate::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("token"), me.token},
          {QStringLiteral("demander_id"), hvInteger(me.userID)},
          {QStringLiteral("provider_id"), hvInteger(providerID)}};
}

// Same three fields as create. Only the path tells the backend to remove rather than add.
HVParameters HVFavouriteDestroy::parameters(const HVCredentials& me) const {
  return {{QStringLiteral("token"), me.token},
          {QStringLiteral("demander_id"), hvInteger(me.userID)},
          {QStringLiteral("provider_id"), hvInteger(providerID)}};
}
