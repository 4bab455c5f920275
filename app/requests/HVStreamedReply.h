#pragma once
// The decodeBody of a request type whose large reply is read from the raw body
// in one streaming pass (see HVRequest.h). Include only where one is written.

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "app/HVNetworkHandler.h"
#include "app/HVRecordStream.h"
#include "app/requests/HVRequest.h"
#include "cpu/VectorState.h"
#include "platform/networking/HttpTransport.h"

// `stream(body, &tooMany)` reads the body (app/HVRecordStream): its result, or,
// when it stopped at a list's limit, "too large" without reading further. What it
// does not take (a failed envelope, a fault, JSON it leaves to the tree) is read
// as a QJsonObject and handed to `tree`, which holds the same rules and limits.
template <class Result, class Stream, class Tree>
HVOutcome<Result> hvDecodeStreamed(const halvery::HttpResult& result, Stream&& stream, Tree&& tree) {
  halvery::clearUpperVectorState();
  if (result.error.isEmpty()) {
    bool tooMany = false;
    if (std::optional<Result> read = stream(result.body, &tooMany)) return std::move(*read);
    if (tooMany) return HVRequestError::tooLarge();
  }
  HVReply reply = HVNetworkHandler::replyOf(result);
  if (!reply.object) return std::move(reply.error);
  return tree(*reply.object);
}

// For a pass that has no list limit to stop at: `read(body)` only.
template <class Result, class Tree>
HVOutcome<Result> hvDecodeRead(const halvery::HttpResult& result,
                               std::optional<Result> (*read)(const QByteArray&), Tree&& tree) {
  return hvDecodeStreamed<Result>(
      result, [read](const QByteArray& body, bool*) { return read(body); }, std::forward<Tree>(tree));
}

// For a short list that the tree reads: the pass only counts the list at `path` and refuses
// it past `limit` as too large, before the tree reads any of it.
template <class Result, class Tree>
HVOutcome<Result> hvDecodeCounted(const halvery::HttpResult& result,
                                  std::initializer_list<std::string_view> path, qsizetype limit,
                                  Tree&& tree) {
  return hvDecodeStreamed<Result>(
      result,
      [path, limit](const QByteArray& body, bool* tooMany) -> std::optional<Result> {
        *tooMany = HVRecordStream::listLongerThan(body, path, limit);
        return std::nullopt;
      },
      std::forward<Tree>(tree));
}
