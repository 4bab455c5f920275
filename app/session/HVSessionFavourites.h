#pragma once
// The session's favourites: the signed-in user's list of favourite talent,
// changed on screen at once and put back when the backend refuses.

#include <QList>

#include <functional>
#include <memory>

#include "app/session/HVSessionArea.h"

class HVUser;
class FavouritesUpdateDelegate;
class HVSessionListener;

class HVSessionFavourites : public HVSessionArea {
 public:
  using HVSessionArea::HVSessionArea;

  void parseFavourites(const QList<std::shared_ptr<HVUser>>& favourites) { m_favourites = favourites; }
  void reloadFavourites();
  bool isUserInFavourites(const HVUser& user) const;
  void createFavouriteWithUser(const std::shared_ptr<HVUser>& user);
  void removeUserFromFavourites(const std::shared_ptr<HVUser>& user);
  // Orders the list in place, keeping equal ones in their order.
  void sortFavourites(const std::function<bool(const HVUser& a, const HVUser& b)>& lessThan);

  const QList<std::shared_ptr<HVUser>>& favourites() const { return m_favourites; }
  FavouritesUpdateDelegate* delegate() const { return m_delegate; }
  void setDelegate(FavouritesUpdateDelegate* delegate) { m_delegate = delegate; }
  void forget(const HVSessionListener* listener);

 private:
  QList<std::shared_ptr<HVUser>> m_favourites;
  FavouritesUpdateDelegate* m_delegate = nullptr;
};
