#pragma once
// The talent row of the favourites and applicants lists: the person's picture
// behind white texts (name and distance, price tier, badge, LinkedIn mark, a
// description line), a column of message, location and hire buttons on the
// right, and a delete button that the content slides away from in delete mode.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/HVScreenInterfaces.h"
#include "platform/system/WeakDelegate.h"

class HVImageCache;
class QLabel;

namespace halvery {
class ImageButton;
class ImageView;
class Storyboard;
}  // namespace halvery

class HVFavouritesCell : public QWidget, public HVFavouritesRow {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("HVFavouritesCell");
  static constexpr int kSlideDistance = 60;
  static constexpr int kSlideMs = 350;
  static constexpr int kColumnX = 270;
  static constexpr int kColumnWidth = 50;

  // The image cache brings the photo and composes the button images.
  explicit HVFavouritesCell(HVImageCache* imageCache, QWidget* parent = nullptr);
  ~HVFavouritesCell() override;

  // Registers the row under "HVFavouritesCell", so lists of other libraries can make it.
  static void registerInStoryboard(halvery::Storyboard& storyboard);

  // HVFavouritesRow
  QWidget* rowWidget() override { return this; }
  void setDelegate(HVFavouritesCellDelegate* delegate) override { m_delegate.set(delegate); }
  void setAttributedTitleWithNameString(const QString& name, const QString& address) override;
  void setNumberOfDollarSigns(std::int32_t count, std::int32_t badgeType, bool isLinkedConnected) override;
  QLabel* descriptionLabel() const override { return m_descriptionLabel; }
  QLabel* hourlyRateLabel() const override { return m_hourlyRateLabel; }
  void showPictureOfUser(const std::shared_ptr<HVUser>& user) override;
  std::shared_ptr<HVUser> shownUser() const override { return m_shownUser.lock(); }
  void showDeleteButton(bool animated) override;
  void hideDeleteButton(bool animated) override;
  bool deleteShowing() const override { return m_deleteShowing; }
  void setHireAndMessageHidden(bool hidden) override;
  void setHireHidden(bool hidden) override;
  bool hireAndMessageHidden() const override { return m_hireAndMessageHidden; }
  bool hireHidden() const override { return m_hireHidden; }

  HVFavouritesCellDelegate* delegate() const { return m_delegate.get(); }

  // The button operations: each tells the delegate with the row.
  void messagePressed();
  void locationPressed();
  void bookPressed();
  void deletePressed();
  void tapped();

  QWidget* containerView() const { return m_containerView; }
  halvery::ImageButton* deleteButton() const { return m_deleteButton; }
  halvery::ImageButton* messageButton() const { return m_messageButton; }
  halvery::ImageButton* bookButton() const { return m_bookButton; }
  halvery::ImageButton* locationButton() const { return m_locationButton; }
  QLabel* userNameLabel() const { return m_userNameLabel; }
  halvery::ImageView* profileImageView() const { return m_profileImageView; }
  halvery::ImageView* badgeView() const { return m_badgeView; }
  halvery::ImageView* linkedInIcon() const { return m_linkedInIcon; }
  // The title text as set, "name\raddress".
  QString titleText() const { return m_titleText; }

 private:
  void layoutButtonColumn();
  void slideContainer(int x, double deleteAlpha, bool animated);

  QPointer<HVImageCache> m_imageCache;
  bool m_deleteShowing = false;
  bool m_hireAndMessageHidden = false;
  bool m_hireHidden = false;
  QWidget* m_containerView = nullptr;
  halvery::ImageButton* m_deleteButton = nullptr;
  halvery::ImageButton* m_messageButton = nullptr;
  halvery::ImageButton* m_bookButton = nullptr;
  halvery::ImageButton* m_locationButton = nullptr;
  halvery::WeakDelegate<HVFavouritesCellDelegate> m_delegate;
  QLabel* m_hourlyRateLabel = nullptr;
  QLabel* m_userNameLabel = nullptr;
  QLabel* m_descriptionLabel = nullptr;
  halvery::ImageView* m_profileImageView = nullptr;
  halvery::ImageView* m_badgeView = nullptr;
  halvery::ImageView* m_linkedInIcon = nullptr;
  QString m_titleText;
  std::weak_ptr<HVUser> m_shownUser;
};
