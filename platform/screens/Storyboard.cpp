/*
 * Maps identifiers to factories in a hash and builds widgets on demand by calling the factory with
 * the stored context. An unknown identifier or an empty factory logs a warning and yields null.
 * The screen lookup also requires the built widget to be a ViewController.
 */
#include "platform/screens/Storyboard.h"

#include <QWidget>

#include "platform/screens/ViewController.h"
#include "platform/system/Log.h"

namespace halvery {

Storyboard::Storyboard(HVContext& context) : m_context(context) {}

Storyboard::~Storyboard() = default;

void Storyboard::registerScreen(const QString& identifier, Factory factory) {
  m_factories.insert(identifier, std::move(factory));
}

bool Storyboard::registerScreenIfAbsent(const QString& identifier, Factory factory) {
  if (m_factories.contains(identifier)) return false;
  m_factories.insert(identifier, std::move(factory));
  return true;
}

bool Storyboard::contains(const QString& identifier) const {
  return m_factories.contains(identifier);
}

QWidget* Storyboard::instantiateWithIdentifier(const QString& identifier) const {
  const auto it = m_factories.constFind(identifier);
  // !*it catches an identifier registered with an empty std::function; calling that would throw
  // bad_function_call.
  if (it == m_factories.constEnd() || !*it) {
    qCWarning(lcApp).noquote() << QStringLiteral("Storyboard has no screen named %1").arg(identifier);
    return nullptr;
  }
  return (*it)(m_context);
}

ViewController* Storyboard::instantiateViewControllerWithIdentifier(const QString& identifier) const {
  QWidget* widget = instantiateWithIdentifier(identifier);
  // A widget that is not a ViewController gives null here, with a warning below.
  auto* screen = qobject_cast<ViewController*>(widget);
  if (widget && !screen)
    qCWarning(lcApp).noquote() << QStringLiteral("Storyboard entry %1 is no screen").arg(identifier);
  return screen;
}

}  // namespace halvery
