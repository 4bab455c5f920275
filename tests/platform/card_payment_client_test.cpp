// The card-payment client against the backend's card-token stand-in on
// loopback: tokens, the service's readable refusals, and where card details go.

#include <gtest/gtest.h>

#include <QDate>
#include <QObject>

#include <memory>
#include <optional>

#include "common/BackendProcess.h"
#include "common/BackendSuite.h"
#include "common/HostileServer.h"
#include "common/TestSupport.h"
#include "platform/networking/CardPaymentClient.h"
#include "platform/networking/HttpTransport.h"
#include "platform/storage/Settings.h"

using halvery::Card;
using halvery::CardPaymentClient;
using halvery::CardTokenResult;

namespace {

class CardPaymentClientTest : public halvery_test::BackendSuite<BackendProcess::Options{.dev = true}> {
 protected:
  static QUrl tokenURL() { return QUrl(backend->baseUrl() + QStringLiteral("/dev/stripe/v1/tokens")); }

  static CardTokenResult ask(CardPaymentClient& client, const Card& card) {
    // The answer stays empty until the callback fills it. If waitUntil gives up, the failure is
    // recorded and value_or hands back a default result, so the test goes on without throwing
    // bad_optional_access. No context object is passed here.
    std::optional<CardTokenResult> answer;
    client.createTokenWithCard(card, nullptr, [&](const CardTokenResult& result) { answer = result; });
    EXPECT_TRUE(halvery_test::waitUntil([&] { return answer.has_value(); }));
    return answer.value_or(CardTokenResult{});
  }

  const int nextYear = QDate::currentDate().year() + 1;
};

}  // namespace

TEST_F(CardPaymentClientTest, AGoodCardGivesATokenAndRefusalsTheirReadableDescription) {
  CardPaymentClient client(tokenURL(), QStringLiteral("pk_test_halvery_local"));
  const CardTokenResult good =
      ask(client, {QStringLiteral("4242 4242 4242 4242"), QStringLiteral("123"), 4, nextYear});
  // ASSERT rather than EXPECT, because the lines after it dereference the token.
  ASSERT_TRUE(good.token) << good.error.toStdString();
  EXPECT_TRUE(good.token->tokenId.startsWith(QStringLiteral("tok_")));
  EXPECT_EQ(good.token->brand, QStringLiteral("Visa"));
  EXPECT_EQ(good.token->last4, QStringLiteral("4242"));
  EXPECT_TRUE(good.error.isEmpty());

  // Each refused card differs from the good one in one field. An empty number gets the same text
  // as a wrong check digit. Month 0 with year 0 is expected to be reported as a bad month, not as
  // expired.
  const struct {
    Card card;
    const char* error;
  } refusals[] = {
      {{"4000000000000002", "123", 4, nextYear}, "Your card was declined."},
      {{"4242424242424241", "123", 4, nextYear}, "Your card number is incorrect."},
      {{"", "123", 4, nextYear}, "Your card number is incorrect."},
      {{"4242424242424242", "12", 4, nextYear}, "Your card's security code is invalid."},
      {{"4242424242424242", "123", 1, 2020}, "Your card has expired."},
      {{"4242424242424242", "123", 0, 0}, "Your card's expiration month is invalid."},
  };
  // One client serves every request in turn, so an earlier refusal must leave nothing behind for
  // the next.
  for (const auto& r : refusals) {
    const CardTokenResult answer = ask(client, r.card);
    EXPECT_FALSE(answer.token) << r.error;
    EXPECT_EQ(answer.error, QString::fromUtf8(r.error));
  }
}

TEST_F(CardPaymentClientTest, CardDetailsTravelOnlyInThePostBodyWithTheKey) {
  // The recording transport keeps each request the client hands it. Exactly one is expected.
  auto transport = std::make_shared<halvery_test::RecordingTransport>();
  CardPaymentClient client(tokenURL(), QStringLiteral("pk_test_halvery_local"), transport);
  ask(client, {QStringLiteral("4242424242424242"), QStringLiteral("987"), 12, nextYear});
  ASSERT_EQ(transport->sent.size(), 1u);
  const auto& sent = transport->sent.front();
  EXPECT_EQ(sent.method, "POST");
  // No query string on the URL, and the four card fields in this exact order as form parameters:
  // the number is not in the address.
  EXPECT_FALSE(sent.url.hasQuery());
  EXPECT_EQ(sent.parameters(),
            (QList<QPair<QString, QString>>{{"card[number]", "4242424242424242"},
                                            {"card[cvc]", "987"},
                                            {"card[exp_month]", "12"},
                                            {"card[exp_year]", QString::number(nextYear)}}));

  // With an empty key the request still goes out. The service's own refusal text comes back as the
  // error.
  CardPaymentClient keyless(tokenURL(), QString());
  EXPECT_EQ(ask(keyless, {QStringLiteral("4242424242424242"), QStringLiteral("123"), 4, nextYear}).error,
            QStringLiteral("You did not provide an API key."));
}

// A plain-http address that is not loopback fails before anything reaches the transport, yet still
// calls back with a non-empty error.
TEST_F(CardPaymentClientTest, AnAddressOffThisMachineMustBeHttps) {
  auto transport = std::make_shared<halvery_test::RecordingTransport>();
  CardPaymentClient client(QUrl(QStringLiteral("http://payments.example/v1/tokens")), QStringLiteral("pk"),
                           transport);
  const CardTokenResult answer =
      ask(client, {QStringLiteral("4242424242424242"), QStringLiteral("123"), 4, nextYear});
  EXPECT_FALSE(answer.token);
  EXPECT_FALSE(answer.error.isEmpty());
  EXPECT_TRUE(transport->sent.empty());
}

// Empty settings fall back to the dev token path under the backend's address. That client is then
// asked for a real token to show the fallback works end to end. Settings that name an https
// address keep it unchanged.
TEST_F(CardPaymentClientTest, SettingsChooseAddressAndKeyElseTheBackendsStandIn) {
  const QUrl backendURL(backend->baseUrl());
  halvery::Settings empty;
  EXPECT_EQ(CardPaymentClient::withSettings(empty, backendURL)->tokenURL(), tokenURL());
  const auto standIn = CardPaymentClient::withSettings(empty, backendURL);
  EXPECT_TRUE(ask(*standIn, {QStringLiteral("4242424242424242"), QStringLiteral("123"), 4, nextYear}).token);

  halvery::Settings chosen;
  chosen.paymentTokenURL = QUrl(QStringLiteral("https://api.payments.example/v1/tokens"));
  chosen.paymentPublishableKey = QStringLiteral("pk_live_0123456789abcdefghijklmn");
  EXPECT_EQ(CardPaymentClient::withSettings(chosen, backendURL)->tokenURL(), chosen.paymentTokenURL);
}

// The context is destroyed right after the request starts. Waiting until the transport has
// answered that path once proves the reply arrived, so an unset flag means the callback was
// dropped, not merely late.
TEST_F(CardPaymentClientTest, NoAnswerOnceItsContextIsGone) {
  auto transport = std::make_shared<halvery_test::RecordingTransport>();
  CardPaymentClient client(tokenURL(), QStringLiteral("pk_test_halvery_local"), transport);
  auto context = std::make_unique<QObject>();
  bool answered = false;
  client.createTokenWithCard({QStringLiteral("4242424242424242"), QStringLiteral("123"), 4, nextYear},
                             context.get(), [&](const CardTokenResult&) { answered = true; });
  context.reset();
  EXPECT_TRUE(halvery_test::waitUntil(
      [&] { return transport->answeredTo(QStringLiteral("dev/stripe/v1/tokens")) == 1; }));
  EXPECT_FALSE(answered);
}

// readAnswer turns a raw result (transport error text, status, body) into a result with a token or
// an error, never both. HTML, JSON without an id, an id under status 500, or a blank message all
// give a fallback text.
TEST(CardTokenAnswer, WhatTheServiceSaysIsReadOrAPlainErrorTakesItsPlace) {
  const struct {
    halvery::HttpResult answer;
    bool token;
    const char* error;  // empty: any readable text
  } cases[] = {
      {{QString(), 200, R"({"id": "tok_1", "card": {"brand": "Visa", "last4": "4242"}})"}, true, ""},
      {{QStringLiteral("Could not connect to the server."), 0, {}},
       false,
       "Could not connect to the server."},
      {{QString(), 402, R"({"error": {"message": "Your card was declined."}})"},
       false,
       "Your card was declined."},
      {{QString(), 200, "<html>"}, false, ""},
      {{QString(), 200, R"({"object": "token"})"}, false, ""},
      {{QString(), 500, R"({"id": "tok_1"})"}, false, ""},
      {{QString(), 402, R"({"error": {"message": "  "}})"}, false, ""},
  };
  for (const auto& c : cases) {
    const CardTokenResult result = CardPaymentClient::readAnswer(c.answer);
    EXPECT_EQ(result.token.has_value(), c.token) << c.answer.body.toStdString();
    EXPECT_EQ(result.error.isEmpty(), c.token) << c.answer.body.toStdString();
    if (*c.error) {
      EXPECT_EQ(result.error, QString::fromUtf8(c.error));
    }
  }
}

// A 307 keeps the method and body, so following it would carry the card fields on. The far server
// receiving nothing shows the redirect is not followed, and the caller gets an error instead.
TEST_F(CardPaymentClientTest, CardNumbersAreNotSentOnToWhereARedirectPoints) {
  halvery_test::HostileServer elsewhere(backend->baseUrl());
  halvery_test::HostileServer service(backend->baseUrl());
  service.set("/dev/stripe/v1/tokens", halvery_test::HostileServer::redirectTo(elsewhere.baseURL(), 307));
  CardPaymentClient client(QUrl(service.baseURL() + QStringLiteral("/dev/stripe/v1/tokens")),
                           QStringLiteral("pk_test_halvery_local"));
  const CardTokenResult answer =
      ask(client, {QStringLiteral("4242424242424242"), QStringLiteral("123"), 4, nextYear});
  EXPECT_FALSE(answer.token);
  EXPECT_FALSE(answer.error.isEmpty());
  EXPECT_EQ(elsewhere.received().size(), 0u);
}
