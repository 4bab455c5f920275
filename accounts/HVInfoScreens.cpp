/*
 * Builds the about, FAQ/privacy and share screens on a common base that adds the background, a
 * centred title and a back button that pops the navigation stack. The about screen stacks four
 * button rows; it opens the web site or a mail composer, or pushes the FAQ/privacy screen in the
 * chosen mode. That screen loads both texts from Qt resources and shows one of them. The share
 * screen builds a two-by-two grid of service buttons. Whenever a platform helper cannot present
 * something, the screen reports it through the one error alert of the base.
 */
#include "accounts/HVInfoScreens.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>

#include "accounts/HVFAQ.h"
#include "accounts/HVScreenParts.h"
#include "app/HVContext.h"
#include "platform/screens/NavigationController.h"
#include "platform/system/Composers.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ScrollIndicator.h"

namespace {

// %1 is filled with the web site's host or with the service's name.
const QString kNoBrowserMessage = QStringLiteral("There is no web browser on this computer to open %1.");
const QString kNoMailMessage =
    QStringLiteral("There is no e-mail program on this computer to write the message.");
const QString kCannotSendTextMessage = QStringLiteral("This device cannot send text");

// The first button row starts here; the logo sits midway between the top band and it.
constexpr int kButtonsTop = 300;
constexpr int kButtonHeight = 44;
constexpr int kButtonSpacing = 10;

// Rows are 54 apart, so row 0 starts at y 300 and row 3 at y 462.
QRect buttonRow(int row) {
  return QRect(20, kButtonsTop + row * (kButtonHeight + kButtonSpacing), 280, kButtonHeight);
}

QString resourceText(const QString& name) {
  QFile file(QStringLiteral(":/texts/%1").arg(name));
  // A missing or unreadable resource gives an empty string, and the text view is left blank.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QTextBrowser* textView(QWidget* parent, const QString& text) {
  auto* view = new QTextBrowser(parent);
  // The height is taken from the parent now, so the parent must already have its final size.
  view->setGeometry(10, 75, 300, parent->height() - 85);
  view->setFrameShape(QFrame::NoFrame);
  // A click on a link does not replace the shown text with the link's target.
  view->setOpenLinks(false);
  // Read as the agreements are: dragged or flicked, with the thin bar while it moves.
  halvery::scrollLikeAPhone(view);
  view->setStyleSheet(QStringLiteral("QTextBrowser { background: rgba(255,255,255,0.3); color: black; }"));
  // With the viewport's fill off, the translucent stylesheet background lets the screen's
  // background show through.
  view->viewport()->setAutoFillBackground(false);
  // Plain text, so the FAQ page's bold ranges, found in toPlainText, line up with the document
  // positions.
  view->setPlainText(text);
  return view;
}

}  // namespace

// ----- the shared base

void HVInfoViewController::viewDidLoad() {
  HVViewController::viewDidLoad();
  // The background is added first; sibling widgets created later stack above it.
  HVScreenParts::addBackground(this);
  m_titleLabel = HVScreenParts::label(this, m_title, QRect(50, 25, 220, 40), 0, 18);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_backButton = HVScreenParts::imageButton(this, QStringLiteral("Back-Arrow"), QRect(5, 25, 40, 40),
                                            QStringLiteral("Back"));
  connect(m_backButton, &QAbstractButton::clicked, this, [this] { backPressed(); });
}

void HVInfoViewController::backPressed() {
  // Does nothing when the screen is not in a navigation stack.
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

void HVInfoViewController::showError(const QString& message) {
  // The alert has only an OK button and is parented to the top-level window, not to this screen.
  auto* alert =
      new halvery::AlertView(QStringLiteral("Error"), message, nullptr, QStringLiteral("OK"), {}, window());
  alert->show();
}

void HVInfoViewController::addLogoAndCopyright() {
  m_logoView = HVScreenParts::imageView(this, QStringLiteral("HV-Logo"), QRect(0, 0, 150, 134));
  // The label is pinned 34 px above the bottom across the full width, using the size the screen
  // has when this runs.
  m_copyrightLabel = HVScreenParts::label(this, QStringLiteral("\u00a9 Halvery. All rights reserved."),
                                          QRect(0, height() - 34, width(), 20), 0, 12);
  m_copyrightLabel->setAlignment(Qt::AlignCenter);
}

// ----- about

HVAboutViewController::HVAboutViewController(HVContext& context)
    : HVInfoViewController(context, QStringLiteral("About")) {}

void HVAboutViewController::viewDidLoad() {
  HVInfoViewController::viewDidLoad();
  addLogoAndCopyright();
  m_websiteButton = HVScreenParts::textButton(this, QStringLiteral("Visit Our Website"), buttonRow(0));
  m_faqButton = HVScreenParts::textButton(this, QStringLiteral("FAQ"), buttonRow(1));
  m_privacyButton = HVScreenParts::textButton(this, QStringLiteral("Privacy"), buttonRow(2));
  m_contactButton = HVScreenParts::textButton(this, QStringLiteral("Contact Us"), buttonRow(3));
  connect(m_websiteButton, &QPushButton::clicked, this, [this] { linkPressed(); });
  connect(m_faqButton, &QPushButton::clicked, this, [this] { faqPressed(); });
  connect(m_privacyButton, &QPushButton::clicked, this, [this] { privacyPressed(); });
  connect(m_contactButton, &QPushButton::clicked, this, [this] { contactPressed(); });
  // The logo is centred in the band from y 70 down to the first button's top, a band 230 high.
  HVScreenParts::centreInBand(logoView(), 70, width(), m_websiteButton->y() - 70);
}

void HVAboutViewController::openPrivacyScreen(bool faq) {
  // A null or non-privacy result ends the action without any message.
  auto* privacy =
      dynamic_cast<HVPrivacyViewController*>(instantiateScreen(HVPrivacyViewController::kIdentifier));
  if (!privacy) return;
  // The mode is set before the push because the screen's viewDidLoad reads these flags to choose
  // which text to show.
  if (faq) {
    privacy->showFAQ();
  } else {
    privacy->showPrivacy();
  }
  navigationController()->pushViewController(privacy, true);
}

void HVAboutViewController::faqPressed() {
  openPrivacyScreen(true);
}

void HVAboutViewController::privacyPressed() {
  openPrivacyScreen(false);
}

void HVAboutViewController::contactPressed() {
  // The check comes before any composer is built, so a machine without mail gets an alert.
  if (!halvery::MailComposer::canSendMail()) {
    showError(kCannotSendTextMessage);
    return;
  }
  halvery::MailComposer composer;
  composer.setToRecipients({context().settings.contactEmail});
  // present() returning false means the composer could not be shown.
  if (!composer.present()) showError(kNoMailMessage);
}

void HVAboutViewController::linkPressed() {
  // Only the host goes into the message, not the whole URL.
  if (!halvery::openURL(context().settings.webSiteURL))
    showError(kNoBrowserMessage.arg(context().settings.webSiteURL.host()));
}

// ----- FAQ and privacy

HVPrivacyViewController::HVPrivacyViewController(HVContext& context)
    : HVInfoViewController(context, QStringLiteral("Privacy")) {}

void HVPrivacyViewController::viewDidLoad() {
  HVInfoViewController::viewDidLoad();
  // The scene: the privacy text shown, the FAQ hidden.
  m_privacyTextView = textView(this, resourceText(QStringLiteral("privacy.txt")));
  m_faqTextView = textView(this, resourceText(QStringLiteral("faq.txt")));
  m_faqTextView->hide();
  // The two flags are applied in order, so if both were set, privacy wins because its block runs
  // last; with neither set, the privacy text shows under the title given at construction.
  if (m_shouldShowFAQ) {
    titleLabel()->setText(QStringLiteral("FAQ"));
    m_privacyTextView->hide();
    m_faqTextView->show();
  }
  if (m_shouldShowPrivacy) {
    titleLabel()->setText(QStringLiteral("Privacy"));
    m_privacyTextView->show();
    m_faqTextView->hide();
  }
  titleLabel()->setFont(halvery::appFont(0, 18));
  for (QTextBrowser* view : {m_privacyTextView, m_faqTextView})
    view->document()->setDefaultFont(halvery::appFont(0, 12));
  // This runs after the FAQ text is loaded, since it searches the view's plain text.
  boldenFAQText();
}

void HVPrivacyViewController::boldenFAQText() {
  QTextCharFormat bold;
  bold.setFont(halvery::appFont(5, 14));
  QTextCursor cursor(m_faqTextView->document());
  for (const HVFAQ::Range& range : HVFAQ::questionRanges(m_faqTextView->toPlainText())) {
    // The anchor is placed at the question's start, then the selection is extended to its end, so
    // setCharFormat touches only that question.
    cursor.setPosition(static_cast<int>(range.start));
    cursor.setPosition(static_cast<int>(range.start + range.length), QTextCursor::KeepAnchor);
    cursor.setCharFormat(bold);
  }
}

// ----- sharing

HVShareViewController::HVShareViewController(HVContext& context)
    : HVInfoViewController(context, QStringLiteral("Tell a Friend")) {}

void HVShareViewController::viewDidLoad() {
  HVInfoViewController::viewDidLoad();
  addLogoAndCopyright();

  m_shareButtonsView = new QWidget(this);
  // The ID selector keeps the green fill and border on this panel alone; a type selector would
  // also reach the child buttons.
  m_shareButtonsView->setObjectName(QStringLiteral("shareButtonsView"));
  m_shareButtonsView->setGeometry(20, kButtonsTop, 280, 180);
  // A plain QWidget paints a stylesheet background only with this attribute.
  m_shareButtonsView->setAttribute(Qt::WA_StyledBackground);
  m_shareButtonsView->setStyleSheet(
      QStringLiteral("#shareButtonsView { background: rgba(35,144,96,0.85); border: 1px solid white; }"));
  // The left column is one pixel wider and bordered, so its right edge overlaps the right column
  // and draws a single divider.
  auto shareButton = [this](const QString& title, const QString& image, const QRect& frame, bool bordered) {
    auto* button = new QToolButton(m_shareButtonsView);
    button->setGeometry(frame);
    button->setText(title);
    button->setIcon(QIcon(halvery::bundlePixmap(image, QSize(36, 36))));
    button->setIconSize(QSize(36, 36));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFont(halvery::appFont(0, 16));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: %1; }"
                                         "QToolButton:pressed { background: rgba(255,255,255,0.2); }")
                              .arg(bordered ? QStringLiteral("1px solid white") : QStringLiteral("none")));
    return button;
  };
  m_facebookButton =
      shareButton(QStringLiteral("Facebook"), QStringLiteral("Facebook-Icon"), {0, 0, 141, 91}, true);
  m_twitterButton =
      shareButton(QStringLiteral("Twitter"), QStringLiteral("Twitter-Icon"), {140, 0, 140, 90}, false);
  m_smsButton = shareButton(QStringLiteral("Text"), QStringLiteral("SMS-Icon"), {0, 90, 141, 90}, true);
  m_mailButton =
      shareButton(QStringLiteral("E-mail"), QStringLiteral("Mail-Icon"), {140, 90, 140, 90}, false);
  connect(m_facebookButton, &QToolButton::clicked, this, [this] { facebookPressed(); });
  connect(m_twitterButton, &QToolButton::clicked, this, [this] { twitterPressed(); });
  connect(m_smsButton, &QToolButton::clicked, this, [this] { smsPressed(); });
  connect(m_mailButton, &QToolButton::clicked, this, [this] { emailPressed(); });
  // The logo is centred between y 70 and the panel's top, a 230-high band over a fixed width of
  // 320.
  HVScreenParts::centreInBand(logoView(), 70, 320, m_shareButtonsView->y() - 70);
}

void HVShareViewController::share(bool facebook) {
  using Service = halvery::ShareSheet::ServiceType;
  // One sheet per press; the flag picks the service, the initial text and the page URL from
  // settings.
  halvery::ShareSheet sheet(facebook ? Service::Facebook : Service::Twitter);
  sheet.setInitialText(facebook ? context().settings.shareTextFacebook : context().settings.shareTextTwitter);
  sheet.addURL(facebook ? context().settings.facebookPageURL : context().settings.twitterPageURL);
  // A sheet that cannot be presented is reported as having no browser for that service.
  if (!sheet.present()) showError(kNoBrowserMessage.arg(facebook ? "Facebook" : "Twitter"));
}

void HVShareViewController::facebookPressed() {
  share(true);
}

void HVShareViewController::twitterPressed() {
  share(false);
}

void HVShareViewController::smsPressed() {
  // The message composer would take the invitation as its body; a desktop has none.
  if (!halvery::MessageComposer::canSendText()) showError(kCannotSendTextMessage);
}

void HVShareViewController::emailPressed() {
  if (!halvery::MailComposer::canSendMail()) return;
  halvery::MailComposer composer;
  // Only the message body is set; no recipients are filled in.
  composer.setMessageBody(context().settings.shareTextMessage);
  if (!composer.present()) showError(kNoMailMessage);
}
