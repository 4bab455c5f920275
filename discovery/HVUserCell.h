#pragma once
// A row of the search results: the user's picture with name, distance, price
// tier, badge and LinkedIn mark over it, and the pitch and favourite buttons.

#include <QWidget>

#include <cstdint>
#include <memory>

#include "platform/system/WeakDelegate.h"

class HVUser;
class HVUserCell;
class QLabel;

namespace halvery {
class ImageButton;
class ImageView;
}  // namespace halvery

class HVUserCellDelegate {
 public:
  virtual ~HVUserCellDelegate() = default;
  virtual void userCellWatchPitchButtonPressed(HVUserCell* cell) = 0;
  virtual void userCellFavouriteButtonPressed(HVUserCell* cell) = 0;
};

class HVUserCell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 120;

  // Built at the width the row has now (320 for a new row).
  explicit HVUserCell(const QString& reuseIdentifier, QWidget* parent = nullptr, int width = 320);
  ~HVUserCell() override;

  QString reuseIdentifier() const { return m_reuseIdentifier; }

  // The delegate is not owned; a QObject delegate is dropped when it goes.
  void setDelegate(HVUserCellDelegate* delegate);
  HVUserCellDelegate* delegate() const;

  // "name\raddress": the name in font type 5 size 20, the address in type 5 size 10.
  void setAttributedTitleWithNameString(const QString& name, const QString& address);
  void setFavouritesSelected(bool selected);
  void setNumberOfDollarSigns(std::int32_t count, std::int32_t badgeType, bool isLinkedConnected);

  // The user the row shows now: a photo that arrives for another user is not put in.
  void setShownUser(const std::shared_ptr<HVUser>& user) { m_shownUser = user; }
  std::shared_ptr<HVUser> shownUser() const { return m_shownUser.lock(); }

  void favouritesPressed();
  void watchPitchPressed();

  halvery::ImageButton* favouritesButton() const { return m_favouritesButton; }
  halvery::ImageButton* playVideoPitchButton() const { return m_playVideoPitchButton; }
  QLabel* label() const { return m_label; }
  QLabel* descriptionLabel() const { return m_descriptionLabel; }
  QLabel* hourlyRateLabel() const { return m_hourlyRateLabel; }
  halvery::ImageView* pictureView() const { return m_pictureView; }
  halvery::ImageView* dewDropView() const { return m_dewDropView; }
  halvery::ImageView* linkedInIcon() const { return m_linkedInIcon; }
  // The title text as set, "name\raddress".
  QString titleText() const { return m_titleText; }

 signals:
  // A touch on the row outside its buttons.
  void selected(HVUserCell* cell);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString m_reuseIdentifier;
  halvery::ImageButton* m_favouritesButton = nullptr;
  halvery::ImageButton* m_playVideoPitchButton = nullptr;
  halvery::WeakDelegate<HVUserCellDelegate> m_delegate;
  QLabel* m_label = nullptr;
  QLabel* m_descriptionLabel = nullptr;
  QLabel* m_hourlyRateLabel = nullptr;
  halvery::ImageView* m_pictureView = nullptr;
  halvery::ImageView* m_dewDropView = nullptr;
  halvery::ImageView* m_linkedInIcon = nullptr;
  QString m_titleText;
  std::weak_ptr<HVUser> m_shownUser;
  bool m_pressed = false;
};
