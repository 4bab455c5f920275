#pragma once
// The small screens that the settings screen leads to: about (FAQ, privacy,
// contact, web site), the FAQ and privacy texts, and sharing. None has the home
// menu; each returns with its back button.

#include <QString>

#include "app/HVViewController.h"

class QAbstractButton;
class QLabel;
class QTextBrowser;

// The base of the three: no home menu, a title and a back button that pops.
class HVInfoViewController : public HVViewController {
  Q_OBJECT

 public:
  void viewDidLoad() override;
  void layoutHomeMenu() override {}
  void backPressed();

  QLabel* titleLabel() const { return m_titleLabel; }
  QAbstractButton* backButton() const { return m_backButton; }
  // The about and share screens' logo and copyright line; null on the others.
  QLabel* copyrightLabel() const { return m_copyrightLabel; }
  QWidget* logoView() const { return m_logoView; }

 protected:
  HVInfoViewController(HVContext& context, QString title)
      : HVViewController(context), m_title(std::move(title)) {}
  // "Error" with the message and "OK".
  void showError(const QString& message);
  void addLogoAndCopyright();

 private:
  QString m_title;
  QLabel* m_titleLabel = nullptr;
  QAbstractButton* m_backButton = nullptr;
  QLabel* m_copyrightLabel = nullptr;
  QWidget* m_logoView = nullptr;
};

class HVAboutViewController : public HVInfoViewController {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("HVAboutViewController");

  explicit HVAboutViewController(HVContext& context);
  void viewDidLoad() override;

  void faqPressed();
  void privacyPressed();
  void contactPressed();
  void linkPressed();

  QPushButton* faqButton() const { return m_faqButton; }
  QPushButton* contactButton() const { return m_contactButton; }
  QPushButton* privacyButton() const { return m_privacyButton; }
  QPushButton* websiteButton() const { return m_websiteButton; }

 private:
  // Pushes the FAQ and privacy screen in one of its modes.
  void openPrivacyScreen(bool faq);

  QPushButton* m_faqButton = nullptr;
  QPushButton* m_contactButton = nullptr;
  QPushButton* m_privacyButton = nullptr;
  QPushButton* m_websiteButton = nullptr;
};

class HVPrivacyViewController : public HVInfoViewController {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("HVPrivacyViewController");

  explicit HVPrivacyViewController(HVContext& context);
  void viewDidLoad() override;

  // The opener calls one of them before pushing the screen.
  void showFAQ() { m_shouldShowFAQ = true; }
  void showPrivacy() { m_shouldShowPrivacy = true; }
  // Sets the questions of the FAQ text in bold, each at its first occurrence.
  void boldenFAQText();

  QTextBrowser* privacyTextView() const { return m_privacyTextView; }
  QTextBrowser* faqTextView() const { return m_faqTextView; }

 private:
  bool m_shouldShowFAQ = false;
  bool m_shouldShowPrivacy = false;
  QTextBrowser* m_privacyTextView = nullptr;
  QTextBrowser* m_faqTextView = nullptr;
};

class HVShareViewController : public HVInfoViewController {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("HVShareViewController");

  explicit HVShareViewController(HVContext& context);
  void viewDidLoad() override;

  void facebookPressed();
  void twitterPressed();
  void smsPressed();
  void emailPressed();

  QWidget* shareButtonsView() const { return m_shareButtonsView; }
  QAbstractButton* facebookButton() const { return m_facebookButton; }
  QAbstractButton* twitterButton() const { return m_twitterButton; }
  QAbstractButton* smsButton() const { return m_smsButton; }
  QAbstractButton* mailButton() const { return m_mailButton; }

 private:
  void share(bool facebook);

  QWidget* m_shareButtonsView = nullptr;
  QAbstractButton* m_facebookButton = nullptr;
  QAbstractButton* m_twitterButton = nullptr;
  QAbstractButton* m_smsButton = nullptr;
  QAbstractButton* m_mailButton = nullptr;
};
