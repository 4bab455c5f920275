#pragma once
// The card-payment service's client: a card in, a single-use card token or a
// readable error out. It asks the service's token address (a setting) with the
// publishable key (a setting) over POST, so that card details never travel in
// an address, and it writes nothing to the log.

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace halvery {

class HttpTransport;
struct HttpResult;
struct Settings;

// A card as a person typed it; the expiry month (1 to 12) and year (four
// digits) come from a picked date.
struct Card {
  QString number;
  QString cvc;
  int expiryMonth = 0;
  int expiryYear = 0;
};

struct CardToken {
  QString tokenId;  // what the backend is given as "stripe_token"
  QString brand;
  QString last4;
};

// The token, or the readable description of why there is none.
struct CardTokenResult {
  std::optional<CardToken> token;
  QString error;
};

class CardPaymentClient {
 public:
  using Completion = std::function<void(const CardTokenResult& result)>;

  static constexpr int kTimeoutMs = 30000;

  // Without a transport the client makes its own on the network.
  CardPaymentClient(const QUrl& tokenURL, const QString& publishableKey,
                    std::shared_ptr<HttpTransport> transport = nullptr);
  ~CardPaymentClient();

  // From the settings; an empty address or key means the backend's stand-in
  // at `backendBaseURL` with the default key.
  static std::unique_ptr<CardPaymentClient> withSettings(const Settings& settings, const QUrl& backendBaseURL,
                                                         std::shared_ptr<HttpTransport> transport = nullptr);

  QUrl tokenURL() const { return m_tokenURL; }

  // Asks for a single-use token. The completion runs later on the main thread,
  // once, and not at all once `context` (when given) is gone.
  void createTokenWithCard(const Card& card, QObject* context, Completion completion);

  // The form body of a token request.
  static QByteArray requestBody(const Card& card);
  // What a token answer says.
  static CardTokenResult readAnswer(const HttpResult& answer);

 private:
  QUrl m_tokenURL;
  QString m_publishableKey;
  std::shared_ptr<HttpTransport> m_transport;
};

}  // namespace halvery
