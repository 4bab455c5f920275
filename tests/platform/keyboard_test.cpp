#include <gtest/gtest.h>

#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <optional>

#include "common/TestSupport.h"
#include "platform/screens/ViewController.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/KeyboardToolbar.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TextField.h"

namespace {

// A phone-sized screen: a form that scrolls below a top bar, its last field
// followed by Continue, one field picked on a wheel; and a popup over it
// whose last field is picked on a wheel too. Every field has the form's bar.
struct FormScreen {
  static constexpr int kPickerHeight = 216;

  FormScreen() {
    halvery::Animations::setInstant(true);
    screen.resize(320, 568);
    toolbar = new halvery::KeyboardToolbar(&screen);
    picker = new QWidget(&screen);
    picker->resize(320, kPickerHeight);
    form = new halvery::ScrollView(&screen);
    form->setGeometry(0, 64, 320, 568 - 64);
    for (int i = 0; i < 9; ++i) fields.append(field(form->contentView(), QRect(20, 10 + 50 * i, 280, 40)));
    halvery::Keyboard::setInputView(fields[6], picker);
    continueButton = new QPushButton(QStringLiteral("Continue"), form->contentView());
    continueButton->setGeometry(20, fields.last()->geometry().bottom() + 16, 280, 44);
    form->setContentSize(QSize(320, continueButton->geometry().bottom() + 10));

    popup = new QWidget(&screen);
    popup->setGeometry(10, 119, 300, 330);
    popupFields = {field(popup, QRect(15, 120, 270, 40)), field(popup, QRect(15, 220, 270, 40))};
    halvery::Keyboard::setInputView(popupFields.last(), picker);
    popup->hide();

    keyboard = halvery::Keyboard::of(&screen);
    QObject::connect(keyboard, &halvery::Keyboard::willShow, &screen,
                     [this](const halvery::KeyboardNotification& n) { keys = n.endFrame; });
    screen.show();
  }

  halvery::TextField* field(QWidget* parent, const QRect& frame) {
    auto* made = new halvery::TextField(parent);
    made->setGeometry(frame);
    halvery::Keyboard::setInputAccessoryView(made, toolbar);
    return made;
  }

  QRect onScreen(const QWidget* view) const {
    return QRect(view->mapTo(&screen, QPoint(0, 0)), view->size());
  }

  // Shown whole on the screen and clear of the keyboard, its bar and its wheel.
  ::testing::AssertionResult inSight(const QWidget* view) const {
    const QRect rect = onScreen(view);
    if (rect.intersects(keys))
      return ::testing::AssertionFailure()
             << "under the keyboard: bottom " << rect.bottom() << ", keys from " << keys.top();
    if (!screen.rect().contains(rect))
      return ::testing::AssertionFailure() << "off the screen at " << rect.top();
    return ::testing::AssertionSuccess();
  }

  bool keyboardGone() const {
    return halvery_test::waitUntil([this] { return !keyboard->isVisible(); }, 5000);
  }

  halvery::ViewController screen;
  halvery::KeyboardToolbar* toolbar = nullptr;
  QWidget* picker = nullptr;
  halvery::ScrollView* form = nullptr;
  QList<halvery::TextField*> fields;
  QPushButton* continueButton = nullptr;
  QWidget* popup = nullptr;
  QList<halvery::TextField*> popupFields;
  halvery::Keyboard* keyboard = nullptr;
  QRect keys;
};

class KeyboardTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { f.keyboard->setKeyboardHeight(GetParam()); }
  void TearDown() override { f.keyboard->setKeyboardHeight(0); }
  FormScreen f;
};

TEST_P(KeyboardTest, EveryFieldOfAScrollingFormShowsAboveTheKeyboardItsBarAndItsWheel) {
  for (halvery::TextField* field : std::as_const(f.fields)) {
    field->becomeFirstResponder();
    ASSERT_TRUE(field->isEditing());
    EXPECT_TRUE(f.inSight(field)) << "field " << f.fields.indexOf(field);
    // What the form's own inset is stays the screen's to set.
    EXPECT_EQ(f.form->contentInset(), QMargins());
  }
  // The last field brings the button just below it along.
  EXPECT_TRUE(f.inSight(f.continueButton));

  // Once the keyboard has gone the form comes back within its content, its end at the bottom.
  f.fields.last()->resignFirstResponder();
  ASSERT_TRUE(f.keyboardGone());
  EXPECT_EQ(f.form->keyboardOverlap(), 0);
  EXPECT_EQ(f.form->contentOffset().y(), f.form->contentSize().height() - f.form->height());
}

TEST_P(KeyboardTest, APopupsFieldLiftsThePopupWhileItIsEditedAndOnlyThen) {
  f.popup->show();
  const QPoint home = f.popup->pos();
  // Its first field lies above any keyboard: nothing moves.
  f.popupFields.first()->becomeFirstResponder();
  EXPECT_TRUE(f.inSight(f.popupFields.first()));
  EXPECT_EQ(f.popup->pos(), home);
  // The one on the wheel lifts the popup, and stays on the screen.
  f.popupFields.last()->becomeFirstResponder();
  EXPECT_TRUE(f.inSight(f.popupFields.last()));
  EXPECT_LT(f.popup->y(), home.y());
  EXPECT_EQ(f.popup->x(), home.x());
  // Back to the first field: back in its place; and after the keyboard is gone too.
  f.popupFields.first()->becomeFirstResponder();
  EXPECT_EQ(f.popup->pos(), home);
  f.popupFields.last()->becomeFirstResponder();
  f.popupFields.last()->resignFirstResponder();
  ASSERT_TRUE(f.keyboardGone());
  EXPECT_EQ(f.popup->pos(), home);
}

TEST_P(KeyboardTest, APopupThatItsScreenMovesItselfIsLeftToIt) {
  f.popup->show();
  // The screen slides the popup somewhere of its own while the field begins.
  auto* slide = new QPropertyAnimation(f.popup, "pos", &f.screen);
  slide->setDuration(60000);
  slide->setEndValue(QPoint(10, 20));
  QObject::connect(f.keyboard, &halvery::Keyboard::willShow, slide, [slide] { slide->start(); });
  const QPoint before = f.popup->pos();
  f.popupFields.last()->becomeFirstResponder();
  slide->stop();
  EXPECT_EQ(f.popup->pos(), before);
}

// A press on Next must find Next where it was, also on the field with the wheel.
TEST_P(KeyboardTest, TheBarKeepsItsPlaceFromFieldToField) {
  std::optional<QRect> bar;
  for (halvery::TextField* field : std::as_const(f.fields)) {
    field->becomeFirstResponder();
    const QRect now = f.onScreen(f.toolbar);
    if (!bar) bar = now;
    EXPECT_EQ(now, *bar) << "field " << f.fields.indexOf(field);
    EXPECT_TRUE(f.toolbar->isVisible());
  }
  EXPECT_FALSE(f.onScreen(f.picker).intersects(*bar));
}

// A screen that scrolls in a plain scroll area (no room of its own for the keyboard): a field
// the keyboard would cover scrolls up above it, one in sight stays.
TEST_P(KeyboardTest, AFieldInAPlainScrollAreaScrollsAboveTheKeyboard) {
  auto* area = new QScrollArea(&f.screen);
  area->setGeometry(0, 64, 320, 568 - 64);
  area->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  content->resize(320, 1200);
  area->setWidget(content);
  halvery::TextField* high = f.field(content, QRect(10, 20, 300, 34));
  halvery::TextField* low = f.field(content, QRect(10, 300, 300, 34));
  halvery::Keyboard::setInputView(low, f.picker);
  area->show();
  high->becomeFirstResponder();
  EXPECT_TRUE(f.inSight(high));
  EXPECT_EQ(area->verticalScrollBar()->value(), 0);
  low->becomeFirstResponder();
  EXPECT_TRUE(f.inSight(low));
  EXPECT_GT(area->verticalScrollBar()->value(), 0);
  low->resignFirstResponder();
  ASSERT_TRUE(f.keyboardGone());
}

INSTANTIATE_TEST_SUITE_P(DesktopAndPhoneKeys, KeyboardTest, ::testing::Values(0, 216),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("BarsAndWheelsOnly")
                                                  : std::string("PhoneKeys");
                         });

}  // namespace
