#pragma once
// The settings screen, the menu screen "Settings": opens the account, about,
// sharing and tutorial screens. It also registers the small screens it leads to.

#include "app/HVScreenInterfaces.h"
#include "app/HVViewController.h"

class QLabel;

namespace halvery {
class Storyboard;
}

class HVSettingsViewController : public HVViewController, public HVTutorialViewControllerDelegate {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("Settings");
  static constexpr int kTile = 6;

  // "Settings", "HVAboutViewController", "HVPrivacyViewController" and "HVShareViewController".
  static void registerInStoryboard(halvery::Storyboard& storyboard);

  using HVViewController::HVViewController;

  void viewDidLoad() override;
  void menuTilePressedAtIndex(HVMenu* menu, int index) override;

  void profileButtonPressed();
  void aboutPressed();
  void tellAFriendPressed();
  void tutorialPressed();
  void tutorialViewControllerFinished(QWidget* tutorial) override;

  QLabel* titleLabel() const { return m_titleLabel; }
  QLabel* copyrightLabel() const { return m_copyrightLabel; }
  QWidget* logoView() const { return m_logoView; }
  QPushButton* profileButton() const { return m_profileButton; }
  QPushButton* aboutButton() const { return m_aboutButton; }
  QPushButton* shareButton() const { return m_shareButton; }
  QPushButton* tutorialButton() const { return m_tutorialButton; }

 private:
  // Pushes the storyboard's screen, animated; nothing when it cannot be made.
  halvery::ViewController* pushScreen(const QString& identifier);

  QLabel* m_titleLabel = nullptr;
  QLabel* m_copyrightLabel = nullptr;
  QWidget* m_logoView = nullptr;
  QPushButton* m_profileButton = nullptr;
  QPushButton* m_aboutButton = nullptr;
  QPushButton* m_shareButton = nullptr;
  QPushButton* m_tutorialButton = nullptr;
};
