#pragma once
// A non-blocking choice sheet. Button indices follow the platform's order: the
// destructive button first (when there is one), then the other buttons in the order
// given, then the cancel button last. The sheet deletes itself once answered or dismissed.
// It rises from the bottom of the phone window over a dimmed screen; a touch outside it is
// the cancel button.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "platform/system/WeakDelegate.h"

class QWidget;

namespace halvery {

class ActionSheet;
class ModalOverlay;

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheetClickedButtonAtIndex(ActionSheet* actionSheet, qint64 buttonIndex) = 0;
};

class ActionSheet : public QObject {
  Q_OBJECT
 public:
  // A delegate that is a QObject is held weakly; any other delegate must outlive the
  // sheet or clear itself with setDelegate(nullptr). Empty titles mean no such button.
  ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
              const QString& destructiveButtonTitle, const QStringList& otherButtonTitles);
  ~ActionSheet() override;

  // Opens over the view's window; the sheet becomes the view's child.
  void showInView(QWidget* view);
  bool isVisible() const;

  QString title() const { return m_title; }
  qint64 numberOfButtons() const { return m_buttonTitles.size(); }
  qint64 cancelButtonIndex() const { return m_cancelIndex; }
  qint64 destructiveButtonIndex() const { return m_destructiveIndex; }
  QString buttonTitleAtIndex(qint64 index) const;
  QStringList buttonTitles() const { return m_buttonTitles; }

  void setDelegate(ActionSheetDelegate* delegate);
  ActionSheetDelegate* delegate() const;
  void setClickHandler(QObject* context, std::function<void(qint64)> handler);

  // As if the person touched the button: closes and answers at once.
  void clickButtonAtIndex(qint64 index);
  void dismiss();

  // The sheet's panel as drawn, once shown: its title label and its buttons.
  QWidget* dialog() const;

 signals:
  void clickedButtonAtIndex(qint64 buttonIndex);

 private:
  void answer(qint64 index);
  void close();
  void touched(qint64 index);
  void cancelled();

  QString m_title;
  QStringList m_buttonTitles;
  qint64 m_cancelIndex = -1;
  qint64 m_destructiveIndex = -1;
  WeakDelegate<ActionSheetDelegate> m_delegate;
  WeakHandler<qint64> m_handler;
  QPointer<ModalOverlay> m_overlay;
  QPointer<QWidget> m_panel;
  bool m_done = false;
};

}  // namespace halvery
