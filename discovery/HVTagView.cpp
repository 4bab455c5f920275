/*
 * Makes one keyword chip: a text field that starts 10 points wide and a delete button at the right
 * edge of the initial frame. adjustFrames later fits the field to its text and moves the button
 * after it, resizing the chip. The same delegate receives both the delete press and the field's
 * own delegate calls.
 */
#include "discovery/HVTagView.h"

#include <QPainter>
#include <QPushButton>

#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"

HVTagView::HVTagView(const QRect& frame, HVTagViewDelegate* delegate, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
  const int w = frame.width();
  const int h = frame.height();

  m_textField = new halvery::TextField(this);
  m_textField->setGeometry(5, 5, 10, h - 10);
  m_textField->setFrame(false);
  m_textField->setFont(halvery::appFont(0, 16));
  m_textField->setStyleSheet(
      QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: #333333; }"));
  m_textField->setAccessibleName(QStringLiteral("Keyword"));

  m_deleteButton = new QPushButton(this);
  m_deleteButton->setGeometry(w - kDeleteButtonWidth, 0, kDeleteButtonWidth, h);
  m_deleteButton->setIcon(QIcon(halvery::bundlePixmap(QStringLiteral("Search-Tag-Delete"), QSize(14, 14))));
  m_deleteButton->setIconSize(QSize(14, 14));
  m_deleteButton->setFlat(true);
  m_deleteButton->setFocusPolicy(Qt::NoFocus);
  m_deleteButton->setCursor(Qt::PointingHandCursor);
  m_deleteButton->setAccessibleName(QStringLiteral("Delete Keyword"));
  m_deleteButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  connect(m_deleteButton, &QPushButton::clicked, this, [this] { deletePressed(); });

  setDelegate(delegate);
}

HVTagView::~HVTagView() {
  // The field is a child that QWidget's destructor deletes after this body runs; its delegate is
  // cleared first.
  m_textField->setDelegate(nullptr);
}

void HVTagView::setDelegate(HVTagViewDelegate* delegate) {
  m_delegate.set(delegate);
  // One object serves as the delegate of both the chip and its field.
  m_textField->setDelegate(delegate);
}

void HVTagView::adjustFrames() {
  const QRect field = m_textField->geometry();
  // For example, a text width of 50 makes the field 55 wide from x 5, ending at 59. The button
  // then moves to 65, and the chip becomes 95 wide.
  const int textWidth = m_textField->fontMetrics().horizontalAdvance(m_textField->text());
  m_textField->setGeometry(field.x(), field.y(), textWidth + 5, field.height());
  const int buttonX = m_textField->geometry().right() + 1 + 5;
  m_deleteButton->move(buttonX, m_deleteButton->y());
  resize(m_deleteButton->geometry().right() + 1, height());
}

void HVTagView::deletePressed() {
  if (HVTagViewDelegate* d = delegate()) d->tagViewDeletePressed(this);
}

void HVTagView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A white background at 60 percent opacity.
  painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.6f));
}
