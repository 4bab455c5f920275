#pragma once
// The phone's mail and text-message composers and its social share sheets, on a
// desktop: each hands its message to the program the desktop has for it (the
// mail client through a mailto: address, the browser through the network's web
// share address), by QDesktopServices::openUrl. Tests record what would open
// with QDesktopServices::setUrlHandler. Nothing here waits for the person: what
// happens after the hand-off is the other program's business.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace halvery {

// Opens an address with the desktop's program for its scheme; false when the
// desktop has none (no browser, no mail client) or the address is not valid.
bool openURL(const QUrl& url);

class MailComposer {
 public:
  // A desktop always has the mailto: hand-off; whether a mail client takes it
  // shows only when the message is presented.
  static bool canSendMail() { return true; }

  void setToRecipients(const QStringList& recipients) { m_recipients = recipients; }
  void setSubject(const QString& subject) { m_subject = subject; }
  // The desktop hand-off carries plain text only.
  void setMessageBody(const QString& body) { m_body = body; }

  // The message as a mailto: address: recipients joined by ",", subject and
  // body percent-encoded (line breaks as CR LF).
  QUrl mailtoURL() const;
  // Hands the message to the mail client; false when none took it.
  bool present() const { return openURL(mailtoURL()); }

 private:
  QStringList m_recipients;
  QString m_subject;
  QString m_body;
};

class MessageComposer {
 public:
  // A desktop cannot send text messages.
  static bool canSendText() { return false; }
};

class ShareSheet {
 public:
  enum class ServiceType { Facebook, Twitter };

  explicit ShareSheet(ServiceType service) : m_service(service) {}

  void setInitialText(const QString& text) { m_text = text; }
  void addURL(const QUrl& url) { m_url = url; }

  // The network's web share address carrying the text and the address.
  QUrl shareURL() const;
  // Opens the share address in the browser; false when none took it.
  bool present() const { return openURL(shareURL()); }

 private:
  ServiceType m_service;
  QString m_text;
  QUrl m_url;
};

}  // namespace halvery
