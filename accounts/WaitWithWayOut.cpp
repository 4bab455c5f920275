#include "accounts/WaitWithWayOut.h"

#include <QPushButton>
#include <QShortcut>

#include "app/HVViewController.h"

namespace accounts {

namespace {

// The sibling drawn just above `widget`, if any.
QWidget* widgetAbove(const QWidget* widget) {
  const QObjectList& siblings = widget->parentWidget()->children();
  for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i) {
    if (auto* sibling = qobject_cast<QWidget*>(siblings.at(i))) return sibling;
  }
  return nullptr;
}

}  // namespace

WaitWithWayOut::WaitWithWayOut(HVViewController& screen, QPushButton* back)
    : QObject(&screen), m_screen(screen), m_back(back) {
  // Escape is the window's only while a wait is under way, so it takes it from nothing else.
  m_escape = new QShortcut(
      QKeySequence(Qt::Key_Escape), &screen, this, [this] { end(); }, Qt::WindowShortcut);
  m_escape->setEnabled(false);
}

quint64 WaitWithWayOut::start() {
  if (!m_waiting) m_backWasUnder = widgetAbove(m_back);
  m_waiting = true;
  m_screen.beginAnimatingProgress();
  // The way out stays in reach above the overlay: an answer may take the whole deadline.
  m_back->raise();
  m_escape->setEnabled(true);
  return ++m_wait;
}

bool WaitWithWayOut::finish(quint64 wait) {
  if (!m_waiting || wait != m_wait) return false;
  end();
  return true;
}

bool WaitWithWayOut::end() {
  if (!m_waiting) return false;
  m_waiting = false;
  ++m_wait;
  m_escape->setEnabled(false);
  if (m_backWasUnder) m_back->stackUnder(m_backWasUnder);
  m_screen.stopAnimatingProgress();
  return true;
}

}  // namespace accounts
