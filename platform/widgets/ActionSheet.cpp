/*
 * A sheet of buttons rising from the bottom of a view inside a ModalOverlay. The constructor
 * orders the titles, and the answers report those indexes. A button, Escape, a touch outside or
 * clickButtonAtIndex ends the sheet once, guarded by m_done. answer then tells the signal, the
 * delegate and the handler, in that order, and deletes the sheet later. A sheet that ends without
 * an answer deletes itself through dismiss.
 */
#include "platform/widgets/ActionSheet.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "platform/widgets/Fonts.h"
#include "platform/widgets/ModalOverlay.h"

namespace halvery {

namespace {

constexpr int kButtonHeight = 50;

}  // namespace

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate,
                         const QString& cancelButtonTitle, const QString& destructiveButtonTitle,
                         const QStringList& otherButtonTitles)
    : m_title(title) {
  setDelegate(delegate);
  if (!destructiveButtonTitle.isEmpty()) {
    // Destructive title first, others next and cancel last: with "Delete", "A", "B" and "Cancel"
    // the indexes are 0, 1, 2 and 3.
    m_destructiveIndex = m_buttonTitles.size();
    m_buttonTitles << destructiveButtonTitle;
  }
  m_buttonTitles << otherButtonTitles;
  if (!cancelButtonTitle.isEmpty()) {
    m_cancelIndex = m_buttonTitles.size();
    m_buttonTitles << cancelButtonTitle;
  }
}

ActionSheet::~ActionSheet() {
  // The QPointer reads null once the overlay is gone, and deleting null does nothing.
  delete m_overlay.data();
}

void ActionSheet::showInView(QWidget* view) {
  // A sheet is shown at most once, and never after it has ended.
  if (m_done || m_overlay) return;
  if (view) setParent(view);
  m_overlay = new ModalOverlay(view, ModalOverlay::Placement::Bottom, this);
  auto* panel = new QWidget;
  m_panel = panel;
  panel->setStyleSheet(QStringLiteral(
      "QFrame#sheetGroup { background: rgb(247, 247, 247); border-radius: 10px; }"
      "QLabel { color: rgb(143, 142, 148); background: transparent; padding: 14px 16px; }"
      "QPushButton { color: rgb(0, 122, 255); background: transparent; border: none; padding: 0 8px; }"
      "QPushButton[destructive=\"true\"] { color: rgb(255, 59, 48); }"
      "QPushButton[belowAnother=\"true\"] { border-top: 1px solid rgb(200, 199, 204); }"
      "QPushButton:pressed { background: rgb(226, 226, 226); }"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto group = [&] {
    auto* frame = new QFrame(panel);
    frame->setObjectName(QStringLiteral("sheetGroup"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout->addWidget(frame);
    return column;
  };
  QVBoxLayout* choices = group();
  if (!m_title.isEmpty()) {
    auto* label = new QLabel(m_title, panel);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(appFont(5, 13));
    choices->addWidget(label);
  }
  // The cancel button stands apart, below the others.
  QVBoxLayout* cancelGroup = m_cancelIndex >= 0 ? group() : nullptr;
  for (qsizetype i = 0; i < m_buttonTitles.size(); ++i) {
    const bool isCancel = i == m_cancelIndex;
    QVBoxLayout* column = isCancel ? cancelGroup : choices;
    auto* button = new QPushButton(m_buttonTitles.at(i), panel);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setFixedHeight(kButtonHeight);
    button->setFont(appFont(isCancel ? 3 : 0, 19));
    button->setProperty("destructive", i == m_destructiveIndex);
    // True for every widget but the first in its column, so a separator line is drawn between
    // neighbours; a title label counts, so the first button under it gets a line too.
    button->setProperty("belowAnother", column->count() > 0);
    column->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, i] { touched(i); });
  }
  m_overlay->setPanel(panel);
  connect(m_overlay, &ModalOverlay::touchedOutside, this, &ActionSheet::cancelled);
  connect(m_overlay, &ModalOverlay::keyPressed, this, [this](int key) {
    if (key == Qt::Key_Escape) cancelled();
  });
  connect(m_overlay, &QObject::destroyed, this, [this] {
    // Sent from ~QWidget, when the overlay is no longer a ModalOverlay: forget it before closing.
    m_overlay.clear();
    if (!m_done) dismiss();
  });
  m_overlay->open();
}

void ActionSheet::touched(qint64 index) {
  if (m_done) return;
  // Closing first makes further touches return early. The answer comes on a later turn of the
  // event loop, after the button's clicked signal has returned.
  close();
  QTimer::singleShot(0, this, [this, index] { answer(index); });
}

// Escape or a touch outside the sheet counts as the cancel button.
void ActionSheet::cancelled() {
  if (m_done) return;
  if (m_cancelIndex >= 0) {
    // Routed through touched so that the answer reports the cancel button's index.
    touched(m_cancelIndex);
  } else {
    // With no cancel button there is no answer at all; the sheet only goes.
    dismiss();
  }
}

QWidget* ActionSheet::dialog() const {
  return m_panel;
}

bool ActionSheet::isVisible() const {
  return m_overlay && m_overlay->isVisible();
}

QString ActionSheet::buttonTitleAtIndex(qint64 index) const {
  // An index out of range gives a null QString.
  return index >= 0 && index < m_buttonTitles.size() ? m_buttonTitles.at(index) : QString();
}

void ActionSheet::setDelegate(ActionSheetDelegate* delegate) {
  m_delegate.set(delegate);
}

ActionSheetDelegate* ActionSheet::delegate() const {
  return m_delegate.get();
}

void ActionSheet::setClickHandler(QObject* context, std::function<void(qint64)> handler) {
  m_handler.set(context, std::move(handler));
}

void ActionSheet::clickButtonAtIndex(qint64 index) {
  if (m_done || index < 0 || index >= m_buttonTitles.size()) return;
  close();
  // Unlike a touch, this answers at once, within the call.
  answer(index);
}

void ActionSheet::answer(qint64 index) {
  // Any receiver below may delete the sheet, so its life is checked after each of them.
  QPointer<ActionSheet> self(this);
  emit clickedButtonAtIndex(index);
  if (!self) return;
  if (ActionSheetDelegate* d = delegate()) d->actionSheetClickedButtonAtIndex(this, index);
  if (!self) return;
  m_handler(index);
  if (self) deleteLater();
}

void ActionSheet::dismiss() {
  if (m_done) return;
  close();
  deleteLater();
}

void ActionSheet::close() {
  m_done = true;
  // The overlay is only hidden here; the destructor deletes it.
  if (m_overlay) m_overlay->hide();
}

}  // namespace halvery
