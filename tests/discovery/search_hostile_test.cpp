// The search screen with a hostile server between it and a real backend: what
// a broken proxy or a hostile server can send shows, or fails with a readable
// alert, and what keeps the screen quick under it holds (the times themselves
// are benchmarks). The app's connectivity watch probes the server as it would.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/HVTextLimits.h"
#include "app/HVUser.h"
#include "app/requests/HVSearchRequests.h"
#include "common/BackendSuite.h"
#include "common/HostileServer.h"
#include "common/OpenDialogs.h"
#include "common/ShownText.h"
#include "common/TestSupport.h"
#include "discovery/HVUserCell.h"
#include "discovery/HVUserInfoWindow.h"
#include "platform/maps/MapView.h"
#include "platform/networking/HttpTransport.h"
#include "platform/networking/ReachabilityMonitor.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/TableView.h"
#include "search_screen_fixture.h"

using halvery_test::HostileServer;
using halvery_test::waitUntil;
using namespace std::chrono_literals;

namespace {

// What the server and the network take, under any load of the machine.
constexpr int kNetworkMs = 30000;
const QString kTimedOut = QStringLiteral("The request timed out.");

class SearchHostileTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    halvery_test::dismissAlerts();
    proxy = std::make_unique<HostileServer>(backend->baseUrl());
    fixture = std::make_unique<SearchScreenFixture>(QUrl(proxy->baseURL()));
    // The first launch shows its welcome over the screen; this is not the first.
    fixture->defaults.setBool(QStringLiteral("DidOpenedApp"), true);
    // The connectivity watch on the server the app talks to, probing often.
    monitor = std::make_unique<halvery::ReachabilityMonitor>(
        QStringLiteral("127.0.0.1:%1").arg(QUrl(proxy->baseURL()).port()));
    monitor->setInterval(100);
    appDelegate = std::make_unique<AppDelegate>(
        fixture->context, AppDelegate::Services{QString(), nullptr, monitor.get(), nullptr});
    fixture->context.appDelegate = appDelegate.get();
    appDelegate->applicationDidFinishLaunchingWithOptions(QCoreApplication::instance());
    screen = fixture->show();
    QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
    ASSERT_TRUE(applied.wait(kNetworkMs));
    ASSERT_FALSE(screen->searchResults().isEmpty());
  }
  void TearDown() override {
    halvery_test::dismissAlerts();
    monitor->stopNotifier();
    fixture->context.appDelegate = nullptr;
    appDelegate.reset();
    fixture.reset();
    monitor.reset();
    proxy.reset();
  }

  // Runs the last search again, as the search settings would, with the proxy's answer.
  void searchAgain() { screen->getSearchResultsWithSettings(screen->lastSearch()); }

  // Runs the last search again and holds its answer back until it has all arrived;
  // false when it did not.
  bool searchAgainHeld() {
    return fixture->transport
        ->sendHeld(
            QStringLiteral("users/search_users"), [this] { searchAgain(); }, kNetworkMs)
        .has_value();
  }
  // Hands the answer held last to the screen.
  void releaseHeld() { fixture->transport->release(fixture->transport->held().size() - 1); }

  static QString alertMessage() {
    const auto alerts = halvery_test::openAlerts();
    return alerts.isEmpty() ? QString() : alerts.first()->message();
  }

  // The searches the screen has sent.
  qsizetype searchesSent() const {
    return fixture->transport->queriesTo(QStringLiteral("users/search_users")).size();
  }

  // Has the backend answer a request that is no search, as the session's own requests do.
  void backendAnswersSomething() {
    bool answered = false;
    fixture->handler.sendHVRequestWithTrailingURL(QStringLiteral("get_info"), {},
                                                  [&answered](const auto&, const auto&) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }, kNetworkMs));
  }

  // Waits for the search's alert and answers it; its message, empty when none came.
  static QString awaitAlert() {
    if (!waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }, kNetworkMs)) return {};
    const QString message = alertMessage();
    halvery_test::dismissAlerts();
    return message;
  }

  std::unique_ptr<HostileServer> proxy;
  std::unique_ptr<SearchScreenFixture> fixture;
  std::unique_ptr<halvery::ReachabilityMonitor> monitor;
  std::unique_ptr<AppDelegate> appDelegate;
  MainViewController* screen = nullptr;
};

}  // namespace

// A name and a tagline of 10 MB each: the records keep what the backend could have sent, and
// the list and the map's card lay out no more than they show (a name of 200 characters), each
// row once.
TEST_F(SearchHostileTest, OversizedTextsAreCutBeforeTheyAreLaidOut) {
  const std::string huge(10 * 1000 * 1000, 'N');
  proxy->set("/users/search_users", HostileServer::rewrite([&huge](const std::string& body) {
               return HostileServer::withText(HostileServer::withText(body, "name", huge), "description",
                                              huge);
             }));
  QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
  ASSERT_TRUE(searchAgainHeld());
  // How often the list fills each row from the answer's arrival until it is painted.
  halvery::TableView* list = screen->resultsTableView();
  auto filled = std::make_shared<std::map<int, int>>();
  const auto fill = list->cellForRow;
  list->cellForRow = [filled, fill](halvery::TableView* table, int row) {
    ++(*filled)[row];
    return fill(table, row);
  };
  releaseHeld();
  ASSERT_TRUE(applied.count() == 1 || applied.wait(kNetworkMs));
  if (!screen->isListShown()) screen->mapToggleButtonPressed();
  ASSERT_TRUE(waitUntil([&] { return list->cellForRowIfVisible(0) != nullptr; }));
  fixture->navigationController->grab();  // painted, too
  list->cellForRow = fill;
  ASSERT_FALSE(filled->empty());
  for (const auto& [row, times] : *filled) EXPECT_EQ(times, 1) << "row " << row;

  // The user with the long name comes first (nothing else orders the results), with what a
  // record keeps of it, and the row was given only what it shows.
  const std::shared_ptr<HVUser> first = screen->searchResults().first();
  EXPECT_EQ(first->fullName, QString(5000, u'N'));
  EXPECT_EQ(first->userDescription.size(), HVTextLimits::kLongText);
  auto* row = qobject_cast<HVUserCell*>(list->cellForRowIfVisible(0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->shownUser(), first);
  EXPECT_TRUE(row->titleText().startsWith(QString(200, u'N') + QChar(0x2026) + u'\r'))
      << row->titleText().left(210).toStdString();
  EXPECT_TRUE(halvery_test::showsCutShort(row->label(), first->fullName));
  EXPECT_LE(row->descriptionLabel()->text().size(), HVTextLimits::kLongText + 1);

  // Its card on the map, too.
  screen->mapToggleButtonPressed();
  halvery::MapMarker* marker = nullptr;
  for (const auto& m : screen->mapViewMarkers()) {
    if (*m->userDataAs<std::shared_ptr<HVUser>>() == first) marker = m.get();
  }
  ASSERT_NE(marker, nullptr);
  screen->didTapMarker(marker);
  HVUserInfoWindow* card = screen->visibleMapInfoWindow();
  ASSERT_NE(card, nullptr);
  fixture->navigationController->grab();
  EXPECT_TRUE(card->titleText().startsWith(QString(200, u'N') + QChar(0x2026)));
  EXPECT_TRUE(halvery_test::showsCutShort(card->label(), first->fullName));
  EXPECT_LE(card->descriptionLabel()->text().size(), HVTextLimits::kLongText + 1);
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  fixture->saveScreenshot(QStringLiteral("search-oversized-name.png"));
}

// More users than the backend ever sends, and users it could not have sent
// (without an identifier): the first fails with a readable alert, read no further
// than the first user too many, the others are not shown.
TEST_F(SearchHostileTest, ListsBeyondTheBackendsAndUsersWithoutIdentifiers) {
  // 100,000 users, of which only the first 500, as many as the backend ever sends, are
  // readable: the rest lack the commas between their fields. Only a reading that stops at
  // the first user too many finds the list too large; one that went further would fail on
  // the first unreadable user, and a parse of the whole reply at once on the reply.
  const auto usersOf = [](int count, int firstID, const char* between) {
    std::string list;
    for (int i = 0; i < count; ++i) {
      if (i > 0) list += ',';
      list += R"({"id":)" + std::to_string(firstID + i) + between + R"("name":"Some One")" + between +
              R"("is_provider":true)" + between + R"("latitude":40.7)" + between + R"("longitude":-74.0})";
    }
    return list;
  };
  const std::string tooMany = "[" + usersOf(int(HVSearchUsers::kMaxUsers), 1, ",") + "," +
                              usersOf(100000 - int(HVSearchUsers::kMaxUsers), 1000, " ") + "]";
  proxy->set("/users/search_users", HostileServer::rewrite([&tooMany](const std::string& body) {
               return HostileServer::withResponse(body, tooMany);
             }));
  searchAgain();
  EXPECT_EQ(awaitAlert(), halvery::tooLargeText());
  EXPECT_FALSE(screen->searchResults().isEmpty());  // what was shown stays

  // Identifiers of every wrong kind and value beside good ones; the app sends none of them back.
  const std::string mixed = R"([{"id":0,"name":"Zero","latitude":40.7,"longitude":-74.0},
      {"id":-5,"name":"Negative","latitude":40.7,"longitude":-74.0},
      {"id":"abc","name":"Text","latitude":40.7,"longitude":-74.0},
      {"id":null,"name":"Null","latitude":40.7,"longitude":-74.0},
      {"name":"Absent","latitude":40.7,"longitude":-74.0},
      {"id":1e308,"name":"Huge","latitude":40.7,"longitude":-74.0},
      {"id":[1],"name":"List","latitude":40.7,"longitude":-74.0},
      {"id":12,"name":"Twelve","latitude":40.7,"longitude":-74.0},
      {"id":"13","name":"Thirteen","latitude":40.7,"longitude":-74.0}])";
  proxy->set("/users/search_users", HostileServer::rewrite([&mixed](const std::string& body) {
               return HostileServer::withResponse(body, mixed);
             }));
  QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
  searchAgain();
  ASSERT_TRUE(applied.wait(kNetworkMs)) << alertMessage().toStdString();
  QStringList names;
  for (const auto& user : screen->searchResults()) names << user->fullName;
  EXPECT_EQ(names, (QStringList{"Twelve", "Thirteen"}));
}

// A search that trickles in a byte a second fails at the request's deadline, never
// before, with the timeout text; one sent on to another address fails at once, saying
// so, and one sent round in a loop on the backend's own address where the loop closes.
TEST_F(SearchHostileTest, TrickledAndRedirectedSearchesFailWithReadableAlerts) {
  fixture->handler.setTimeout(1500ms);
  proxy->set("/users/search_users", HostileServer::trickle(1000ms));
  QElapsedTimer timedOut;
  timedOut.start();
  searchAgain();
  EXPECT_EQ(awaitAlert(), kTimedOut);
  EXPECT_GE(timedOut.elapsed(), 1500);

  HostileServer elsewhere(backend->baseUrl());
  proxy->set("/users/search_users", HostileServer::redirectTo(elsewhere.baseURL(), 307));
  searchAgain();
  EXPECT_EQ(awaitAlert(),
            QStringLiteral("The server sent the request on to another address; it was not followed."));
  EXPECT_TRUE(elsewhere.received().empty());

  const std::size_t before = proxy->count("/users/search_users");
  proxy->set("/users/search_users", HostileServer::redirectTo(proxy->baseURL(), 302));
  searchAgain();
  EXPECT_EQ(awaitAlert(), QStringLiteral("The server redirected the request too many times."));
  // The search once, never again for the redirect back to it; Qt may send it twice when a
  // kept-alive connection closes before it answers.
  const std::size_t sent = proxy->count("/users/search_users") - before;
  EXPECT_GE(sent, 1u);
  EXPECT_LE(sent, 2u);
}

// A server that takes the search and never answers it still takes connections, so the
// connectivity watch finds it back at once: the timed-out search runs again only once
// the backend answers something, and when it times out again it is not sent a third time.
TEST_F(SearchHostileTest, ATimedOutSearchRunsAgainOnlyWhenTheBackendAnswers) {
  fixture->handler.setTimeout(1000ms);
  proxy->set("/users/search_users", HostileServer::hang());
  // The search that got no answer counts the connection lost, until the next probe finds the
  // server taking connections.
  QSignalSpy restored(appDelegate.get(), &AppDelegate::connectionRestored);
  const qsizetype sent = searchesSent();
  searchAgain();
  EXPECT_EQ(awaitAlert(), kTimedOut);
  ASSERT_TRUE(restored.count() == 1 || restored.wait(kNetworkMs));
  EXPECT_EQ(searchesSent(), sent + 1);
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());

  // The server answers again: the search runs at the first answer, and shows.
  proxy->passOn("/users/search_users");
  QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
  backendAnswersSomething();
  EXPECT_EQ(searchesSent(), sent + 2);
  ASSERT_TRUE(applied.wait(kNetworkMs));
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());

  // Run again after a time-out, it times out again: the next answer runs nothing more.
  proxy->set("/users/search_users", HostileServer::hang());
  restored.clear();
  searchAgain();
  EXPECT_EQ(awaitAlert(), kTimedOut);
  ASSERT_TRUE(restored.count() == 1 || restored.wait(kNetworkMs));
  EXPECT_EQ(searchesSent(), sent + 3);
  backendAnswersSomething();
  EXPECT_EQ(searchesSent(), sent + 4);
  restored.clear();
  EXPECT_EQ(awaitAlert(), kTimedOut);
  ASSERT_TRUE(restored.count() == 1 || restored.wait(kNetworkMs));
  backendAnswersSomething();
  EXPECT_EQ(searchesSent(), sent + 4);
}

// A search's failure shows while the search screen is on top; behind another screen it
// would speak of something the person is not looking at, so it shows when the search
// screen is back on top, unless a search run later has brought results by then.
TEST_F(SearchHostileTest, ASearchFailureBehindAnotherScreenShowsWhenTheSearchScreenIsBack) {
  fixture->handler.setTimeout(1000ms);
  struct Case {
    const char* name;
    HostileServer::Mode mode;
    QString alert;
    bool laterSearchSucceeds;
  };
  const HostileServer::Mode tooLarge = HostileServer::rewrite([](const std::string& body) {
    std::string users = "[{}";
    for (qsizetype i = 0; i < HVSearchUsers::kMaxUsers; ++i) users += ",{}";
    return HostileServer::withResponse(body, users + "]");
  });
  const std::vector<Case> cases = {
      {"timed out", HostileServer::hang(), kTimedOut, false},
      {"too large", tooLarge, halvery::tooLargeText(), false},
      {"too large, then a search that succeeds", tooLarge, QString(), true},
  };
  // The search's alerts (a search that timed out also says that the connection is lost).
  const auto searchAlerts = [] {
    QStringList messages;
    for (const halvery::AlertView* alert : halvery_test::openAlerts()) {
      if (alert->title() == u"The Following Errors Occurred") messages << alert->message();
    }
    return messages;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proxy->set("/users/search_users", c.mode);
    auto* other = new halvery::ViewController;
    fixture->navigationController->pushViewController(other, false);
    const auto answered = [&] {
      return fixture->transport->answeredTo(QStringLiteral("users/search_users"));
    };
    const qsizetype before = answered();
    searchAgain();
    ASSERT_TRUE(waitUntil([&] { return answered() > before; }, kNetworkMs));
    EXPECT_TRUE(searchAlerts().isEmpty());
    proxy->passOn("/users/search_users");
    if (c.laterSearchSucceeds) {
      QSignalSpy applied(screen, &MainViewController::searchResultsApplied);
      searchAgain();
      ASSERT_TRUE(applied.wait(kNetworkMs));
    }

    fixture->navigationController->popViewControllerAnimated(false);
    EXPECT_EQ(searchAlerts(), c.alert.isEmpty() ? QStringList() : QStringList{c.alert});
    halvery_test::dismissAlerts();
  }
}
