#pragma once
// The hire and post forms on a navigation stack of their own, opened by a
// screen of the screen base as the profile, the favourites and the projects
// screen open them, with a session, request sender and card-payment client
// pointed at a real halvery-backend with the demo data and the development
// card-token stand-in.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <vector>

#include "app/HVImageCache.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/HVUser.h"
#include "app/HVViewController.h"
#include "common/BackendProcess.h"
#include "common/OpenDialogs.h"
#include "common/ScreenStack.h"
#include "common/SessionSupport.h"
#include "common/TestSupport.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/PickerView.h"
#include "projects/HVCreateBookingViewController.h"
#include "projects/HVPostBookingViewController.h"

using halvery_test::waitUntil;

// The screen that opens a form: the screen base sends the hire; a posted
// project comes back here.
class OpenerScreen : public HVViewController, public HVPostBookingViewControllerDelegate {
 public:
  explicit OpenerScreen(HVContext& context) : HVViewController(context) {}
  void layoutHomeMenu() override {}
  void postBookingViewControllerDidFinishWithResult(const HVPostBookingResult& result) override {
    posted.push_back(result);
    navigationController()->popToViewController(this, false);
  }
  std::vector<HVPostBookingResult> posted;
};

struct BookingFormsFixture : halvery_test::BackendSession<halvery_test::RecordingTransport>,
                             halvery_test::ScreenStack {
  static constexpr int kTimeoutMs = 30000;
  static inline const QString kClientEmail = QStringLiteral("client@demo.halvery.example");
  static inline const QString kClientPassword = QStringLiteral("demo-client-1");

  explicit BookingFormsFixture(BackendProcess& backend)
      : BackendSession(QUrl(backend.baseUrl()), std::nullopt) {
    context.deviceToken = [] { return QString(); };
    defaults.setBool(HVLoginModel::kHasLaunchedKey, true);
    HVCreateBookingViewController::registerInStoryboard(context.storyboard());
    HVPostBookingViewController::registerInStoryboard(context.storyboard());

    opener = new OpenerScreen(context);
    showScreens(context, opener);
    opener->loadViewIfNeeded();
  }

  ~BookingFormsFixture() { closeScreens(); }

  // Signs in through the backend and waits for the work categories.
  bool signIn(const QString& email, const QString& password) {
    return halvery_test::signInAtStartUp(*session, email, password, kTimeoutMs);
  }

  // A new client with no card on file, signed in.
  bool signInNewClient(const QString& email) {
    const QString password = QStringLiteral("new-client-1");
    bool answered = false;
    QStringList errors;
    handler.sendHVPostRequestWithTrailingURL(QStringLiteral("user/signup"),
                                             {{"email", email},
                                              {"password", password},
                                              {"password_confirmation", password},
                                              {"is_provider", "0"},
                                              {"location_mode", "address"},
                                              {"name", "Nina Newcomer"},
                                              {"zip", "10001"}},
                                             [&](const std::optional<QJsonObject>&, const QStringList& e) {
                                               errors = e;
                                               answered = true;
                                             });
    if (!waitUntil([&] { return answered; }, kTimeoutMs) || !errors.isEmpty()) return false;
    return signIn(email, password);
  }

  // The first talent a search finds.
  std::shared_ptr<HVUser> someTalent() {
    std::optional<QJsonObject> reply;
    bool answered = false;
    handler.sendHVRequestWithTrailingURL(QStringLiteral("users/search_users"),
                                         {{QStringLiteral("type"), QStringLiteral("provider")}},
                                         [&](const std::optional<QJsonObject>& r, const QStringList&) {
                                           reply = r;
                                           answered = true;
                                         });
    if (!waitUntil([&] { return answered; }, kTimeoutMs) || !reply) return nullptr;
    for (const QJsonValue& entry : reply->value(QStringLiteral("response")).toArray()) {
      if (auto user = HVUser::initWithDictionary(entry.toObject())) return user;
    }
    return nullptr;
  }

  HVCreateBookingViewController* openHireForm(const std::shared_ptr<HVUser>& provider) {
    auto* form = context.storyboard().instantiate<HVCreateBookingViewController>(
        QStringLiteral("HVCreateBookingViewController"));
    form->setDelegate(opener);
    form->setupWithInfo(provider);
    navigationController->pushViewController(form, false);
    return form;
  }

  HVPostBookingViewController* openPostForm() {
    auto* form = context.storyboard().instantiate<HVPostBookingViewController>(
        QStringLiteral("HVPostBookingViewController"));
    form->setDelegate(opener);
    navigationController->pushViewController(form, false);
    return form;
  }

  // The message of the one alert shown, once it is up; empty when none comes.
  static QString alertMessage() {
    if (!waitUntil([] { return !halvery_test::openAlerts().isEmpty(); })) return QString();
    return halvery_test::openAlerts().first()->message();
  }

  // Touches the alert's button titled `title`.
  static bool answerAlert(const QString& title) {
    if (!waitUntil([] { return !halvery_test::openAlerts().isEmpty(); })) return false;
    halvery::AlertView* alert = halvery_test::openAlerts().first();
    const qsizetype index = alert->buttonTitles().indexOf(title);
    if (index < 0) return false;
    alert->clickButtonAtIndex(index);
    return true;
  }

  // The parameters of the last request to `path`, by name; "<absent>" when missing.
  QString sentParameter(const QString& path, const QString& name) const {
    const auto sent = transport->sentTo(path);
    if (sent.empty()) return QStringLiteral("<none sent>");
    for (const auto& [key, value] : sent.back().parameters())
      if (key == name) return value;
    return QStringLiteral("<absent>");
  }

  bool saveScreenshot(const QString& name) const {
    // The keyboard goes once the events of the last touch are handled.
    QCoreApplication::processEvents();
    return ScreenStack::saveScreenshot(name);
  }

  OpenerScreen* opener = nullptr;
};

// Types into a form input as a person does: it begins editing, then the keys.
template <typename Input>
void typeInto(Input* input, const QString& text) {
  input->becomeFirstResponder();
  QTest::keyClicks(input, text);
}

// Picks a card expiry as a person does: the field begins editing, then the
// year wheel is turned one year on.
template <typename Form>
void pickExpiry(Form* form) {
  form->expiryDateField()->becomeFirstResponder();
  halvery::PickerView* years = form->datePicker()->yearWheel();
  QTest::mouseClick(years, Qt::LeftButton, {},
                    QPoint(years->width() / 2, years->height() / 2 + halvery::PickerView::kRowHeight));
}
