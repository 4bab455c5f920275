#pragma once
// Requests straight to the backend, outside the screens under test: what
// another account does, or what a test reads back to check a screen's work.

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/HVNetworkHandler.h"
#include "common/TestSupport.h"

namespace halvery_test {

struct DirectReply {
  bool arrived = false;
  std::optional<QJsonObject> reply;
  QStringList errors;
  QJsonValue response() const { return reply ? reply->value(QStringLiteral("response")) : QJsonValue(); }
};

// One request, waited for; `arrived` is false when no answer came in time.
inline DirectReply callDirectly(HVNetworkHandler& handler, const QString& path,
                                const HVParameters& parameters, bool post = false, int timeoutMs = 30000) {
  // Shared, so an answer after the timeout writes into a live reply.
  auto result = std::make_shared<DirectReply>();
  auto done = [result](const std::optional<QJsonObject>& reply, const QStringList& errors) {
    result->arrived = true;
    result->reply = reply;
    result->errors = errors;
  };
  if (post) {
    handler.sendHVPostRequestWithTrailingURL(path, parameters, done);
  } else {
    handler.sendHVRequestWithTrailingURL(path, parameters, done);
  }
  waitUntil([&] { return result->arrived; }, timeoutMs);
  return *result;
}

// An account acting through the backend directly.
struct Party {
  std::int32_t id = 0;
  QString token;
  QString name;
};

// The account of a sign-in or sign-up reply; a zero id when it has none.
inline Party partyFromReply(const DirectReply& reply) {
  const QJsonObject user = reply.response().toObject().value(QStringLiteral("user")).toObject();
  return {user.value(QStringLiteral("id")).toInt(), user.value(QStringLiteral("token")).toString(),
          user.value(QStringLiteral("name")).toString()};
}

inline Party signInDirectly(HVNetworkHandler& handler, const QString& email, const QString& password,
                            int timeoutMs = 30000) {
  return partyFromReply(callDirectly(handler, QStringLiteral("user/signin"),
                                     {{"email", email}, {"password", password}}, true, timeoutMs));
}

// Gives an account another name, as its account screen would.
inline bool renameDirectly(HVNetworkHandler& handler, const Party& who, const QString& name,
                           int timeoutMs = 30000) {
  const DirectReply reply = callDirectly(
      handler, QStringLiteral("user/set_details"),
      {{"user_id", QString::number(who.id)}, {"token", who.token}, {"attr[name]", name}}, true, timeoutMs);
  return reply.arrived && reply.errors.isEmpty();
}

}  // namespace halvery_test
