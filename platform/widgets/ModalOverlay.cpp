#include "platform/widgets/ModalOverlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <memory>

namespace halvery {

namespace {

constexpr int kPhoneWidth = 320;
constexpr int kPhoneHeight = 568;
constexpr int kSheetMargin = 8;
constexpr int kCentreMargin = 20;

// Open overlays, oldest first: the last one of a window takes its keys.
QList<ModalOverlay*>& openOverlays() {
  static QList<ModalOverlay*> overlays;
  return overlays;
}

bool isOverlayWindow(const QWidget* widget) {
  return qobject_cast<const ModalOverlay*>(widget) != nullptr;
}

// Keys meant for the screen below an open overlay go to the overlay instead, so that
// typing never reaches a field behind an alert and no focus has to move.
class KeyGuard : public QObject {
 public:
  static void ensureInstalled() {
    static KeyGuard* guard = nullptr;
    if (!guard && qApp) {
      guard = new KeyGuard(qApp);
      qApp->installEventFilter(guard);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::InputMethod:
        break;
      default:
        return false;
    }
    if (openOverlays().isEmpty() || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* window = widget->window();
    for (qsizetype i = openOverlays().size() - 1; i >= 0; --i) {
      ModalOverlay* overlay = openOverlays().at(i);
      const QWidget* covered = overlay->host() ? overlay->host() : overlay;
      if (covered != window) continue;
      if (overlay == widget || overlay->isAncestorOf(widget)) return false;
      if (event->type() == QEvent::KeyPress) {
        std::unique_ptr<QEvent> copy(event->clone());
        QCoreApplication::sendEvent(overlay, copy.get());
      }
      return true;
    }
    return false;
  }

 private:
  using QObject::QObject;
};

}  // namespace

QWidget* ModalOverlay::hostFor(QWidget* near) {
  if (near) return near->window();
  QWidget* active = QApplication::activeWindow();
  if (active && !isOverlayWindow(active) && active->windowType() != Qt::Popup) return active;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || isOverlayWindow(top)) continue;
    const Qt::WindowType type = top->windowType();
    if (type == Qt::Window || type == Qt::Dialog) return top;
  }
  return nullptr;
}

ModalOverlay::ModalOverlay(QWidget* near, Placement placement, QObject* dialog)
    : QWidget(hostFor(near)), m_host(parentWidget()), m_placement(placement), m_dialog(dialog) {
  setAttribute(Qt::WA_NoMousePropagation);
  if (m_host) {
    // Inside the window it takes no focus (its keys come through the guard): a touch would
    // take it from the screen, and hiding would then hand it to the screen's first field.
    setFocusPolicy(Qt::NoFocus);
    m_host->installEventFilter(this);
    coverHost();
  } else {
    setFocusPolicy(Qt::StrongFocus);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(kPhoneWidth, kPhoneHeight);
  }
  hide();
}

ModalOverlay::~ModalOverlay() {
  openOverlays().removeAll(this);
  const QList<ModalOverlay*> others = openOverlays();
  for (ModalOverlay* other : others) other->update();
}

void ModalOverlay::setPanel(QWidget* panel) {
  m_panel = panel;
  m_panel->setParent(this);
  placePanel();
}

void ModalOverlay::open() {
  static quint64 opened = 0;
  m_openOrder = ++opened;
  KeyGuard::ensureInstalled();
  openOverlays().removeAll(this);
  openOverlays().append(this);
  for (ModalOverlay* other : openOverlays()) other->update();
  if (m_host) coverHost();
  placePanel();
  show();
  raise();
  if (!m_host) activateWindow();
}

void ModalOverlay::coverHost() {
  if (m_host) setGeometry(m_host->rect());
}

bool ModalOverlay::isTopmost() const {
  for (qsizetype i = openOverlays().size() - 1; i >= 0; --i) {
    const ModalOverlay* other = openOverlays().at(i);
    if (other->m_host == m_host && other->isVisible()) return other == this;
  }
  return true;
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_host) {
    if (event->type() == QEvent::Resize) {
      coverHost();
    } else if (event->type() == QEvent::ChildAdded && isVisible()) {
      // A view added to the window later must not end up above the alerts; they keep the order
      // they opened in, the newest on top (each overlay raising only itself would put the
      // older ones back above it).
      QMetaObject::invokeMethod(
          this,
          [this] {
            for (ModalOverlay* overlay : openOverlays()) {
              if (overlay->m_host == m_host) overlay->raise();
            }
          },
          Qt::QueuedConnection);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent*) {
  // Alerts over alerts dim the screen once.
  if (!isTopmost()) return;
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 102));
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
  event->accept();
}

void ModalOverlay::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (m_panel && !m_panel->geometry().contains(event->position().toPoint())) emit touchedOutside();
}

void ModalOverlay::wheelEvent(QWheelEvent* event) {
  event->accept();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
  event->accept();
  const int key = event->key();
  if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) emit keyPressed(key);
}

void ModalOverlay::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Hidden with its window it stays open; hidden itself it is closed.
  if (!isHidden()) return;
  openOverlays().removeAll(this);
  for (ModalOverlay* other : openOverlays()) other->update();
}

void ModalOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePanel();
}

void ModalOverlay::placePanel() {
  if (!m_panel) return;
  if (m_placement == Placement::Fill) {
    m_panel->setGeometry(rect());
    return;
  }
  const int margin = m_placement == Placement::Bottom ? kSheetMargin : kCentreMargin;
  const int width = m_placement == Placement::Bottom ? qMax(0, this->width() - 2 * kSheetMargin)
                                                     : qMin(m_panel->sizeHint().width(), this->width());
  m_panel->setFixedWidth(width);
  const int wanted =
      m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width) : m_panel->sizeHint().height();
  const int height = qMin(wanted, qMax(0, this->height() - 2 * margin));
  const int x = (this->width() - width) / 2;
  const int y = m_placement == Placement::Bottom ? this->height() - kSheetMargin - height
                                                 : (this->height() - height) / 2;
  m_panel->setGeometry(x, y, width, height);
}

}  // namespace halvery
