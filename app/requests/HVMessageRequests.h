#pragma once
// Conversations: the inbox's summaries, one conversation's messages, marking
// them read, sending one, the unread poll and blocking a partner. Each acts
// for the signed-in user.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/requests/HVRequest.h"

class HVMessage;
class HVUser;
class QJsonArray;

namespace halvery {
struct HttpResult;
}

// One conversation of the signed-in user (the inbox's row).
struct HVConversationSummary {
  // "UserInfo": the partner's user dictionary, kept as received, not as a user
  // record; what the inbox shows of it is read through the members below.
  QJsonObject userInfo;
  std::int64_t unreadMessages = 0;  // "UnreadMessages"
  struct LastMessage {
    QDateTime date;    // "Date"
    QString contents;  // "Contents"
    friend bool operator==(const LastMessage&, const LastMessage&) = default;
  };
  std::optional<LastMessage> lastMessage;  // "LastMessage"; absent is the null marker

  // The partner's "id", read as a user record reads it.
  std::int32_t partnerID() const;
  QString partnerName() const;  // "name"
  // The address of the partner's photo ("avatar_url"); empty when there is none.
  QString partnerPhotoURL() const;
  // The partner as a user record, for the conversation and the profile.
  std::shared_ptr<HVUser> partner() const;

  // Equal summaries show the same row.
  friend bool operator==(const HVConversationSummary&, const HVConversationSummary&) = default;
};

// The backend sends at most this many messages of a conversation, and of the
// unread ones; a longer list is refused.
inline constexpr qsizetype kHVMaxMessages = 500;
// The backend sends at most this many conversations, its newest; a longer list is refused.
inline constexpr qsizetype kHVMaxConversations = 500;

// The three lists below can be long: each is read from the raw body in one
// streaming pass that stops at the list's limit, so a list the app refuses costs
// no more than one it takes (decodeBody); decode holds the same rules for a tree.

// One summary per partner, in reply order.
struct HVMessagesList {
  static constexpr QStringView kPath = u"messages/list";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = QList<HVConversationSummary>;
  static HVOutcome<Result> decode(const QJsonObject& reply);
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
  // The entries as this reply and the sign-in reply carry them, refused beyond
  // kHVMaxConversations, as onePerPartner keeps them.
  static HVOutcome<Result> decodeEntries(const QJsonArray& entries);
  // The summaries of entries in reply order as the inbox keeps them: a conversation
  // with nobody the backend could name is none, and a partner named by several
  // entries has one, the newest.
  static Result onePerPartner(const Result& all);
};

// The messages between the signed-in user and a partner, in reply order.
struct HVMessagesConversation {
  static constexpr QStringView kPath = u"messages/conversation";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t partnerID = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = QList<std::shared_ptr<HVMessage>>;
  static HVOutcome<Result> decode(const QJsonObject& reply);
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
};

// The partner's messages to the signed-in user are read, as of `at`.
struct HVMessagesViewed {
  static constexpr QStringView kPath = u"messages/viewed";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t partnerID = 0;
  QDateTime at;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

// A message to the receiver, in a body: an address holds at most 8 KB, a few
// hundred characters of a script beyond Latin.
struct HVMessageCreate {
  static constexpr QStringView kPath = u"message/create";
  static constexpr HVMethod kMethod = HVMethod::Post;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t receiverID = 0;
  QString contents;
  QDateTime date;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};

// The unread poll: how many unread messages came from somebody the backend could name.
struct HVMessagesGetUnread {
  static constexpr QStringView kPath = u"messages/get_unread";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = qsizetype;
  static HVOutcome<Result> decode(const QJsonObject& reply);
  static HVOutcome<Result> decodeBody(const halvery::HttpResult& result);
};

// No more messages from the partner, and no conversation with them in the inbox.
struct HVMessagesBlockUser {
  static constexpr QStringView kPath = u"messages/block_user";
  static constexpr HVMethod kMethod = HVMethod::Get;
  static constexpr HVSignIn kSignIn = HVSignIn::Required;
  std::int32_t blockedUserID = 0;
  HVParameters parameters(const HVCredentials& me) const;
  using Result = HVNoResult;
  static Result decode(const QJsonObject&) { return {}; }
};
