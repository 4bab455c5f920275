#include <gtest/gtest.h>

#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "platform/ActionSheet.h"
#include "platform/AlertView.h"

using namespace halvery;

namespace {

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

QPushButton* buttonTitled(QWidget* root, const QString& title) {
  for (auto* button : root->findChildren<QPushButton*>()) {
    if (button->text() == title) return button;
  }
  return nullptr;
}

class AlertTest : public ::testing::Test {
 protected:
  void TearDown() override {
    AlertView::dismissAll();
    ActionSheet::dismissAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace

TEST_F(AlertTest, AlertIndicesTextsAndRealTouch) {
  Recorder recorder;
  auto* alert = new AlertView("", "Accept this project?", &recorder, "No", {"Yes"});
  EXPECT_TRUE(AlertView::openAlerts().isEmpty());
  alert->show();
  ASSERT_EQ(AlertView::openAlerts(), QList<AlertView*>{alert});
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->message(), "Accept this project?");
  EXPECT_EQ(alert->buttonTitles(), (QStringList{"No", "Yes"}));
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->buttonTitleAtIndex(2), "");

  QPushButton* yes = buttonTitled(alert->messageBox(), "Yes");
  ASSERT_NE(yes, nullptr);
  QPointer<AlertView> watch(alert);
  yes->click();
  EXPECT_TRUE(AlertView::openAlerts().isEmpty());
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !recorder.answers.isEmpty(); }));
  EXPECT_EQ(recorder.answers, QList<qint64>{1});
  EXPECT_EQ(recorder.titles, QStringList{"Yes"});
  EXPECT_TRUE(halvery_test::waitUntil([&] { return watch.isNull(); }));
}

TEST_F(AlertTest, AlertWithoutCancelAndProgrammaticClick) {
  Recorder recorder;
  auto* alert = new AlertView("Title", "line 1\rline 2", nullptr, "", {"Hire", "Delete"});
  alert->setDelegate(&recorder);
  qint64 handled = -1;
  alert->setClickHandler(&recorder, [&](qint64 index) { handled = index; });
  alert->show();
  EXPECT_EQ(alert->cancelButtonIndex(), -1);
  EXPECT_EQ(alert->messageBox()->informativeText(), "line 1\nline 2");
  alert->clickButtonAtIndex(1);
  EXPECT_EQ(recorder.titles, QStringList{"Delete"});
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(AlertView::openAlerts().isEmpty());
}

TEST_F(AlertTest, DelegateGoneBeforeTheAnswer) {
  auto recorder = std::make_unique<Recorder>();
  QPointer<AlertView> alert = new AlertView("", "Question", recorder.get(), "Cancel", {"OK"});
  alert->show();
  recorder.reset();
  EXPECT_EQ(alert->delegate(), nullptr);
  alert->clickButtonAtIndex(1);  // must not reach the destroyed delegate
  EXPECT_TRUE(halvery_test::waitUntil([&] { return alert.isNull(); }));
}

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

TEST_F(AlertTest, ActionSheetOrderCancelLastAndEscape) {
  QWidget screen;
  Recorder recorder;
  auto* sheet = new ActionSheet("Photo", &recorder, "Cancel", "", {"Library", "Camera"});
  sheet->showInView(&screen);
  ASSERT_EQ(ActionSheet::openSheets(), QList<ActionSheet*>{sheet});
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
  second->dialog()->reject();  // Escape
  ASSERT_TRUE(halvery_test::waitUntil([&] { return recorder.answers.size() == 2; }));
  EXPECT_EQ(recorder.answers.last(), 3);
  EXPECT_TRUE(ActionSheet::openSheets().isEmpty());
}
