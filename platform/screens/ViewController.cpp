/*
 * Sets up the base screen widget at the default size and runs its viewDidLoad hook at most once,
 * guarded by a loaded flag.
 */
#include "platform/screens/ViewController.h"

#include "platform/screens/NavigationController.h"
#include "platform/widgets/ScreenRoot.h"

namespace halvery {

ViewController::ViewController(QWidget* parent) : QWidget(parent) {
  markScreenRoot(this);
  resize(kDefaultWidth, kDefaultHeight);
}

ViewController::~ViewController() = default;

void ViewController::loadViewIfNeeded() {
  if (m_viewLoaded) return;
  // The flag is set before viewDidLoad runs, so a call to loadViewIfNeeded made from inside
  // viewDidLoad returns at once instead of running the hook again.
  m_viewLoaded = true;
  viewDidLoad();
}

NavigationController* ViewController::navigationController() const {
  return m_navigationController;
}

}  // namespace halvery
