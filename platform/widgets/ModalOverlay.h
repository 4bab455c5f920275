#pragma once
// The dimmed layer that alerts and action sheets are drawn on: it covers the whole phone
// window, holds the alert's panel and keeps every touch and key from the screen below while
// it is open. Without any window to cover it becomes a phone-sized window of its own.

#include <QPointer>
#include <QWidget>

namespace halvery {

class ModalOverlay : public QWidget {
  Q_OBJECT
 public:
  // Fill: the panel covers the whole window, as a full-screen view presented over it.
  enum class Placement { Centre, Bottom, Fill };

  // Covers `near`'s window; without one, the app's active window or else its first visible one.
  // `dialog` is the alert, sheet or picker drawn on it.
  ModalOverlay(QWidget* near, Placement placement, QObject* dialog);
  ~ModalOverlay() override;

  // What a test walking the windows' children reads to find the open dialogs, oldest first:
  // each overlay's dialog, and when it opened (counting up across the app).
  QObject* dialog() const { return m_dialog; }
  quint64 openOrder() const { return m_openOrder; }

  // The panel lays itself out; the overlay places it and keeps it inside the window.
  void setPanel(QWidget* panel);
  QWidget* panel() const { return m_panel; }
  // The window covered; null when the overlay is a window of its own.
  QWidget* host() const { return m_host; }

  void open();

  // The window an overlay opened now for `near` would cover.
  static QWidget* hostFor(QWidget* near);

 signals:
  // A touch on the dimmed part, outside the panel.
  void touchedOutside();
  // Escape, Return or Enter pressed while the overlay is the top one.
  void keyPressed(int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placePanel();
  bool isTopmost() const;
  void coverHost();

  QPointer<QWidget> m_host;
  QWidget* m_panel = nullptr;
  Placement m_placement;
  QPointer<QObject> m_dialog;
  quint64 m_openOrder = 0;
};

}  // namespace halvery
