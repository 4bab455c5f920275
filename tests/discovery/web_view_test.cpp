/*
 * Tests halvery::WebView against a local loopback server. SetUp registers three canned answers: a
 * titled page, a 404 page with a body, and a stalled /slow.html. It then attaches an Outcomes
 * delegate. Each test calls loadRequest with a timeout, pumps the event loop through waitUntil
 * until settled(), and then checks which callback fired and how many times.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>

#include "app/network_test_server.h"
#include "platform/widgets/WebView.h"

namespace {

// Generous bound on every wait; only the timeout test passes a short load timeout of its own.
constexpr int kTimeoutMs = 30000;

// Counts finishes and keeps each failure's error text, so tests can check both how many outcomes
// arrived and which kind.
class Outcomes : public halvery::WebViewDelegate {
 public:
  void webViewDidFinishLoad(halvery::WebView*) override { ++finished; }
  void webViewDidFailLoadWithError(halvery::WebView*, const QString& error) override { failures << error; }
  int finished = 0;
  QStringList failures;
};

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.answer("/page.html",
                  {200, "<html><head><title>Portfolio</title></head><body>Work</body></html>", "text/html"});
    server.answer("/gone.html", {404, "<html><head><title>Gone</title></head></html>", "text/html"});
    server.answer("/slow.html", {200, "", "text/html", true});
    view.resize(320, 400);
    view.setDelegate(&outcomes);
    view.show();
  }

  // True once either callback has fired; tests wait on this and then assert which one it was.
  bool settled() { return outcomes.finished + outcomes.failures.size() > 0; }

  halvery_test::LoopbackServer server;
  Outcomes outcomes;
  // Declared after outcomes, so the view is destroyed first and never outlives the delegate it
  // points to.
  halvery::WebView view;
};

TEST_F(WebViewTest, APageFromTheServerLoads) {
  view.loadRequest(QUrl(server.url("/page.html")), kTimeoutMs);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return settled(); }, kTimeoutMs));
  EXPECT_EQ(outcomes.finished, 1);
  EXPECT_TRUE(outcomes.failures.isEmpty());
  EXPECT_TRUE(
      halvery_test::waitUntil([&] { return view.title() == QLatin1String("Portfolio"); }, kTimeoutMs));
  EXPECT_FALSE(view.isLoading());
}

// A 404 that carries a page counts as a finished load, not a failure.
TEST_F(WebViewTest, AnErrorStatusStillShowsTheServersPage) {
  view.loadRequest(QUrl(server.url("/gone.html")), kTimeoutMs);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return settled(); }, kTimeoutMs));
  EXPECT_EQ(outcomes.finished, 1);
  EXPECT_TRUE(outcomes.failures.isEmpty());
}

TEST_F(WebViewTest, NoServerFails) {
  // Takes a free port and closes it, leaving an address where nothing listens.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  view.loadRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), kTimeoutMs);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return settled(); }, kTimeoutMs));
  EXPECT_EQ(outcomes.finished, 0);
  EXPECT_EQ(outcomes.failures.size(), 1);
}

TEST_F(WebViewTest, AStalledLoadTimesOutOnce) {
  // The 300 ms timeout elapses while the server still stalls.
  view.loadRequest(QUrl(server.url("/slow.html")), 300);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return settled(); }, kTimeoutMs));
  ASSERT_EQ(outcomes.failures.size(), 1);
  EXPECT_EQ(outcomes.failures.first(), QStringLiteral("The request timed out."));
  // Stopping the stalled load reports nothing more.
  QSignalSpy more(&view, &halvery::WebView::loadFailed);
  // Another 300 ms with no second loadFailed shows the timeout is reported once.
  EXPECT_FALSE(more.wait(300));
  EXPECT_EQ(outcomes.finished, 0);
  EXPECT_FALSE(view.isLoading());
}

TEST_F(WebViewTest, ALoadReplacedByANewerOneIsNoFailure) {
  view.loadRequest(QUrl(server.url("/slow.html")), kTimeoutMs);
  // Waits until the slow request reached the server, so the second load replaces one still in
  // flight.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return server.count("/slow.html") == 1; }, kTimeoutMs));
  view.loadRequest(QUrl(server.url("/page.html")), kTimeoutMs);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return outcomes.finished == 1; }, kTimeoutMs));
  EXPECT_TRUE(outcomes.failures.isEmpty()) << outcomes.failures.join(", ").toStdString();
}

TEST_F(WebViewTest, AnInvalidAddressFailsWithoutLoading) {
  view.loadRequest(QUrl(QStringLiteral("not an address")), kTimeoutMs);
  EXPECT_TRUE(outcomes.failures.isEmpty());  // reported from the event loop, not from inside the call
  ASSERT_TRUE(halvery_test::waitUntil([&] { return settled(); }, kTimeoutMs));
  EXPECT_EQ(outcomes.failures.size(), 1);
  // The bad address never produced a request.
  EXPECT_TRUE(server.received().empty());
}

}  // namespace
