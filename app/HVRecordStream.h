#pragma once
// Records decoded from JSON bytes in one streaming pass, by the same rules as
// their tree decoders (HVUser::initWithDictionary, HVBooking::initWithDictionary,
// the drafts of HVRecordFields.h and the request types' decode): the same records,
// without building a tree of the document first, and a list longer than its limit
// is refused at its first entry too many.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

class HVBooking;
class HVMessage;
class HVUser;
struct HVConversationSummary;
struct HVLinkedInCheck;
struct HVPaymentIdentifiers;
struct HVSavedAccount;
struct HVSignedIn;

namespace HVRecordStream {

// The users of a good reply {"response": [...]}, in reply order; entries that
// are no object are left out. Nothing when the bytes are anything else (JSON the
// pass does not take, no object, a failed envelope, a key given twice, a
// "response" that is missing or no list): the caller then reads them as a
// QJsonObject, which gives the same records or the right errors.
//
// With `tooMany` given, a list of more than `maxUsers` users stops the pass at
// the first user too many: nothing comes back and `tooMany` is set.
std::optional<QList<std::shared_ptr<HVUser>>> usersOfReply(QByteArrayView body, qsizetype maxUsers = 0,
                                                           bool* tooMany = nullptr);
// The same over a body with room after its bytes (as the network transport
// hands it over), taken where it stands.
std::optional<QList<std::shared_ptr<HVUser>>> usersOfReply(const QByteArray& body, qsizetype maxUsers = 0,
                                                           bool* tooMany = nullptr);

// The messages of a good reply (a conversation, the unread ones), one per entry of
// "response" in reply order; an entry that is no object is an empty message, as the
// tree reads it. Nothing as for usersOfReply. A list of more than `maxMessages`
// entries stops the pass at the first entry too many, before any record is made:
// nothing comes back and `tooMany` is set; so too when the pass leaves such a
// reply to the tree, unless it is a failed envelope.
std::optional<QList<std::shared_ptr<HVMessage>>> messagesOfReply(const QByteArray& body,
                                                                 qsizetype maxMessages,
                                                                 bool* tooMany = nullptr);

// The conversation summaries of a good reply, one per entry in reply order, the
// partnerless ones too (an entry that is no object has an empty partner); nothing,
// and the limit, as for messagesOfReply.
std::optional<QList<HVConversationSummary>> conversationsOfReply(const QByteArray& body, qsizetype maxEntries,
                                                                 bool* tooMany = nullptr);

// A sign-in's payload at the "response" of a good reply, as HVSignInReply reads it:
// the user and what belongs to them, or no sign-in without a user the backend could
// name; no conversation past the backend's limit is taken. Nothing as for usersOfReply.
std::optional<std::optional<HVSignedIn>> signedInOfReply(const QByteArray& body);
// The answer of a LinkedIn check, as HVUserCheckLinkedInUser reads it: a member's
// sign-in, their profile, or none. Nothing as for usersOfReply.
std::optional<std::optional<HVLinkedInCheck>> linkedInCheckOfReply(const QByteArray& body);
// The account of a reply to a change of details, as HVUserSetDetails reads it.
std::optional<HVSavedAccount> savedAccountOfReply(const QByteArray& body);
// The payment identifiers of a reply, as HVUserShow reads them.
std::optional<HVPaymentIdentifiers> paymentIdentifiersOfReply(const QByteArray& body);
// The projects of a good reply's list of project envelopes, those the backend could
// name, in reply order, as HVBookingsListAll reads them.
std::optional<QList<std::shared_ptr<HVBooking>>> projectsOfReply(const QByteArray& body);
// The providers of a good reply's list of favourite entries, as HVFavouritesList reads them.
std::optional<QList<std::shared_ptr<HVUser>>> favouritesOfReply(const QByteArray& body);
// The numbers of a good reply's list, each read as an integer (numbers and numeric texts alike).
std::optional<QList<std::int32_t>> identifiersOfReply(const QByteArray& body);

// Whether the list at `path` of a reply ({"response"}, {"response", "stats"}) holds
// more than `limit` elements, read no further than the first too many. False for
// bytes that are no object and for a failed envelope.
bool listLongerThan(const QByteArray& body, std::initializer_list<std::string_view> path, qsizetype limit);

// One user dictionary; null as above.
std::shared_ptr<HVUser> user(QByteArrayView json);

}  // namespace HVRecordStream
