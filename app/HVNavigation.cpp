/*
 * Menu screens are reached by index through a fixed list of five identifiers, each fetched as the
 * context's kept screen, and shown by first popping the shared navigation stack to its root
 * without animation and then pushing the screen. A sign-in screen is instead made fresh from the
 * storyboard on each call. Placeholder screens fill any identifier that has no screen yet, and
 * each one knows its own menu tile, so pressing that tile only closes the menu.
 */
#include "app/HVNavigation.h"

#include <QLabel>

#include "app/HVContext.h"
#include "app/HVScreenInterfaces.h"
#include "app/HVViewController.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/Fonts.h"

namespace {

// Stands in for a menu screen whose feature is not built yet: its title and
// the home menu.
class HVPlaceholderViewController : public HVViewController {
 public:
  HVPlaceholderViewController(HVContext& context, QString title, int tile)
      : HVViewController(context), m_title(std::move(title)), m_tile(tile) {}

  void viewDidLoad() override {
    auto* titleLabel = new QLabel(m_title, this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setGeometry(50, 25, 220, 40);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setFont(halvery::appFont(0, 20));
    titleLabel->setStyleSheet(QStringLiteral("color: black;"));
    // The title label exists before the base setup runs, and only afterwards is it named as the
    // view that fades when the menu button is used.
    HVViewController::viewDidLoad();
    setViewsToFadeOutForMenuButton({titleLabel});
  }

  // Its own tile only closes the menu, as the menu screens do.
  void menuTilePressedAtIndex(HVMenu* menu, int index) override {
    // The tile number runs two ahead of the identifier index. For example, "Projects" sits at
    // index 0 and is registered with tile 2, so pressing tile 2 while on it just closes the menu.
    if (index == m_tile) {
      menuIconPressed();
      return;
    }
    HVViewController::menuTilePressedAtIndex(menu, index);
  }

 private:
  QString m_title;
  int m_tile = 0;
};

}  // namespace

const QStringList& HVNavigation::menuScreenIdentifiers() {
  static const QStringList identifiers{QStringLiteral("Work"), QStringLiteral("Messages"),
                                       QStringLiteral("Favourites"), QStringLiteral("Analytics"),
                                       QStringLiteral("Settings")};
  return identifiers;
}

HVNavigation::HVNavigation(halvery::NavigationController* navigationController, HVContext& context,
                           QObject* parent)
    : QObject(parent), m_navigationController(navigationController), m_context(context) {}

HVNavigation::~HVNavigation() = default;

halvery::NavigationController* HVNavigation::navigationController() const {
  return m_navigationController;
}

halvery::ViewController* HVNavigation::getControllerWithIdentifier(const QString& identifier) {
  return m_context.sharedScreen(identifier);
}

halvery::ViewController* HVNavigation::getControllerWithIndex(int index) {
  // An index of -1 or 5 gives null. quickJumpToViewControllerWithIndex then only pops to the root
  // and pushes nothing.
  if (index < 0 || index >= menuScreenIdentifiers().size()) return nullptr;
  return getControllerWithIdentifier(menuScreenIdentifiers().at(index));
}

void HVNavigation::quickJumpToViewControllerWithIndex(int index) {
  if (!m_navigationController) return;
  // The pop comes first and is unconditional, so the stack is left at the root even when no screen
  // is found.
  m_navigationController->popToRootViewControllerAnimated(false);
  if (halvery::ViewController* screen = getControllerWithIndex(index))
    m_navigationController->pushViewController(screen, true);
}

void HVNavigation::showLogin() {
  if (!m_navigationController) return;
  m_navigationController->popToRootViewControllerAnimated(false);
  halvery::ViewController* login =
      m_context.storyboard().instantiateViewControllerWithIdentifier(QStringLiteral("LoginViewController"));
  if (!login) return;
  // If the root screen does not implement the login delegate, the cast yields null and the sign-in
  // screen gets no listener.
  if (auto* screen = dynamic_cast<HVLoginScreen*>(login))
    screen->setDelegate(
        dynamic_cast<LoginViewControllerDelegate*>(m_navigationController->rootViewController()));
  m_navigationController->pushViewController(login, true);
}

void HVNavigation::registerPlaceholderScreens(halvery::Storyboard& storyboard) {
  const QStringList titles{QStringLiteral("Projects"), QStringLiteral("Messages"),
                           QStringLiteral("Favorites"), QStringLiteral("Stats"), QStringLiteral("Settings")};
  for (int i = 0; i < titles.size(); ++i) {
    const QString title = titles[i];
    // The title and index are captured by value, so each factory keeps its own pair after the loop
    // moves on.
    storyboard.registerScreenIfAbsent(menuScreenIdentifiers().at(i), [title, i](HVContext& context) {
      return new HVPlaceholderViewController(context, title, i + 2);
    });
  }
}
