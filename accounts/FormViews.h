#pragma once
// The views the sign-up and the account screen are built of: the map
// background, the forms' buttons, the "i" of the notices, the forms' scroll
// view and the profile photo button.

#include <QList>
#include <QPushButton>
#include <QWidget>

#include <initializer_list>

class HVContext;
class HVSchoolSelectorDelegate;
class QImage;
class QLabel;

namespace halvery {
class FormNavigator;
class FormTextField;
class ScrollView;
class TextField;
class TextFieldDelegate;
}  // namespace halvery

namespace accounts {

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
// The back button at the top left of the form screens.
QPushButton* makeBackButton(QWidget* screen);
// The school search overlay, made by identifier, hidden, at `frame`; null when
// the storyboard has none.
QWidget* addSchoolSelector(HVContext& context, QWidget* screen, const QRect& frame,
                           HVSchoolSelectorDelegate* delegate);
// Brings the overlay up above the screen's other views; nothing without one.
void showSchoolSelector(QWidget* selector);

// The keyboard wiring the account form and the sign-in and sign-up forms share ---

// A field with its tag (its place among the fields of its container), its
// placeholder (also its accessible name) and the screen as its delegate.
halvery::FormTextField* makeFormField(QWidget* container, int tag, const QString& placeholder,
                                      halvery::TextFieldDelegate* delegate);
// Each field in the forms' look at 14 points, with the navigator's bar above its keyboard.
void setUpFormFields(const QList<halvery::FormTextField*>& fields, halvery::FormNavigator* navigator);
// Fields filled by a picker or a selector only: read-only, with a pointing hand.
void makeChoiceFields(std::initializer_list<halvery::FormTextField*> fields);
// A typed change to a field that its input rule allows.
bool formFieldAccepts(halvery::TextField* field, const QString& replacement);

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
