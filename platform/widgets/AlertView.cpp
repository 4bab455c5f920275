#include "platform/widgets/AlertView.h"

#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QTimer>

#include "platform/widgets/Fonts.h"
#include "platform/widgets/ModalOverlay.h"
#include "platform/widgets/ScrollIndicator.h"

namespace halvery {

namespace {

constexpr int kPanelWidth = 270;
constexpr int kButtonHeight = 44;
constexpr int kTextMarginH = 16;
constexpr int kTextMarginV = 19;

// The phone alert's card: a bold title, the message (scrolled when it is taller than the
// window allows) and the buttons below a hairline.
class AlertPanel : public QFrame {
 public:
  AlertPanel() {
    setObjectName(QStringLiteral("alertPanel"));
    setStyleSheet(
        QStringLiteral("#alertPanel { background: rgb(247, 247, 247); border-radius: 12px; }"
                       "QLabel { color: black; background: transparent; }"
                       "QScrollArea { background: transparent; border: none; }"
                       "QPushButton { color: rgb(0, 122, 255); background: transparent; border: none;"
                       "  border-top: 1px solid rgb(200, 199, 204); padding: 0 8px; }"
                       "QPushButton[besideAnother=\"true\"] { border-left: 1px solid rgb(200, 199, 204); }"
                       "QPushButton:pressed { background: rgb(226, 226, 226); }"));
  }

  QLabel* title = nullptr;
  QLabel* message = nullptr;
  QScrollArea* messageScroll = nullptr;
  int buttonsHeight = 0;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int textWidth = width - 2 * kTextMarginH;
    int height = 2 * kTextMarginV + buttonsHeight;
    if (title) height += title->heightForWidth(textWidth);
    if (title && message) height += 4;
    if (message) height += message->heightForWidth(textWidth);
    return height;
  }
  QSize sizeHint() const override { return {kPanelWidth, heightForWidth(kPanelWidth)}; }
};

QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Backend texts are shown as they are, never interpreted as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setFont(font);
  return label;
}

// A word wider than the text column (an address) may break between any two characters, as a
// phone's alert breaks it; a label would otherwise widen past the card and cut every line.
QString breakableWords(const QString& text, const QFontMetrics& metrics, int width) {
  static const QChar breakHere(0x200B);
  QString out;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = start;
    while (end < text.size() && !text.at(end).isSpace()) ++end;
    const QString word = text.mid(start, end - start);
    if (metrics.horizontalAdvance(word) <= width) {
      out += word;
    } else {
      QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
      qsizetype from = 0;
      while (graphemes.toNextBoundary() != -1) {
        if (from > 0) out += breakHere;
        out += word.mid(from, graphemes.position() - from);
        from = graphemes.position();
      }
    }
    while (end < text.size() && text.at(end).isSpace()) out += text.at(end++);
    start = end;
  }
  return out;
}

}  // namespace

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles, QWidget* parent)
    : QObject(parent), m_title(title), m_message(message), m_near(parent) {
  setDelegate(delegate);
  m_hasCancel = !cancelButtonTitle.isEmpty();
  if (m_hasCancel) m_buttonTitles << cancelButtonTitle;
  m_buttonTitles << otherButtonTitles;
  buildPanel();
}

void AlertView::buildPanel() {
  auto* panel = new AlertPanel;
  m_panel = panel;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* text = new QVBoxLayout;
  text->setContentsMargins(kTextMarginH, kTextMarginV, kTextMarginH, kTextMarginV);
  text->setSpacing(4);
  layout->addLayout(text);
  if (!m_title.isEmpty()) {
    panel->title = textLabel(m_title, appFont(3, 17), panel);
    text->addWidget(panel->title);
  }
  QString shown = m_message;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (!shown.isEmpty()) {
    panel->messageScroll = new QScrollArea(panel);
    panel->messageScroll->setWidgetResizable(true);
    panel->messageScroll->setFrameShape(QFrame::NoFrame);
    panel->messageScroll->setFocusPolicy(Qt::NoFocus);  // a touch on the text keeps the screen's focus
    // A desktop bar would take width from the text (and, once shown, keep it); a long message
    // moves by drag instead, with the thin bar while it moves.
    scrollLikeAPhone(panel->messageScroll);
    panel->messageScroll->viewport()->setAutoFillBackground(false);
    panel->messageScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    const QFont font = appFont(0, 14);
    shown = breakableWords(shown, QFontMetrics(font), kPanelWidth - 2 * kTextMarginH);
    panel->message = textLabel(shown, font, nullptr);
    panel->messageScroll->setWidget(panel->message);
    text->addWidget(panel->messageScroll, 1);
  }

  for (const QString& buttonTitle : m_buttonTitles) {
    auto* button = new QPushButton(buttonTitle, panel);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setFixedHeight(kButtonHeight);
    button->setFont(appFont(m_buttons.isEmpty() && m_hasCancel ? 3 : 0, 17));
    const qint64 index = m_buttons.size();
    connect(button, &QPushButton::clicked, this, [this, index] { touched(index); });
    m_buttons << button;
  }
  // Two buttons sit side by side when their titles fit; otherwise they stack, the cancel
  // button last.
  bool sideBySide = m_buttons.size() == 2;
  for (QPushButton* button : std::as_const(m_buttons)) {
    const int room = kPanelWidth / 2 - 16;
    if (button->fontMetrics().horizontalAdvance(button->text()) > room) sideBySide = false;
  }
  if (sideBySide) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_buttons.at(0));
    row->addWidget(m_buttons.at(1));
    m_buttons.at(1)->setProperty("besideAnother", true);
    layout->addLayout(row);
    panel->buttonsHeight = kButtonHeight;
  } else {
    for (qsizetype i = m_hasCancel ? 1 : 0; i < m_buttons.size(); ++i) layout->addWidget(m_buttons.at(i));
    if (m_hasCancel) layout->addWidget(m_buttons.at(0));
    panel->buttonsHeight = kButtonHeight * int(m_buttons.size());
  }
}

AlertView::~AlertView() {
  delete m_overlay.data();
  delete m_panel.data();
}

void AlertView::show() {
  if (m_done || !m_panel || m_overlay) return;
  m_overlay = new ModalOverlay(m_near, ModalOverlay::Placement::Centre, this);
  m_overlay->setPanel(m_panel);
  connect(m_overlay, &ModalOverlay::keyPressed, this, &AlertView::keyPressed);
  // The window went away with the alert on it.
  connect(m_overlay, &QObject::destroyed, this, [this] {
    // Sent from ~QWidget, when the overlay is no longer a ModalOverlay: forget it before closing.
    m_overlay.clear();
    if (!m_done) dismiss();
  });
  m_overlay->open();
}

QWidget* AlertView::messageBox() const {
  return m_panel;
}

bool AlertView::isVisible() const {
  return m_overlay && m_overlay->isVisible();
}

QString AlertView::buttonTitleAtIndex(qint64 index) const {
  return index >= 0 && index < m_buttonTitles.size() ? m_buttonTitles.at(index) : QString();
}

void AlertView::setDelegate(AlertViewDelegate* delegate) {
  m_delegate.set(delegate);
}

AlertViewDelegate* AlertView::delegate() const {
  return m_delegate.get();
}

void AlertView::setClickHandler(QObject* context, std::function<void(qint64)> handler) {
  m_handler.set(context, std::move(handler));
}

void AlertView::touched(qint64 index) {
  if (m_done || !m_overlay) return;
  close();
  // Answer outside the button's own click handling: the answer may delete the alert's parent.
  QTimer::singleShot(0, this, [this, index] { answer(index); });
}

void AlertView::keyPressed(int key) {
  // Escape is the cancel button; Return the first of the others (the only one, when alone).
  if (key == Qt::Key_Escape) {
    if (m_hasCancel) touched(0);
  } else if (!m_buttons.isEmpty()) {
    touched(m_hasCancel && m_buttons.size() > 1 ? 1 : 0);
  }
}

void AlertView::clickButtonAtIndex(qint64 index) {
  if (m_done || index < 0 || index >= m_buttons.size()) return;
  close();
  answer(index);
}

void AlertView::answer(qint64 index) {
  // Any answer may destroy the alert through its parent.
  QPointer<AlertView> self(this);
  emit clickedButtonAtIndex(index);
  if (!self) return;
  if (AlertViewDelegate* d = delegate()) d->alertViewClickedButtonAtIndex(this, index);
  if (!self) return;
  m_handler(index);
  if (self) deleteLater();
}

void AlertView::dismiss() {
  if (m_done) return;
  close();
  deleteLater();
}

void AlertView::close() {
  m_done = true;
  if (m_overlay) m_overlay->hide();
}

}  // namespace halvery
