#include "platform/screens/ViewController.h"

#include "platform/screens/NavigationController.h"

namespace halvery {

ViewController::ViewController(QWidget* parent) : QWidget(parent) {
  resize(kDefaultWidth, kDefaultHeight);
}

ViewController::~ViewController() = default;

void ViewController::loadViewIfNeeded() {
  if (m_viewLoaded) return;
  m_viewLoaded = true;
  viewDidLoad();
}

NavigationController* ViewController::navigationController() const {
  return m_navigationController;
}

}  // namespace halvery
