#pragma once
// A non-blocking alert: opened, never run in a nested loop. The answer comes later
// through the delegate (or a handler) with the touched button's index: the cancel
// button is 0, the other buttons follow from 1 in the order given (without a cancel
// button they start at 0). The alert deletes itself after it is answered or dismissed.
// It is drawn inside the phone window over a dimmed screen, as a phone draws its alerts.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "platform/system/WeakDelegate.h"

class QWidget;
class QPushButton;

namespace halvery {

class AlertView;
class ModalOverlay;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(AlertView* alertView, qint64 buttonIndex) = 0;
};

class AlertView : public QObject {
  Q_OBJECT
 public:
  // A delegate that is a QObject is held weakly; any other delegate must outlive the
  // alert or clear itself with setDelegate(nullptr). An empty cancel title means no
  // cancel button.
  AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
            const QString& cancelButtonTitle, const QStringList& otherButtonTitles,
            QWidget* parent = nullptr);
  ~AlertView() override;

  void show();
  bool isVisible() const;

  QString title() const { return m_title; }
  QString message() const { return m_message; }
  qint64 numberOfButtons() const { return m_buttonTitles.size(); }
  qint64 cancelButtonIndex() const { return m_hasCancel ? 0 : -1; }
  QString buttonTitleAtIndex(qint64 index) const;
  QStringList buttonTitles() const { return m_buttonTitles; }
  int tag() const { return m_tag; }
  void setTag(int tag) { m_tag = tag; }

  void setDelegate(AlertViewDelegate* delegate);
  AlertViewDelegate* delegate() const;
  // Called after the delegate; `context` ends the handler when it is destroyed.
  void setClickHandler(QObject* context, std::function<void(qint64)> handler);

  // As if the person touched the button: closes and answers at once, deletes itself
  // later. A real touch answers from the event loop right after the alert closes.
  void clickButtonAtIndex(qint64 index);
  // Closes without an answer.
  void dismiss();

  // The alert's panel as drawn: its title and message labels and its buttons.
  QWidget* messageBox() const;

 signals:
  void clickedButtonAtIndex(qint64 buttonIndex);

 private:
  void answer(qint64 index);
  void close();
  void touched(qint64 index);
  void keyPressed(int key);
  void buildPanel();

  QString m_title;
  QString m_message;
  QStringList m_buttonTitles;
  bool m_hasCancel = false;
  int m_tag = 0;
  WeakDelegate<AlertViewDelegate> m_delegate;
  WeakHandler<qint64> m_handler;
  QPointer<ModalOverlay> m_overlay;
  QPointer<QWidget> m_panel;
  QPointer<QWidget> m_near;
  QList<QPushButton*> m_buttons;
  bool m_done = false;
};

}  // namespace halvery
