/*
 * Wraps a QMessageBox as an alert whose buttons are reported by index. A cancel title, if given,
 * takes index 0 with the reject role and the Escape key, and the other titles follow with the
 * accept role. Clicking a button closes the alert, then answers with the index through the signal,
 * the delegate and the click handler, and finally deletes the alert. Closing the box without a
 * button dismisses it without an answer. An alert joins the registry that openAlerts and
 * dismissAll use only when show is called.
 */
#include "platform/AlertView.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace halvery {

namespace {
QList<AlertView*>& registry() {
  static QList<AlertView*> alerts;
  return alerts;
}
}  // namespace

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles, QWidget* parent)
    : QObject(parent), title_(title), message_(message) {
  setDelegate(delegate);
  hasCancel_ = !cancelButtonTitle.isEmpty();
  if (hasCancel_) buttonTitles_ << cancelButtonTitle;
  buttonTitles_ << otherButtonTitles;

  box_ = new QMessageBox(parent);
  box_->setWindowTitle(title);
  // Backend texts are shown as they are, never interpreted as markup.
  box_->setTextFormat(Qt::PlainText);
  box_->setText(title);
  QString shown = message;
  // CRLF is replaced before a lone CR, so "a\r\nb\rc" becomes "a\nb\nc" rather than getting two
  // line breaks between a and b.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  box_->setInformativeText(shown);
  for (qsizetype i = 0; i < buttonTitles_.size(); ++i) {
    // With cancel "Cancel" and others {"OK", "Later"}, the indexes are Cancel 0, OK 1 and Later 2.
    // Without a cancel title, OK is 0.
    const bool isCancel = hasCancel_ && i == 0;
    QPushButton* button =
        box_->addButton(buttonTitles_.at(i), isCancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    if (isCancel) box_->setEscapeButton(button);
    buttons_ << button;
  }
  connect(box_, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
    // Only buttons added here are found in buttons_; any other button gives -1 and is ignored.
    const qsizetype index = buttons_.indexOf(button);
    if (done_ || index < 0) return;
    close();
    // Answer outside the box's own click handling: the answer may delete the box's parent.
    QTimer::singleShot(0, this, [this, index] { answer(index); });
  });
  // Closed by the window system without a button.
  connect(box_, &QDialog::finished, this, [this] {
    // A button click has already set done_, so only a close without a button gets here. It deletes
    // the alert without answering.
    if (!done_) dismiss();
  });
}

AlertView::~AlertView() {
  registry().removeAll(this);
  delete box_.data();
}

void AlertView::show() {
  if (done_ || !box_) return;
  // The check keeps repeated show calls from adding the alert to the registry twice.
  if (!registry().contains(this)) registry().append(this);
  box_->open();
}

QMessageBox* AlertView::messageBox() const {
  return box_;
}

bool AlertView::isVisible() const {
  return box_ && box_->isVisible();
}

QString AlertView::buttonTitleAtIndex(qint64 index) const {
  return index >= 0 && index < buttonTitles_.size() ? buttonTitles_.at(index) : QString();
}

void AlertView::setDelegate(AlertViewDelegate* delegate) {
  delegate_.set(delegate);
}

AlertViewDelegate* AlertView::delegate() const {
  return delegate_.get();
}

void AlertView::setClickHandler(QObject* context, std::function<void(qint64)> handler) {
  handler_.set(context, std::move(handler));
}

void AlertView::clickButtonAtIndex(qint64 index) {
  // The index must name one of the added buttons; anything else is ignored, as is any call after
  // the alert has closed.
  if (done_ || index < 0 || index >= buttons_.size()) return;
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
  handler_(index);
  // Each listener may have deleted the alert, so it deletes itself only if it still exists.
  if (self) deleteLater();
}

void AlertView::dismiss() {
  if (done_) return;
  close();
  deleteLater();
}

void AlertView::close() {
  done_ = true;
  registry().removeAll(this);
  if (box_) box_->hide();
}

QList<AlertView*> AlertView::openAlerts() {
  return registry();
}

void AlertView::dismissAll() {
  // The registry is copied first because each dismiss removes its alert from it during the loop.
  const QList<AlertView*> open = registry();
  for (AlertView* alert : open) alert->dismiss();
}

}  // namespace halvery
