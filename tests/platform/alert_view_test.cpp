/*
 * Tests the AlertView and ActionSheet widgets in a live Qt application: button indices and titles,
 * delegate and click-handler answers, self-deletion after answering, layout inside a phone-sized
 * window, key and focus handling, and stacking of several alerts. Recorder collects every answer
 * from either delegate interface, and small helpers find buttons and labels by walking the widget
 * tree. Answers and deletions arrive through the event loop, so many checks poll with
 * halvery_test::waitUntil. TearDown closes whatever a test left open and flushes deferred deletes
 * so no test sees another's widgets.
 */
#include <gtest/gtest.h>

#include "common/OpenDialogs.h"
#include "common/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <functional>

#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"

using namespace halvery;

namespace {

// Records the index and title of every answer; a sheet's title is prefixed with the sheet's own
// title and "/" so tests can tell which sheet answered.
class Recorder : public QObject, public AlertViewDelegate, public ActionSheetDelegate {
 public:
  void alertViewClickedButtonAtIndex(AlertView* alert, qint64 index) override {
    answers << index;
    titles << alert->buttonTitleAtIndex(index);
  }
  void actionSheetClickedButtonAtIndex(ActionSheet* sheet, qint64 index) override {
    answers << index;
    titles << sheet->title() + "/" + sheet->buttonTitleAtIndex(index);
  }
  QList<qint64> answers;
  QStringList titles;
};

// First descendant push button with exactly this text, or nullptr; callers that click the result
// directly rely on the button existing.
QPushButton* buttonTitled(QWidget* root, const QString& title) {
  for (auto* button : root->findChildren<QPushButton*>()) {
    if (button->text() == title) return button;
  }
  return nullptr;
}

// Texts in findChildren order; tests that compare against a title-then-message list depend on the
// title label being found first.
QStringList labelTexts(QWidget* root) {
  QStringList texts;
  for (auto* label : root->findChildren<QLabel*>()) texts << label->text();
  return texts;
}

// The panel's buttons by where a person sees them: rows top to bottom, left to right.
QStringList buttonsAsSeen(QWidget* panel) {
  QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
  // Positions are mapped into panel coordinates because buttons may sit in nested layouts;
  // comparing (y, x) pairs orders by row first, then left to right.
  std::sort(buttons.begin(), buttons.end(), [panel](QPushButton* a, QPushButton* b) {
    const QPoint pa = a->mapTo(panel, QPoint()), pb = b->mapTo(panel, QPoint());
    return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
  });
  QStringList titles;
  for (auto* button : buttons) titles << button->text();
  return titles;
}

// The phone window alerts are drawn in.
struct PhoneWindow {
  // A fixed 320 by 568 window with one focused line edit; the tests expect alerts and sheets
  // opened afterwards to be drawn inside this window.
  PhoneWindow() {
    window.setFixedSize(320, 568);
    field = new QLineEdit(&window);
    window.show();
    field->setFocus();
  }
  QWidget window;
  QLineEdit* field;
};

class AlertTest : public ::testing::Test {
 protected:
  // Closes any leftover alerts and sheets, then runs the DeferredDelete events their deleteLater
  // posted, which otherwise would not be delivered until a later event loop turn.
  void TearDown() override {
    halvery_test::dismissAlerts();
    halvery_test::dismissSheets();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace

// With cancel "No" and one other button, the cancel button is index 0 and the others follow; an
// index past the end gives an empty title. The alert enters openAlerts only once shown.
TEST_F(AlertTest, AlertIndicesTextsAndRealTouch) {
  Recorder recorder;
  auto* alert = new AlertView("", "Accept this project?", &recorder, "No", {"Yes"});
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  alert->show();
  ASSERT_EQ(halvery_test::openAlerts(), QList<AlertView*>{alert});
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->message(), "Accept this project?");
  EXPECT_EQ(alert->buttonTitles(), (QStringList{"No", "Yes"}));
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->buttonTitleAtIndex(2), "");

  QPushButton* yes = buttonTitled(alert->messageBox(), "Yes");
  ASSERT_NE(yes, nullptr);
  // The QPointer turns null once the alert is deleted, which is how self-deletion is observed.
  QPointer<AlertView> watch(alert);
  // The alert leaves openAlerts at once, but the delegate call arrives later, hence the wait.
  yes->click();
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !recorder.answers.isEmpty(); }));
  EXPECT_EQ(recorder.answers, QList<qint64>{1});
  EXPECT_EQ(recorder.titles, QStringList{"Yes"});
  EXPECT_TRUE(halvery_test::waitUntil([&] { return watch.isNull(); }));
}

TEST_F(AlertTest, AlertWithoutCancelAndProgrammaticClick) {
  Recorder recorder;
  // An empty cancel title means no cancel button, so the cancel index is -1 and the two other
  // buttons take indices 0 and 1.
  auto* alert = new AlertView("Title", "line 1\rline 2", nullptr, "", {"Hire", "Delete"});
  alert->setDelegate(&recorder);
  qint64 handled = -1;
  alert->setClickHandler(&recorder, [&](qint64 index) { handled = index; });
  alert->show();
  EXPECT_EQ(alert->cancelButtonIndex(), -1);
  // A \r in the message shows as a line break in the label.
  EXPECT_EQ(labelTexts(alert->messageBox()), (QStringList{"Title", "line 1\nline 2"}));
  // A programmatic click reaches both the delegate and the click handler before it returns, so
  // these checks need no wait.
  alert->clickButtonAtIndex(1);
  EXPECT_EQ(recorder.titles, QStringList{"Delete"});
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
}

// Recorder is a QObject, and once it is destroyed the alert's delegate() reads null, so the later
// answer goes nowhere.
TEST_F(AlertTest, DelegateGoneBeforeTheAnswer) {
  auto recorder = std::make_unique<Recorder>();
  QPointer<AlertView> alert = new AlertView("", "Question", recorder.get(), "Cancel", {"OK"});
  alert->show();
  recorder.reset();
  EXPECT_EQ(alert->delegate(), nullptr);
  alert->clickButtonAtIndex(1);  // must not reach the destroyed delegate
  EXPECT_TRUE(halvery_test::waitUntil([&] { return alert.isNull(); }));
}

// The handler deletes the widget the alert was created under; the test passes if the handler runs
// and nothing touches the deleted screen afterwards.
TEST_F(AlertTest, AnswerThatDestroysTheParentScreen) {
  auto* screen = new QWidget;
  auto* alert = new AlertView("", "Delete?", nullptr, "Cancel", {"Delete"}, screen);
  bool answered = false;
  alert->setClickHandler(nullptr, [&](qint64) {
    answered = true;
    delete screen;
  });
  alert->show();
  buttonTitled(alert->messageBox(), "Delete")->click();
  EXPECT_TRUE(halvery_test::waitUntil([&] { return answered; }));
}

// A sheet orders its titles destructive first, then the others, then cancel, and every index
// follows that order: cancel is 2 here and 3 once "Remove" is added. Escape answers with the
// cancel index.
TEST_F(AlertTest, ActionSheetOrderCancelLastAndEscape) {
  QWidget screen;
  Recorder recorder;
  auto* sheet = new ActionSheet("Photo", &recorder, "Cancel", "", {"Library", "Camera"});
  sheet->showInView(&screen);
  ASSERT_EQ(halvery_test::openSheets(), QList<ActionSheet*>{sheet});
  EXPECT_EQ(sheet->buttonTitles(), (QStringList{"Library", "Camera", "Cancel"}));
  EXPECT_EQ(sheet->cancelButtonIndex(), 2);
  EXPECT_EQ(sheet->destructiveButtonIndex(), -1);
  buttonTitled(sheet->dialog(), "Camera")->click();
  ASSERT_TRUE(halvery_test::waitUntil([&] { return recorder.answers.size() == 1; }));
  EXPECT_EQ(recorder.titles, QStringList{"Photo/Camera"});

  auto* second = new ActionSheet("Video", &recorder, "Cancel", "Remove", {"Library", "Camera"});
  second->showInView(&screen);
  EXPECT_EQ(second->buttonTitles(), (QStringList{"Remove", "Library", "Camera", "Cancel"}));
  EXPECT_EQ(second->destructiveButtonIndex(), 0);
  QTest::keyClick(second->dialog(), Qt::Key_Escape);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return recorder.answers.size() == 2; }));
  EXPECT_EQ(recorder.answers.last(), 3);
  EXPECT_TRUE(halvery_test::openSheets().isEmpty());
}

// The alert's panel must be a child of the phone window, centred in it and wholly inside it, with
// a bold title tall enough for its wrapped text.
TEST_F(AlertTest, AlertIsDrawnInsideTheWindowAndKeepsItsKeys) {
  PhoneWindow phone;
  Recorder recorder;
  auto* alert =
      new AlertView("The Following Error Occurred", "Lost internet connection", &recorder, "OK", {});
  alert->show();
  QWidget* panel = alert->messageBox();
  ASSERT_TRUE(alert->isVisible());
  // Inside the phone window, centred, with the title above the message.
  EXPECT_EQ(panel->window(), &phone.window);
  EXPECT_EQ(panel->mapTo(&phone.window, panel->rect().center()), phone.window.rect().center());
  EXPECT_TRUE(phone.window.rect().contains(panel->geometry()));
  EXPECT_EQ(labelTexts(panel), (QStringList{"The Following Error Occurred", "Lost internet connection"}));
  QLabel* title = panel->findChildren<QLabel*>().first();
  EXPECT_TRUE(title->font().bold());
  EXPECT_GE(title->height(), title->heightForWidth(title->width()));  // never cut

  // The screen below takes neither touches nor typing, and its focus stays put.
  EXPECT_EQ(phone.window.childAt(5, 5)->window(), &phone.window);
  EXPECT_NE(phone.window.childAt(phone.field->geometry().center()), phone.field);
  QTest::keyClicks(phone.field, "abc");
  EXPECT_EQ(phone.field->text(), "");
  EXPECT_EQ(phone.window.focusWidget(), phone.field);
  // Escape is the cancel button.
  QTest::keyClick(phone.field, Qt::Key_Escape);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !recorder.answers.isEmpty(); }));
  EXPECT_EQ(recorder.answers, QList<qint64>{0});
  QTest::keyClicks(phone.field, "abc");
  EXPECT_EQ(phone.field->text(), "abc");
}

// One or two short buttons sit side by side in one row; three buttons, or a button with a long
// title, are stacked with cancel last. A title label exists only when the title is not empty.
TEST_F(AlertTest, ButtonsLaidOutAsAPhoneDoes) {
  PhoneWindow phone;
  struct Case {
    QString title;
    QString cancel;
    QStringList others;
    QStringList seen;  // top to bottom, left to right
    bool oneRow;
  };
  const Case cases[] = {
      {"", "OK", {}, {"OK"}, true},
      {"Accept?", "No", {"Yes"}, {"No", "Yes"}, true},
      {"", "", {"Hire", "Delete"}, {"Hire", "Delete"}, true},
      {"", "Cancel", {"Email", "Text", "Call"}, {"Email", "Text", "Call", "Cancel"}, false},
      {"",
       "Not now",
       {"Go to the settings of this app"},
       {"Go to the settings of this app", "Not now"},
       false},
  };
  for (const Case& c : cases) {
    auto* alert = new AlertView(c.title, "Message", nullptr, c.cancel, c.others);
    alert->show();
    QWidget* panel = alert->messageBox();
    EXPECT_EQ(buttonsAsSeen(panel), c.seen) << c.seen.join(",").toStdString();
    const auto buttons = panel->findChildren<QPushButton*>();
    // One row means every button shares the first button's y.
    const bool oneRow = std::all_of(buttons.begin(), buttons.end(),
                                    [&](QPushButton* b) { return b->y() == buttons.first()->y(); });
    EXPECT_EQ(oneRow, c.oneRow) << c.seen.join(",").toStdString();
    // No title line when the title is empty.
    EXPECT_EQ(labelTexts(panel).size(), c.title.isEmpty() ? 1 : 2);
    for (auto* button : buttons) EXPECT_TRUE(panel->rect().contains(button->geometry()));
    // Dismissed here so each case starts with no open alert.
    alert->dismiss();
  }
}

TEST_F(AlertTest, LongMessageStaysInsideTheWindow) {
  PhoneWindow phone;
  // Two hundred repeats make a message far taller than the window; the panel and its OK button
  // must still stay inside it.
  auto* alert = new AlertView("Terms", QString("A long line of terms. ").repeated(200), nullptr, "OK", {});
  alert->show();
  QWidget* panel = alert->messageBox();
  EXPECT_TRUE(phone.window.rect().contains(QRect(panel->mapTo(&phone.window, QPoint()), panel->size())));
  QPushButton* ok = buttonTitled(panel, "OK");
  EXPECT_TRUE(panel->rect().contains(ok->geometry()));
  EXPECT_TRUE(ok->isVisible());
}

// What a person reads: every line whole, inside the card, and no desktop scroll bar taking width
// from a message that fits.
TEST_F(AlertTest, MessagesShowWholeInsideTheCard) {
  // The address is one long unbroken token wider than the card, used to check that it wraps inside
  // the label's width.
  PhoneWindow phone;
  const QString address =
      "http://127.0.0.1:8765/dev/linkedin/oauth/v2/authorization?client_id=halvery-local-0a1b2c3d4e5f"
      "&redirect_uri=http://127.0.0.1:8766/linkedin&state=nsOsftyocD6NOlzjVFppKVZMhPLsbwa";
  struct Case {
    QString message;
    bool scrolls;
  };
  const Case cases[] = {
      {"Please enter your first name\rPlease enter your last name\rPlease enter your ZIP\r"
       "Please upload a 22 second video pitch",
       false},
      {"Please enter a valid password\rPlease confirm your password\rPlease make sure your passwords "
       "match\rPlease upload a profile picture",
       false},
      {"Open this address in a browser:\r\r" + address, false},
      {QString("A long line of terms. ").repeated(200), true},
  };
  for (const Case& c : cases) {
    auto* alert = new AlertView("The Following Errors Occurred", c.message, nullptr, "OK", {});
    alert->show();
    // Lets the layout settle before sizes are measured.
    QCoreApplication::processEvents();
    auto* scroll = alert->messageBox()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const auto* message = qobject_cast<QLabel*>(scroll->widget());
    const QString what = c.message.left(40);
    // No visible scroll bar in any case, even for the long text whose label is taller than the
    // viewport.
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << what.toStdString();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << what.toStdString();
    // The label is as wide as the card's text column, so no line runs past its edge.
    EXPECT_EQ(message->width(), scroll->viewport()->width()) << what.toStdString();
    // Even the label's smallest width, set by its longest unbreakable run, fits the viewport.
    EXPECT_LE(message->minimumSizeHint().width(), scroll->viewport()->width()) << what.toStdString();
    EXPECT_EQ(message->height() > scroll->viewport()->height(), c.scrolls) << what.toStdString();
    EXPECT_GE(message->height(), message->heightForWidth(message->width())) << what.toStdString();
    alert->dismiss();
  }
}

// Touching a button of the card must not move the focus: closing the alert would hand it to the
// screen's first field, which would start editing (its text all selected) by itself.
TEST_F(AlertTest, TouchingAnAlertLeavesTheScreensFocusAsItWas) {
  // A second field is placed below the first and the window is made active so that focus changes
  // are real.
  PhoneWindow phone;
  auto* second = new QLineEdit(&phone.window);
  second->move(0, 60);
  second->show();
  phone.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&phone.window));
  struct Case {
    const char* name;
    QLineEdit* editing;  // none: the form closed its keyboard before the alert
  };
  const Case cases[] = {{"no field", nullptr}, {"second field", second}};
  for (const Case& c : cases) {
    phone.field->setText("typed");
    if (c.editing) {
      // A mouse reason, as a touch on the field would give.
      c.editing->setFocus(Qt::MouseFocusReason);
    } else if (QWidget* focused = QApplication::focusWidget()) {
      focused->clearFocus();
    }
    auto* alert =
        new AlertView("The Following Errors Occurred", "Please enter a password", nullptr, "OK", {});
    alert->show();
    // Clicks the message area and then OK; afterwards the focus must be what it was before the
    // alert (none, or the second field) and the first field's text must not be selected.
    QTest::mouseClick(alert->messageBox()->findChild<QScrollArea*>()->viewport(), Qt::LeftButton);
    QTest::mouseClick(buttonTitled(alert->messageBox(), "OK"), Qt::LeftButton);
    ASSERT_TRUE(halvery_test::waitUntil([&] { return !alert->isVisible(); })) << c.name;
    EXPECT_EQ(QApplication::focusWidget(), c.editing) << c.name;
    EXPECT_FALSE(phone.field->hasSelectedText()) << c.name;
  }
}

// A sheet opened from the field appears in the field's window, with its bottom within 20 pixels of
// the 568-pixel-high window's bottom, and its buttons read destructive, other, cancel from top to
// bottom.
TEST_F(AlertTest, SheetRisesFromTheBottomAndATouchOutsideCancels) {
  PhoneWindow phone;
  Recorder recorder;
  auto* sheet = new ActionSheet("Photo", &recorder, "Cancel", "Remove", {"Library"});
  sheet->showInView(phone.field);
  QWidget* panel = sheet->dialog();
  EXPECT_EQ(panel->window(), &phone.window);
  const QRect onWindow(panel->mapTo(&phone.window, QPoint()), panel->size());
  EXPECT_TRUE(phone.window.rect().contains(onWindow));
  EXPECT_GT(onWindow.bottom(), 568 - 20);
  EXPECT_EQ(buttonsAsSeen(panel), (QStringList{"Remove", "Library", "Cancel"}));
  QWidget* overlay = panel->parentWidget();
  // The sheet deletes itself once it has answered.
  const qint64 cancelIndex = sheet->cancelButtonIndex();
  // A touch at (160, 20) on the overlay lands above the panel and answers with the cancel index.
  QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(160, 20));
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !recorder.answers.isEmpty(); }));
  EXPECT_EQ(recorder.answers, QList<qint64>{cancelIndex});
}

// The alert is created without a parent, yet attaches to the shown window; deleting the window
// drops it from openAlerts at once and the alert itself is deleted soon after.
TEST_F(AlertTest, AlertGoesWithItsWindow) {
  auto* window = new QWidget;
  window->resize(320, 568);
  window->show();
  QPointer<AlertView> alert = new AlertView("", "Question", nullptr, "OK", {});
  alert->show();
  EXPECT_EQ(alert->messageBox()->window(), window);
  delete window;
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  EXPECT_TRUE(halvery_test::waitUntil([&] { return alert.isNull(); }));
}

// Same as for alerts: the sheet leaves openSheets when its window is deleted and is then deleted
// itself.
TEST_F(AlertTest, SheetGoesWithItsWindow) {
  auto* window = new QWidget;
  window->resize(320, 568);
  auto* field = new QLineEdit(window);
  window->show();
  QPointer<ActionSheet> sheet = new ActionSheet("Photo", nullptr, "Cancel", QString(), {"Library"});
  sheet->showInView(field);
  delete window;
  EXPECT_TRUE(halvery_test::openSheets().isEmpty());
  EXPECT_TRUE(halvery_test::waitUntil([&] { return sheet.isNull(); }));
}

// An alert opened over another stays on top when the window gains a view later.
TEST_F(AlertTest, TheNewerAlertStaysOnTopWhenTheWindowGainsAView) {
  PhoneWindow phone;
  auto* older = new AlertView("", "Older", nullptr, "OK", {});
  older->show();
  auto* newer = new AlertView("", "Newer, with a longer message than the older one", nullptr, "OK", {});
  newer->show();
  auto newerOnTop = [&] {
    // Whichever widget sits at the window centre is the one a touch there would reach.
    QWidget* touched = phone.window.childAt(phone.window.rect().center());
    return touched == newer->messageBox() || newer->messageBox()->isAncestorOf(touched);
  };
  ASSERT_TRUE(newerOnTop());
  // A widget added to the window later must not end up above the overlays.
  new QLabel("Added later", &phone.window);
  QCoreApplication::processEvents();  // the overlays restack on the next turn of the loop
  EXPECT_TRUE(newerOnTop());
  // openAlerts keeps the order of showing, older first.
  EXPECT_EQ(halvery_test::openAlerts(), (QList<AlertView*>{older, newer}));
}
