/*
 * Tests the agreement sheet that overlays a screen. Run with and without a cancel button, it must
 * be fully opaque once shown, emit its agree and cancel signals from clicks, and hide itself
 * completely so it no longer takes input. A second test fills the agreement template with sample
 * values and checks that the sheet turns its carriage returns into real line breaks while keeping
 * every value.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "app/AgreementTexts.h"
#include "platform/widgets/ViewAlpha.h"
#include "projects/HVAgreementSheet.h"

namespace {

// Parameter of the suite: whether the sheet is built with a cancel button.
struct SheetCase {
  bool withCancel;
};

class AgreementSheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(AgreementSheetTest, FadesInAndOutAndTakesTouchesOnlyWhileShown) {
  QWidget screen;
  screen.resize(320, 568);
  HVAgreementSheet sheet(&screen, GetParam().withCancel);
  sheet.setGeometry(0, 70, 320, 498);
  screen.show();
  EXPECT_FALSE(sheet.isShown());
  EXPECT_EQ((sheet.cancelButton() != nullptr), GetParam().withCancel);

  QSignalSpy agreed(&sheet, &HVAgreementSheet::agreePressed);
  QSignalSpy cancelled(&sheet, &HVAgreementSheet::cancelPressed);
  sheet.showSheet();
  EXPECT_TRUE(sheet.isShown());
  EXPECT_DOUBLE_EQ(halvery::viewAlpha(&sheet), 1.0);
  QTest::mouseClick(sheet.agreeButton(), Qt::LeftButton);
  EXPECT_EQ(agreed.count(), 1);
  // Only the variant built with a cancel button has one to click, so the cancel signal is checked
  // just there.
  if (sheet.cancelButton()) {
    QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelled.count(), 1);
  }

  sheet.hideSheet();
  EXPECT_FALSE(sheet.isShown());
  // Hidden, it takes no touches.
  EXPECT_FALSE(sheet.isVisible());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCancel, AgreementSheetTest,
                         ::testing::Values(SheetCase{true}, SheetCase{false}));

TEST(AgreementSheet, ShowsTheFilledAgreementLineByLine) {
  QWidget screen;
  HVAgreementSheet sheet(&screen, false);
  const QString text =
      icaStringWithCreationDate(QStringLiteral("March 5, 2014"), QStringLiteral("Dana Client"),
                                QStringLiteral("Tom Talent"), QStringLiteral("A logo"), QStringLiteral("150"),
                                QStringLiteral("April 1, 2014"), QStringLiteral("Two Weeks"));
  sheet.setAgreementText(text);
  const QString shown = sheet.agreementText();
  // The template breaks its lines with a lone "\r"; the sheet shows them as lines.
  EXPECT_FALSE(shown.contains(u'\r'));
  EXPECT_GT(shown.count(u'\n'), 3);
  for (const char* value : {"Dana Client", "Tom Talent", "A logo", "150", "Two Weeks", "April 1, 2014"})
    EXPECT_TRUE(shown.contains(QLatin1StringView(value))) << value;
}

}  // namespace
