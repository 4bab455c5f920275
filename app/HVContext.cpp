#include "app/HVContext.h"

#include <stdexcept>

#include "platform/screens/Storyboard.h"
#include "platform/screens/ViewController.h"

namespace {
HVContext* g_context = nullptr;
}

HVContext::HVContext() {
  if (g_context) throw std::logic_error("a second context while one exists");
  m_storyboard = std::make_unique<halvery::Storyboard>(*this);
  g_context = this;
}

HVContext::~HVContext() {
  // Kept screens on a stack go with it; the others are the context's.
  for (const auto& screen : std::as_const(m_sharedScreens)) {
    if (screen && !screen->parentWidget()) delete screen.data();
  }
  g_context = nullptr;
}

HVContext* HVContext::current() {
  return g_context;
}

halvery::ViewController* HVContext::sharedScreen(const QString& identifier) {
  if (auto kept = m_sharedScreens.value(identifier)) return kept;
  halvery::ViewController* screen = m_storyboard->instantiateViewControllerWithIdentifier(identifier);
  if (!screen) return nullptr;
  screen->setDeletedWhenPopped(false);
  m_sharedScreens.insert(identifier, screen);
  return screen;
}
