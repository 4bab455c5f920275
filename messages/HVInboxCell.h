#pragma once
// A row of the inbox: the partner's picture (a touch opens the profile), the
// name with the unread dot right after it, the date and the last message; in
// edit mode the row slides aside to uncover its delete button.

#include <QWidget>

#include "platform/system/WeakDelegate.h"

class QLabel;
class HVInboxCell;

namespace halvery {
class ImageButton;
class ImageView;
}  // namespace halvery

class HVInboxCellDelegate {
 public:
  virtual void inboxCellDeletePressed(HVInboxCell* cell) = 0;
  virtual void inboxCellProfilePicturePressed(HVInboxCell* cell) = 0;

 protected:
  ~HVInboxCellDelegate() = default;
};

class HVInboxCell : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("Identifier");
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 90;
  static constexpr int kSlideMs = 350;
  // A long name ends in an ellipsis where its unread dot (2 points off, 8
  // wide) still ends 4 points before the date at kWidth - 60.
  static constexpr int kNameX = 100;
  static constexpr int kMaxNameWidth = kWidth - 60 - 4 - 8 - 2 - kNameX;

  explicit HVInboxCell(QWidget* parent = nullptr);
  ~HVInboxCell() override;

  // A QObject delegate is held weakly.
  void setDelegate(HVInboxCellDelegate* delegate) { m_delegate.set(delegate); }
  HVInboxCellDelegate* delegate() const { return m_delegate.get(); }

  // Sets the name and fits the label to it; the unread dot follows its end.
  void setName(const QString& name);

  void showDeleteButtonAnimated(bool animated);
  void hideDeleteButtonAnimated(bool animated);
  bool deleteShowing() const { return m_deleteShowing; }

  QWidget* contentContainerView() const { return m_contentContainerView; }
  halvery::ImageButton* deleteButton() const { return m_deleteButton; }
  halvery::ImageView* profilePictureView() const { return m_profilePictureView; }
  QWidget* profilePictureButton() const { return m_profilePictureButton; }
  QLabel* nameLabel() const { return m_nameLabel; }
  QWidget* messageIndicator() const { return m_messageIndicator; }
  QLabel* dateLabel() const { return m_dateLabel; }
  QLabel* lastMessageLabel() const { return m_lastMessageLabel; }

 private:
  void slide(int x, double deleteAlpha, bool animated);

  halvery::WeakDelegate<HVInboxCellDelegate> m_delegate;
  QWidget* m_contentContainerView = nullptr;
  halvery::ImageButton* m_deleteButton = nullptr;
  halvery::ImageView* m_profilePictureView = nullptr;
  QWidget* m_profilePictureButton = nullptr;
  QLabel* m_nameLabel = nullptr;
  QWidget* m_messageIndicator = nullptr;
  QLabel* m_dateLabel = nullptr;
  QLabel* m_lastMessageLabel = nullptr;
  bool m_deleteShowing = false;
};
