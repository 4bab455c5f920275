/*
 * Tests the school selector. A table-driven test feeds JSON text to HVSchoolsSearch::decode and
 * checks the (id, name) pairs it reads. The fixture suite builds a SearchScreenFixture against a
 * live backend and puts an HVSchoolSelector, starting at alpha 0, inside a 320×568 widget. Tests
 * type into the search field, press Return and wait on searchAnswered. Adding "schools/search" to
 * the transport's holdPaths captures requests so tests can release them out of order. Alerts are
 * dismissed in SetUp and TearDown, so each test's alert count starts at zero.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/HVRecords.h"
#include "app/requests/HVSearchRequests.h"
#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "common/TestSupport.h"
#include "discovery/HVSchoolSelector.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ScrollIndicator.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewAlpha.h"
#include "search_screen_fixture.h"

namespace {

// Bounds each wait for a backend answer and the wait for the scroll indicator to hide.
constexpr int kTimeoutMs = 30000;

// Records which delegate callback ran. A chosen choice with a null school is how "No School"
// reports.
struct Choice {
  bool cancelled = false;
  bool chosen = false;
  std::shared_ptr<HVSchool> school;
};

struct SelectorOwner : QObject, HVSchoolSelectorDelegate {
  void schoolSelectorDidSelectSchool(HVSchoolSelectorView*, std::shared_ptr<HVSchool> school) override {
    choice.chosen = true;
    choice.school = std::move(school);
  }
  void schoolSelectorDidCancel(HVSchoolSelectorView*) override { choice.cancelled = true; }
  Choice choice;
};

// A JSON text that does not parse to an object yields an empty QJsonObject, which decode treats
// like a reply with no response.
QJsonObject reply(const char* json) {
  return QJsonDocument::fromJson(json).object();
}

}  // namespace

TEST(SchoolSearchReply, ReadsHitsInOrderAndSkipsThoseWithoutASchool) {
  struct Case {
    const char* name;
    const char* json;
    QList<QPair<qint64, QString>> schools;
  };
  // In the third case only the last entry survives: an id of 4.0 is numeric and reads as 4. The
  // string id "9", the missing id, an array _source, a missing _source, null and 5 are all
  // dropped.
  const Case cases[] = {
      {"hits in reply order",
       R"({"response":[{"_source":{"id":7,"name":"Duke University"}},{"_source":{"id":2,"name":"Boston University"}}]})",
       {{7, "Duke University"}, {2, "Boston University"}}},
      {"a hit without a name reads as empty", R"({"response":[{"_source":{"id":3}}]})", {{3, ""}}},
      {"no numeric id, or no _source dictionary, is no school",
       R"({"response":[{"_source":{"id":"9","name":"A"}},{"_source":{"name":"B"}},{"_source":[1]},{"name":"C"},null,5,
                       {"_source":{"id":4.0,"name":"D"}}]})",
       {{4, "D"}}},
      {"a response that is not a list", R"({"response":{"_source":{"id":1}}})", {}},
      {"no response", R"({})", {}},
  };
  for (const Case& c : cases) {
    const auto schools = HVSchoolsSearch::decode(reply(c.json));
    QList<QPair<qint64, QString>> read;
    for (const auto& school : schools) read.append({school->schoolID, school->schoolName});
    // The case name labels any mismatch, so a failure shows which reply was misread.
    EXPECT_EQ(read, c.schools) << c.name;
  }
}

class SchoolSelectorTest : public halvery_test::BackendSuite<> {
 protected:
  // The selector is parented to `view` and placed 20 points down. It is given alpha 0 before the
  // widget is shown, so it stays invisible until a test calls showSelector.
  void SetUp() override {
    halvery_test::dismissAlerts();
    fixture = std::make_unique<SearchScreenFixture>(*backend);
    view = std::make_unique<QWidget>();
    view->resize(320, 568);
    selector = new HVSchoolSelector(fixture->context, QRect(0, 20, 320, 568), view.get());
    selector->setDelegate(&owner);
    halvery::setViewAlpha(selector, 0.0);
    view->show();
  }
  // Resetting `view` first destroys the selector, its child, while the fixture whose context it
  // was built with still exists.
  void TearDown() override {
    halvery_test::dismissAlerts();
    view.reset();
    fixture.reset();
  }

  // Types the name and presses the search key; true when the selector took an answer.
  bool search(const QString& name) {
    selector->searchField()->setText(name);
    // The spy is created before Return is pressed so the answer is observed. wait returns false if
    // no answer arrives within kTimeoutMs.
    QSignalSpy answered(selector, &HVSchoolSelector::searchAnswered);
    QTest::keyClick(selector->searchField(), Qt::Key_Return);
    return answered.wait(kTimeoutMs);
  }

  QStringList rows() const {
    QStringList titles;
    // Row 0 is always the "No School" entry, so a fresh selector yields a one-element list.
    for (int row = 0; row < selector->numberOfRows(); ++row) titles << selector->rowTitle(row);
    return titles;
  }

  std::unique_ptr<SearchScreenFixture> fixture;
  std::unique_ptr<QWidget> view;
  HVSchoolSelector* selector = nullptr;
  SelectorOwner owner;
};

TEST_F(SchoolSelectorTest, HitsFollowNoSchoolAndAFruitlessSearchLeavesOnlyNoSchool) {
  EXPECT_EQ(selector->titleLabel()->text(), QStringLiteral("Search for Your School"));
  EXPECT_EQ(rows(), QStringList{QStringLiteral("No School")});

  selector->showSelector();
  EXPECT_EQ(halvery::viewAlpha(selector), 1.0);
  EXPECT_TRUE(selector->searchField()->isEditing());

  ASSERT_TRUE(search(QStringLiteral("Georg")));
  EXPECT_FALSE(selector->searchField()->isEditing());
  EXPECT_EQ(rows(), QStringList({"No School", "Georgetown University", "Georgia Institute of Technology"}));
  EXPECT_EQ(selector->searchResultsTableView()->visibleCells().size(), 3);
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());

  // Touching a row reports its school; the selector stays until its owner hides it.
  QWidget* row = selector->searchResultsTableView()->cellForRowIfVisible(2);
  ASSERT_NE(row, nullptr);
  // The click goes to the window at the row's centre, mapped into `view` coordinates, so it passes
  // through the table's own hit testing instead of calling selectRow.
  QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, row->mapTo(view.get(), row->rect().center()));
  ASSERT_TRUE(owner.choice.chosen);
  ASSERT_TRUE(owner.choice.school);
  EXPECT_EQ(owner.choice.school->schoolName, QStringLiteral("Georgia Institute of Technology"));
  EXPECT_GT(owner.choice.school->schoolID, 0);
  EXPECT_EQ(halvery::viewAlpha(selector), 1.0);

  // "No School" reports none.
  owner.choice = {};
  selector->selectRow(0);
  EXPECT_TRUE(owner.choice.chosen);
  EXPECT_EQ(owner.choice.school, nullptr);

  // No hits: only "No School", and the alert.
  ASSERT_TRUE(search(QStringLiteral("Hogwarts")));
  EXPECT_EQ(rows(), QStringList{QStringLiteral("No School")});
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  halvery::AlertView* alert = halvery_test::openAlerts().first();
  EXPECT_EQ(alert->title(), QString());
  EXPECT_EQ(alert->message(), QStringLiteral("Entry not found"));
  EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});

  // The back button reports a cancel but leaves the selector shown; only hideSelector returns it
  // to alpha 0.
  QTest::mouseClick(selector->backButton(), Qt::LeftButton);
  EXPECT_TRUE(owner.choice.cancelled);
  selector->hideSelector();
  EXPECT_EQ(halvery::viewAlpha(selector), 0.0);
  EXPECT_FALSE(selector->isVisible());  // at alpha 0 it takes no touches
}

TEST_F(SchoolSelectorTest, HitsPastTheListsHeightFlashItsScrollIndicator) {
  selector->showSelector();
  halvery::TableView* list = selector->searchResultsTableView();
  auto* indicator = list->findChild<halvery::ScrollIndicator*>();
  ASSERT_NE(indicator, nullptr);

  // Rows that all fit show none.
  ASSERT_TRUE(search(QStringLiteral("Georg")));
  // The first search's rows fit inside the list, which is the precondition for expecting no
  // indicator.
  EXPECT_LE(selector->numberOfRows() * list->rowHeight(), list->height());
  EXPECT_FALSE(indicator->isVisible());

  // More hits than rows on screen: the bar shows at once, from the list's top, and then goes.
  ASSERT_TRUE(search(QStringLiteral("University")));
  ASSERT_GT(selector->numberOfRows() * list->rowHeight(), list->height());
  EXPECT_TRUE(indicator->isVisible());
  // The bar starts kWidth below the top of the list's contents rect and covers less than half the
  // list height.
  EXPECT_EQ(indicator->y(), list->contentsRect().top() + halvery::ScrollIndicator::kWidth);
  EXPECT_LT(indicator->height(), list->height() / 2);
  EXPECT_TRUE(halvery_test::waitUntil([&] { return !indicator->isVisible(); }, kTimeoutMs));
}

TEST_F(SchoolSelectorTest, AnEmptyFieldSendsNothing) {
  // Any search request would be held rather than sent, so an empty held list proves that neither
  // Return nor searchPressed sent one.
  fixture->transport->holdPaths << QStringLiteral("schools/search");
  QTest::keyClick(selector->searchField(), Qt::Key_Return);
  selector->searchPressed();
  EXPECT_TRUE(fixture->transport->held().empty());
}

TEST_F(SchoolSelectorTest, OnlyTheLatestSearchIsShown) {
  fixture->transport->holdPaths << QStringLiteral("schools/search");
  selector->searchField()->setText(QStringLiteral("Boston"));
  selector->searchPressed();
  selector->searchField()->setText(QStringLiteral("Duke"));
  selector->searchPressed();
  // Index 0 holds the "Boston" request and index 1 the "Duke" request, in send order.
  ASSERT_EQ(fixture->transport->held().size(), 2u);

  // The newer search answers first; the older one's late answer changes nothing.
  QSignalSpy answered(selector, &HVSchoolSelector::searchAnswered);
  // release is retried until it succeeds. Releasing index 1 lets the newer "Duke" answer arrive
  // before the older one.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return fixture->transport->release(1); }, kTimeoutMs));
  EXPECT_EQ(rows(), QStringList({"No School", "Duke University"}));
  ASSERT_TRUE(halvery_test::waitUntil([&] { return fixture->transport->release(0); }, kTimeoutMs));
  EXPECT_EQ(rows(), QStringList({"No School", "Duke University"}));
  EXPECT_EQ(answered.size(), 1);
}

TEST_F(SchoolSelectorTest, BackendErrorsAreShownAndKeepTheList) {
  ASSERT_TRUE(search(QStringLiteral("Duke")));
  // A search text over the backend's limit is refused with an error.
  ASSERT_TRUE(search(QString(300, QLatin1Char('x'))));
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  EXPECT_EQ(halvery_test::openAlerts().first()->title(), QStringLiteral("The Following Errors Occurred"));
  EXPECT_EQ(rows(), QStringList({"No School", "Duke University"}));
}
