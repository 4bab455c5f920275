/*
 * Drives the project (booking) lifecycle end to end through the backend's HTTP API, using the
 * fixture's post and get helpers and checking each reply's success or failure envelope. Every test
 * starts by signing up three accounts with parties(). postProject, directHire and act then build
 * the forms for the two ways a project starts: posting it for applicants, or hiring a talent
 * directly. The tests follow each project through applying, hiring, accepting or rejecting,
 * completing, rating and deleting. At each step they check who may act, and what the lists, stats
 * and reviews show afterwards.
 */
#include "BackendFixture.h"

namespace {

// The client is signed up with false, the talent and stranger with true. The stranger is a second
// account of the talent's kind that belongs to no booking, so it serves as the outsider whose
// requests must be refused.
struct Parties {
  Account client, talent, stranger;
};

}  // namespace

class ProjectsTest : public BackendTest {
 protected:
  // Signs up three distinct e-mail addresses in a fixed order, so the three ids differ and a test
  // can tell each party apart in replies.
  Parties parties() {
    Parties p{signUp("client@example.com", false), signUp("talent@example.com", true),
              signUp("stranger@example.com", true)};
    return p;
  }
  // Extends projectForm with a location and the given card token. The coordinates match the search
  // in the first test, so the project is found there. Returns 0 when the reply carries no id,
  // which is why callers assert the id is positive.
  std::int64_t postProject(const Account& client, const std::string& stripeToken) {
    Fields fields = projectForm(client);
    fields.insert(fields.end(),
                  {{"latitude", "40.750742"}, {"longitude", "-73.996530"}, {"stripe_token", stripeToken}});
    Json reply = post("booking/create", fields);
    EXPECT_TRUE(isSuccess(reply)) << reply.dump();
    return reply["response"].value("id", std::int64_t{0});
  }
  // The client hires the talent directly. A test swaps the fields at 0 and 4 (the hirer), so keep the order.
  Fields directHire(const Parties& p, const std::string& stripeToken) {
    return {{"demander_id", std::to_string(p.client.id)},
            {"provider_id", std::to_string(p.talent.id)},
            {"title", "Brochure"},
            {"stripe_token", stripeToken},
            {"token", p.client.token},
            {"budget", "250"},
            {"due_date", "1900000000.000000"},
            {"description", "Four pages"},
            {"ica_sent", "0"}};
  }
  // Puts token and booking_id first, then appends any extra fields in their given order. This is
  // the common body for every booking action.
  Fields act(const Account& who, std::int64_t booking, Fields more = {}) {
    Fields f{{"token", who.token}, {"booking_id", std::to_string(booking)}};
    f.insert(f.end(), more.begin(), more.end());
    return f;
  }
};

// One posted project is taken through its whole life, and at each step the wrong party's request
// is checked to fail before the right party's succeeds.
TEST_F(ProjectsTest, PostedProjectThroughApplicationHireAcceptCompletionAndRatings) {
  Parties p = parties();
  std::string talentId = std::to_string(p.talent.id);
  // Without a card on file and without a token the post is refused.
  EXPECT_TRUE(isFailure(post("booking/create", {{"token", p.client.token},
                                                {"demander_id", std::to_string(p.client.id)},
                                                {"category_id", "1"},
                                                {"budget", "500"},
                                                {"due_date", "1.0"},
                                                {"title", "T"},
                                                {"description", "D"},
                                                {"skills", "S"},
                                                {"zip", "10001"},
                                                {"stripe_token", "(null)"}})));
  // A fresh card token pays for the post, unlike the "(null)" attempt above, which is refused.
  std::int64_t booking = postProject(p.client, cardToken());
  ASSERT_GT(booking, 0);

  // The open project shows on the client in the search, and in both parties' lists once applied.
  Json search = get("users/search_users",
                    {{"lat", "40.750742"}, {"lon", "-73.996530"}, {"radius", "80.5"}, {"type", "demander"}});
  ASSERT_TRUE(isSuccess(search));
  // The search for demanders near the project returns exactly one user, the client, with the new
  // project first among its open bookings.
  ASSERT_EQ(search["response"].size(), 1u);
  EXPECT_EQ(search["response"][0]["open_bookings"][0]["id"], booking);

  // A client cannot apply to its own project.
  EXPECT_TRUE(isFailure(post("booking/add_applicant",
                             act(p.client, booking, {{"applicant_id", std::to_string(p.client.id)}}))));
  ASSERT_TRUE(isSuccess(post("booking/add_applicant", act(p.talent, booking, {{"applicant_id", talentId}}))));
  // A second application by the same talent is refused, so each applicant is listed once.
  EXPECT_TRUE(isFailure(post("booking/add_applicant", act(p.talent, booking, {{"applicant_id", talentId}}))));
  // Applying in someone else's name is refused.
  EXPECT_TRUE(
      isFailure(post("booking/add_applicant", act(p.stranger, booking, {{"applicant_id", talentId}}))));

  // Only the demander hires; only the hired talent accepts.
  EXPECT_TRUE(isFailure(
      post("booking/hire_applicant", act(p.stranger, booking, {{"applicant_id", talentId}, {"ica", "1"}}))));
  // The hire passes ica as "1", and the list below reports the applicant's ica as true.
  ASSERT_TRUE(isSuccess(
      post("booking/hire_applicant", act(p.client, booking, {{"applicant_id", talentId}, {"ica", "1"}}))));
  EXPECT_TRUE(isFailure(post("booking/accept_project",
                             act(p.stranger, booking, {{"applicant_id", std::to_string(p.stranger.id)}}))));
  // Completion requires the hired talent's acceptance first.
  EXPECT_TRUE(isFailure(post("booking/complete", act(p.client, booking))));  // not accepted yet
  ASSERT_TRUE(
      isSuccess(post("booking/accept_project", act(p.talent, booking, {{"applicant_id", talentId}}))));

  // From the talent's side, the list holds one envelope with the provider, demander, booking and
  // applicants, the hired applicant first.
  Json list = get("bookings/list_all_bookings", {{"user_id", talentId}, {"token", p.talent.token}});
  ASSERT_TRUE(isSuccess(list));
  ASSERT_EQ(list["response"].size(), 1u);
  const Json& envelope = list["response"][0];
  EXPECT_EQ(envelope["provider"]["id"], p.talent.id);
  EXPECT_EQ(envelope["demander"]["id"], p.client.id);
  EXPECT_EQ(envelope["booking"]["accepted"], true);
  EXPECT_TRUE(envelope["booking"]["date_reviewed_demander"].is_null());
  EXPECT_EQ(envelope["applicants"][0]["demander_status"], "accepted");
  EXPECT_EQ(envelope["applicants"][0]["ica"], true);

  // Once accepted and before completion, the talent's stats show 500 unpaid and one current
  // provided booking.
  Json held = get("stats/show", {{"user_id", talentId}, {"token", p.talent.token}, {"timeframe", "28"}});
  EXPECT_DOUBLE_EQ(held["response"]["unpaid"].get<double>(), 500.0);
  EXPECT_EQ(held["response"]["provided_bookings_current"], 1);

  // Only the demander completes; completion releases the held charge.
  EXPECT_TRUE(isFailure(post("booking/complete", act(p.talent, booking))));
  Json done = post("booking/complete", act(p.client, booking));
  ASSERT_TRUE(isSuccess(done));
  EXPECT_EQ(done["response"]["completed"], true);
  EXPECT_EQ(done["response"]["paid"], true);
  // After completion the 500 moves from unpaid to paid. The stats array has as many entries as the
  // timeframe value, 365 here.
  Json paid = get("stats/show", {{"user_id", talentId}, {"token", p.talent.token}, {"timeframe", "365"}});
  EXPECT_DOUBLE_EQ(paid["response"]["unpaid"].get<double>(), 0.0);
  EXPECT_DOUBLE_EQ(paid["response"]["paid"].get<double>(), 500.0);
  EXPECT_EQ(paid["response"]["stats"].size(), 365u);

  // Ratings: each side rates the other once, within range.
  EXPECT_TRUE(
      isFailure(post("booking/rate_provider", act(p.talent, booking, {{"rate", "5"}, {"review", "me"}}))));
  // A rate of 6 is refused, so ratings above 5 are out of range. The talent's attempt just before
  // it fails because only the demander rates the provider.
  EXPECT_TRUE(
      isFailure(post("booking/rate_provider", act(p.client, booking, {{"rate", "6"}, {"review", "x"}}))));
  Json rated =
      post("booking/rate_provider", act(p.client, booking, {{"rate", "4"}, {"review", "Great work"}}));
  ASSERT_TRUE(isSuccess(rated));
  // The booking reply gives the review date as a number, while get_reviews below gives it as a
  // string.
  EXPECT_EQ(rated["response"]["rate_provider"], 4);
  EXPECT_TRUE(rated["response"]["date_reviewed_provider"].is_number());
  // A second rating of the same provider is refused even with a valid rate.
  EXPECT_TRUE(
      isFailure(post("booking/rate_provider", act(p.client, booking, {{"rate", "1"}, {"review", "again"}}))));
  // Each side rates only the other: the client cannot rate the demander, and the talent can, with
  // an empty review.
  EXPECT_TRUE(
      isFailure(post("booking/rate_demander", act(p.client, booking, {{"rate", "5"}, {"review", ""}}))));
  ASSERT_TRUE(
      isSuccess(post("booking/rate_demander", act(p.talent, booking, {{"rate", "5"}, {"review", ""}}))));

  // The talent's reviews hold the one review from the client, given with the demander's name and
  // text.
  Json reviews = get("user/get_reviews", {{"user_id", talentId}});
  ASSERT_EQ(reviews["response"].size(), 1u);
  EXPECT_EQ(reviews["response"][0]["demander"], "Carl Client");
  EXPECT_EQ(reviews["response"][0]["review_provider"], "Great work");
  EXPECT_TRUE(reviews["response"][0]["date_reviewed_provider"].is_string());

  // An accepted, completed project's talent cannot delete it; its demander can delete a finished one.
  EXPECT_TRUE(isFailure(post("booking/destroy", act(p.talent, booking))));
}

// A direct hire names its provider at creation, so it starts pending, and only that talent may
// reject it.
TEST_F(ProjectsTest, DirectHireIsToldApartByProviderAndOnlyItsTalentDecides) {
  Parties p = parties();
  std::string card = cardToken();
  Fields hire = directHire(p, card);
  Json created = post("booking/create", hire);
  ASSERT_TRUE(isSuccess(created));
  // The id is read as a number, so the test stops here if the reply lacks it.
  std::int64_t booking = created["response"]["id"];
  EXPECT_EQ(created["response"]["status"], "pending");

  // A talent cannot hire, and nobody hires a client.
  Fields talentHires = hire;
  // The stranger becomes the hirer, with both its id and its token, so the refusal comes from its
  // account type and not from a token mismatch.
  talentHires[0].second = std::to_string(p.stranger.id);
  talentHires[4].second = p.stranger.token;
  EXPECT_TRUE(isFailure(post("booking/create", talentHires)));

  // An outsider can neither reject nor delete the offer.
  EXPECT_TRUE(isFailure(post("booking/reject_project",
                             act(p.stranger, booking, {{"applicant_id", std::to_string(p.talent.id)}}))));
  EXPECT_TRUE(isFailure(post("booking/destroy", act(p.stranger, booking))));
  ASSERT_TRUE(isSuccess(post("booking/reject_project",
                             act(p.talent, booking, {{"applicant_id", std::to_string(p.talent.id)}}))));
  Json list = get("bookings/list_all_bookings",
                  {{"user_id", std::to_string(p.client.id)}, {"token", p.client.token}});
  // The client's list shows the rejection, and its demander then deletes the booking, leaving the
  // list empty.
  EXPECT_EQ(list["response"][0]["booking"]["rejected"], true);
  ASSERT_TRUE(isSuccess(post("booking/destroy", act(p.client, booking))));
  list = get("bookings/list_all_bookings",
             {{"user_id", std::to_string(p.client.id)}, {"token", p.client.token}});
  EXPECT_TRUE(list["response"].empty());
}

// Each case spoils one field of an otherwise valid project form, and every create must be refused.
TEST_F(ProjectsTest, BadProjectParameters) {
  Parties p = parties();
  std::string id = std::to_string(p.client.id);
  struct Case {
    const char* what;
    const char* name;
    std::string value;
  };
  // 99999999999999999999 is above the largest signed 64-bit value of about 9.22e18. The title case
  // is 5000 characters long.
  std::vector<Case> cases = {
      {"budget not a number", "budget", "lots"},         {"negative budget", "budget", "-5"},
      {"huge budget", "budget", "99999999999999999999"}, {"due date a word", "due_date", "tomorrow"},
      {"huge title", "title", std::string(5000, 't')},   {"provider not an id", "provider_id", "1 OR 1=1"}};
  for (const auto& c : cases) {
    // Every case name appears in this form, so each iteration changes exactly one field. Each
    // iteration also uses a fresh card token.
    Fields f{{"token", p.client.token},
             {"demander_id", id},
             {"provider_id", std::to_string(p.talent.id)},
             {"title", "T"},
             {"budget", "10"},
             {"due_date", "1900000000"},
             {"description", "D"},
             {"stripe_token", cardToken()}};
    for (auto& [n, v] : f)
      if (n == c.name) v = c.value;
    // The case's label names which bad value was accepted if the create succeeds.
    EXPECT_TRUE(isFailure(post("booking/create", f))) << c.what;
  }
  // Completion is refused both for a booking id that does not exist and for a body with no
  // booking_id.
  EXPECT_TRUE(isFailure(post("booking/complete", {{"token", p.client.token}, {"booking_id", "424242"}})));
  EXPECT_TRUE(isFailure(post("booking/complete", {{"token", p.client.token}})));
}

// Each party's list shows only its own payment identifier: the talent sees its recipient id, the
// client its customer id, and neither sees the other's.
TEST_F(ProjectsTest, TheViewersOwnEntryCarriesItsPaymentIdentifiers) {
  // The talent's projects list tells whether a payout account is on file before an acceptance.
  Parties p = parties();
  // The talent saves a payout account before the direct hire, so its entry has a recipient id to
  // show.
  ASSERT_TRUE(isSuccess(post("user/set_bank_account", {{"user_id", std::to_string(p.talent.id)},
                                                       {"token", p.talent.token},
                                                       {"name", "Tara Talent"},
                                                       {"type", "individual"},
                                                       {"routing_number", "110000000"},
                                                       {"account_number", "000123456789"}})));
  ASSERT_TRUE(isSuccess(post("booking/create", directHire(p, cardToken()))));
  Json mine = get("bookings/list_all_bookings",
                  {{"user_id", std::to_string(p.talent.id)}, {"token", p.talent.token}});
  ASSERT_EQ(mine["response"].size(), 1u);
  // Seen by the talent, the provider side carries stripe_recipient_id and the demander side omits
  // stripe_customer_id.
  EXPECT_TRUE(mine["response"][0]["provider"]["stripe_recipient_id"].is_string());
  EXPECT_FALSE(mine["response"][0]["demander"].contains("stripe_customer_id"));
  Json theirs = get("bookings/list_all_bookings",
                    {{"user_id", std::to_string(p.client.id)}, {"token", p.client.token}});
  // Seen by the client, the sides are reversed.
  EXPECT_FALSE(theirs["response"][0]["provider"].contains("stripe_recipient_id"));
  EXPECT_TRUE(theirs["response"][0]["demander"]["stripe_customer_id"].is_string());
}

// Once the talent deletes its account, its bookings can no longer be completed or rated, only
// deleted by the client.
TEST_F(ProjectsTest, ProjectsOfATalentWhoLeftCanOnlyBeDeleted) {
  Parties p = parties();
  // Creates a direct hire and has the talent accept it. Returns 0 if the create reply has no id,
  // in which case the accept check fails.
  auto hire = [&] {
    Json created = post("booking/create", directHire(p, cardToken()));
    std::int64_t booking = created["response"].value("id", std::int64_t{0});
    EXPECT_TRUE(isSuccess(post("booking/accept_project",
                               act(p.talent, booking, {{"applicant_id", std::to_string(p.talent.id)}}))));
    return booking;
  };
  // running stays accepted, and finished is completed before the talent leaves.
  std::int64_t running = hire(), finished = hire();
  ASSERT_TRUE(isSuccess(post("booking/complete", act(p.client, finished))));
  // The talent deletes its own account with its own token.
  ASSERT_TRUE(
      isSuccess(post("user/destroy", {{"user_id", std::to_string(p.talent.id)}, {"token", p.talent.token}})));

  // Completing or rating would pay or rate nobody: readable refusals, and the projects can go.
  EXPECT_TRUE(isFailure(post("booking/complete", act(p.client, running))));
  // Rating the departed provider is refused, as is completing the running project just above.
  EXPECT_TRUE(
      isFailure(post("booking/rate_provider", act(p.client, finished, {{"rate", "5"}, {"review", ""}}))));
  // Both bookings can still be deleted by their demander.
  EXPECT_TRUE(isSuccess(post("booking/destroy", act(p.client, running))));
  EXPECT_TRUE(isSuccess(post("booking/destroy", act(p.client, finished))));
}
