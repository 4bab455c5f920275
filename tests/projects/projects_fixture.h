#pragma once
// The projects screen on a navigation stack of its own, with a session pointed
// at a real halvery-backend with the demo data. The other party of a project
// acts through the backend directly; the screens the projects screen opens
// elsewhere (the conversation, the post form, the profile) are stand-ins.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <optional>

#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVLoginModel.h"
#include "app/HVNavigation.h"
#include "app/HVNetworkHandler.h"
#include "app/HVUser.h"
#include "app/HVViewController.h"
#include "app/requests/HVProjectRequests.h"
#include "common/BackendProcess.h"
#include "common/DirectCalls.h"
#include "common/HoldingTransport.h"
#include "common/OpenDialogs.h"
#include "common/ScreenStack.h"
#include "common/SessionSupport.h"
#include "common/TestSupport.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/AlertView.h"
#include "projects/HVApplicantsViewController.h"
#include "projects/HVBookingsViewController.h"

class ConversationStandIn : public halvery::ViewController, public HVMessageScreen {
 public:
  void setupWithUser(std::shared_ptr<HVUser> u) override { user = u; }
  std::shared_ptr<HVUser> user;
};

struct ProjectsFixture : halvery_test::BackendSession<HoldingTransport>, halvery_test::ScreenStack {
  static constexpr int kTimeoutMs = 30000;
  static inline const QString kClientEmail = QStringLiteral("client@demo.halvery.example");
  static inline const QString kClientPassword = QStringLiteral("demo-client-1");

  explicit ProjectsFixture(BackendProcess& backend) : BackendSession(QUrl(backend.baseUrl()), std::nullopt) {
    context.deviceToken = [] { return QString(); };
    defaults.setBool(HVLoginModel::kHasLaunchedKey, true);

    HVBookingsViewController::registerInStoryboard(storyboard);
    HVApplicantsViewController::registerInStoryboard(storyboard);
    storyboard.registerScreen(QStringLiteral("HVMessageViewController"),
                              [](HVContext&) { return new ConversationStandIn; });

    root = new halvery_test::RootStandIn(context);
    showScreens(context, root);
    root->loadViewIfNeeded();
  }

  ~ProjectsFixture() { closeScreens(); }

  bool signIn(const QString& email, const QString& password) {
    return halvery_test::signInAtStartUp(*session, email, password, kTimeoutMs);
  }

  using Reply = halvery_test::DirectReply;
  Reply call(const QString& path, const HVParameters& parameters, bool post = false) {
    return halvery_test::callDirectly(handler, path, parameters, post, kTimeoutMs);
  }

  // An account acting through the backend directly.
  using Party = halvery_test::Party;
  Party signInDirectly(const QString& email, const QString& password) {
    return halvery_test::signInDirectly(handler, email, password, kTimeoutMs);
  }
  // A new talent account, with no payout account yet.
  Party signUpTalent(const QString& email, const QString& password, const QString& name) {
    return halvery_test::partyFromReply(call(QStringLiteral("user/signup"),
                                             {{"email", email},
                                              {"password", password},
                                              {"password_confirmation", password},
                                              {"is_provider", "1"},
                                              {"location_mode", "address"},
                                              {"name", name},
                                              {"category_id", "1"},
                                              {"zip", "10001"},
                                              {"skills", "logos"},
                                              {"hourly_rate", "40"},
                                              {"years_in_industry", "3"},
                                              {"description", "Logos and letterheads."}},
                                             true));
  }
  // The client hires the talent directly, paying with the card on file.
  bool hire(const Party& client, const Party& talent, int budget, bool withAgreement) {
    const QString due =
        QString::number(QDateTime::currentSecsSinceEpoch() + 14 * 86400) + QStringLiteral(".000000");
    return call(QStringLiteral("booking/create"),
                {{"demander_id", QString::number(client.id)},
                 {"provider_id", QString::number(talent.id)},
                 {"title", "Letterhead"},
                 {"token", client.token},
                 {"budget", QString::number(budget)},
                 {"due_date", due},
                 {"description", "A letterhead in two colours."},
                 {"ica_sent", withAgreement ? "1" : "0"}},
                true)
        .errors.isEmpty();
  }
  // The client posts a project for talent to apply to, paying with the card on file; its identifier, or 0.
  std::int32_t postProject(const Party& client, const QString& title) {
    const QString due =
        QString::number(QDateTime::currentSecsSinceEpoch() + 14 * 86400) + QStringLiteral(".000000");
    return call(QStringLiteral("booking/create"),
                {{"demander_id", QString::number(client.id)},
                 {"title", title},
                 {"token", client.token},
                 {"budget", "200"},
                 {"due_date", due},
                 {"description", "Menus for a cafe."},
                 {"category_id", "1"},
                 {"skills", "print"},
                 {"zip", "10001"}},
                true)
        .response()
        .toObject()
        .value(QStringLiteral("id"))
        .toInt();
  }
  // The talent applies to a posted project and the client hires them for it.
  bool applyAndBeHired(const Party& client, const Party& talent, std::int32_t booking, bool withAgreement) {
    const QString id = QString::number(booking);
    return call(QStringLiteral("booking/add_applicant"),
                {{"token", talent.token}, {"booking_id", id}, {"applicant_id", QString::number(talent.id)}})
               .errors.isEmpty() &&
           call(QStringLiteral("booking/hire_applicant"), {{"token", client.token},
                                                           {"booking_id", id},
                                                           {"applicant_id", QString::number(talent.id)},
                                                           {"ica", withAgreement ? "1" : "0"}})
               .errors.isEmpty();
  }
  // The talent gives a payout bank account from somewhere else than this screen.
  bool giveBankAccount(const Party& talent) {
    return call(QStringLiteral("user/set_bank_account"),
                {{"user_id", QString::number(talent.id)},
                 {"token", talent.token},
                 {"name", talent.name},
                 {"type", "individual"},
                 {"routing_number", "110000000"},
                 {"account_number", "000123456789"}},
                true)
        .errors.isEmpty();
  }
  // A user's projects figures as the statistics show them: current, then completed.
  std::pair<int, int> projectFigures(const Party& user, bool provider) {
    const QJsonObject stats =
        call(QStringLiteral("stats/show"),
             {{"user_id", QString::number(user.id)}, {"token", user.token}, {"timeframe", "7"}})
            .response()
            .toObject();
    const QString role = provider ? QStringLiteral("provided") : QStringLiteral("demanded");
    return {stats.value(role + QStringLiteral("_bookings_current")).toInt(-1),
            stats.value(role + QStringLiteral("_bookings_completed")).toInt(-1)};
  }
  // A user's projects sorted into the three lists by the projects screen's rules.
  HVBookingLists listsOf(const Party& user) {
    HVUser me;
    me.userID = user.id;
    HVBookingLists lists;
    lists.rebuild(HVBookingsListAll::decodeEnvelopes(
                      call(QStringLiteral("bookings/list_all_bookings"),
                           {{"user_id", QString::number(user.id)}, {"token", user.token}})
                          .response()
                          .toArray()),
                  &me);
    return lists;
  }

  // The payments ledger of a user as the statistics report it: held and released dollars.
  std::pair<double, double> ledgerOf(const Party& user) {
    const QJsonObject stats =
        call(QStringLiteral("stats/show"),
             {{"user_id", QString::number(user.id)}, {"token", user.token}, {"timeframe", "7"}})
            .response()
            .toObject();
    return {stats.value(QStringLiteral("unpaid")).toDouble(), stats.value(QStringLiteral("paid")).toDouble()};
  }

  // Opens the projects screen as its home-menu tile does.
  HVBookingsViewController* openProjects() {
    navigation->quickJumpToViewControllerWithIndex(0);
    return dynamic_cast<HVBookingsViewController*>(top());
  }

  // Answers the newest open alert with the button of that title; false when there is none.
  static bool answerAlert(const QString& message, const QString& button) {
    const QList<halvery::AlertView*> open = halvery_test::openAlerts();
    if (open.isEmpty() || open.last()->message() != message) return false;
    halvery::AlertView* alert = open.last();
    for (qint64 i = 0; i < alert->numberOfButtons(); ++i) {
      if (alert->buttonTitleAtIndex(i) == button) {
        alert->clickButtonAtIndex(i);
        return true;
      }
    }
    return false;
  }

  halvery::Storyboard& storyboard = context.storyboard();
  halvery_test::RootStandIn* root = nullptr;
};
