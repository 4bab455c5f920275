#pragma once
// The sign-in screen pushed over a stand-in root screen on a navigation stack
// of its own, with a session, request sender and geocoder pointed at a real
// halvery-backend (demo data and development stand-ins). The transport
// records what goes out and can put another body in place of the answer to
// one path.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListView>
#include <QNetworkRequest>
#include <QTest>

#include <memory>
#include <optional>

#include "accounts/LoginViewController.h"
#include "app/HVLoginModel.h"
#include "app/HVNavigation.h"
#include "app/HVNetworkHandler.h"
#include "app/HVViewController.h"
#include "common/BackendProcess.h"
#include "common/BackendSuite.h"
#include "common/MovieFiles.h"
#include "common/OpenDialogs.h"
#include "common/ScreenStack.h"
#include "common/SessionSupport.h"
#include "common/TestSupport.h"
#include "platform/media/ImagePicker.h"
#include "platform/media/MediaLibrary.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"

using halvery_test::AnswerReplacingTransport;

// The screen that opened the sign-in screen.
class OpenerScreen : public HVViewController, public LoginViewControllerDelegate {
 public:
  using HVViewController::HVViewController;
  void loginViewControllerFinishedLogin() override { ++finishedLogins; }
  int finishedLogins = 0;
};

struct LoginScreenFixture : halvery_test::SessionParts, halvery_test::ScreenStack {
  explicit LoginScreenFixture(BackendProcess& backend,
                              std::optional<halvery::GeoCoordinate> position = std::nullopt)
      : SessionParts(position),
        transport(std::make_shared<AnswerReplacingTransport>()),
        handler(QUrl(backend.baseUrl()), transport) {
    context.handler = &handler;
    context.transport = transport;
    session = std::make_unique<HVLoginModel>(context);
    context.session = session.get();
    context.settings.linkedInAuthorizationURL =
        QUrl(backend.baseUrl() + QStringLiteral("/dev/linkedin/oauth/v2/authorization"));
    context.settings.linkedInTokenURL =
        QUrl(backend.baseUrl() + QStringLiteral("/dev/linkedin/oauth/v2/accessToken"));
    context.settings.linkedInRedirectURL = QUrl(QStringLiteral("http://127.0.0.1:0/linkedin"));
    context.settings.linkedInClientID = QStringLiteral("test-client");
    context.settings.linkedInClientSecret = QStringLiteral("test-secret");
    LoginViewController::registerInStoryboard(context.storyboard());
  }

  ~LoginScreenFixture() { closeScreens(); }

  // Shows the window with the opener at the root and pushes a new sign-in
  // screen with the opener as its delegate.
  LoginViewController* show() {
    opener = new OpenerScreen(context);
    showScreens(context, opener);
    QApplication::setActiveWindow(navigationController);
    return pushLoginScreen();
  }

  // Pushes a new sign-in screen with the opener as its delegate.
  LoginViewController* pushLoginScreen() {
    screen = context.storyboard().instantiate<LoginViewController>(QStringLiteral("LoginViewController"));
    screen->setDelegate(opener);
    navigationController->pushViewController(screen, false);
    screen->loadViewIfNeeded();
    // What showing the screen sets off (focus handed over by Qt) settles first.
    QCoreApplication::processEvents();
    return screen;
  }

  // The path's requests as sent.
  std::vector<halvery_test::RecordingTransport::Sent> sentTo(const QString& path) const {
    return transport->sentTo(path);
  }

  // A touch on the window at the middle of `view`: it reaches whatever is drawn on top there.
  static void touchOnTop(QWidget* view) {
    QWidget* window = view->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, view->mapTo(window, view->rect().center()));
  }

  // The one open alert's message, or empty.
  static QString openAlertMessage() {
    const QList<halvery::AlertView*> alerts = halvery_test::openAlerts();
    return alerts.size() == 1 ? alerts.first()->message() : QString();
  }

  // Touches the photo or video button, "Library" on its sheet, then, in the
  // library drawn inside the window, the file's folder under "Albums" and the
  // file's tile. False when the file is not offered there. The window keeps
  // the focus throughout.
  static bool chooseMedia(QAbstractButton* button, const QString& path) {
    QTest::mouseClick(button, Qt::LeftButton);
    const QList<halvery::ActionSheet*> sheets = halvery_test::openSheets();
    if (sheets.size() != 1) return false;
    halvery::ActionSheet* sheet = sheets.first();
    const qint64 library = sheet->buttonTitles().indexOf(QStringLiteral("Library"));
    if (library < 0) return false;
    sheet->clickButtonAtIndex(library);
    const QList<halvery::ImagePicker*> pickers = halvery_test::openPickers();
    if (pickers.size() != 1 || !pickers.first()->library()) return false;
    halvery::MediaLibrary* grid = pickers.first()->library();
    if (grid->window() != button->window()) return false;
    grid->showFolder(QFileInfo(path).absolutePath());
    const qsizetype row = grid->shownFiles().indexOf(QFileInfo(path).absoluteFilePath());
    if (row < 0) return false;
    const QModelIndex index = grid->grid()->model()->index(int(row), 0);
    grid->grid()->scrollTo(index);
    QTest::mouseClick(grid->grid()->viewport(), Qt::LeftButton, {}, grid->grid()->visualRect(index).center());
    // The library goes away in later turns of the event loop.
    const bool gone = halvery_test::waitUntil(
        [&] { return button->window()->findChildren<halvery::MediaLibrary*>().isEmpty(); }, 5000);
    return gone && QApplication::activeWindow() == button->window();
  }

  // A picture and a movie file a person could choose.
  QString photoFile() {
    const QString path = dir.filePath(QStringLiteral("portrait.png"));
    if (!QFile::exists(path)) {
      QImage image(900, 500, QImage::Format_RGB32);
      image.fill(QColor(0x23, 0x90, 0x60));
      image.save(path);
    }
    return path;
  }
  // A file named as the kind that holds something else.
  QString unreadableFile(const QString& name) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly)) file.write("neither a picture nor a movie");
    return path;
  }
  QString movieFile(double seconds = 12) {
    const QString path = dir.filePath(QStringLiteral("pitch-%1.mov").arg(seconds));
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly)) file.write(halvery_test::quickTimeMovie(seconds));
    return path;
  }

  void saveScreenshot(const QString& name) const {
    QCoreApplication::processEvents();  // a keyboard that is closing goes first
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    navigationController->grab().save(path);
  }

  std::shared_ptr<AnswerReplacingTransport> transport;
  HVNetworkHandler handler;
  std::unique_ptr<HVLoginModel> session;
  OpenerScreen* opener = nullptr;
  LoginViewController* screen = nullptr;
};

// While it lives, the screen's and the session's requests go to `proxyURL`
// (a hostile server in front of the backend) through the fixture's transport,
// speaking for the session's user. Its requests must have been answered
// before it goes.
struct ThroughProxy {
  ThroughProxy(LoginScreenFixture& fixture, const QString& proxyURL)
      : fixture(fixture), handler(QUrl(proxyURL), fixture.transport) {
    handler.setCredentialsSource([&fixture] { return fixture.handler.credentials(); });
    fixture.context.handler = &handler;
  }
  ~ThroughProxy() { fixture.context.handler = &fixture.handler; }
  ThroughProxy(const ThroughProxy&) = delete;
  ThroughProxy& operator=(const ThroughProxy&) = delete;

  LoginScreenFixture& fixture;
  HVNetworkHandler handler;
};

// A suite of sign-in screen tests over one backend (demo data, development
// stand-ins); each test gets a fixture of its own.
class LoginScreenSuite : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    halvery_test::dismissAlerts();
    fixture = std::make_unique<LoginScreenFixture>(*backend);
  }
  void TearDown() override { fixture.reset(); }

  std::unique_ptr<LoginScreenFixture> fixture;
  LoginViewController* screen = nullptr;
};
