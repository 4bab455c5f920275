/*
 * Lays out an agreement sheet by hand: a background image, a title, a read-only text view, and one
 * or two buttons whose clicks are re-emitted as the agreePressed and cancelPressed signals. The
 * sheet starts at alpha 0, so it stays hidden until showSheet fades it in, and hideSheet fades it
 * out. isShown reads the stored alpha, so it is true whenever an alpha above 0 is set, including
 * part-way through either fade.
 */
#include "projects/HVAgreementSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "app/AgreementTexts.h"
#include "app/Colours.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollIndicator.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

QString buttonStyle(const QColor& background) {
  // QColor::name gives #rrggbb, so any alpha in the colour is dropped from the style sheet.
  return QStringLiteral("QPushButton { background: %1; color: white; border: none; }").arg(background.name());
}

}  // namespace

HVAgreementSheet::HVAgreementSheet(QWidget* parent, bool withCancel) : QWidget(parent) {
  m_background = new halvery::ImageView(this);
  m_background->setImageNamed(QStringLiteral("Map-BKG"));
  // Clicks pass through the image to the sheet beneath it.
  m_background->setAttribute(Qt::WA_TransparentForMouseEvents);

  m_titleLabel = new QLabel(QStringLiteral("Independent Contractor Agreement"), this);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setWordWrap(true);
  m_titleLabel->setFont(halvery::appFont(0, 20));
  m_titleLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));

  m_textView = new QTextEdit(this);
  m_textView->setReadOnly(true);
  m_textView->setFont(halvery::appFont(0, 14));
  m_textView->setStyleSheet(QStringLiteral(
      "QTextEdit { background: rgba(255,255,255,0.85); border: 1px solid white; color: #222222; }"));
  m_textView->setAccessibleName(QStringLiteral("Agreement"));
  halvery::scrollLikeAPhone(m_textView);

  m_agreeButton = new QPushButton(QStringLiteral("I Agree"), this);
  m_agreeButton->setFont(halvery::appFont(0, 16));
  m_agreeButton->setStyleSheet(buttonStyle(halveryGreenColourWithAlpha(1.0)));
  m_agreeButton->setCursor(Qt::PointingHandCursor);
  // Connects signal to signal: a click is re-emitted as agreePressed.
  connect(m_agreeButton, &QPushButton::clicked, this, &HVAgreementSheet::agreePressed);
  if (withCancel) {
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setFont(halvery::appFont(0, 16));
    m_cancelButton->setStyleSheet(buttonStyle(QColor(0x55, 0x55, 0x55)));
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    connect(m_cancelButton, &QPushButton::clicked, this, &HVAgreementSheet::cancelPressed);
  }
  // Starts hidden, so the sheet takes no touches until showSheet.
  halvery::setViewAlpha(this, 0.0);
}

void HVAgreementSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Worked example with cancel, w=320, h=400: the text view is 300×290 at y 50, each button is
  // (320-30)/2=145 wide at y 350, cancel sits at x 10 and agree at x 165, leaving a 10-pixel gap.
  const int w = width();
  const int h = height();
  m_background->setGeometry(rect());
  m_titleLabel->setGeometry(10, 5, w - 20, 40);
  m_textView->setGeometry(10, 50, w - 20, h - 110);
  if (m_cancelButton) {
    m_cancelButton->setGeometry(10, h - 50, (w - 30) / 2, 40);
    m_agreeButton->setGeometry(20 + (w - 30) / 2, h - 50, (w - 30) / 2, 40);
  } else {
    m_agreeButton->setGeometry(10, h - 50, w - 20, 40);
  }
}

void HVAgreementSheet::setAgreementText(const QString& text) {
  // agreementText reads back the displayed form, not the text passed in here.
  m_textView->setPlainText(agreementTextForDisplay(text));
}

QString HVAgreementSheet::agreementText() const {
  return m_textView->toPlainText();
}

void HVAgreementSheet::showSheet() {
  // Raising the sheet puts it above the siblings created after it before it fades in.
  raise();
  halvery::animateViewAlpha(this, 1.0, kFadeMs);
}

void HVAgreementSheet::hideSheet() {
  halvery::animateViewAlpha(this, 0.0, kFadeMs);
}

bool HVAgreementSheet::isShown() const {
  return halvery::viewAlpha(this) > 0.0;
}
