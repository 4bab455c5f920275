/*
 * Tags a widget as a screen root with a dynamic property; a null or unmarked widget is not a root.
 */
#include "platform/widgets/ScreenRoot.h"

#include <QVariant>
#include <QWidget>

namespace halvery {

namespace {
constexpr const char* kScreenRoot = "halveryScreenRoot";
}

void markScreenRoot(QWidget* view) {
  view->setProperty(kScreenRoot, true);
}

bool isScreenRoot(const QWidget* view) {
  return view && view->property(kScreenRoot).toBool();
}

}  // namespace halvery
