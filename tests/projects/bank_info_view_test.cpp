#include <gtest/gtest.h>

#include "common/KeyboardChecks.h"
#include "common/TestSupport.h"
#include "platform/screens/ViewController.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/Keyboard.h"
#include "projects/HVBankInfoView.h"

namespace {

// The popup over a phone-sized projects screen: each field shows above the
// keyboard, its bar and the account type's wheel while it is edited, and the
// popup is back in its place once the keyboard has gone.
TEST(BankInfoView, EveryEditedFieldShowsAboveTheKeyboardAndThePopupComesBack) {
  halvery::Animations::setInstant(true);
  halvery::ViewController screen;
  screen.resize(320, 568);
  auto* bank = new HVBankInfoView(&screen);
  screen.show();
  bank->showPopup();
  const QPoint home = bank->pos();
  const QList<QWidget*> fields{bank->accountNumberField(), bank->routingNumberField(),
                               bank->accountTypeField()};
  for (const int keys : {0, 216}) {
    EXPECT_TRUE(halvery_test::inputsShowAboveTheKeyboard(fields, keys)) << keys;
    EXPECT_TRUE(halvery_test::waitUntil([&] { return !halvery::Keyboard::of(&screen)->isVisible(); }, 5000));
    EXPECT_EQ(bank->pos(), home) << keys;
  }
}

}  // namespace
