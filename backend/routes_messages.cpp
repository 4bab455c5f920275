/*
 * Registers the messaging, blocking and agreement handlers in a route table and implements each
 * one over the database connection in the request context. Every handler reads its parameters and
 * calls check before touching the database. Where a check and a write must see the same state,
 * both run inside one Transaction. Message rows are read through one shared column list into Row
 * values, and envelopes turns them into sender, receiver and message objects. Agreements pair two
 * users, each with an accepted flag, and accepted_at is stamped once both flags are set.
 */
#include <array>
#include <map>
#include <nlohmann/json.hpp>

#include "Api.h"
#include "Auth.h"
#include "Db.h"
#include "Routes.h"
#include "Views.h"

using nlohmann::json;

namespace hvb {

namespace {

// Limits used below: the longest contents accepted for one message, and the most rows one
// conversation request returns (bound as ?3).
constexpr std::size_t kMaxMessage = 10000;
constexpr int kMaxConversation = 500;

// One message as read from the database: the ids of the message and of both parties, the
// server-side timestamp from nowSeconds, and the text.
struct Row {
  std::int64_t id, sender, receiver;
  double ts;
  std::string contents;
};

// A message row, as a conversation and the unread messages select it.
enum class MessageColumn { Id, SenderId, ReceiverId, Ts, Contents, Count };
// rowOf reads result columns by enum value, so the order of this list must match the enum. The
// static_assert on columnsInOrder guards that at compile time, and selectList builds the SELECT
// list from the same entries.
constexpr std::array<Column<MessageColumn>, static_cast<std::size_t>(MessageColumn::Count)> kMessageSelect{{
    {MessageColumn::Id, "id"},
    {MessageColumn::SenderId, "sender_id"},
    {MessageColumn::ReceiverId, "receiver_id"},
    {MessageColumn::Ts, "ts"},
    {MessageColumn::Contents, "contents"},
}};
static_assert(columnsInOrder(kMessageSelect));

// Builds a Row from the current result row of q, so call it only after q.next() has returned true.
Row rowOf(const Query& q) {
  using C = MessageColumn;
  return {q.integer(C::Id), q.integer(C::SenderId), q.integer(C::ReceiverId), q.real(C::Ts),
          q.text(C::Contents)};
}

// Builds the list in the order of rows, fetching each user's public profile at most once per call.
// For example, 500 messages between two people make two userDict calls, not 1000.
json envelopes(Context& ctx, const std::vector<Row>& rows) {
  json list = json::array();
  std::map<std::int64_t, json> users;
  // Returns a reference into the map. std::map never moves existing entries on insert, so the
  // reference stays valid while later users are added.
  auto user = [&](std::int64_t id) -> const json& {
    auto it = users.find(id);
    if (it == users.end()) it = users.emplace(id, userDict(ctx.db, id, UserView::Public, ctx.baseUrl)).first;
    return it->second;
  };
  for (const Row& r : rows)
    list.push_back({{"sender", user(r.sender)},
                    {"receiver", user(r.receiver)},
                    {"message", {{"id", r.id}, {"ts", r.ts}, {"contents", r.contents}}}});
  return list;
}

json listConversations(Context& ctx) {
  return conversationsOfUser(ctx.db, ctx.userId, ctx.baseUrl);
}

// me comes from the session, not from the request, so the caller is always one of the two parties
// whose messages are read.
json conversation(Context& ctx) {
  const std::int64_t me = ctx.userId;
  std::int64_t other = ctx.params.id("user_id_2");
  ctx.params.check();
  std::vector<Row> rows;
  {
    // Newest first; the app reverses the list.
    static const std::string sql =
        "SELECT " + selectList(kMessageSelect) +
        " FROM messages WHERE (sender_id = ?1 AND receiver_id = ?2) "
        "OR (sender_id = ?2 AND receiver_id = ?1) ORDER BY ts DESC, id DESC LIMIT ?3";
    // ?1 and ?2 each appear twice, so one binding covers both directions. Ordering by id after ts
    // keeps messages with equal timestamps in a fixed order.
    auto q = ctx.db.query(sql, me, other, kMaxConversation);
    while (q.next()) rows.push_back(rowOf(q));
  }
  return envelopes(ctx, rows);
}

// Marks as read every unread message that sender_id sent to the signed-in user. ts is
// range-checked from 0 to 1e11 but takes no part in the update. An empty object comes back whether
// or not any row changed, so repeating the call has no further effect.
json viewed(Context& ctx) {
  const std::int64_t receiver = ctx.userId;
  std::int64_t sender = ctx.params.id("sender_id");
  ctx.params.optNumber("ts", 0, 1e11);
  ctx.params.check();
  // Everything received so far counts as read; the app's clock may differ from ours.
  ctx.db
      .query("UPDATE messages SET read = 1 WHERE receiver_id = ? AND sender_id = ? AND read = 0", receiver,
             sender)
      .run();
  return json::object();
}

// Stores a message from the signed-in user and returns only its new id. The sender and receiver
// must differ, the receiver must exist, and neither may have blocked the other.
json createMessage(Context& ctx) {
  const std::int64_t sender = ctx.userId;
  std::int64_t receiver = ctx.params.id("receiver_id");
  std::string contents = ctx.params.text("contents", kMaxMessage);
  ctx.params.optNumber("date", 0, 1e11);
  ctx.params.check();
  // This needs no database read, so it is refused before the transaction opens.
  if (sender == receiver) refuse(400, "You cannot send a message to yourself.");
  // The checks and the insert in one transaction: a block that lands between them would let the message in.
  Transaction tx(ctx.db);
  if (!userExists(ctx.db, receiver)) refuse(404, "This user does not exist.");
  if (blockedEitherWay(ctx.db, sender, receiver)) refuse(403, "You cannot send messages to this user.");
  // The server's clock orders the conversation, whatever date the sender's device has.
  ctx.db
      .query("INSERT INTO messages(sender_id, receiver_id, contents, ts) VALUES (?, ?, ?, ?)", sender,
             receiver, contents, nowSeconds())
      .run();
  // Read before commit, while the insert is still the connection's last one.
  const std::int64_t id = ctx.db.lastInsertId();
  tx.commit();
  return {{"id", id}};
}

// Lists the signed-in user's unread messages oldest first, capped at 500, without marking them
// read. Only blocks the receiver made are applied, so a sender who blocked the receiver is still
// listed.
json unread(Context& ctx) {
  const std::int64_t receiver = ctx.userId;
  std::vector<Row> rows;
  {
    // The select list names only the messages' columns: the blocks are read in their own subquery.
    static const std::string sql =
        "SELECT " + selectList(kMessageSelect) +
        " FROM messages m WHERE m.receiver_id = ?1 AND m.read = 0 AND NOT EXISTS (SELECT 1 FROM blocks b "
        "WHERE b.user_id = ?1 AND b.blocked_user_id = m.sender_id) ORDER BY m.ts, m.id LIMIT 500";
    auto q = ctx.db.query(sql, receiver);
    while (q.next()) rows.push_back(rowOf(q));
  }
  return envelopes(ctx, rows);
}

// With OR IGNORE, a row that would break a constraint on blocks is skipped instead of failing the
// request, and the handler still returns an empty object.
json blockUser(Context& ctx) {
  const std::int64_t userId = ctx.userId;
  std::int64_t blocked = ctx.params.id("blocked_user_id");
  ctx.params.check();
  if (userId == blocked) refuse(400, "You cannot block yourself.");
  Transaction tx(ctx.db);
  if (!userExists(ctx.db, blocked)) refuse(404, "This user does not exist.");
  ctx.db
      .query("INSERT OR IGNORE INTO blocks(user_id, blocked_user_id, created_at) VALUES (?, ?, ?)", userId,
             blocked, nowSeconds())
      .run();
  tx.commit();
  return json::object();
}

// Agreements ---------------------------------------------------------------------------------------

// An agreement row, as showAgreements selects it.
enum class AgreementColumn {
  Id,
  UserId1,
  UserId2,
  UserName1,
  UserName2,
  UserAccepted1,
  UserAccepted2,
  CreatedAt,
  AcceptedAt,
  Count
};
// Same scheme as kMessageSelect: agreementFromRow reads by enum value, so the entries must follow
// the enum's order.
constexpr std::array<Column<AgreementColumn>, static_cast<std::size_t>(AgreementColumn::Count)>
    kAgreementSelect{{
        {AgreementColumn::Id, "id"},
        {AgreementColumn::UserId1, "user_id_1"},
        {AgreementColumn::UserId2, "user_id_2"},
        {AgreementColumn::UserName1, "user_name_1"},
        {AgreementColumn::UserName2, "user_name_2"},
        {AgreementColumn::UserAccepted1, "user_accepted_1"},
        {AgreementColumn::UserAccepted2, "user_accepted_2"},
        {AgreementColumn::CreatedAt, "created_at"},
        {AgreementColumn::AcceptedAt, "accepted_at"},
    }};
static_assert(columnsInOrder(kAgreementSelect));

// Turns the current agreement row into JSON. A nonzero accepted flag becomes "accepted" and zero
// becomes "pending", and a NULL accepted_at becomes JSON null.
json agreementFromRow(const Query& q) {
  using C = AgreementColumn;
  return {{"id", q.integer(C::Id)},
          {"user_id_1", q.integer(C::UserId1)},
          {"user_id_2", q.integer(C::UserId2)},
          {"user_name_1", q.text(C::UserName1)},
          {"user_name_2", q.text(C::UserName2)},
          {"user_accepted_1", q.integer(C::UserAccepted1) ? "accepted" : "pending"},
          {"user_accepted_2", q.integer(C::UserAccepted2) ? "accepted" : "pending"},
          {"created_at", q.real(C::CreatedAt)},
          {"accepted_at", q.isNull(C::AcceptedAt) ? json(nullptr) : json(q.real(C::AcceptedAt))}};
}

// Lists every agreement between the two users, with either one in either column, newest first. The
// result is an empty array when there are none.
json showAgreements(Context& ctx) {
  // The table has checked that the signed-in user is one of the two.
  std::int64_t a = ctx.params.id("user_id_1");
  std::int64_t b = ctx.params.id("user_id_2");
  ctx.params.check();
  json list = json::array();
  static const std::string sql =
      "SELECT " + selectList(kAgreementSelect) +
      " FROM agreements "
      "WHERE (user_id_1 = ?1 AND user_id_2 = ?2) OR (user_id_1 = ?2 AND user_id_2 = ?1) "
      "ORDER BY created_at DESC, id DESC";
  auto q = ctx.db.query(sql, a, b);
  while (q.next()) list.push_back(agreementFromRow(q));
  return list;
}

// Creates an agreement from the signed-in user to user_id_2. The creator is stored in column 1 as
// already accepted, and the other party is pending.
json createAgreement(Context& ctx) {
  const std::int64_t me = ctx.userId;
  std::int64_t other = ctx.params.id("user_id_2");
  ctx.params.optText("user_name_1", 200);
  ctx.params.optText("user_name_2", 200);
  ctx.params.check();
  if (me == other) refuse(400, "An agreement needs two people.");
  Transaction tx(ctx.db);
  // The names on the agreement are the account names, not whatever the request says.
  std::string myName, otherName;
  {
    // A missing row for either user, the caller included, refuses with 404 before anything is
    // written.
    auto q = ctx.db.query("SELECT name FROM users WHERE id = ?", me);
    if (!q.next()) refuse(404, "This user does not exist.");
    myName = q.text(0);
  }
  {
    auto q = ctx.db.query("SELECT name FROM users WHERE id = ?", other);
    if (!q.next()) refuse(404, "This user does not exist.");
    otherName = q.text(0);
  }
  if (blockedEitherWay(ctx.db, me, other)) refuse(403, "You cannot send an agreement to this user.");
  // Inside the transaction this keeps at most one agreement per pair, in either order. Any
  // existing row, accepted or not, gives 409.
  if (ctx.db
          .query("SELECT 1 FROM agreements WHERE (user_id_1 = ?1 AND user_id_2 = ?2) OR (user_id_1 = ?2 AND "
                 "user_id_2 = ?1)",
                 me, other)
          .next())
    refuse(409, "There is already an agreement between you.");
  ctx.db
      .query(
          "INSERT INTO agreements(user_id_1, user_id_2, user_name_1, user_name_2, user_accepted_1, "
          "user_accepted_2, created_at) VALUES (?, ?, ?, ?, 1, 0, ?)",
          me, other, myName, otherName, nowSeconds())
      .run();
  std::int64_t id = ctx.db.lastInsertId();
  tx.commit();
  return {{"id", id}};
}

// Records the caller's acceptance of agreement nda_id. The row is read, checked and written in one
// transaction, so the flags written back are the ones just read.
json acceptAgreement(Context& ctx) {
  std::int64_t ndaId = ctx.params.id("nda_id");
  ctx.params.check();
  const std::int64_t me = ctx.userId;
  Transaction tx(ctx.db);
  std::int64_t a = 0, b = 0;
  bool acceptedA = false, acceptedB = false;
  {
    enum class C { UserId1, UserId2, UserAccepted1, UserAccepted2, Count };
    static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
        {C::UserId1, "user_id_1"},
        {C::UserId2, "user_id_2"},
        {C::UserAccepted1, "user_accepted_1"},
        {C::UserAccepted2, "user_accepted_2"},
    }};
    static_assert(columnsInOrder(kSelect));
    static const std::string sql = "SELECT " + selectList(kSelect) + " FROM agreements WHERE id = ?";
    auto q = ctx.db.query(sql, ndaId);
    if (!q.next()) refuse(404, "This agreement does not exist.");
    a = q.integer(C::UserId1);
    b = q.integer(C::UserId2);
    acceptedA = q.integer(C::UserAccepted1) != 0;
    acceptedB = q.integer(C::UserAccepted2) != 0;
  }
  // Only the two users stored on the agreement may accept. Anyone else gets 403 even if signed in.
  if (me != a && me != b) refuse(403, "Only the two parties can accept their agreement.");
  // The other party's flag is written back as read, so an earlier acceptance is never cleared.
  if (me == a) acceptedA = true;
  if (me == b) acceptedB = true;
  // accepted_at is set only when both flags are true and it is still NULL, so a repeated accept
  // keeps the first time. For example, the creator's flag is already 1 and the other user accepts:
  // the flags become 1,1 and accepted_at becomes now, and a second call leaves it unchanged.
  ctx.db
      .query(
          "UPDATE agreements SET user_accepted_1 = ?, user_accepted_2 = ?, accepted_at = CASE WHEN ? AND "
          "accepted_at IS NULL THEN ? ELSE accepted_at END WHERE id = ?",
          acceptedA, acceptedB, acceptedA && acceptedB, nowSeconds(), ndaId)
      .run();
  tx.commit();
  return json::object();
}

}  // namespace

// Maps each path to its allowed methods, sign-in rule and handler. signedInAs receives each
// route's user-id parameter names, while nda/accept uses plain signedIn because acceptAgreement
// checks the parties itself.
void addMessageRoutes(RouteTable& routes) {
  routes["messages/list"] = {kGetOrPost, signedInAs({"user_id"}), listConversations};
  routes["messages/conversation"] = {kGetOrPost, signedInAs({"user_id_1"}), conversation};
  routes["messages/viewed"] = {kGetOrPost, signedInAs({"receiver_id"}), viewed};
  routes["message/create"] = {kGetOrPost, signedInAs({"sender_id"}), createMessage};
  routes["messages/get_unread"] = {kGetOrPost, signedInAs({"receiver_id"}), unread};
  routes["messages/block_user"] = {kGetOrPost, signedInAs({"user_id"}), blockUser};
  // Either party reads their agreement.
  routes["nda/show"] = {kGetOrPost, signedInAs({"user_id_1", "user_id_2"}), showAgreements};
  routes["nda/create"] = {kGetOrPost, signedInAs({"user_id_1"}), createAgreement};
  routes["nda/accept"] = {kGetOrPost, signedIn(), acceptAgreement};
}

}  // namespace hvb
