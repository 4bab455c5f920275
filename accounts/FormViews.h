#pragma once
// The views the sign-up and the account screen are built of: the map
// background, the forms' buttons, the "i" of the notices, the forms' scroll
// view and the profile photo button.

#include <QPushButton>
#include <QWidget>

class QColor;
class QImage;
class QLabel;

namespace halvery {
class ScrollView;
}

namespace accounts {

// A style sheet's form of a colour with its alpha.
QString cssColour(const QColor& colour);

// A view whose background is the bundle image "Map-BKG", stretched.
class MapBackgroundView : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A button of the forms in the app's font of type 0 at 16 points: brand
// green with white text, or translucent white with a white border.
QPushButton* makeFormButton(QWidget* container, const QString& title, const QRect& frame, bool green);
// An "i" that opens one of the two notices.
QPushButton* makeInfoButton(QWidget* container, const QRect& frame);
halvery::ScrollView* makeFormScrollView(QWidget* container, const QRect& frame);

// The profile photo button: a "+" over a caption until a photo is known,
// then the photo filling it.
class ProfilePhotoButton : public QPushButton {
 public:
  struct EmptyTitle {
    QString caption;  // lines separated by "\r"
    int plusSize = 60;
    int captionSize = 16;
  };

  ProfilePhotoButton(QWidget* parent, const EmptyTitle& emptyTitle);

  void showEmptyTitle();
  void showPhoto(const QImage& photo);
  bool showsPhoto() const { return m_showsPhoto; }
  QLabel* content() const { return m_content; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  EmptyTitle m_emptyTitle;
  QLabel* m_content = nullptr;
  bool m_showsPhoto = false;
};

}  // namespace accounts
