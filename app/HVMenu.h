#pragma once
// The slide-in home menu: a header (the sign-in button, or the signed-in
// user's picture, name, place and location-mode buttons), seven tiles with a
// count on two of them, and the logo. Every touch goes to its delegate.

#include <QWidget>

#include <memory>

#include "app/HVLoginModel.h"
#include "platform/system/WeakDelegate.h"

class HVContext;
class HVMenu;
class HVUser;
class QLabel;
class QPushButton;

class HVMenuDelegate {
 public:
  virtual void menuLoginPressed(HVMenu* menu) = 0;
  virtual void menuViewProfilePressed(HVMenu* menu) = 0;
  virtual void menuTilePressedAtIndex(HVMenu* menu, int index) = 0;
  // `locationMode`: "address" or "current_location".
  virtual void menuUpdatedLocation(HVMenu* menu, const QString& locationMode) = 0;
  virtual void menuLocationPressed(HVMenu* menu) = 0;

 protected:
  ~HVMenuDelegate() = default;
};

class HVMenu : public QWidget, public HVLocationUpdateDelegate {
  Q_OBJECT

 public:
  // The panel's width; the strip right of it stays clear for the menu icon.
  static constexpr int kPanelWidth = 270;
  // The name's size in the title, and the smallest it is set in to fit.
  static constexpr int kNameSize = 18;
  static constexpr int kSmallestNameSize = 12;

  // The location manager and the image cache come from the context.
  HVMenu(HVContext& context, const QRect& frame, QWidget* parent = nullptr);
  ~HVMenu() override;

  void addTileWithTag(int tag, const QString& title);

  void loginPressed();
  void tilePressed(QPushButton* tile);
  void profileButtonPressed();
  void locationButtonPressed();
  void changelocationPressed(QPushButton* button);
  void setLocationModeAddress();
  void setLocationModeCurrent();

  void setMenuMessages(qint64 messages, qint64 bookings);
  void showLogin();
  void showProfile(const std::shared_ptr<HVUser>& user);
  void setNameAttributedTitle(const std::shared_ptr<HVUser>& user);
  void locationChanged(const std::shared_ptr<HVUser>& user) override;

  bool menuVisible() const { return m_menuVisible; }
  void setMenuVisible(bool visible) { m_menuVisible = visible; }
  HVMenuDelegate* delegate() const;
  // Held weakly when the delegate is a QObject (a screen).
  void setDelegate(HVMenuDelegate* delegate);

  // The parts, for the screen base and for tests.
  QWidget* contentView() const { return m_contentView; }
  QWidget* contentScrollView() const { return m_contentScrollView; }
  QPushButton* loginButton() const { return m_loginButton; }
  QWidget* profileView() const { return m_profileView; }
  QLabel* profileImageView() const { return m_profileImageView; }
  QLabel* nameLabel() const { return m_nameLabel; }
  QPushButton* locationButton() const { return m_locationButton; }
  QPushButton* zipButton() const { return m_zipButton; }
  QPushButton* currentButton() const { return m_currentButton; }
  QLabel* bookingsCountLabel() const { return m_bookingsCountLabel; }
  QLabel* messagesCountLabel() const { return m_messagesCountLabel; }
  QPushButton* tileWithTag(int tag) const;
  QLabel* logoView() const { return m_logo; }

  // Whether the app may use the device's position (the "CURRENT" mode needs it).
  bool locationAuthorized() const;

 private:
  void selectLocationButton(QPushButton* selected);

  HVContext& m_context;
  QWidget* m_contentView = nullptr;
  QWidget* m_contentScrollView = nullptr;
  QPushButton* m_loginButton = nullptr;
  QWidget* m_profileView = nullptr;
  QLabel* m_profileImageView = nullptr;
  QLabel* m_nameLabel = nullptr;
  QPushButton* m_locationButton = nullptr;
  QPushButton* m_zipButton = nullptr;
  QPushButton* m_currentButton = nullptr;
  QLabel* m_bookingsCountLabel = nullptr;
  QLabel* m_messagesCountLabel = nullptr;
  QLabel* m_logo = nullptr;
  bool m_menuVisible = false;
  halvery::WeakDelegate<HVMenuDelegate> m_delegate;
  // The user whose picture is wanted, so a late picture of another is dropped.
  QString m_pictureURL;
};
