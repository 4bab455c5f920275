/*
 * Owns the storyboard and keeps shared screens by identifier in QPointers, which become null when
 * a screen is destroyed elsewhere.
 */
#include "app/HVContext.h"

#include "platform/screens/Storyboard.h"
#include "platform/screens/ViewController.h"

HVContext::HVContext() : m_storyboard(std::make_unique<halvery::Storyboard>(*this)) {}

HVContext::~HVContext() {
  // Kept screens on a stack go with it; the others are the context's.
  for (const auto& screen : std::as_const(m_sharedScreens)) {
    // Screens that have a parent are deleted by that parent, and ones already destroyed read as
    // null.
    if (screen && !screen->parentWidget()) delete screen.data();
  }
}

halvery::ViewController* HVContext::sharedScreen(const QString& identifier) {
  // A destroyed screen's QPointer reads null, so a new screen is made on the next call.
  if (auto kept = m_sharedScreens.value(identifier)) return kept;
  halvery::ViewController* screen = m_storyboard->instantiateViewControllerWithIdentifier(identifier);
  if (!screen) return nullptr;
  // A popped screen is not deleted, so it can be shown again later.
  screen->setDeletedWhenPopped(false);
  m_sharedScreens.insert(identifier, screen);
  return screen;
}
