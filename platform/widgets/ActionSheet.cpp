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

QList<ActionSheet*>& registry() {
  static QList<ActionSheet*> sheets;
  return sheets;
}
}  // namespace

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate,
                         const QString& cancelButtonTitle, const QString& destructiveButtonTitle,
                         const QStringList& otherButtonTitles)
    : title_(title) {
  setDelegate(delegate);
  if (!destructiveButtonTitle.isEmpty()) {
    destructiveIndex_ = buttonTitles_.size();
    buttonTitles_ << destructiveButtonTitle;
  }
  buttonTitles_ << otherButtonTitles;
  if (!cancelButtonTitle.isEmpty()) {
    cancelIndex_ = buttonTitles_.size();
    buttonTitles_ << cancelButtonTitle;
  }
}

ActionSheet::~ActionSheet() {
  registry().removeAll(this);
  delete overlay_.data();
}

void ActionSheet::showInView(QWidget* view) {
  if (done_ || overlay_) return;
  if (view) setParent(view);
  overlay_ = new ModalOverlay(view, ModalOverlay::Placement::Bottom);
  auto* panel = new QWidget;
  panel_ = panel;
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
  if (!title_.isEmpty()) {
    auto* label = new QLabel(title_, panel);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(appFont(5, 13));
    choices->addWidget(label);
  }
  // The cancel button stands apart, below the others.
  QVBoxLayout* cancelGroup = cancelIndex_ >= 0 ? group() : nullptr;
  for (qsizetype i = 0; i < buttonTitles_.size(); ++i) {
    const bool isCancel = i == cancelIndex_;
    QVBoxLayout* column = isCancel ? cancelGroup : choices;
    auto* button = new QPushButton(buttonTitles_.at(i), panel);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setFixedHeight(kButtonHeight);
    button->setFont(appFont(isCancel ? 3 : 0, 19));
    button->setProperty("destructive", i == destructiveIndex_);
    button->setProperty("belowAnother", column->count() > 0);
    column->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, i] { touched(i); });
  }
  overlay_->setPanel(panel);
  connect(overlay_, &ModalOverlay::touchedOutside, this, &ActionSheet::cancelled);
  connect(overlay_, &ModalOverlay::keyPressed, this, [this](int key) {
    if (key == Qt::Key_Escape) cancelled();
  });
  connect(overlay_, &QObject::destroyed, this, [this] {
    // Sent from ~QWidget, when the overlay is no longer a ModalOverlay: forget it before closing.
    overlay_.clear();
    if (!done_) dismiss();
  });
  registry().append(this);
  overlay_->open();
}

void ActionSheet::touched(qint64 index) {
  if (done_) return;
  close();
  QTimer::singleShot(0, this, [this, index] { answer(index); });
}

// Escape or a touch outside the sheet counts as the cancel button.
void ActionSheet::cancelled() {
  if (done_) return;
  if (cancelIndex_ >= 0) {
    touched(cancelIndex_);
  } else {
    dismiss();
  }
}

QWidget* ActionSheet::dialog() const {
  return panel_;
}

bool ActionSheet::isVisible() const {
  return overlay_ && overlay_->isVisible();
}

QString ActionSheet::buttonTitleAtIndex(qint64 index) const {
  return index >= 0 && index < buttonTitles_.size() ? buttonTitles_.at(index) : QString();
}

void ActionSheet::setDelegate(ActionSheetDelegate* delegate) {
  delegate_.set(delegate);
}

ActionSheetDelegate* ActionSheet::delegate() const {
  return delegate_.get();
}

void ActionSheet::setClickHandler(QObject* context, std::function<void(qint64)> handler) {
  handler_.set(context, std::move(handler));
}

void ActionSheet::clickButtonAtIndex(qint64 index) {
  if (done_ || index < 0 || index >= buttonTitles_.size()) return;
  close();
  answer(index);
}

void ActionSheet::answer(qint64 index) {
  QPointer<ActionSheet> self(this);
  emit clickedButtonAtIndex(index);
  if (!self) return;
  if (ActionSheetDelegate* d = delegate()) d->actionSheetClickedButtonAtIndex(this, index);
  if (!self) return;
  handler_(index);
  if (self) deleteLater();
}

void ActionSheet::dismiss() {
  if (done_) return;
  close();
  deleteLater();
}

void ActionSheet::close() {
  done_ = true;
  registry().removeAll(this);
  if (overlay_) overlay_->hide();
}

QList<ActionSheet*> ActionSheet::openSheets() {
  return registry();
}

void ActionSheet::dismissAll() {
  const QList<ActionSheet*> open = registry();
  for (ActionSheet* sheet : open) sheet->dismiss();
}

}  // namespace halvery
