#pragma once
// The card the search map opens over a touched marker: picture, name and
// distance, a description line, the open-projects badge and the button strip.

#include <QWidget>

#include <cstdint>

#include "platform/system/WeakDelegate.h"

class HVUserInfoWindow;
class QLabel;

namespace halvery {
class ImageButton;
class ImageView;
}  // namespace halvery

class HVUserWindowDelegate {
 public:
  virtual ~HVUserWindowDelegate() = default;
  virtual void userWindowPressed(HVUserInfoWindow* window) = 0;
  virtual void userWindowWatchPitchButtonPressed(HVUserInfoWindow* window) = 0;
  virtual void userWindowFavouriteButtonPressed(HVUserInfoWindow* window) = 0;
};

class HVUserInfoWindow : public QWidget {
  Q_OBJECT

 public:
  // The projects badge reaches this far above the card, so the widget is that
  // much taller than `frame` and starts that much higher; the card itself
  // keeps `frame` (see cardGeometry()).
  static constexpr int kBadgeOverhang = 10;
  // The title's height when the name fits one line.
  static constexpr int kTitleHeight = 40;

  explicit HVUserInfoWindow(const QRect& frame, QWidget* parent = nullptr);

  // The card in the parent's coordinates: the frame it was made with.
  QRect cardGeometry() const { return geometry().adjusted(0, kBadgeOverhang, 0, 0); }
  void setCardCenter(const QPoint& center);
  ~HVUserInfoWindow() override;

  // Held weakly: a QObject delegate is dropped when it goes.
  void setDelegate(HVUserWindowDelegate* delegate);
  HVUserWindowDelegate* delegate() const;

  // "name\raddress", both centred: the name in font type 5 size 20, the address in type 5 size 10.
  void setAttributedTitleWithNameString(const QString& name, const QString& address);
  // True: "Map-Favourite" and "Map-Full-Favourite"; false: their "-Off" forms.
  void setFavouritesSelected(bool selected);
  // The badge reads "Projects: n" and is hidden for 0.
  void setNumberOfOpenBookings(std::int64_t count);
  std::int64_t numberOfOpenBookings() const { return m_numberOfOpenBookings; }

  void favouritesPressed();
  void watchPitchPressed();

  halvery::ImageButton* favouritesButton() const { return m_favouritesButton; }
  halvery::ImageButton* playVideoPitchButton() const { return m_playVideoPitchButton; }
  halvery::ImageButton* fullFavouritesButton() const { return m_fullFavouritesButton; }
  QLabel* label() const { return m_label; }
  QLabel* descriptionLabel() const { return m_descriptionLabel; }
  QLabel* numberOfOpenBookingsLabel() const { return m_numberOfOpenBookingsLabel; }
  halvery::ImageView* pictureView() const { return m_pictureView; }
  QString titleText() const { return m_titleText; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void updateMask();
  void layoutTitle();

  halvery::ImageButton* m_favouritesButton = nullptr;
  halvery::ImageButton* m_playVideoPitchButton = nullptr;
  halvery::WeakDelegate<HVUserWindowDelegate> m_delegate;
  std::int64_t m_numberOfOpenBookings = 0;
  QLabel* m_label = nullptr;
  QLabel* m_descriptionLabel = nullptr;
  halvery::ImageView* m_pictureView = nullptr;
  halvery::ImageButton* m_fullFavouritesButton = nullptr;
  QLabel* m_numberOfOpenBookingsLabel = nullptr;
  QString m_titleText;
  QString m_name;
  QString m_address;
};
