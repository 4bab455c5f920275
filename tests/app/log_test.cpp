// The log: each line goes to its area's category, the logging rules turn
// areas and levels on and off, and what the session and the request sender log
// on their way through sign-ins, refusals and requests holds no password or
// token.

#include <QLoggingCategory>

#include <utility>
#include <vector>

#include "app/HVUser.h"
#include "common/OpenDialogs.h"
#include "session_backend.h"

namespace {

struct Line {
  QString category;
  QtMsgType type;
  QString text;
};

// Every line the app's categories let through while it exists.
class LogCapture {
 public:
  LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { s_lines = &m_lines; }
  ~LogCapture() {
    qInstallMessageHandler(m_previous);
    s_lines = nullptr;
    QLoggingCategory::setFilterRules(QString());
  }

  std::vector<Line> take() { return std::exchange(m_lines, {}); }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (s_lines && category.startsWith(QLatin1String("halvery."))) s_lines->push_back({category, type, text});
  }

  static inline std::vector<Line>* s_lines = nullptr;
  std::vector<Line> m_lines;
  QtMessageHandler m_previous;
};

bool has(const std::vector<Line>& lines, const QString& category, const QString& part) {
  for (const Line& line : lines) {
    if (line.category == category && line.text.contains(part)) return true;
  }
  return false;
}

}  // namespace

TEST_F(SessionBackendTest, LogLinesNameTheirAreaAndHoldNoSecrets) {
  LogCapture log;
  QLoggingCategory::setFilterRules(QStringLiteral("halvery.*.debug=true"));

  const QString wrongPassword = QStringLiteral("not-the-password-42");
  EXPECT_FALSE(signIn(kClientEmail, wrongPassword));
  ASSERT_TRUE(signIn(kClientEmail, kClientPassword));
  const QString token = session().loggedInUser()->userToken;
  ASSERT_FALSE(token.isEmpty());
  // A refusal the session logs: a message to a user who does not exist.
  session().sendMessage(QStringLiteral("hello"), 999999, QDateTime::currentDateTime());
  std::vector<Line> lines;
  ASSERT_TRUE(waitUntil([&] {
    for (Line& line : log.take()) lines.push_back(std::move(line));
    return has(lines, QStringLiteral("halvery.session"), QStringLiteral("errors sending a message"));
  }));
  halvery_test::dismissAlerts();

  EXPECT_TRUE(has(lines, QStringLiteral("halvery.network"), QStringLiteral("POST /user/signin")));
  EXPECT_TRUE(has(lines, QStringLiteral("halvery.session"), QStringLiteral("errors signing in")));
  for (const Line& line : lines) {
    for (const QString& secret : {kClientPassword, wrongPassword, token, QStringLiteral("token=")}) {
      EXPECT_FALSE(line.text.contains(secret))
          << line.category.toStdString() << ": " << line.text.toStdString();
    }
  }
}

TEST_F(SessionBackendTest, LoggingRulesTurnAreasOnAndOff) {
  LogCapture log;
  // Debug lines are off until a rule turns them on.
  call(f->handler, QStringLiteral("get_info"), {});
  EXPECT_FALSE(has(log.take(), QStringLiteral("halvery.network"), QStringLiteral("GET /get_info")));

  // One rule a line here; QT_LOGGING_RULES separates them with semicolons.
  QLoggingCategory::setFilterRules(QStringLiteral("halvery.*=false\nhalvery.network.debug=true"));
  call(f->handler, QStringLiteral("get_info"), {});
  EXPECT_TRUE(has(log.take(), QStringLiteral("halvery.network"), QStringLiteral("GET /get_info")));

  QLoggingCategory::setFilterRules(QStringLiteral("halvery.network=false\nhalvery.session=true"));
  call(f->handler, QStringLiteral("get_info"), {});
  EXPECT_TRUE(log.take().empty());
  EXPECT_FALSE(signIn(kClientEmail, QStringLiteral("wrong")));
  EXPECT_TRUE(has(log.take(), QStringLiteral("halvery.session"), QStringLiteral("errors signing in")));
  halvery_test::dismissAlerts();
}
