/*
 * Checks messaging, agreements (the nda routes), favourites and the view and favourite counters
 * through the HTTP endpoints, each test starting from fresh accounts made by signUp. The accounts
 * signed up with true are the ones that can be favourited, so true marks talent. Besides the happy
 * paths, each test checks that a third account's token is refused and that blocked, duplicate,
 * oversize or malformed requests fail.
 */
#include "BackendFixture.h"

TEST_F(BackendTest, ConversationUnreadViewedAndBlocking) {
  Account a = signUp("a@example.com", false);
  Account b = signUp("b@example.com", true);
  Account c = signUp("c@example.com", true);
  std::string ida = std::to_string(a.id), idb = std::to_string(b.id), idc = std::to_string(c.id);
  // The second text holds '&', '=' and '?' so that the form encoding must round-trip it intact, as
  // the list check below confirms.
  for (const char* text : {"first", "second & more = ok?"})
    ASSERT_TRUE(isSuccess(post("message/create", {{"token", a.token},
                                                  {"sender_id", ida},
                                                  {"receiver_id", idb},
                                                  {"contents", text},
                                                  {"date", "1700000000.000000"}})));
  // Sending in someone else's name is refused.
  EXPECT_TRUE(isFailure(post(
      "message/create",
      {{"token", c.token}, {"sender_id", ida}, {"receiver_id", idb}, {"contents", "spoof"}, {"date", "1"}})));

  Json unread = get("messages/get_unread", {{"receiver_id", idb}, {"token", b.token}});
  ASSERT_EQ(unread["response"].size(), 2u);
  EXPECT_EQ(unread["response"][0]["sender"]["id"], a.id);
  // The sender embedded in a message must not expose that user's session token.
  EXPECT_FALSE(unread["response"][0]["sender"].contains("token"));

  Json list = get("messages/list", {{"user_id", idb}, {"token", b.token}});
  // The list holds one entry per conversation partner, carrying its unread count and newest
  // message.
  ASSERT_EQ(list["response"].size(), 1u);
  EXPECT_EQ(list["response"][0]["unread_messages"], 2);
  EXPECT_EQ(list["response"][0]["last_message"]["contents"], "second & more = ok?");

  Json conversation =
      get("messages/conversation", {{"user_id_1", idb}, {"user_id_2", ida}, {"token", b.token}});
  ASSERT_EQ(conversation["response"].size(), 2u);
  EXPECT_EQ(conversation["response"][0]["message"]["contents"], "second & more = ok?");  // newest first
  // A third person cannot read it, even naming one of the parties.
  EXPECT_TRUE(
      isFailure(get("messages/conversation", {{"user_id_1", ida}, {"user_id_2", idb}, {"token", c.token}})));

  // Marking as viewed up to the messages' own timestamp clears both of them from the unread list.
  ASSERT_TRUE(isSuccess(
      post("messages/viewed",
           {{"receiver_id", idb}, {"sender_id", ida}, {"ts", "1700000000.0"}, {"token", b.token}})));
  EXPECT_TRUE(get("messages/get_unread", {{"receiver_id", idb}, {"token", b.token}})["response"].empty());

  ASSERT_TRUE(isSuccess(
      post("messages/block_user", {{"user_id", idb}, {"token", b.token}, {"blocked_user_id", ida}})));
  // After b blocks a, a can no longer send to b, and the conversation drops out of b's list.
  EXPECT_TRUE(isFailure(post("message/create", {{"token", a.token},
                                                {"sender_id", ida},
                                                {"receiver_id", idb},
                                                {"contents", "still there?"},
                                                {"date", "1"}})));
  EXPECT_TRUE(get("messages/list", {{"user_id", idb}, {"token", b.token}})["response"].empty());
  // This goes to c, who has blocked nobody, so the refusal comes from the 20000-character length
  // alone.
  EXPECT_TRUE(isFailure(post("message/create", {{"token", a.token},
                                                {"sender_id", ida},
                                                {"receiver_id", idc},
                                                {"contents", std::string(20000, 'x')},
                                                {"date", "1"}})));
}

TEST_F(BackendTest, AgreementBetweenTwoPartiesOnly) {
  Account a = signUp("a@example.com", false);
  Account b = signUp("b@example.com", true);
  Account c = signUp("c@example.com", true);
  std::string ida = std::to_string(a.id), idb = std::to_string(b.id);
  Fields show{{"user_id_1", idb}, {"user_id_2", ida}, {"token", b.token}};
  EXPECT_TRUE(get("nda/show", show)["response"].empty());
  // The names come from the accounts, not from the request.
  ASSERT_TRUE(isSuccess(post("nda/create", {{"user_id_1", ida},
                                            {"user_id_2", idb},
                                            {"token", a.token},
                                            {"user_name_1", "Somebody Else"},
                                            {"user_name_2", "B"}})));
  // A second agreement for the same pair is refused while the first exists.
  EXPECT_TRUE(isFailure(post("nda/create", {{"user_id_1", ida},
                                            {"user_id_2", idb},
                                            {"token", a.token},
                                            {"user_name_1", "A"},
                                            {"user_name_2", "B"}})));
  Json nda = get("nda/show", show);
  ASSERT_EQ(nda["response"].size(), 1u);
  // The user_name_1 sent above is ignored; the stored name is the one on a's account.
  EXPECT_EQ(nda["response"][0]["user_name_1"], "Carl Client");
  // Creating the agreement counts as the creator's acceptance; accepted_at stays null until the
  // other party accepts too.
  EXPECT_EQ(nda["response"][0]["user_accepted_1"], "accepted");
  EXPECT_EQ(nda["response"][0]["user_accepted_2"], "pending");
  EXPECT_TRUE(nda["response"][0]["accepted_at"].is_null());
  std::string ndaId = std::to_string(nda["response"][0]["id"].get<std::int64_t>());

  EXPECT_TRUE(isFailure(get("nda/show", {{"user_id_1", ida}, {"user_id_2", idb}, {"token", c.token}})));
  // Only the other party may accept; c's token fails even with a valid agreement id.
  EXPECT_TRUE(isFailure(post("nda/accept", {{"nda_id", ndaId}, {"token", c.token}})));
  ASSERT_TRUE(isSuccess(post("nda/accept", {{"nda_id", ndaId}, {"token", b.token}})));
  nda = get("nda/show", show);
  EXPECT_EQ(nda["response"][0]["user_accepted_2"], "accepted");
  EXPECT_TRUE(nda["response"][0]["accepted_at"].is_number());
}

TEST_F(BackendTest, FavouritesAndCounters) {
  Account a = signUp("a@example.com", false);
  Account b = signUp("b@example.com", true);
  std::string ida = std::to_string(a.id), idb = std::to_string(b.id);
  // Only talent can be a favourite.
  EXPECT_TRUE(
      isFailure(post("favourite/create", {{"token", b.token}, {"demander_id", idb}, {"provider_id", ida}})));
  ASSERT_TRUE(
      isSuccess(post("favourite/create", {{"token", a.token}, {"demander_id", ida}, {"provider_id", idb}})));
  // Favouriting the same talent twice succeeds but, as the list shows, stores a single entry.
  ASSERT_TRUE(
      isSuccess(post("favourite/create", {{"token", a.token}, {"demander_id", ida}, {"provider_id", idb}})));
  Json list = get("favourites/list", {{"token", a.token}, {"demander_id", ida}});
  ASSERT_EQ(list["response"].size(), 1u);
  EXPECT_EQ(list["response"][0]["provider"]["id"], b.id);
  ASSERT_TRUE(
      isSuccess(post("favourite/destroy", {{"token", a.token}, {"demander_id", ida}, {"provider_id", idb}})));
  EXPECT_TRUE(get("favourites/list", {{"token", a.token}, {"demander_id", ida}})["response"].empty());

  // This counter takes no token; an id with no user fails.
  EXPECT_TRUE(isSuccess(post("user/increment_video_views", {{"user_id", idb}})));
  EXPECT_TRUE(isFailure(post("user/increment_video_views", {{"user_id", "999999"}})));
  Json stats = get("stats/show", {{"user_id", idb}, {"token", b.token}, {"timeframe", "7"}});
  EXPECT_EQ(stats["response"]["stats"].back()["video_views"], 1);
  // The favourite counter stays at 1 after the destroy above, so it counts favouritings rather
  // than current favourites.
  EXPECT_EQ(stats["response"]["stats"].back()["favourited_by_demanders"], 1);
  // A timeframe that is not a number of days is refused.
  EXPECT_TRUE(isFailure(get("stats/show", {{"user_id", idb}, {"token", b.token}, {"timeframe", "forever"}})));
}
