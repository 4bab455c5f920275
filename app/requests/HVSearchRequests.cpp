/*
 * Builds the talent and school search parameters and reads their replies into user and school
 * records. Both decodeBody functions bound the reply before reading all of it. The user search
 * streams the body with kMaxUsers as its limit. The school search only counts its "response" list
 * against kMaxSchools, then decode reads the parsed tree. When the stream leaves a body aside, the
 * tree fallback keeps the same limits.
 */
#include "app/requests/HVSearchRequests.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>

#include "app/HVRecordStream.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVStreamedReply.h"
#include "platform/json/Json.h"

HVParameters HVSearchUsers::parameters(const HVCredentials& me) const {
  HVParameters parameters;
  if (around) {
    parameters.append({QStringLiteral("lat"), hvDecimal(around->latitude)});
    parameters.append({QStringLiteral("lon"), hvDecimal(around->longitude)});
    // The radius is the fixed text "80.5", sent only together with a centre.
    parameters.append({QStringLiteral("radius"), QStringLiteral("80.5")});
  }
  // Kind::Both adds no "type", so users of both kinds come back.
  if (kind == Kind::Providers) {
    parameters.append({QStringLiteral("type"), QStringLiteral("provider")});
  } else if (kind == Kind::Demanders) {
    parameters.append({QStringLiteral("type"), QStringLiteral("demander")});
  }
  // "user_id" is sent only when the credentials hold a token.
  if (me.signedIn()) parameters.append({QStringLiteral("user_id"), hvInteger(me.userID)});
  return parameters;
}

HVSearchUsers::Result HVSearchUsers::decode(const QJsonObject& reply) {
  const QJsonValue response = reply.value(QStringLiteral("response"));
  Result users;
  if (!response.isArray()) return users;
  const QJsonArray list = response.toArray();
  // The full length is reserved as an upper bound, since entries that are not objects are skipped.
  users.reserve(list.size());
  for (const QJsonValue& entry : list) {
    // Nulls are skipped, and so is anything else that is no user.
    if (entry.isObject()) users.append(HVUser::initWithDictionary(entry.toObject()));
  }
  return users;
}

HVOutcome<HVSearchUsers::Result> HVSearchUsers::decodeBody(const halvery::HttpResult& result) {
  return hvDecodeStreamed<Result>(
      result,
      [](const QByteArray& body, bool* tooMany) {
        return HVRecordStream::usersOfReply(body, kMaxUsers, tooMany);
      },
      [](const QJsonObject& reply) -> HVOutcome<Result> {
        const QJsonArray list = reply.value(QStringLiteral("response")).toArray();
        // The fallback counts only object entries, as decode keeps only those. A list of 500 users
        // with any number of nulls passes, while 501 users fail as too large.
        if (std::count_if(list.begin(), list.end(), [](const QJsonValue& v) { return v.isObject(); }) >
            kMaxUsers)
          return HVRequestError::tooLarge();
        return decode(reply);
      });
}

HVParameters HVSchoolsSearch::parameters(const HVCredentials&) const {
  return {{QStringLiteral("search"), search}};
}

HVOutcome<HVSchoolsSearch::Result> HVSchoolsSearch::decodeBody(const halvery::HttpResult& result) {
  // The hits are few and small: the tree reads them, once the pass has counted them.
  return hvDecodeCounted<Result>(result, {"response"}, kMaxSchools, &decode);
}

HVSchoolsSearch::Result HVSchoolsSearch::decode(const QJsonObject& reply) {
  Result schools;
  const QJsonValue response = reply.value(QLatin1String("response"));
  if (!response.isArray()) return schools;
  for (const QJsonValue& hit : response.toArray()) {
    // A hit that is not an object reads as an empty one, so it has no "_source" and is skipped.
    const QJsonValue source = hit.toObject().value(QLatin1String("_source"));
    if (!source.isObject()) continue;
    const QJsonObject fields = source.toObject();
    const QJsonValue id = fields.value(QLatin1String("id"));
    if (!id.isDouble()) continue;
    auto school = std::make_shared<HVSchool>();
    school->schoolID = halvery::json::truncToInt64(id.toDouble());
    school->schoolName = halvery::json::textValue(fields.value(QLatin1String("name")));
    schools.append(std::move(school));
  }
  return schools;
}
