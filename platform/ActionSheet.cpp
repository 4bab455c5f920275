/*
 * Shows a modal dialog of buttons as an action sheet and reports which button was chosen. The
 * constructor fixes the button order and indexes, and showInView builds the dialog. A click,
 * Escape or clickButtonAtIndex first closes the sheet: it is marked done, dropped from the
 * registry and hidden. Then answer passes the index to the signal, the delegate and the click
 * handler in that order, and the sheet deletes itself. A static registry lists the sheets shown
 * and not yet closed, so dismissAll can close them all without answering.
 */
#include "platform/ActionSheet.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace halvery {

namespace {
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
    // The destructive title comes first, then the others, then cancel. With destructive "Delete",
    // others {"A", "B"} and cancel "Cancel", the indexes are Delete 0, A 1, B 2 and Cancel 3.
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
  delete dialog_.data();
}

void ActionSheet::showInView(QWidget* view) {
  // A sheet is shown at most once, and a closed sheet is never shown again.
  if (done_ || dialog_) return;
  // As a child of view, the sheet is destroyed along with it.
  if (view) setParent(view);
  dialog_ = new QDialog(view ? view->window() : nullptr);
  dialog_->setWindowTitle(title_);
  auto* layout = new QVBoxLayout(dialog_);
  if (!title_.isEmpty()) {
    auto* label = new QLabel(title_, dialog_);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  for (qsizetype i = 0; i < buttonTitles_.size(); ++i) {
    auto* button = new QPushButton(buttonTitles_.at(i), dialog_);
    button->setAutoDefault(false);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, i] {
      if (done_) return;
      close();
      // The answer is deferred to a later event-loop turn, after the click handling has returned,
      // because answering ends in the sheet's deletion.
      QTimer::singleShot(0, this, [this, i] { answer(i); });
    });
  }
  // Escape or closing the window counts as the cancel button, as a touch outside does.
  connect(dialog_, &QDialog::rejected, this, [this] {
    if (done_) return;
    const qint64 cancel = cancelIndex_;
    close();
    // With no cancel button, closing the dialog gives no answer at all. The sheet just deletes
    // itself.
    if (cancel >= 0) {
      QTimer::singleShot(0, this, [this, cancel] { answer(cancel); });
    } else {
      deleteLater();
    }
  });
  registry().append(this);
  dialog_->open();
}

QDialog* ActionSheet::dialog() const {
  return dialog_;
}

bool ActionSheet::isVisible() const {
  return dialog_ && dialog_->isVisible();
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
  // Any listener may delete the sheet, so each later step runs only while it still exists.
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
  if (dialog_) dialog_->hide();
}

QList<ActionSheet*> ActionSheet::openSheets() {
  return registry();
}

void ActionSheet::dismissAll() {
  // The registry is copied first because each dismiss removes its sheet from the registry during
  // the loop.
  const QList<ActionSheet*> open = registry();
  for (ActionSheet* sheet : open) sheet->dismiss();
}

}  // namespace halvery
