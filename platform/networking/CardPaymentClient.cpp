/*
 * Turns a typed card into a single-use token or a readable error. createTokenWithCard sends the
 * card only to an https token address, or to a plain http address on a loopback host, and gives up
 * before sending on any other address. It POSTs the card as a form body with the publishable key
 * as a bearer token through the shared transport, and readAnswer turns what comes back into a
 * result. The completion is wrapped so that it is skipped once a given context object has been
 * destroyed.
 */
#include "platform/networking/CardPaymentClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include "platform/networking/HttpTransport.h"
#include "platform/storage/Settings.h"
#include "platform/system/PercentEncoding.h"

namespace halvery {

namespace {

const QString kUnreadable = QStringLiteral("The card could not be checked. Please try again.");

}  // namespace

CardPaymentClient::CardPaymentClient(const QUrl& tokenURL, const QString& publishableKey,
                                     std::shared_ptr<HttpTransport> transport)
    : m_tokenURL(tokenURL), m_publishableKey(publishableKey), m_transport(std::move(transport)) {
  if (!m_transport) m_transport = std::make_shared<NetworkTransport>();
}

CardPaymentClient::~CardPaymentClient() = default;

std::unique_ptr<CardPaymentClient> CardPaymentClient::withSettings(const Settings& settings,
                                                                   const QUrl& backendBaseURL,
                                                                   std::shared_ptr<HttpTransport> transport) {
  // Each setting falls back on its own: a set address with an empty key keeps that address and
  // takes the default key.
  const Settings fallback = Settings::defaults(backendBaseURL);
  const QUrl address =
      settings.paymentTokenURL.isEmpty() ? fallback.paymentTokenURL : settings.paymentTokenURL;
  const QString key = settings.paymentPublishableKey.isEmpty() ? fallback.paymentPublishableKey
                                                               : settings.paymentPublishableKey;
  return std::make_unique<CardPaymentClient>(address, key, std::move(transport));
}

QByteArray CardPaymentClient::requestBody(const Card& card) {
  return formEncoded({{QStringLiteral("card[number]"), card.number},
                      {QStringLiteral("card[cvc]"), card.cvc},
                      {QStringLiteral("card[exp_month]"), QString::number(card.expiryMonth)},
                      {QStringLiteral("card[exp_year]"), QString::number(card.expiryYear)}})
      .toLatin1();
}

CardTokenResult CardPaymentClient::readAnswer(const HttpResult& answer) {
  // A transport failure is passed on in the transport's own words, without looking at the status
  // or the body.
  if (!answer.error.isEmpty()) return {std::nullopt, answer.error};
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(answer.body, &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isObject())
    return {std::nullopt, kUnreadable};
  const QJsonObject object = document.object();
  const QJsonValue error = object.value(QStringLiteral("error"));
  // An error object wins even beside a 2xx status; a blank message becomes the generic text.
  if (error.isObject()) {
    const QString message = error.toObject().value(QStringLiteral("message")).toString().trimmed();
    return {std::nullopt, message.isEmpty() ? kUnreadable : message};
  }
  const QString id = object.value(QStringLiteral("id")).toString();
  // Both a 2xx status and a non-empty id are needed: a 200 with no id still fails as unreadable.
  if (answer.statusCode < 200 || answer.statusCode > 299 || id.isEmpty()) return {std::nullopt, kUnreadable};
  // A missing card object or field leaves the brand or the last four digits empty, not an error.
  const QJsonObject card = object.value(QStringLiteral("card")).toObject();
  return {CardToken{id, card.value(QStringLiteral("brand")).toString(),
                    card.value(QStringLiteral("last4")).toString()},
          QString()};
}

void CardPaymentClient::createTokenWithCard(const Card& card, QObject* context, Completion completion) {
  // hasContext keeps apart a call with no context, whose completion always runs, from a destroyed
  // context, whose QPointer has gone null.
  const bool hasContext = context != nullptr;
  QPointer<QObject> guard(context);
  auto answer = [hasContext, guard, completion = std::move(completion)](const CardTokenResult& result) {
    if (hasContext && !guard) return;
    if (completion) completion(result);
  };
  // Card details go only to a service reached over https (or on this machine).
  const bool secure = m_tokenURL.scheme() == u"https" ||
                      (m_tokenURL.scheme() == u"http" && isLoopbackHost(m_tokenURL.host()));
  if (!m_tokenURL.isValid() || !secure) {
    // Deferred to the event loop, so the completion never runs inside this call, just as with a
    // network answer.
    QTimer::singleShot(0, [answer] {
      answer({std::nullopt, QStringLiteral("The card service cannot be reached safely. Please check the "
                                           "payment settings.")});
    });
    return;
  }
  QNetworkRequest request(m_tokenURL);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
  request.setRawHeader("Authorization", "Bearer " + m_publishableKey.toUtf8());
  // This timeout counts only silence on the connection, not the whole exchange.
  request.setTransferTimeout(kTimeoutMs);
  // The card's numbers go to the service's own address only, never on to where a redirect points.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  m_transport->send(request, "POST", requestBody(card),
                    [answer](const HttpResult& result) { answer(readAnswer(result)); });
}

}  // namespace halvery
