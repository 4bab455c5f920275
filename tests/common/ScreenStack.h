#pragma once
// A screen fixture's own navigation stack in a phone-sized window, set as its
// context's navigation. A fixture derives from it and calls closeScreens()
// first in its destructor: the screens go before the session and the request
// sender they use.

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <memory>

#include "app/HVContext.h"
#include "app/HVNavigation.h"
#include "app/HVViewController.h"
#include "common/OpenDialogs.h"
#include "platform/screens/NavigationController.h"

namespace halvery_test {

// The screen at the bottom of a fixture's stack: what a screen under test goes back to.
class RootStandIn : public HVViewController {
 public:
  explicit RootStandIn(HVContext& context) : HVViewController(context) {}
  void layoutHomeMenu() override {}
};

class ScreenStack {
 public:
  ScreenStack() = default;
  ScreenStack(const ScreenStack&) = delete;
  ScreenStack& operator=(const ScreenStack&) = delete;
  ~ScreenStack() { closeScreens(); }

  // Shows the window with `root` at the bottom of the stack.
  void showScreens(HVContext& context, halvery::ViewController* root) {
    navigationController = new halvery::NavigationController(root);
    navigationController->resize(320, 568);
    navigation = std::make_unique<HVNavigation>(navigationController, context);
    context.navigation = navigation.get();
    m_context = &context;
    navigationController->show();
  }

  // Answers open alerts away and takes the window down with its screens.
  void closeScreens() {
    halvery_test::dismissAlerts();
    delete navigationController;
    navigationController = nullptr;
    if (m_context) m_context->navigation = nullptr;
    m_context = nullptr;
    navigation.reset();
  }

  halvery::ViewController* top() const { return navigationController->topViewController(); }

  // Saves the window's picture next to the test program.
  bool saveScreenshot(const QString& name) const {
    return navigationController->grab().save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
  }

  halvery::NavigationController* navigationController = nullptr;
  std::unique_ptr<HVNavigation> navigation;

 private:
  HVContext* m_context = nullptr;
};

}  // namespace halvery_test
