#pragma once
// A message in the conversation: the sender's picture on the left, a card with
// a green bar holding the sender's name and the time, and the body below.

#include <QWidget>

class QLabel;

namespace halvery {
class ImageView;
class TextView;
}  // namespace halvery

class HVMessageCell : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("identifier");
  static constexpr int kWidth = 320;

  explicit HVMessageCell(QWidget* parent = nullptr);
  ~HVMessageCell() override;

  halvery::ImageView* pictureImageView() const { return m_pictureImageView; }
  QWidget* container() const { return m_container; }
  QLabel* nameLabel() const { return m_nameLabel; }
  QLabel* dateLabel() const { return m_dateLabel; }
  halvery::TextView* contentTextView() const { return m_contentTextView; }

 protected:
  // The card and the body follow the row's height.
  void resizeEvent(QResizeEvent* event) override;

 private:
  halvery::ImageView* m_pictureImageView = nullptr;
  QWidget* m_container = nullptr;
  QLabel* m_nameLabel = nullptr;
  QLabel* m_dateLabel = nullptr;
  halvery::TextView* m_contentTextView = nullptr;
};
