// The inbox, the conversation and the unread poll with a hostile server between
// them and a real backend: the main thread's time per poll, from the moment the
// whole answer has arrived until the window is painted again. Replies with texts
// of 10 MB, which the screens show cut, and lists of 100,000 entries, which the
// app refuses without reading past the limit.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/HVLoginModel.h"
#include "app/HVRecords.h"
#include "bench/BenchReporter.h"
#include "common/BackendProcess.h"
#include "common/HostileServer.h"
#include "messages/HVInboxCell.h"
#include "messages/messages_fixture.h"
#include "platform/networking/HttpTransport.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/TableView.h"

using halvery_test::HostileServer;

namespace {

const std::string kHuge(10 * 1000 * 1000, 'N');

// The session's warnings: how a poll that failed tells why.
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg) g_warnings << message;
  if (g_previousHandler) g_previousHandler(type, context, message);
}

// A list of `count` copies of `entry` (JSON text).
std::string listOf(const std::string& entry, int count) {
  std::string list = "[";
  list.reserve(2 + std::size_t(count) * (entry.size() + 1));
  for (int i = 0; i < count; ++i) list += entry + ",";
  list.back() = ']';
  return list;
}

// One backend, the hostile server in front of it and the client signed in, for
// the whole program.
struct World {
  World() : backend(BackendProcess::Options{.dev = true, .seedDemo = true}) {}

  bool start() {
    if (!backend.start()) {
      error = "the backend did not start: " + backend.errorString().toStdString();
      return false;
    }
    proxy = std::make_unique<HostileServer>(backend.baseUrl());
    f = std::make_unique<MessagesFixture>(QUrl(proxy->baseURL()));
    if (!f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword)) {
      error = "the client could not sign in";
      return false;
    }
    talent = f->signInDirectly(MessagesFixture::kTalentEmail, MessagesFixture::kTalentPassword);
    if (talent.id <= 0) {
      error = "the talent could not sign in";
      return false;
    }
    return true;
  }

  BackendProcess backend;
  std::unique_ptr<HostileServer> proxy;
  std::unique_ptr<MessagesFixture> f;
  MessagesFixture::Party talent;
  std::string error;
};

World* g_world = nullptr;

World* world(benchmark::State& state) {
  if (!g_world->error.empty()) {
    state.SkipWithError(g_world->error.c_str());
    return nullptr;
  }
  return g_world;
}

// Runs `send`, holds its answer from `path` back until all of it has arrived (not
// timed), then times handing it on and painting the window. Negative when no
// answer came.
double mainThreadSeconds(MessagesFixture& f, const QString& path, const std::function<void()>& send) {
  const std::optional<std::size_t> index = f.transport->sendHeld(path, send, MessagesFixture::kTimeoutMs);
  if (!index) return -1;
  const auto start = std::chrono::steady_clock::now();
  f.transport->release(*index);
  f.navigationController->grab();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the main thread at each iteration's poll: `send` asks, the answer from
// `path` is handed on. False, with the benchmark skipped, when one never came.
bool timePolls(benchmark::State& state, MessagesFixture& f, const QString& path,
               const std::function<void()>& send) {
  for (auto _ : state) {
    const double seconds = mainThreadSeconds(f, path, send);
    if (seconds < 0) {
      state.SkipWithError("an answer never arrived");
      return false;
    }
    state.SetIterationTime(seconds);
  }
  return true;
}

// Opens the conversation with the talent and hands its first answer on.
HVMessageViewController* openConversationWithTalent(World& w) {
  HVMessageViewController* screen = nullptr;
  const double first = mainThreadSeconds(*w.f, QStringLiteral("messages/conversation"), [&] {
    screen = w.f->openConversation(MessagesFixture::userWith(w.talent.id, w.talent.name));
  });
  return first < 0 ? nullptr : screen;
}

// A message of the conversation between the client and the talent.
std::string messageOfConversation(World& w) {
  return R"({"message":{"contents":"hi","id":1,"ts":1700000000},"receiver":{"id":)" +
         std::to_string(w.f->session->loggedInUser()->userID) + R"(},"sender":{"id":)" +
         std::to_string(w.talent.id) + "}}";
}

// Whether a warning since `from` says a reply was refused as too large.
bool refusedAsTooLarge(qsizetype from) {
  for (qsizetype i = from; i < g_warnings.size(); ++i) {
    if (g_warnings[i].contains(halvery::tooLargeText())) return true;
  }
  return false;
}

// Times the polls `send` makes while the answers from `path` (as "messages/list") have
// `list` (JSON text) for their response, which must be refused as too large. False, with
// the benchmark skipped (saying that `what` was not refused), when it was not or an
// answer never came.
bool timeRefusedPolls(benchmark::State& state, World& w, const std::string& path, std::string list,
                      const char* what, const std::function<void()>& send) {
  const std::string served = "/" + path;
  w.proxy->set(served, HostileServer::rewrite([list = std::move(list)](const std::string& body) {
                 return HostileServer::withResponse(body, list);
               }));
  const qsizetype warnings = g_warnings.size();
  const bool polled = timePolls(state, *w.f, QString::fromStdString(path), send);
  w.proxy->passOn(served);
  if (!polled) return false;
  if (refusedAsTooLarge(warnings)) return true;
  state.SkipWithError((std::string(what) + " was not refused as too large").c_str());
  return false;
}

// The inbox reloads a list whose partner's name and last message are 10 MB each.
void BM_InboxPollWithTenMegabyteTexts(benchmark::State& state) {
  World* w = world(state);
  if (!w) return;
  MessagesFixture& f = *w->f;
  HVInboxViewController* screen = f.openInbox();
  if (!screen) return state.SkipWithError("the inbox did not open");
  w->proxy->set("/messages/list", HostileServer::rewrite([](const std::string& body) {
                  return HostileServer::withText(HostileServer::withText(body, "name", kHuge), "contents",
                                                 kHuge);
                }));
  const bool polled =
      timePolls(state, f, QStringLiteral("messages/list"), [&] { f.session->retrieveInboxInfo(); });
  w->proxy->passOn("/messages/list");
  if (!polled) return;
  // The long name's row, cut to what the backend keeps.
  const qsizetype row = [&] {
    for (qsizetype i = 0; i < screen->inboxInfo().size(); ++i) {
      if (screen->inboxInfo()[i].partnerName().size() > 1000) return i;
    }
    return qsizetype{-1};
  }();
  if (row < 0) return state.SkipWithError("no row of the long name is shown");
  screen->messagesTableView()->scrollToRowAtIndexPath({0, int(row)}, halvery::TableView::ScrollPosition::Top);
  auto* cell = qobject_cast<HVInboxCell*>(screen->messagesTableView()->cellForRowIfVisible(int(row)));
  if (!cell || cell->nameLabel()->text().size() > 201)
    state.SkipWithError("the long name's row is not shown cut");
}
BENCHMARK(BM_InboxPollWithTenMegabyteTexts)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The conversation reloads, as the unread poll makes it, a reply whose newest
// message and both parties' names are 10 MB each.
void BM_ConversationPollWithTenMegabyteTexts(benchmark::State& state) {
  World* w = world(state);
  if (!w) return;
  w->proxy->set("/messages/conversation", HostileServer::rewrite([](const std::string& body) {
                  const std::string named = HostileServer::withText(body, "name", kHuge);
                  return HostileServer::withText(HostileServer::withText(named, "name", kHuge, 1), "contents",
                                                 kHuge);
                }));
  HVMessageViewController* screen = openConversationWithTalent(*w);
  const bool polled = screen && timePolls(state, *w->f, QStringLiteral("messages/conversation"),
                                          [screen] { screen->updateMessages(); });
  w->proxy->passOn("/messages/conversation");
  if (!screen) return state.SkipWithError("the conversation did not open");
  if (polled) {
    bool longShown = false;
    for (const auto& message : screen->messageHistory() + screen->todayMessages())
      longShown = longShown || message->messageBody.size() > 1000;
    if (!longShown || screen->loadFailedView()->isVisible())
      state.SkipWithError("the long message is not shown");
  }
  w->f->navigationController->popViewControllerAnimated(false);
}
BENCHMARK(BM_ConversationPollWithTenMegabyteTexts)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A reload of the inbox whose answer lists 100,000 conversations: refused, and
// the rows shown stay.
void BM_InboxPollWith100000Entries(benchmark::State& state) {
  World* w = world(state);
  if (!w) return;
  MessagesFixture& f = *w->f;
  HVInboxViewController* screen = f.openInbox();
  if (!screen) return state.SkipWithError("the inbox did not open");
  const qsizetype rows = screen->inboxInfo().size();
  if (rows == 0) return state.SkipWithError("the inbox shows no rows to keep");
  const std::string entry = R"({"last_message":{"contents":"hi","ts":1700000000},"unread_messages":1,)"
                            R"("sender":{"id":7,"name":"Partner"}})";
  if (!timeRefusedPolls(state, *w, "messages/list", listOf(entry, 100000), "the list",
                        [&] { f.session->retrieveInboxInfo(); }))
    return;
  if (screen->inboxInfo().size() != rows) state.SkipWithError("the rows shown did not stay");
}
BENCHMARK(BM_InboxPollWith100000Entries)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A reload of the open conversation whose answer lists 100,000 messages: refused,
// and the messages shown stay.
void BM_ConversationPollWith100000Entries(benchmark::State& state) {
  World* w = world(state);
  if (!w) return;
  HVMessageViewController* screen = openConversationWithTalent(*w);
  if (!screen) return state.SkipWithError("the conversation did not open");
  const auto shown = [screen] { return screen->messageHistory().size() + screen->todayMessages().size(); };
  const qsizetype before = shown();
  const bool refused =
      before > 0 &&
      timeRefusedPolls(state, *w, "messages/conversation", listOf(messageOfConversation(*w), 100000),
                       "the conversation", [screen] { screen->updateMessages(); });
  w->f->navigationController->popViewControllerAnimated(false);
  if (before == 0) return state.SkipWithError("the conversation shows no messages to keep");
  if (!refused) return;
  if (shown() != before) state.SkipWithError("the messages shown did not stay");
}
BENCHMARK(BM_ConversationPollWith100000Entries)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The unread poll whose answer lists 100,000 unread messages: refused, and no
// reload of the conversations follows.
void BM_UnreadPollWith100000Entries(benchmark::State& state) {
  World* w = world(state);
  if (!w) return;
  MessagesFixture& f = *w->f;
  const qsizetype reloads = f.transport->queriesTo(QStringLiteral("messages/list")).size();
  if (!timeRefusedPolls(state, *w, "messages/get_unread", listOf(messageOfConversation(*w), 100000),
                        "the unread list", [&] { f.session->getUnreadMessages(); }))
    return;
  if (f.transport->queriesTo(QStringLiteral("messages/list")).size() != reloads)
    state.SkipWithError("a refused poll reloaded the conversations");
}
BENCHMARK(BM_UnreadPollWith100000Entries)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  halvery::Animations::setInstant(true);
  g_previousHandler = qInstallMessageHandler(keepWarnings);
  World w;
  w.start();
  g_world = &w;
  halvery::bench::Reporter reporter;
  const int status = halvery::bench::runBenchmarks(argc, argv, reporter);
  g_world = nullptr;
  return status;
}
