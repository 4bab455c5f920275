// The statistics screen against a real backend with the demo accounts: the
// figures, badge strip and graphs of a provider and of a demander, each
// timeframe, late answers, errors, an empty list, and a change of user.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>

#include <algorithm>

#include "accounts/BadgeProgress.h"
#include "accounts/BadgeProgressView.h"
#include "accounts/HVAnalyticsGraph.h"
#include "accounts_fixture.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "common/BackendProcess.h"
#include "common/BackendSuite.h"
#include "common/KeyboardChecks.h"
#include "common/OpenDialogs.h"
#include "platform/system/DateFunctions.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/TextField.h"

using halvery_test::waitUntil;

namespace {

// The path of every statistics request. The transport's queries to it are counted, compared and
// held by this path.
const QString kStats = QStringLiteral("stats/show");

// Touches the picker's row as a person would: the wheel turns it to the middle.
void chooseRow(halvery::PickerView* picker, int row) {
  // The wheel keeps its selected row at its vertical middle, so row r lies (r − selected) row
  // heights from the centre. For example, with row 0 selected, choosing row 2 clicks two row
  // heights below the middle; a row above the selection gives a click above it.
  const int y = picker->height() / 2 + (row - picker->selectedRow()) * halvery::PickerView::kRowHeight;
  QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() / 2, y));
}

QString plainText(const QLabel* label) {
  // The overview labels hold rich text with a coloured value. Stripping the markup leaves caption
  // and value as a person reads them.
  return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

QStringList texts(const QList<QLabel*>& labels) {
  QStringList all;
  // The raw label texts, with no markup stripping, as the axis titles are compared.
  for (const QLabel* label : labels) all << label->text();
  return all;
}

class AnalyticsScreenTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    // Alerts left open by an earlier test are closed first, so openAlerts() sees only this test's.
    // Each test then gets a fresh fixture on the shared backend's address.
    halvery_test::dismissAlerts();
    f = std::make_unique<AccountsFixture>(QUrl(backend->baseUrl()));
  }
  void TearDown() override {
    // Alerts are closed again before the fixture, and with it the window, is destroyed.
    halvery_test::dismissAlerts();
    f.reset();
  }

  // All queries the fixture's transport has recorded to the statistics path since this test's
  // fixture was made, whichever screen sent them.
  int statsRequests() const { return static_cast<int>(f->transport->queriesTo(kStats).size()); }

  // Opens the screen from the menu and waits until the answer to its latest request is shown.
  HVAnalyticsViewController* openStats() {
    // The menu's entry 3 opens the statistics screen. At least one new request must follow, and
    // the screen counts as open only once the current projects label has text.
    const int before = statsRequests();
    auto* screen = f->openMenuScreen<HVAnalyticsViewController>(3);
    EXPECT_NE(screen, nullptr);
    // Returns before waiting, so a missing screen fails at the caller's ASSERT_NE instead of
    // dereferencing null.
    if (!screen) return nullptr;
    EXPECT_GT(statsRequests(), before);
    EXPECT_TRUE(waitForFigures(screen));
    return screen;
  }

  bool waitForFigures(HVAnalyticsViewController* screen) {
    // The current projects label stays empty until an answer is shown (it is cleared for a new
    // user), so non-empty text means the figures have arrived.
    return waitUntil([&] { return !screen->currentBookingsLabel()->text().isEmpty(); }, 30000);
  }

  // The backend's own answer for the signed-in user, asked for apart from the screen.
  QJsonObject backendStats(int timeframe) {
    // A handler of its own, separate from the screen's, asks with the signed-in user's
    // credentials. The expected figures then follow whatever the demo data holds.
    HVNetworkHandler direct(QUrl(backend->baseUrl()));
    std::optional<QJsonObject> answer;
    bool arrived = false;
    direct.sendHVRequestWithTrailingURL(
        kStats, HVStatsShow{timeframe}.parameters(hvCredentialsOf(*f->session->loggedInUser())),
        [&](const std::optional<QJsonObject>& reply, const QStringList&) {
          // `arrived` is set even when the reply is std::nullopt, so a failed request ends the
          // wait; an empty object is then returned.
          answer = reply;
          arrived = true;
        });
    EXPECT_TRUE(waitUntil([&] { return arrived; }));
    // A missing reply or "response" key yields an empty object, whose lookups read as zero.
    return answer.value_or(QJsonObject()).value("response").toObject();
  }

  void saveScreenshot(const QString& name) {
    // Screenshots are saved beside the test executable. A failed save fails the test but does not
    // stop it.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    EXPECT_TRUE(f->window.grab().save(path)) << path.toStdString();
  }

  std::unique_ptr<AccountsFixture> f;
};

// Each graph of `screen` that is shown, with the series key it draws.
std::vector<std::pair<HVAnalyticsGraph*, QString>> shownGraphs(HVAnalyticsViewController* screen) {
  // graphs() and graphSpecs() share one order, so index i pairs a graph with its spec's series
  // key. isVisibleTo(screen) judges visibility relative to the screen, whether or not the window
  // is on view.
  std::vector<std::pair<HVAnalyticsGraph*, QString>> shown;
  for (std::size_t i = 0; i < screen->graphs().size(); ++i) {
    if (screen->graphs()[i]->isVisibleTo(screen))
      shown.emplace_back(screen->graphs()[i], HVAnalytics::graphSpecs()[i].seriesKey);
  }
  return shown;
}

// The answer's "stats" values under `key`, in order.
QList<double> valuesOf(const QJsonObject& response, const QString& key) {
  QList<double> values;
  for (const QJsonValue& element : response.value("stats").toArray()) values << element[key].toDouble();
  return values;
}

}  // namespace

TEST_F(AnalyticsScreenTest, ProviderSeesHerFiguresBadgeProgressAndFiveGraphs) {
  ASSERT_TRUE(f->signIn(kTalentEmail, kTalentPassword));
  HVAnalyticsViewController* screen = openStats();
  ASSERT_NE(screen, nullptr);

  // Loading and appearing each ask for the week, with the user's token.
  const QStringList queries = f->transport->queriesTo(kStats);
  // The first query is from loading and the second from appearing. The second is checked, with
  // parameters joined by '&' in the order HVStatsShow gives them.
  ASSERT_EQ(queries.size(), 2);
  const HVUser& me = *f->session->loggedInUser();
  EXPECT_EQ(queries[1], QString("user_id=%1&token=%2&timeframe=7").arg(me.userID).arg(me.userToken));
  EXPECT_EQ(screen->timeframeTextField()->text(), "Since One Week");

  // The expected figures come from a separate request for the same week, so the test holds
  // whatever the demo account's data is.
  const QJsonObject expected = backendStats(7);
  const double paid = expected.value("paid").toDouble();
  // With nothing paid, the earnings and badge checks below would match trivially.
  ASSERT_GT(paid, 0) << "the demo talent has been paid for a project";
  EXPECT_EQ(plainText(screen->currentBalanceLabel()),
            "Current Balance: " + HVAnalytics::moneyText(expected.value("unpaid").toDouble()));
  EXPECT_EQ(plainText(screen->totalEarningsLabel()), "Total Earnings: " + HVAnalytics::moneyText(paid));
  EXPECT_EQ(plainText(screen->currentBookingsLabel()),
            QString("Current Projects: %1").arg(expected.value("provided_bookings_current").toInt()));
  EXPECT_EQ(plainText(screen->completedBookingsLabel()),
            QString("Completed Projects: %1").arg(expected.value("provided_bookings_completed").toInt()));
  // The value is green, its caption is not.
  EXPECT_TRUE(screen->totalEarningsLabel()->text().contains("#449552"));
  // The raw text starts with the caption, not a tag, so the markup begins only at the value.
  EXPECT_FALSE(screen->totalEarningsLabel()->text().startsWith("<"));
  // A provider's overview of four lines is 200 high; a demander's two lines give 100.
  EXPECT_EQ(screen->overviewLabelsView()->height(), 200);

  BadgeProgressView* badge = screen->badgeView();
  EXPECT_TRUE(badge->isProvider());
  // The badge measures "paid", the same figure as the total earnings line.
  EXPECT_EQ(badge->moneyEarned(), paid);
  const BadgeProgress::Fill fill = BadgeProgress::fillForAmount(paid);
  EXPECT_EQ(badge->title(), fill.title);
  // Fill titles break their lines with '\r', and the label shows each one as '\n'.
  EXPECT_EQ(badge->titleLabel()->text(), QString(fill.title).replace('\r', '\n'));
  for (int i = 0; i < 4; ++i) {
    // Each tier's gradient is its fraction of a bar 270 wide, allowing half a pixel for rounding.
    EXPECT_NEAR(badge->rows()[i].gradient->width(), fill.fractions[i] * 270, 0.5) << i;
    // Each of the four tiers uses the provider's frame image.
    EXPECT_EQ(badge->rows()[i].frame->objectName(), BadgeProgress::tiers()[i].frameImageName(true));
  }

  const auto graphs = shownGraphs(screen);
  ASSERT_EQ(graphs.size(), 5u);
  const halvery::DateFormatter formatter("MM/dd/YY");
  const QJsonArray stats = expected.value("stats").toArray();
  // A week gives seven "stats" elements, so each graph should have seven points.
  ASSERT_EQ(stats.size(), 7);
  // The date titles are the dates of elements 0, 3 and 6: first, middle (7/2 = 3) and last.
  const QStringList dates{formatter.stringFromDate(stats[0]["date"].toDouble()),
                          formatter.stringFromDate(stats[3]["date"].toDouble()),
                          formatter.stringFromDate(stats[6]["date"].toDouble())};
  // The answer field each of a provider's series is read from; bookings follow provided_bookings.
  const QHash<QString, QString> elementKeys{{HVAnalytics::kBookings, "provided_bookings"},
                                            {HVAnalytics::kProfileViews, "profile_views"},
                                            {HVAnalytics::kEarnings, "earnings"},
                                            {HVAnalytics::kFavourites, "favourited_by_demanders"},
                                            {HVAnalytics::kVideoViews, "video_views"}};
  for (const auto& [graph, key] : graphs) {
    const QList<double> values = valuesOf(expected, elementKeys.value(key));
    ASSERT_EQ(graph->points().size(), 7) << key.toStdString();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(graph->points()[i], QPointF(i, values[i])) << key.toStdString();
    EXPECT_EQ(texts(graph->xLabels()), dates);
    // The highest value is truncated to an integer, as the value titles are. The earnings graph
    // alone carries the "$" prefix.
    const qint64 highest = static_cast<qint64>(*std::max_element(values.begin(), values.end()));
    const QString prefix = key == HVAnalytics::kEarnings ? "$" : "";
    EXPECT_EQ(texts(graph->yLabels()), QStringList({prefix + QString::number(highest), prefix + "0"}));
    // The no results label is expected visible exactly when every value of the week is zero.
    EXPECT_EQ(graph->graph()->noResultsLabel()->isVisibleTo(graph),
              std::all_of(values.begin(), values.end(), [](double v) { return v == 0; }));
  }
  // The scroll content ends right at the fifth graph's bottom, with no space below it.
  EXPECT_EQ(screen->scrollContent()->height(), screen->graphs()[4]->geometry().bottom() + 1);

  // The year shows the most: scrolled to the graphs for a person to look at.
  chooseRow(screen->timeframePicker(), 2);
  // Graph 2 has 365 points only once the year's answer is drawn, so the screenshots show the year.
  ASSERT_TRUE(waitUntil([&] { return screen->graphs()[2]->points().size() == 365; }));
  saveScreenshot("accounts-stats-provider.png");
  // Scrolls until graph 2's bottom is in view for the second screenshot.
  screen->analyticsScrollView()->ensureVisible(0, screen->graphs()[2]->geometry().bottom(), 0, 0);
  saveScreenshot("accounts-stats-provider-graphs.png");
}

TEST_F(AnalyticsScreenTest, EachTimeframeAsksForItsDaysAndComingBackStartsFromTheWeek) {
  ASSERT_TRUE(f->signIn(kTalentEmail, kTalentPassword));
  HVAnalyticsViewController* screen = openStats();
  ASSERT_NE(screen, nullptr);
  halvery::TextField* field = screen->timeframeTextField();

  // Focusing the field shows the picker as its input view, in place of a keyboard.
  field->becomeFirstResponder();
  halvery::PickerView* picker = screen->timeframePicker();
  EXPECT_EQ(halvery::Keyboard::inputView(field), picker->parentWidget());
  EXPECT_TRUE(picker->isVisible());
  // The Done bar keeps the window's bottom (a desktop's keys take no room), the wheel right above.
  const QWidget* bar = halvery::Keyboard::inputAccessoryView(field);
  ASSERT_NE(bar, nullptr);
  // The Done bar's bottom sits at y 568 in window coordinates, and the picker's bottom meets the
  // bar's top.
  EXPECT_EQ(bar->mapTo(&f->window, QPoint(0, bar->height())).y(), 568);
  EXPECT_EQ(picker->mapTo(&f->window, QPoint(0, picker->height())).y(), bar->mapTo(&f->window, QPoint()).y());
  const struct {
    int row;
    const char* option;
    int days;
  } cases[] = {{1, "Since One Month", 28}, {2, "Since One Year", 365}, {0, "Since One Week", 7}};
  for (const auto& c : cases) {
    chooseRow(screen->timeframePicker(), c.row);
    EXPECT_EQ(screen->timeframe(), c.days);
    EXPECT_EQ(field->text(), c.option);
    // Choosing a row sends its request at once, so the last recorded query already carries the new
    // days; graph 0 then gets one point per day.
    EXPECT_TRUE(f->transport->queriesTo(kStats).last().endsWith(QString("&timeframe=%1").arg(c.days)));
    EXPECT_TRUE(waitUntil([&] { return screen->graphs()[0]->points().size() == c.days; })) << c.option;
  }
  screen->doneToolbarPressed();
  // The picker hides only after Done has been handled, hence the wait.
  EXPECT_TRUE(waitUntil([&] { return !picker->isVisible(); }));  // the keyboard goes on the next turn

  // Leaving on the year and coming back shows the week again; the picker keeps its row.
  chooseRow(screen->timeframePicker(), 2);
  // Leaving the screen while the year is chosen checks that the timeframe resets on return.
  f->nav->popToRootViewControllerAnimated(false);
  const int before = statsRequests();
  f->openMenuScreen<HVAnalyticsViewController>(3);
  // Coming back sends a single request, for the appearing, unlike the first open's two. The field
  // and timeframe return to the week while the wheel stays on row 2.
  EXPECT_EQ(statsRequests(), before + 1);
  EXPECT_EQ(screen->timeframe(), 7);
  EXPECT_EQ(field->text(), "Since One Week");
  EXPECT_EQ(screen->timeframePicker()->selectedRow(), 2);
  EXPECT_TRUE(waitUntil([&] { return screen->graphs()[0]->points().size() == 7; }));
}

// The field stays in sight above its wheel and bar, for either role's overview.
TEST_F(AnalyticsScreenTest, TheTimeframeFieldShowsAboveItsWheelAndBar) {
  for (const auto& [email, password] :
       {std::pair{kTalentEmail, kTalentPassword}, {kClientEmail, kClientPassword}}) {
    // Each role signs in, opens the screen, checks, then pops back to the menu before the next
    // role.
    SCOPED_TRACE(email.toStdString());
    ASSERT_TRUE(f->signIn(email, password));
    HVAnalyticsViewController* screen = openStats();
    ASSERT_NE(screen, nullptr);
    // Checked both with no keyboard height and with 216 taken by keys.
    for (const int keys : {0, 216})
      EXPECT_TRUE(halvery_test::inputsShowAboveTheKeyboard({screen->timeframeTextField()}, keys)) << keys;
    f->nav->popToRootViewControllerAnimated(false);
  }
}

TEST_F(AnalyticsScreenTest, DemanderSeesProjectsAndProfileViewsOnly) {
  ASSERT_TRUE(f->signIn(kClientEmail, kClientPassword));
  HVAnalyticsViewController* screen = openStats();
  ASSERT_NE(screen, nullptr);
  const QJsonObject expected = backendStats(7);

  // The screen is arranged for a demander: two overview lines, no earnings line and two graphs.
  EXPECT_FALSE(screen->previousUserWasProvider());
  EXPECT_EQ(screen->overviewLabelsView()->height(), 100);
  EXPECT_EQ(plainText(screen->currentBookingsLabel()),
            QString("Current Projects: %1").arg(expected.value("demanded_bookings_current").toInt()));
  EXPECT_TRUE(screen->currentBookingsLabel()->isVisibleTo(screen));
  EXPECT_FALSE(screen->totalEarningsLabel()->isVisibleTo(screen));
  const auto graphs = shownGraphs(screen);
  ASSERT_EQ(graphs.size(), 2u);
  EXPECT_EQ(graphs[0].second, HVAnalytics::kBookings);
  EXPECT_EQ(graphs[1].second, HVAnalytics::kProfileViews);
  // A demander's bookings graph follows demanded_bookings.
  const QList<double> bookings = valuesOf(expected, "demanded_bookings");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(graphs[0].first->points()[i].y(), bookings[i]);
  // The provider-only graphs were never drawn for him.
  EXPECT_TRUE(screen->graphs()[2]->points().isEmpty());
  // The scroll content ends at the second graph's bottom, since only two graphs are shown.
  EXPECT_EQ(screen->scrollContent()->height(), screen->graphs()[1]->geometry().bottom() + 1);
  // The badge strip measures what he paid.
  EXPECT_FALSE(screen->badgeView()->isProvider());
  EXPECT_EQ(screen->badgeView()->moneyEarned(), expected.value("paid").toDouble());
  // The blue tier's frame uses the demander's image.
  EXPECT_EQ(screen->badgeView()->rows()[0].frame->objectName(), "Blue-Drop-Frame-Demander");
  saveScreenshot("accounts-stats-demander.png");
}

TEST_F(AnalyticsScreenTest, OnlyTheAnswerToTheLatestRequestIsShown) {
  ASSERT_TRUE(f->signIn(kTalentEmail, kTalentPassword));
  HVAnalyticsViewController* screen = openStats();
  ASSERT_NE(screen, nullptr);

  // With the path held, the transport keeps each statistics reply until it is released. The year
  // is asked for first and the month second.
  f->transport->holdPaths = {kStats};
  chooseRow(screen->timeframePicker(), 2);  // the year: its answer will come late
  chooseRow(screen->timeframePicker(), 1);  // the month
  const auto& held = f->transport->held();
  ASSERT_EQ(held.size(), 2u);
  // Both replies must reach the transport before either is delivered, so the order of release
  // alone decides the order of arrival at the screen.
  ASSERT_TRUE(waitUntil([&] { return held[0]->arrived && held[1]->arrived; }));
  // The month's answer is delivered first and draws 28 points.
  ASSERT_TRUE(f->transport->release(1));
  EXPECT_EQ(screen->graphs()[0]->points().size(), 28);
  // The older year answer delivered afterwards changes nothing. The screen shows only the answer
  // to its latest request, whatever the order of arrival.
  ASSERT_TRUE(f->transport->release(0));
  EXPECT_EQ(screen->graphs()[0]->points().size(), 28);
  EXPECT_EQ(screen->timeframe(), 28);
}

TEST_F(AnalyticsScreenTest, AnEmptyListShowsNoResultsWithoutDateTitles) {
  ASSERT_TRUE(f->signIn(kTalentEmail, kTalentPassword));
  HVAnalyticsViewController* screen = openStats();
  ASSERT_NE(screen, nullptr);

  // The backend's answer with its list emptied, as a period without statistics gives it.
  f->transport->holdPaths = {kStats};
  chooseRow(screen->timeframePicker(), 1);
  const auto& held = f->transport->held();
  ASSERT_EQ(held.size(), 1u);
  ASSERT_TRUE(waitUntil([&] { return held[0]->arrived; }));
  // The held body is parsed, its "stats" replaced by an empty array and written back before
  // release. Only the list differs from the backend's real answer.
  QJsonObject reply = QJsonDocument::fromJson(held[0]->result.body).object();
  QJsonObject response = reply.value("response").toObject();
  response.insert("stats", QJsonArray());
  reply.insert("response", response);
  held[0]->result.body = QJsonDocument(reply).toJson();
  ASSERT_TRUE(f->transport->release(0));

  // Every shown graph has no points and no date labels, and shows its no results label.
  for (const auto& [graph, key] : shownGraphs(screen)) {
    EXPECT_TRUE(graph->points().isEmpty()) << key.toStdString();
    EXPECT_TRUE(graph->xLabels().isEmpty());
    EXPECT_TRUE(graph->graph()->noResultsLabel()->isVisibleTo(graph));
  }
  // The figures that do not come from the list are still shown.
  EXPECT_EQ(plainText(screen->totalEarningsLabel()),
            "Total Earnings: " + HVAnalytics::moneyText(response.value("paid").toDouble()));
}

TEST_F(AnalyticsScreenTest, AFailedRequestShowsItsErrorsAndKeepsTheFigures) {
  ASSERT_TRUE(f->signIn(kTalentEmail, kTalentPassword));
  HVAnalyticsViewController* screen = openStats();
  ASSERT_NE(screen, nullptr);
  // The shown earnings and the year graph's points are kept to compare after the failure.
  const QString shown = screen->totalEarningsLabel()->text();
  const QList<QPointF> points = screen->graphs()[2]->points();

  // The figures asked for in another account's name are refused.
  const std::int32_t me = f->session->loggedInUser()->userID;
  f->session->loggedInUser()->userID = 999999;
  chooseRow(screen->timeframePicker(), 2);
  // The refusal reaches the user as an alert.
  ASSERT_TRUE(waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }));
  EXPECT_EQ(halvery_test::openAlerts().first()->title(), "The Following Errors Occurred");
  EXPECT_FALSE(halvery_test::openAlerts().first()->message().isEmpty());
  // The failed request leaves the previous figures and graph as they were.
  EXPECT_EQ(screen->totalEarningsLabel()->text(), shown);
  EXPECT_EQ(screen->graphs()[2]->points(), points);
  // The real id is restored so the session matches the signed-in account again.
  f->session->loggedInUser()->userID = me;
}

TEST_F(AnalyticsScreenTest, AnotherUserNeverSeesTheFiguresOfTheOneBefore) {
  ASSERT_TRUE(f->signIn(kTalentEmail, kTalentPassword));
  HVAnalyticsViewController* screen = openStats();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->previousUserWasProvider());

  // The talent asks for the year and signs out before the answer comes.
  f->transport->holdPaths = {kStats};
  chooseRow(screen->timeframePicker(), 2);
  ASSERT_EQ(f->transport->held().size(), 1u);
  // The talent leaves the screen and signs out while the year's reply is still held.
  f->nav->popToRootViewControllerAnimated(false);
  ASSERT_TRUE(f->signOut());
  ASSERT_TRUE(waitUntil([&] { return f->transport->held()[0]->arrived; }));
  ASSERT_TRUE(f->transport->release(0));
  // Released after sign-out, the talent's year answer is not drawn, so graph 0 never gets 365
  // points.
  EXPECT_NE(screen->graphs()[0]->points().size(), 365);

  // The client signs in: the screen is arranged for him and shows nothing of hers while his answer is on its
  // way.
  ASSERT_TRUE(f->signIn(kClientEmail, kClientPassword));
  // The same screen object is reused for the client.
  ASSERT_EQ(f->openMenuScreen<HVAnalyticsViewController>(3), screen);
  EXPECT_FALSE(screen->previousUserWasProvider());
  EXPECT_EQ(screen->overviewLabelsView()->height(), 100);
  // On a user change, every figure, the badge and every graph are cleared before the new answer
  // arrives.
  EXPECT_TRUE(screen->currentBookingsLabel()->text().isEmpty());
  EXPECT_TRUE(screen->totalEarningsLabel()->text().isEmpty());
  EXPECT_EQ(screen->badgeView()->moneyEarned(), 0);
  EXPECT_TRUE(screen->badgeView()->title().isEmpty());
  for (HVAnalyticsGraph* graph : screen->graphs()) {
    EXPECT_TRUE(graph->points().isEmpty());
    EXPECT_TRUE(graph->yLabels().isEmpty());
  }
  const auto& held = f->transport->held();
  // Index 0 is the talent's old request, already released; index 1 is the client's, still held.
  ASSERT_EQ(held.size(), 2u);
  ASSERT_TRUE(waitUntil([&] { return held[1]->arrived; }));
  ASSERT_TRUE(f->transport->release(1));
  // The client's week from the backend is the expected answer.
  const QJsonObject expected = backendStats(7);
  EXPECT_EQ(plainText(screen->totalEarningsLabel()),
            "Total Earnings: " + HVAnalytics::moneyText(expected.value("paid").toDouble()));
  EXPECT_EQ(shownGraphs(screen).size(), 2u);
  EXPECT_EQ(screen->graphs()[0]->points().size(), 7);

  // Signed out, the screen keeps nothing and asks for nothing.
  f->nav->popToRootViewControllerAnimated(false);
  // Holding stops, so the pushes below would pass any request straight through.
  f->transport->holdPaths.clear();
  ASSERT_TRUE(f->signOut());
  const int before = statsRequests();
  // Pushed directly while signed out, the screen sends no request and shows no figures.
  f->nav->pushViewController(screen, false);
  EXPECT_EQ(statsRequests(), before);
  EXPECT_TRUE(screen->totalEarningsLabel()->text().isEmpty());
  EXPECT_TRUE(screen->graphs()[0]->points().isEmpty());
}

TEST_F(AnalyticsScreenTest, AnotherUserStartsAtTheOverviewWhereTheSameUserFindsHerPlace) {
  ASSERT_TRUE(f->signIn(kTalentEmail, kTalentPassword));
  HVAnalyticsViewController* screen = openStats();
  ASSERT_NE(screen, nullptr);
  QScrollBar* bar = screen->analyticsScrollView()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // Scrolled to the bottom, so a kept or reset position can be told apart.
  bar->setValue(bar->maximum());
  const int scrolled = bar->value();

  f->nav->popToRootViewControllerAnimated(false);
  ASSERT_EQ(openStats(), screen);
  EXPECT_EQ(bar->value(), scrolled) << "the same user comes back to where she was";

  f->nav->popToRootViewControllerAnimated(false);
  // Signing out and in as the client makes the next opening another user's.
  ASSERT_TRUE(f->signOut());
  ASSERT_TRUE(f->signIn(kClientEmail, kClientPassword));
  ASSERT_EQ(openStats(), screen);
  EXPECT_EQ(bar->value(), 0) << "another user starts at the overview";
}

// Opened by nobody, after a talent chose the year: the client's arrangement and the week, and no request.
TEST_F(AnalyticsScreenTest, SignedOutTheScreenIsArrangedForAClientAndTheWeek) {
  ASSERT_TRUE(f->signIn(kTalentEmail, kTalentPassword));
  HVAnalyticsViewController* screen = openStats();
  ASSERT_NE(screen, nullptr);
  // The talent leaves the year chosen and the view scrolled, which sign-out must undo.
  chooseRow(screen->timeframePicker(), 2);
  ASSERT_EQ(screen->timeframeTextField()->text(), "Since One Year");
  QScrollBar* bar = screen->analyticsScrollView()->verticalScrollBar();
  bar->setValue(bar->maximum());

  f->nav->popToRootViewControllerAnimated(false);
  ASSERT_TRUE(f->signOut());
  const int before = statsRequests();
  ASSERT_EQ(f->openMenuScreen<HVAnalyticsViewController>(3), screen);
  // Signed out, opening sends no request.
  EXPECT_EQ(statsRequests(), before);
  EXPECT_FALSE(screen->previousUserWasProvider());
  EXPECT_EQ(screen->overviewLabelsView()->height(), 100);
  EXPECT_FALSE(screen->badgeView()->isProvider());
  EXPECT_EQ(shownGraphs(screen).size(), 2u);
  // The content ends at the second graph's bottom, as for a demander.
  EXPECT_EQ(screen->scrollContent()->height(), screen->graphs()[1]->geometry().bottom() + 1);
  EXPECT_EQ(screen->timeframeTextField()->text(), "Since One Week");
  EXPECT_EQ(screen->timeframe(), 7);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(screen->currentBookingsLabel()->text().isEmpty());
  saveScreenshot("accounts-stats-signed-out.png");
}
