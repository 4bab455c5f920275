/*
 * Keeps the signed-in user's favourite talent and changes the list on screen before the backend
 * answers. Adding appends the user and tells the delegate at once. If the backend refuses, the
 * entry is taken out again and the errors are shown; if it accepts, the list is reloaded from the
 * backend. Removing takes the entry out at once and, if the backend refuses, puts it back at its
 * old position. Each change the listener must see is announced through favouritesUpdated.
 */
#include "app/session/HVSessionFavourites.h"

#include <QPointer>

#include <algorithm>

#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/requests/HVFavouriteRequests.h"
#include "platform/system/Log.h"

void HVSessionFavourites::forget(const HVSessionListener* listener) {
  if (m_delegate && static_cast<const HVSessionListener*>(m_delegate) == listener) m_delegate = nullptr;
}

void HVSessionFavourites::reloadFavourites() {
  if (!m_session.loggedInUser()) return;
  QPointer<HVSessionFavourites> self(this);
  m_context.handler->send(HVFavouritesList{}, [self](const HVOutcome<HVFavouritesList::Result>& outcome) {
    if (!self) return;
    if (!outcome) {
      qCWarning(halvery::lcSession).noquote()
          << QStringLiteral("errors loading favourites: %1").arg(errorText(outcome.errors()));
      return;
    }
    // A successful reload replaces the whole list with the backend's.
    self->m_favourites = *outcome;
    if (self->m_delegate) self->m_delegate->favouritesUpdated();
  });
}

void HVSessionFavourites::sortFavourites(
    const std::function<bool(const HVUser& a, const HVUser& b)>& lessThan) {
  std::stable_sort(m_favourites.begin(), m_favourites.end(),
                   [&](const std::shared_ptr<HVUser>& a, const std::shared_ptr<HVUser>& b) {
                     // A comparison involving a null entry is false both ways, so a null entry
                     // counts as equal to every other entry.
                     return a && b && lessThan(*a, *b);
                   });
}

bool HVSessionFavourites::isUserInFavourites(const HVUser& user) const {
  return std::any_of(m_favourites.begin(), m_favourites.end(),
                     [&](const std::shared_ptr<HVUser>& f) { return f && f->userID == user.userID; });
}

void HVSessionFavourites::createFavouriteWithUser(const std::shared_ptr<HVUser>& user) {
  // An invalid identifier, nobody signed in, or a user already listed (matched by identifier) adds
  // nothing and sends nothing.
  if (!user || !hvIsIdentifier(user->userID) || !m_session.loggedInUser() || isUserInFavourites(*user))
    return;
  m_favourites.append(user);
  if (m_delegate) m_delegate->favouritesUpdated();
  QPointer<HVSessionFavourites> self(this);
  m_context.handler->send(HVFavouriteCreate{user->userID},
                          [self, user](const HVOutcome<HVNoResult>& outcome) {
                            if (!self) return;
                            if (outcome) {
                              self->reloadFavourites();
                              return;
                            }
                            // The backend did not keep it, so neither does the list.
                            if (self->m_favourites.removeOne(user) && self->m_delegate) {
                              self->m_delegate->favouritesUpdated();
                            }
                            displayErrors(outcome.error());
                          });
}

void HVSessionFavourites::removeUserFromFavourites(const std::shared_ptr<HVUser>& user) {
  if (!user || !m_session.loggedInUser()) return;
  const auto it =
      std::find_if(m_favourites.begin(), m_favourites.end(),
                   [&](const std::shared_ptr<HVUser>& f) { return f && f->userID == user->userID; });
  if (it == m_favourites.end()) return;
  // The position is kept so that a refused removal can restore the order.
  const qsizetype index = it - m_favourites.begin();
  const std::shared_ptr<HVUser> removed = *it;
  m_favourites.removeAt(index);
  if (m_delegate) m_delegate->favouritesUpdated();
  QPointer<HVSessionFavourites> self(this);
  m_context.handler->send(HVFavouriteDestroy{removed->userID},
                          [self, removed, index](const HVOutcome<HVNoResult>& outcome) {
                            if (!self || outcome) return;
                            const QStringList errors = outcome.errors();
                            qCWarning(halvery::lcSession).noquote()
                                << QStringLiteral("errors removing a favourite: %1").arg(errorText(errors));
                            // The backend still has it: put it back where it was.
                            if (!self->isUserInFavourites(*removed)) {
                              // The list may have shrunk meanwhile. For example, an entry removed
                              // at index 5 with 3 entries left goes back at index 3, the end. The
                              // check above avoids a duplicate when a reload already brought it
                              // back.
                              self->m_favourites.insert(std::min(index, self->m_favourites.size()), removed);
                              if (self->m_delegate) self->m_delegate->favouritesUpdated();
                            }
                            displayErrors(outcome.error());
                          });
}
