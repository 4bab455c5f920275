#include "app/HVNavigation.h"

#include <QLabel>

#include "app/HVScreenInterfaces.h"
#include "app/HVViewController.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"

namespace {

HVNavigation* g_current = nullptr;

// Stands in for a menu screen whose feature is not built yet: its title and
// the home menu.
class HVPlaceholderViewController : public HVViewController {
 public:
  HVPlaceholderViewController(QString title, int tile) : m_title(std::move(title)), m_tile(tile) {}

  void viewDidLoad() override {
    auto* titleLabel = new QLabel(m_title, this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setGeometry(50, 25, 220, 40);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setStyleSheet(QStringLiteral("font-size:20px; color:black;"));
    HVViewController::viewDidLoad();
    setViewsToFadeOutForMenuButton({titleLabel});
  }

  // Its own tile only closes the menu, as the menu screens do.
  void menuTilePressedAtIndex(HVMenu* menu, int index) override {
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

HVNavigation::HVNavigation(halvery::NavigationController* navigationController,
                           halvery::Storyboard* storyboard, Services services, QObject* parent)
    : QObject(parent),
      m_navigationController(navigationController),
      m_storyboard(storyboard),
      m_services(std::move(services)) {
  g_current = this;
}

HVNavigation::HVNavigation(halvery::NavigationController* navigationController,
                           halvery::Storyboard* storyboard)
    : HVNavigation(navigationController, storyboard, Services()) {}

halvery::NavigationController* HVNavigation::navigationController() const {
  return m_navigationController;
}

HVNavigation::~HVNavigation() {
  if (g_current == this) g_current = nullptr;
  // Screens on a stack go with it; the others are this registry's.
  for (const auto& screen : std::as_const(m_screenCache)) {
    if (screen && !screen->parentWidget()) delete screen.data();
  }
}

HVNavigation* HVNavigation::getNavigation() {
  return g_current;
}

halvery::ViewController* HVNavigation::getControllerWithIdentifier(const QString& identifier) {
  if (auto cached = m_screenCache.value(identifier)) return cached;
  if (!m_storyboard) return nullptr;
  halvery::ViewController* screen = m_storyboard->instantiateViewControllerWithIdentifier(identifier);
  if (!screen) return nullptr;
  screen->setDeletedWhenPopped(false);
  m_screenCache.insert(identifier, screen);
  return screen;
}

halvery::ViewController* HVNavigation::getControllerWithIndex(int index) {
  if (index < 0 || index >= menuScreenIdentifiers().size()) return nullptr;
  return getControllerWithIdentifier(menuScreenIdentifiers().at(index));
}

void HVNavigation::quickJumpToViewControllerWithIndex(int index) {
  if (!m_navigationController) return;
  m_navigationController->popToRootViewControllerAnimated(false);
  if (halvery::ViewController* screen = getControllerWithIndex(index))
    m_navigationController->pushViewController(screen, true);
}

void HVNavigation::showLogin() {
  if (!m_navigationController || !m_storyboard) return;
  m_navigationController->popToRootViewControllerAnimated(false);
  halvery::ViewController* login =
      m_storyboard->instantiateViewControllerWithIdentifier(QStringLiteral("LoginViewController"));
  if (!login) return;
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
    storyboard.registerScreenIfAbsent(menuScreenIdentifiers().at(i),
                                      [title, i] { return new HVPlaceholderViewController(title, i + 2); });
  }
}
