#pragma once
// The menu screen "Favorites": the signed-in user's favourites with distance,
// price tier, badge and LinkedIn mark, sorted by a key of the user's choice.
// From a row one opens the profile, the hire form, the conversation or the
// person on the map, or (in delete mode) removes the favourite. The list is
// the session's own; the screen only orders and shows it.

#include <QList>

#include <cstdint>
#include <memory>

#include "app/HVLoginModel.h"
#include "app/HVScreenInterfaces.h"
#include "app/HVViewController.h"

class QLabel;
class QPushButton;

namespace halvery {
class Storyboard;
class TableView;
}  // namespace halvery

class HVFavouritesViewController : public HVViewController,
                                   public HVFavouritesCellDelegate,
                                   public FavouritesUpdateDelegate {
  Q_OBJECT

 public:
  // The menu screen's identifier in the storyboard.
  static inline const QString kIdentifier = QStringLiteral("Favourites");
  static inline const QString kCellIdentifier = QStringLiteral("identifier");
  static constexpr int kMenuTile = 4;
  static constexpr int kTopBarHeight = 70;
  static constexpr int kSortBarHeight = 40;
  static constexpr int kSortMenuMs = 400;

  explicit HVFavouritesViewController(HVContext& context, QWidget* parent = nullptr);
  ~HVFavouritesViewController() override;

  static void registerInStoryboard(halvery::Storyboard& storyboard);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void layoutHomeMenu() override;
  void menuTilePressedAtIndex(HVMenu* menu, int index) override;

  // The favourites shown: the session's, while someone is signed in.
  QList<std::shared_ptr<HVUser>> favourites() const;

  // FavouritesUpdateDelegate
  void favouritesUpdated() override;

  // HVFavouritesCellDelegate
  void favouritesCellTapped(HVFavouritesRow* cell) override;
  void favouritesCellDeletePressed(HVFavouritesRow* cell) override;
  void favouritesCellBookPressed(HVFavouritesRow* cell) override;
  void favouritesCellMessagePressed(HVFavouritesRow* cell) override;
  void favouritesCellLocationPressed(HVFavouritesRow* cell) override;

  // Actions of the scene.
  void editButtonPressed();
  void sortByPressed();
  void sortByExperience();
  void sortByDistance();
  void sortByCost();
  void backPressed();

  bool isEditing() const { return m_isEditing; }
  std::int32_t sorting() const { return m_sorting; }

  QLabel* titleLabel() const { return m_titleLabel; }
  QPushButton* editButton() const { return m_editButton; }
  QPushButton* sortByButton() const { return m_sortByButton; }
  QPushButton* sortByExperienceButton() const { return m_sortByExperienceButton; }
  QPushButton* sortByDistanceButton() const { return m_sortByDistanceButton; }
  QPushButton* sortByCostButton() const { return m_sortByCostButton; }
  halvery::TableView* favouritesTableView() const { return m_favouritesTableView; }
  QWidget* noResultsView() const { return m_noResultsView; }
  QLabel* noResultsLabel() const { return m_noResultsLabel; }
  QWidget* sortByMenu() const { return m_sortByMenu; }

 private:
  void buildScene();
  // Refreshes the list: distances, rows, the no-results view and the chosen order.
  void refreshFavourites();
  void chooseSorting(std::int32_t sorting);
  void showSortMenu(bool shown);
  QWidget* cellForRow(halvery::TableView* table, int row);
  void didSelectRow(int row);
  // The favourite a row shows, or null.
  std::shared_ptr<HVUser> userOfCell(HVFavouritesRow* cell) const;
  void openProfile(const std::shared_ptr<HVUser>& user);

  QLabel* m_titleLabel = nullptr;
  QPushButton* m_editButton = nullptr;
  QPushButton* m_sortByButton = nullptr;
  QPushButton* m_sortByExperienceButton = nullptr;
  QPushButton* m_sortByDistanceButton = nullptr;
  QPushButton* m_sortByCostButton = nullptr;
  halvery::TableView* m_favouritesTableView = nullptr;
  bool m_isEditing = false;
  QWidget* m_noResultsView = nullptr;
  QLabel* m_noResultsLabel = nullptr;
  QWidget* m_sortByMenu = nullptr;
  std::int32_t m_sorting = 0;
};
