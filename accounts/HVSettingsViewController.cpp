#include "accounts/HVSettingsViewController.h"

#include <QLabel>
#include <QPushButton>

#include "accounts/HVInfoScreens.h"
#include "accounts/HVScreenParts.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/ScrollView.h"

void HVSettingsViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  // Each identifier maps to a factory that makes a new screen from the context every time that
  // screen is asked for.
  storyboard.registerScreen(kIdentifier,
                            [](HVContext& context) { return new HVSettingsViewController(context); });
  storyboard.registerScreen(HVAboutViewController::kIdentifier,
                            [](HVContext& context) { return new HVAboutViewController(context); });
  storyboard.registerScreen(HVPrivacyViewController::kIdentifier,
                            [](HVContext& context) { return new HVPrivacyViewController(context); });
  storyboard.registerScreen(HVShareViewController::kIdentifier,
                            [](HVContext& context) { return new HVShareViewController(context); });
}

void HVSettingsViewController::viewDidLoad() {
  HVViewController::viewDidLoad();
  HVScreenParts::addBackground(this);
  m_titleLabel = HVScreenParts::label(this, QStringLiteral("Settings"), QRect(50, 25, 220, 40), 0, 18);
  m_titleLabel->setAlignment(Qt::AlignCenter);

  const QStringList titles{QStringLiteral("Profile"), QStringLiteral("About"),
                           QStringLiteral("Tell a Friend"), QStringLiteral("Tutorial")};
  // The titles and the button slots are matched by index; button i goes at y = 290 + i * 54, that
  // is 290, 344, 398 and 452, each 44 high with a 10 px gap.
  QPushButton** buttons[] = {&m_profileButton, &m_aboutButton, &m_shareButton, &m_tutorialButton};
  for (int i = 0; i < 4; ++i)
    *buttons[i] = HVScreenParts::textButton(this, titles[i], QRect(20, 290 + i * 54, 280, 44));
  connect(m_profileButton, &QPushButton::clicked, this, [this] { profileButtonPressed(); });
  connect(m_aboutButton, &QPushButton::clicked, this, [this] { aboutPressed(); });
  connect(m_shareButton, &QPushButton::clicked, this, [this] { tellAFriendPressed(); });
  connect(m_tutorialButton, &QPushButton::clicked, this, [this] { tutorialPressed(); });

  m_copyrightLabel = HVScreenParts::label(this, QStringLiteral("\u00a9 Halvery. All rights reserved."),
                                          QRect(0, height() - 34, width(), 20), 0, 12);
  m_copyrightLabel->setAlignment(Qt::AlignCenter);
  m_logoView = HVScreenParts::imageView(this, QStringLiteral("HV-Logo"), QRect(0, 0, 150, 134));
  // This has to run after the buttons exist because it reads the first button's y: 290 - 20 gives
  // a 270 high band from y 40, so the 134 high logo lands at y 108.
  HVScreenParts::centreInBand(m_logoView, 40, width(), m_profileButton->y() - 20);

  // The views made here go under the menu band.
  if (menuScrollView()) menuScrollView()->raise();
}

void HVSettingsViewController::menuTilePressedAtIndex(HVMenu* menu, int index) {
  // Index kTile (6) is diverted to menuIconPressed; every other index goes to the base handler.
  if (index == kTile) {
    menuIconPressed();
    return;
  }
  HVViewController::menuTilePressedAtIndex(menu, index);
}

halvery::ViewController* HVSettingsViewController::pushScreen(const QString& identifier) {
  halvery::ViewController* screen = instantiateScreen(identifier);
  if (screen) navigationController()->pushViewController(screen, true);
  return screen;
}

void HVSettingsViewController::profileButtonPressed() {
  pushScreen(QStringLiteral("HVAccountViewController"));
}

void HVSettingsViewController::aboutPressed() {
  pushScreen(HVAboutViewController::kIdentifier);
}

void HVSettingsViewController::tellAFriendPressed() {
  pushScreen(HVShareViewController::kIdentifier);
}

void HVSettingsViewController::tutorialPressed() {
  // pushScreen is not used here because the delegate has to be set before the push.
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVTutorialViewController"));
  if (!screen) return;
  // Opened from here the tutorial sets no flag: finishing only comes back.
  if (auto* tutorial = dynamic_cast<HVTutorialScreen*>(screen)) tutorial->setDelegate(this);
  navigationController()->pushViewController(screen, true);
}

void HVSettingsViewController::tutorialViewControllerFinished(QWidget*) {
  // Pops the top screen, the tutorial pushed by tutorialPressed; with no navigation controller
  // nothing happens.
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}
