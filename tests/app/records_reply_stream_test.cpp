// The replies that carry users, projects or other lists, read from the raw body in
// one streaming pass: the sign-in (and the LinkedIn check's member), the projects
// list, the favourites, a saved account, the payment identifiers and the contacts
// give the tree's outcome for every reply; lists the backend keeps short (the
// conversations of a sign-in, schools, reviews, statistics) are refused past their
// limit, whichever decoder reads them.

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>
#include <optional>
#include <string>

#include "app/HVBooking.h"
#include "app/HVNetworkHandler.h"
#include "app/HVRecordStream.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "app/requests/HVFavouriteRequests.h"
#include "app/requests/HVMessageRequests.h"
#include "app/requests/HVProfileRequests.h"
#include "app/requests/HVProjectRequests.h"
#include "app/requests/HVSearchRequests.h"
#include "common/RecordText.h"
#include "platform/networking/HttpTransport.h"

using halvery_test::answer;
using halvery_test::compact;
using halvery_test::describe;

namespace {

// Keeps three cases apart: an absent field prints "(none)", a null text "(null)", and an empty
// text stays empty.
QString shownText(const std::optional<QString>& text) {
  return text ? (text->isNull() ? QStringLiteral("(null)") : *text) : QStringLiteral("(none)");
}

// One line per user, in list order, through describe.
QStringList shown(const QList<std::shared_ptr<HVUser>>& users) {
  QStringList lines;
  for (const auto& u : users) lines << describe(u);
  return lines;
}

// One line per booking, through describe on the booking itself.
QStringList shown(const QList<std::shared_ptr<HVBooking>>& bookings) {
  QStringList lines;
  for (const auto& b : bookings) lines << describe(*b);
  return lines;
}

// One line per identifier, as a decimal number.
QStringList shown(const QList<std::int32_t>& identifiers) {
  QStringList lines;
  for (const std::int32_t id : identifiers) lines << QString::number(id);
  return lines;
}

// An absent sign-in prints one line. Otherwise every line starts with its kind (user, booking,
// conversation, favourite, category), so entries moving between lists change the printed lines.
QStringList shown(const std::optional<HVSignedIn>& signedIn) {
  if (!signedIn) return {QStringLiteral("no sign-in")};
  QStringList lines{QStringLiteral("user ") + describe(signedIn->user)};
  for (const QString& b : shown(signedIn->bookings)) lines << QStringLiteral("booking ") + b;
  // A failed conversations list prints the failure kind as an integer and its texts joined by "|".
  // A too-large refusal and a parse error therefore print differently.
  if (!signedIn->conversations) {
    lines
        << QStringLiteral("conversations not read (%1): ").arg(int(signedIn->conversations.error().failure)) +
               signedIn->conversations.errors().join(u'|');
  }
  // An empty list is substituted when the conversations failed, so a failure shows only its "not
  // read" line.
  for (const HVConversationSummary& s :
       signedIn->conversations.ok() ? *signedIn->conversations : QList<HVConversationSummary>()) {
    lines << QStringLiteral("conversation %1 | %2 | %3")
                 .arg(compact(s.userInfo))
                 .arg(s.unreadMessages)
                 .arg(s.lastMessage ? QStringLiteral("%1 %2")
                                          .arg(s.lastMessage->date.toMSecsSinceEpoch())
                                          .arg(shownText(s.lastMessage->contents))
                                    : QStringLiteral("no last message"));
  }
  for (const QString& f : shown(signedIn->favourites)) lines << QStringLiteral("favourite ") + f;
  if (!signedIn->categories) {
    lines << QStringLiteral("no categories");
  } else {
    // The category dictionaries print as compact JSON, followed by one line per category with its
    // id and name.
    lines << QStringLiteral("categories ") +
                 QString::fromUtf8(
                     QJsonDocument(signedIn->categories->dictionaries).toJson(QJsonDocument::Compact));
    for (const auto& c : signedIn->categories->categories)
      lines << QStringLiteral("category %1 %2").arg(c->categoryID).arg(shownText(c->categoryName));
  }
  return lines;
}

// A registered member prints as a full sign-in. Otherwise the profile's optional texts print in a
// fixed order and then the LinkedIn id. The lines are compared by position, so that order must
// stay the same.
QStringList shown(const std::optional<HVLinkedInCheck>& check) {
  if (!check) return {QStringLiteral("no check")};
  QStringList lines{QStringLiteral("registered %1").arg(check->registered)};
  if (check->registered) return lines + shown(check->member);
  const HVLinkedInProfile& p = check->profile;
  for (const auto* text : {&p.email, &p.name, &p.description, &p.experience, &p.summary, &p.hourlyRate})
    lines << shownText(*text);
  return lines << p.linkedInID;
}

// The saved account prints its id, then the user through describe.
QStringList shown(const HVSavedAccount& account) {
  return {QString::number(account.id), describe(account.user)};
}

// Prints the customer id, then the recipient id, each through shownText, so absent and null print
// apart.
QStringList shown(const HVPaymentIdentifiers& ids) {
  return {shownText(ids.customerID), shownText(ids.recipientID)};
}

// A failed outcome prints "errors:" and its texts; a successful one goes to the overload for the
// value it holds.
template <class T>
QStringList shown(const HVOutcome<T>& outcome) {
  if (!outcome) return QStringList{QStringLiteral("errors:")} + outcome.errors();
  return shown(*outcome);
}

// What the request type makes of a reply read whole as a tree.
template <class R>
QStringList treeOutcome(const halvery::HttpResult& result) {
  // On a reply with no object, the envelope's error texts get the same header as a failed outcome.
  const HVReply reply = HVNetworkHandler::replyOf(result);
  if (!reply.object) return QStringList{QStringLiteral("errors:")} + reply.error.texts;
  // R::decode's result is wrapped in HVOutcome<R::Result>. This lets every request type go through
  // the one outcome overload of shown, whatever decode returns.
  return shown(HVOutcome<typename R::Result>(R::decode(*reply.object)));
}

// One reply body under test. `streamed` must match whether the pass gives a value.
struct Case {
  const char* what;
  const char* body;
  bool streamed;  // taken by the streaming pass, not handed to the tree
};

// Documents that are not a good envelope, for every reply alike.
const Case kEnvelopeCases[] = {
    {"no response", R"({})", false},
    {"another status", R"({"status":"ok","response":[]})", true},
    {"a failed envelope", R"({"status":"failed","errors":["Bad things","Worse"]})", false},
    {"a list for a document", R"([1,2])", false},
    {"response given twice", R"({"response":{},"response":[5]})", false},
    {"trailing garbage", R"({"response":{}} x)", false},
    {"cut short", R"({"response":{"user":{"id":8}})", false},
    {"nothing", "", false},
};

// Every case of `cases` and kEnvelopeCases: the same outcome from the pass as from the
// tree, and the pass takes the bytes, or leaves them to the tree, as the case says.
template <class R, std::size_t N, class Pass>
void expectTheTreesOutcome(const Case (&cases)[N], Pass pass) {
  // The request type's decodeBody must print the tree's lines for the case. The given pass, which
  // returns whether the streaming reader took the body, must match the case's flag.
  const auto check = [&pass](const Case& c) {
    const halvery::HttpResult result = answer(QByteArray(c.body));
    EXPECT_EQ(shown(R::decodeBody(result)), treeOutcome<R>(result)) << c.what;
    EXPECT_EQ(pass(result.body), c.streamed) << c.what;
  };
  for (const Case& c : cases) check(c);
  // The shared envelope cases run after each request type's own cases.
  for (const Case& c : kEnvelopeCases) check(c);
}

// A user with open projects of every kind of value, and one who is no demander.
#define HV_DEMANDER                                                                                         \
  R"({"id":4,"name":"Dee Lee","is_provider":false,"token":"t0k","email":"dee@example.com","latitude":41,)"  \
  R"("longitude":-74.5,"rate_demander":3,"open_bookings":[{"id":10,"title":"Logo","description":"A logo",)" \
  R"("budget":150.75,"due_date":null,"created_at":1399999999.25,"accepted":false,"paid":0,)"                \
  R"("date_reviewed_demander":"1400000000x","status":"open"},5,null,{"id":0},{"id":11,"x":[1,{"y":null}]}]})"
// A provider with a rate, badge and skills. It is pasted by literal concatenation wherever a body
// needs a talent, next to HV_DEMANDER.
#define HV_TALENT \
  R"({"id":7,"name":"Pat Ray","is_provider":true,"hourly_rate":80,"badge":"gold","skills":"logo"})"

TEST(ReplyStream, SignInGivesTheTreesRecords) {
  // Only five cases are left to the tree: a key given twice in the payload or in a project, the
  // number `1.` that only the tree accepts, and syntax faults inside a partner or a category.
  // Every other odd shape is taken by the pass.
  const Case cases[] = {
      {"every list", R"({"response":{"user":)" HV_DEMANDER R"(,
         "bookings":[
           {"applicants":[{"applicant":)" HV_TALENT R"(,"demander_status":"accepted","ica":true,
                           "provider_status":"pending"},
                          {"applicant":{"id":8,"name":"Bo"},"demander_status":"accepted","ica":0,
                           "provider_status":"rejected"},
                          {"applicant":{"id":0},"demander_status":"accepted"},
                          {"demander_status":"accepted"},{"applicant":"x"},5,null,
                          {"applicant":{"id":9},"demander_status":1,"provider_status":["rejected"]}],
            "booking":{"id":20,"title":"Site","budget":900,"accepted":true,"ica_sent":1,"rate_provider":4,
                       "date_reviewed_provider":1400000000,"review_provider":"Great","x":{"y":[]}},
            "demander":)" HV_DEMANDER R"(,"provider":)" HV_TALENT R"(},
           {"booking":{"id":21},"demander":{"id":0},"provider":null,"applicants":{}},
           {"booking":{"id":0,"title":"Unnamed"}},{"booking":"x"},5,null,[1],{}],
         "categories":[{"id":1,"name":"Law"},{"id":"2","name":5},7,null,{"name":"No id"}],
         "favourites":[{"provider":)" HV_TALENT R"(},{"provider":{"id":0}},{"provider":null},{},5,
                       {"provider":{"id":"12","name":"Text id"}}],
         "messages":[
           {"sender":{"id":7,"name":"Pat"},"unread_messages":2,"last_message":{"ts":100,"contents":"Hi"}},
           {"sender":{"id":8,"name":"Bo"},"unread_messages":"3","last_message":null},
           {"sender":{"id":7,"name":"Pat again"},"unread_messages":1,"last_message":{"ts":200,"contents":7}},
           {"sender":{"id":0}},{"sender":"7"},5,null],
         "extra":{"k":[true,false,null]}}})",
       true},
      {"escapes and other scripts",
       R"({"response":{"us\u0065r":{"id":4,"n\u0061me":"Zo\u00eb \ud83d\ude00"},
         "categories":[{"id":1,"name":"L\u00e5w \"quoted\""}]}})",
       true},
      {"lists of other kinds",
       R"({"response":{"user":{"id":4},"bookings":{},"messages":"x","favourites":null,"categories":{}}})",
       true},
      {"no user the backend could name",
       R"({"response":{"user":{"id":0},"bookings":[{"booking":{"id":1}}]}})", true},
      {"a user that is no object", R"({"response":{"user":"4"}})", true},
      {"no user", R"({"response":{"bookings":[]}})", true},
      {"a payload that is no object", R"({"response":[{"user":{"id":4}}]})", true},
      {"an empty payload", R"({"response":{}})", true},
      {"a key given twice: the tree keeps the last", R"({"response":{"user":{"id":4},"user":{"id":5}}})",
       false},
      {"a key of a project given twice",
       R"({"response":{"user":{"id":4},"bookings":[{"booking":{"id":1,"id":2}}]}})", false},
      {"a number only the tree takes", R"({"response":{"user":{"id":4,"latitude":1.}}})", false},
      {"a broken partner", R"({"response":{"user":{"id":4},"messages":[{"sender":{"id":01}}]}})", false},
      {"broken categories", R"({"response":{"user":{"id":4},"categories":[{"id":01}]}})", false},
  };
  // The pass tried here is the sign-in reader: true when it returns a value.
  expectTheTreesOutcome<HVUserSignIn>(
      cases, [](const QByteArray& body) { return HVRecordStream::signedInOfReply(body).has_value(); });
  // Every sign-in and sign-up type reads it alike.
  const halvery::HttpResult full = answer(QByteArray(cases[0].body));
  const QStringList signedIn = shown(HVUserSignIn::decodeBody(full));
  EXPECT_EQ(shown(HVUserLinkedInSignIn::decodeBody(full)), signedIn);
  EXPECT_EQ(shown(HVUserSignup::decodeBody(full)), signedIn);
  EXPECT_EQ(shown(HVUserLinkedInSignup::decodeBody(full)), signedIn);
}

TEST(ReplyStream, LinkedInCheckGivesTheTreesMemberOrProfile) {
  // A registered member is taken whether `registered` comes before or after `data`. A member with
  // an empty user, a flag that is a text, and data that is missing or not an object are also
  // streamed. Only a duplicate key in the member's payload goes to the tree.
  const Case cases[] = {
      {"a member", R"({"response":{"data":{"user":)" HV_DEMANDER R"(,"bookings":[{"booking":{"id":20}}],
         "messages":[{"sender":{"id":7}}]},"registered":true}})",
       true},
      {"a member named first", R"({"response":{"registered":true,"data":{"user":{"id":4}}}})", true},
      {"a member the backend could not name", R"({"response":{"registered":true,"data":{"user":{}}}})", true},
      {"no member yet",
       R"({"response":{"data":{"email":"e@example.com","name":"Ann","description":5,"hourly_rate":80,
         "linkedin_id":123,"summary":null},"registered":false}})",
       true},
      {"a flag that is no flag", R"({"response":{"data":{"user":{"id":4}},"registered":"yes"}})", true},
      {"no data", R"({"response":{"registered":true}})", true},
      {"data that is no object", R"({"response":{"data":[1],"registered":true}})", true},
      {"a member whose payload has a key twice",
       R"({"response":{"data":{"user":{"id":4},"user":{"id":5}},"registered":true}})", false},
  };
  // The pass tried here is the LinkedIn check reader.
  expectTheTreesOutcome<HVUserCheckLinkedInUser>(
      cases, [](const QByteArray& body) { return HVRecordStream::linkedInCheckOfReply(body).has_value(); });
}

TEST(ReplyStream, ProjectsAndFavouritesGiveTheTreesRecords) {
  // A list of project envelopes, with entries missing ids or not objects, is taken. A payload that
  // is an object rather than a list, and a duplicated booking key, are left to the tree.
  const Case projects[] = {
      {"envelopes of every kind",
       R"({"response":[{"booking":{"id":20,"title":"Site"},"demander":)" HV_DEMANDER R"(,"provider":null,
         "applicants":[{"applicant":)" HV_TALENT R"(,"demander_status":"accepted","ica":true}]},
         {"booking":{"id":0}},{"booking":{"id":21},"provider":)" HV_TALENT R"(},5,null]})",
       true},
      {"no list", R"({"response":{"booking":{"id":1}}})", false},
      {"an empty list", R"({"response":[]})", true},
      {"a key given twice", R"({"response":[{"booking":{"id":1},"booking":{"id":2}}]})", false},
  };
  // The pass tried here is the projects reader.
  expectTheTreesOutcome<HVBookingsListAll>(
      projects, [](const QByteArray& body) { return HVRecordStream::projectsOfReply(body).has_value(); });

  // The favourites pass takes any mix of providers, unnamed ids and non-objects. It leaves a
  // non-list payload and a duplicated provider key to the tree.
  const Case favourites[] = {
      {"entries of every kind",
       R"({"response":[{"provider":)" HV_TALENT R"(},{"provider":)" HV_DEMANDER R"(},{"provider":{"id":0}},
         {"provider":"7"},{},5,null]})",
       true},
      {"no list", R"({"response":{"provider":{"id":1}}})", false},
      {"a key given twice", R"({"response":[{"provider":{"id":1},"provider":{"id":2}}]})", false},
  };
  // The pass tried here is the favourites reader.
  expectTheTreesOutcome<HVFavouritesList>(
      favourites, [](const QByteArray& body) { return HVRecordStream::favouritesOfReply(body).has_value(); });
}

TEST(ReplyStream, AccountRepliesGiveTheTreesOutcome) {
  // A saved account reply is streamed even when its id is a text or the payload is a list. Only a
  // duplicate key goes to the tree.
  const Case saved[] = {
      {"the account with its open projects", R"({"response":)" HV_DEMANDER R"(})", true},
      {"an identifier as a text", R"({"response":{"id":"42","name":"Ann Lee"}})", true},
      {"no account", R"({"response":[]})", true},
      {"a key given twice", R"({"response":{"id":4,"id":5}})", false},
  };
  // The pass tried here is the saved account reader.
  expectTheTreesOutcome<HVUserSetDetails>(
      saved, [](const QByteArray& body) { return HVRecordStream::savedAccountOfReply(body).has_value(); });

  // Naming this array `shown` hides the shown overloads for the rest of this test body. The
  // helpers called below still find them, because they look them up in their own scope.
  const Case shown[] = {
      {"both identifiers",
       R"({"response":{"user":{"open_bookings":[{"id":1}],"stripe_customer_id":"cus_1","stripe_recipient_id":"rp_2"}}})",
       true},
      {"identifiers of other kinds",
       R"({"response":{"user":{"stripe_customer_id":5,"stripe_recipient_id":null}}})", true},
      {"no user", R"({"response":{"user":[1]}})", true},
      {"a key given twice", R"({"response":{"user":{"stripe_customer_id":"a","stripe_customer_id":"b"}}})",
       false},
  };
  // The pass tried here is the payment identifiers reader.
  expectTheTreesOutcome<HVUserShow>(shown, [](const QByteArray& body) {
    return HVRecordStream::paymentIdentifiersOfReply(body).has_value();
  });

  const Case contacts[] = {
      {"numbers and texts", R"({"response":[7,"9",12.0,"x",null,{},[1],true,1e300]})", true},
      {"no list", R"({"response":{"a":1}})", false},
      {"a number only the tree takes", R"({"response":[1.]})", false},
  };
  // The pass tried here is the contacts reader, which returns identifiers.
  expectTheTreesOutcome<HVUserFindLinkedInConnections>(
      contacts, [](const QByteArray& body) { return HVRecordStream::identifiersOfReply(body).has_value(); });
}

// A list the backend keeps short is refused past its limit, before the tree reads it, and
// taken at it; whichever decoder reads the rest.
TEST(ReplyStream, ShortListsPastTheirLimitAreRefused) {
  // `count` entries of `entry` in the list at "response", or at its `key` after `before`.
  const auto reply = [](const std::string& entry, qsizetype count, const std::string& key = {},
                        const std::string& before = {}) {
    // Builds a JSON list of `count` copies of `entry`, with a comma before each one but the first.
    std::string list = "[";
    for (qsizetype i = 0; i < count; ++i) list += (i ? "," : "") + entry;
    list += "]";
    // With no key the list is the whole response. Otherwise the response is an object holding
    // `before` and then the list under `key`. `before` must end with a comma when it is not empty.
    const std::string response = key.empty() ? list : "{" + before + "\"" + key + "\":" + list + "}";
    return answer(QByteArray::fromStdString(R"({"response":)" + response + "}"));
  };
  // Each short list: a way to get the decoder's error texts, a way to build a reply with n
  // entries, and the limit that decoder declares.
  struct Case {
    const char* what;
    std::function<QStringList(const halvery::HttpResult&)> errorsOf;
    std::function<halvery::HttpResult(qsizetype)> replyOf;
    qsizetype limit;
  };
  const std::vector<Case> cases = {
      {"schools", [](const auto& r) { return HVSchoolsSearch::decodeBody(r).errors(); },
       [&](qsizetype n) { return reply(R"({"_source":{"id":1,"name":"Pratt"}})", n); },
       HVSchoolsSearch::kMaxSchools},
      {"reviews", [](const auto& r) { return HVUserReviews::decodeBody(r).errors(); },
       [&](qsizetype n) { return reply(R"({"demander":"Dee","rate_provider":5})", n); },
       HVUserReviews::kMaxReviews},
      {"statistics", [](const auto& r) { return HVStatsShow::decodeBody(r).errors(); },
       [&](qsizetype n) { return reply(R"({"date":1700000000,"profile_views":2})", n, "stats"); },
       HVStatsShow::kMaxPeriods},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // At the limit no error texts are expected, and one entry more gives exactly the too-large
    // text.
    EXPECT_EQ(c.errorsOf(c.replyOf(c.limit)), QStringList());
    EXPECT_EQ(c.errorsOf(c.replyOf(c.limit + 1)), QStringList{halvery::tooLargeText()});
  }
  // A sign-in's conversations past the backend's limit are refused, and the sign-in stands:
  // the pass takes no entry past the limit and reads the rest of the reply, as the tree does.
  for (const char* user : {R"({"id":4})", R"({"id":4,"latitude":1.})"}) {
    // The second user carries `1.`, which only the tree takes. This runs the same check once
    // through each decoder.
    SCOPED_TRACE(user);
    const std::string before = std::string(R"("user":)") + user + ",";
    const auto signIn = [&](qsizetype n) {
      // chop(2) removes the closing braces of the response object and the envelope. The favourites
      // list then goes after the conversations, and both are closed again, so the reply continues
      // past the list being refused.
      halvery::HttpResult result = reply(R"({"sender":{"id":7}})", n, "messages", before);
      result.body.chop(2);
      result.body += R"(,"favourites":[{"provider":{"id":12}}]}})";
      return HVUserSignIn::decodeBody(result);
    };
    // At exactly kHVMaxConversations the sign-in stands and its conversations carry no errors.
    const auto atTheLimit = signIn(kHVMaxConversations);
    ASSERT_TRUE(atTheLimit && *atTheLimit);
    EXPECT_EQ((*atTheLimit)->conversations.errors(), QStringList());
    // One past the limit the sign-in still stands with user 4.
    const auto pastTheLimit = signIn(kHVMaxConversations + 1);
    ASSERT_TRUE(pastTheLimit && *pastTheLimit);
    EXPECT_EQ((*pastTheLimit)->user->userID, 4);
    // Only the conversations fail, as too large and with HVFailure::TooLarge, while the favourites
    // after them are still read.
    EXPECT_EQ((*pastTheLimit)->conversations.errors(), QStringList{halvery::tooLargeText()});
    EXPECT_EQ((*pastTheLimit)->conversations.error().failure, HVFailure::TooLarge);
    ASSERT_EQ((*pastTheLimit)->favourites.size(), 1);
    EXPECT_EQ((*pastTheLimit)->favourites[0]->userID, 12);
  }
}

}  // namespace
