/*
 * Builds a test harness for the profile, favourites and video pitch screens. It registers their
 * real factories and four recording classes in the context's storyboard, then shows a root screen
 * on a stack. Tests sign in with signIn, fetch another user from the backend's user search with
 * userNamed, and push a profile for that user with openProfile. The four recording classes only
 * store what their setup calls received, so a test can read back what a profile screen handed on.
 * The destructor closes the stack.
 */
#pragma once
// The profile, favourites and pitch screens on a navigation stack of their
// own, with a session, request sender and image cache pointed at a real
// halvery-backend with the demo data. The screens that other libraries bring
// (conversation, hire form, applicants, account) are stand-ins that record
// how they were set up.

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

#include "app/HVBooking.h"
#include "app/HVUser.h"
#include "app/HVViewController.h"
#include "common/ScreenStack.h"
#include "common/TestSupport.h"
#include "discovery/HVFavouritesCell.h"
#include "discovery/HVFavouritesViewController.h"
#include "discovery/HVProfileViewController.h"
#include "discovery/HVVideoPitchView.h"
#include "platform/widgets/AlertView.h"
#include "search_screen_fixture.h"

// Keeps the user given to setupWithUser so a test can check which user was passed to the message
// screen.
class MessageStandIn : public halvery::ViewController, public HVMessageScreen {
 public:
  void setupWithUser(std::shared_ptr<HVUser> u) override { user = u; }
  std::shared_ptr<HVUser> user;
};

// Stores the delegate and the provider user the hire form was set up with; both stay null until
// the matching setter runs.
class HireFormStandIn : public halvery::ViewController, public HVCreateBookingScreen {
 public:
  void setDelegate(HVCreateBookingViewControllerDelegate* d) override { delegate = d; }
  void setupWithInfo(std::shared_ptr<HVUser> u) override { provider = u; }
  HVCreateBookingViewControllerDelegate* delegate = nullptr;
  std::shared_ptr<HVUser> provider;
};

class ApplicantsStandIn : public halvery::ViewController, public HVApplicantsScreen {
 public:
  // Copies every argument and then sets setUp, so a test can tell a configured screen from one
  // that was only instantiated.
  void setupWithBooking(std::shared_ptr<HVBooking> b, bool hiring, bool deleting, bool applicants,
                        bool parties, HVApplicantsViewControllerDelegate* d) override {
    booking = b;
    allowHiring = hiring;
    allowDeleting = deleting;
    showApplicants = applicants;
    showDemanderAndProvider = parties;
    delegate = d;
    setUp = true;
  }
  std::shared_ptr<HVBooking> booking;
  // These defaults match no particular call, so read the flags only after checking setUp.
  bool allowHiring = true, allowDeleting = true, showApplicants = false, showDemanderAndProvider = false;
  HVApplicantsViewControllerDelegate* delegate = nullptr;
  bool setUp = false;
};

class AccountStandIn : public halvery::ViewController, public HVAccountScreen {
 public:
  void setDelegate(HVAccountViewControllerDelegate* d) override { delegate = d; }
  HVAccountViewControllerDelegate* delegate = nullptr;
};

// The screen at the bottom of the stack.
struct ProfileScreensFixture : halvery_test::BackendSession<HoldingTransport>, halvery_test::ScreenStack {
  // Bounds both the sign-in wait and the wait for a user search reply, in milliseconds (30 s).
  static constexpr int kTimeoutMs = 30000;
  // Credentials for two stored demo accounts, one talent and one client, for use with signIn.
  static inline const QString kTalentEmail = QStringLiteral("talent@demo.halvery.example");
  static inline const QString kTalentPassword = QStringLiteral("demo-talent-1");
  static inline const QString kClientEmail = QStringLiteral("client@demo.halvery.example");
  static inline const QString kClientPassword = QStringLiteral("demo-client-1");

  // Points the session at the running backend's base URL; the constructor body then configures the
  // context before any screen exists.
  explicit ProfileScreensFixture(BackendProcess& backend)
      : BackendSession(QUrl(backend.baseUrl()), std::nullopt) {
    context.deviceToken = [] { return QString(); };
    defaults.setBool(HVLoginModel::kHasLaunchedKey, true);

    // Every screen must be registered before showScreens, because screens opened later are
    // instantiated by name from this storyboard.
    HVProfileViewController::registerInStoryboard(storyboard);
    HVFavouritesViewController::registerInStoryboard(storyboard);
    HVFavouritesCell::registerInStoryboard(storyboard);
    HVVideoPitchView::registerInStoryboard(storyboard);
    // Each factory returns a new recording object under the production screen name, so code that
    // instantiates that name gets the recorder.
    storyboard.registerScreen(QStringLiteral("HVMessageViewController"),
                              [](HVContext&) { return new MessageStandIn; });
    storyboard.registerScreen(QStringLiteral("HVCreateBookingViewController"),
                              [](HVContext&) { return new HireFormStandIn; });
    storyboard.registerScreen(QStringLiteral("HVApplicantsViewController"),
                              [](HVContext&) { return new ApplicantsStandIn; });
    storyboard.registerScreen(QStringLiteral("HVAccountViewController"),
                              [](HVContext&) { return new AccountStandIn; });

    // The root is created with the configured context, placed at the bottom of the stack, and its
    // view is loaded at once rather than on first display.
    root = new halvery_test::RootStandIn(context);
    showScreens(context, root);
    root->loadViewIfNeeded();
  }

  ~ProfileScreensFixture() { closeScreens(); }

  // Signs in with a stored account through the backend; true when it worked.
  bool signIn(const QString& email, const QString& password) {
    return halvery_test::signInAtStartUp(*session, email, password, kTimeoutMs);
  }

  // Another user as a search finds them (with their open projects), by name.
  std::shared_ptr<HVUser> userNamed(const QString& name, bool provider) {
    // Sends a users/search_users request with type "provider" or "demander". It blocks until the
    // callback has run or kTimeoutMs passes, and returns null on a timeout or an empty reply.
    std::optional<QJsonObject> reply;
    bool answered = false;
    handler.sendHVRequestWithTrailingURL(
        QStringLiteral("users/search_users"),
        {{QStringLiteral("type"), provider ? QStringLiteral("provider") : QStringLiteral("demander")}},
        [&](const std::optional<QJsonObject>& r, const QStringList&) {
          reply = r;
          answered = true;
        });
    if (!halvery_test::waitUntil([&] { return answered; }, kTimeoutMs) || !reply) return nullptr;
    // A "response" that is not an array reads as empty, so the loop is skipped and the method
    // returns null. Otherwise the first entry whose fullName equals `name` exactly is returned, in
    // reply order.
    for (const QJsonValue& entry : reply->value(QStringLiteral("response")).toArray()) {
      auto user = HVUser::initWithDictionary(entry.toObject());
      if (user && user->fullName == name) return user;
    }
    return nullptr;
  }

  // Opens a fresh profile screen for `user` on the stack, as the openers do.
  HVProfileViewController* openProfile(const std::shared_ptr<HVUser>& user) {
    // Instantiation by name can fail, and then nothing is pushed and null is returned.
    auto* screen = storyboard.instantiate<HVProfileViewController>(QStringLiteral("HVProfileViewController"));
    if (!screen) return nullptr;
    // The user is set before the push, so the screen already has its profile when it joins the
    // stack.
    screen->setUserProfile(user);
    navigationController->pushViewController(screen, false);
    return screen;
  }

  // A reference into the context. Members are initialised before the constructor body runs, so the
  // registrations there can use it.
  halvery::Storyboard& storyboard = context.storyboard();
  halvery_test::RootStandIn* root = nullptr;
};
