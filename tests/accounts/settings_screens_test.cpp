// The settings screen and the about, FAQ, privacy and sharing screens it leads
// to: where each button goes, what would open on the desktop, and what the
// person is told when nothing can.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrlQuery>

#include "accounts/HVFAQ.h"
#include "accounts/HVInfoScreens.h"
#include "accounts_fixture.h"
#include "app/HVMenu.h"
#include "common/OpenDialogs.h"
#include "common/PhoneScrolling.h"
#include "common/UrlRecorder.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ScrollView.h"

using halvery_test::UrlRecorder;

namespace {

// The tutorial as the storyboard makes it.
class TutorialStandIn : public halvery::ViewController, public HVTutorialScreen {
 public:
  // Keeps the pointer it is given, so the test can check that the settings screen made itself the
  // tutorial's delegate and then report the finish through it.
  void setDelegate(HVTutorialViewControllerDelegate* d) override { delegate = d; }
  HVTutorialViewControllerDelegate* delegate = nullptr;
};

class SettingsScreensTest : public ::testing::Test {
 protected:
  // Alerts are cleared before and after each test, so an alert left over from one test can neither
  // satisfy nor break another test's one-alert checks.
  void SetUp() override { halvery_test::dismissAlerts(); }
  void TearDown() override { halvery_test::dismissAlerts(); }

  HVSettingsViewController* openSettings() { return f.openMenuScreen<HVSettingsViewController>(4); }

  // The dynamic_cast yields null when the top screen is of another type, which is why every caller
  // asserts the result before touching it.
  template <typename Screen>
  Screen* topAs() {
    return dynamic_cast<Screen*>(f.top());
  }

  // The one open alert's title and message.
  static std::pair<QString, QString> openAlert() {
    // Any count other than exactly one gives an empty pair, so a missing alert or two stacked
    // alerts fail the caller's comparison instead of one of several being read.
    const auto alerts = halvery_test::openAlerts();
    if (alerts.size() != 1) return {};
    return {alerts.first()->title(), alerts.first()->message()};
  }

  AccountsFixture f;
};

}  // namespace

// Back from each screen must return to the very same settings object, compared by pointer, not
// merely to some settings screen.
TEST_F(SettingsScreensTest, SettingsLeadsToAboutAndSharingAndBack) {
  HVSettingsViewController* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->titleLabel()->text(), "Settings");
  // The logo sits midway between the top band and the first button.
  const QWidget* logo = settings->logoView();
  // With the profile button at y 220, the logo's centre must be at 40 + (220 - 20) / 2 = 140; the
  // integer division drops any half pixel on both sides.
  EXPECT_EQ(logo->y() + logo->height() / 2, 40 + (settings->profileButton()->y() - 20) / 2);
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("accounts-settings.png");
  // The grab of the whole window is written beside the test executable; if saving fails, the path
  // is printed with the failure.
  EXPECT_TRUE(f.window.grab().save(path)) << path.toStdString();

  QTest::mouseClick(settings->aboutButton(), Qt::LeftButton);
  auto* about = topAs<HVAboutViewController>();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->titleLabel()->text(), "About");
  EXPECT_EQ(about->homeMenu(), nullptr);
  QTest::mouseClick(about->backButton(), Qt::LeftButton);
  EXPECT_EQ(f.top(), settings);

  QTest::mouseClick(settings->shareButton(), Qt::LeftButton);
  auto* share = topAs<HVShareViewController>();
  ASSERT_NE(share, nullptr);
  // The same midpoint rule with other numbers: share buttons at y 270 put the logo's centre at 70
  // + (270 - 70) / 2 = 170.
  EXPECT_EQ(share->logoView()->y() + share->logoView()->height() / 2,
            70 + (share->shareButtonsView()->y() - 70) / 2);
  QTest::mouseClick(share->backButton(), Qt::LeftButton);
  EXPECT_EQ(f.top(), settings);
}

TEST_F(SettingsScreensTest, ProfileOpensTheAccountScreenOnlyWhenThereIsOne) {
  HVSettingsViewController* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  // No HVAccountViewController is registered in the storyboard yet, so pressing profile pushes
  // nothing and settings stays on top.
  settings->profileButtonPressed();
  EXPECT_EQ(f.top(), settings);

  // Once any screen is registered under that name, the same press builds it and pushes it, leaving
  // three controllers on the navigation stack.
  f.storyboard().registerScreen("HVAccountViewController",
                                [](HVContext&) { return new halvery::ViewController; });
  settings->profileButtonPressed();
  EXPECT_NE(f.top(), settings);
  EXPECT_EQ(f.nav->viewControllers().size(), 3);
}

TEST_F(SettingsScreensTest, TutorialComesBackToSettingsAndSetsNoFlag) {
  HVSettingsViewController* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  settings->tutorialPressed();  // not built yet: nothing happens
  EXPECT_EQ(f.top(), settings);

  // The factory returns a TutorialStandIn, so the screen the button pushes can be cast back below
  // and its delegate read.
  f.storyboard().registerScreen("HVTutorialViewController", [](HVContext&) { return new TutorialStandIn; });
  QTest::mouseClick(settings->tutorialButton(), Qt::LeftButton);
  auto* tutorial = topAs<TutorialStandIn>();
  ASSERT_NE(tutorial, nullptr);
  // An assert rather than an expect, since the next line calls through this pointer; the finish
  // must go through the settings screen's own handler.
  ASSERT_EQ(tutorial->delegate, settings);
  tutorial->delegate->tutorialViewControllerFinished(tutorial);
  EXPECT_EQ(f.top(), settings);
  // Finishing a tutorial opened from settings pops back to settings and leaves the
  // "HasViewedTutorial" default false.
  EXPECT_FALSE(f.defaults.boolForKey("HasViewedTutorial"));
}

TEST_F(SettingsScreensTest, ItsOwnMenuTileOnlyClosesTheMenu) {
  HVSettingsViewController* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  // Shown without animation, so the menu is visible at once and the assert needs no wait.
  settings->showMenuAnimated(false);
  ASSERT_TRUE(settings->homeMenu()->menuVisible());
  // Pressing the tile at the settings screen's own kTile index only hides the menu; the same
  // settings object stays on top.
  settings->menuTilePressedAtIndex(settings->homeMenu(), HVSettingsViewController::kTile);
  EXPECT_FALSE(settings->homeMenu()->menuVisible());
  EXPECT_EQ(f.top(), settings);
}

TEST_F(SettingsScreensTest, AboutWritesToTheContactAddressAndOpensTheWebSite) {
  openSettings()->aboutPressed();
  auto* about = topAs<HVAboutViewController>();
  ASSERT_NE(about, nullptr);
  {
    // While this recorder lives, opened mailto and https links land in its opened list; once the
    // block ends it is gone, and the same presses below end in alerts instead.
    UrlRecorder desktop({"mailto", "https"});
    QTest::mouseClick(about->contactButton(), Qt::LeftButton);
    QTest::mouseClick(about->websiteButton(), Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 2u);
    // The mail link is exactly "mailto:" followed by the contact address, so it carries no subject
    // or body.
    EXPECT_EQ(desktop.opened[0].toString(), "mailto:" + f.settings().contactEmail);
    EXPECT_EQ(desktop.opened[1], f.settings().webSiteURL);
    EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  }
  // Without a mail client or a browser the person is told.
  about->contactPressed();
  EXPECT_EQ(openAlert().first, "Error");
  EXPECT_TRUE(openAlert().second.contains("e-mail program"));
  // Dismissed first, because with two alerts open openAlert returns an empty pair and the browser
  // check would fail.
  halvery_test::dismissAlerts();
  about->linkPressed();
  EXPECT_TRUE(openAlert().second.contains("web browser"));
}

TEST_F(SettingsScreensTest, FAQAndPrivacyPagesWithTheQuestionsInBold) {
  openSettings()->aboutPressed();
  auto* about = topAs<HVAboutViewController>();
  ASSERT_NE(about, nullptr);

  QTest::mouseClick(about->faqButton(), Qt::LeftButton);
  // FAQ and Privacy are the same controller type; which of its two text views is visible decides
  // what it shows.
  auto* faq = topAs<HVPrivacyViewController>();
  ASSERT_NE(faq, nullptr);
  EXPECT_EQ(faq->titleLabel()->text(), "FAQ");
  EXPECT_TRUE(faq->faqTextView()->isVisibleTo(faq));
  EXPECT_FALSE(faq->privacyTextView()->isVisibleTo(faq));
  const QFont bold = halvery::proximaNovaWithFontType(5, 14).value();
  QTextDocument* document = faq->faqTextView()->document();
  const QString text = document->toPlainText();
  int boldQuestions = 0;
  for (const QString& question : HVFAQ::questions()) {
    const int start = static_cast<int>(text.indexOf(question));
    ASSERT_GE(start, 0) << question.toStdString();
    QTextCursor cursor(document);
    // QTextCursor::charFormat reports the format of the character before the cursor, so position
    // start + 1 reads the question's first character.
    cursor.setPosition(start + 1);
    if (cursor.charFormat().font() == bold) ++boldQuestions;
    // In the same way, for a 10-character question at 0, position 13 reads character 12, two past
    // position 10 where the question ends; that character must carry no font family of its own.
    cursor.setPosition(start + static_cast<int>(question.size()) + 3);  // into the answer
    EXPECT_FALSE(cursor.charFormat().hasProperty(QTextFormat::FontFamilies)) << question.toStdString();
  }
  // Counted rather than asserted per question, so the total shows how many of the listed questions
  // came out in the bold font.
  EXPECT_EQ(boldQuestions, 13);
  // Read as the agreements are: dragged without selecting, no desktop bar.
  EXPECT_TRUE(halvery_test::scrollsLikeAPhone(faq->faqTextView()));
  QTest::mouseClick(faq->backButton(), Qt::LeftButton);
  EXPECT_EQ(f.top(), about);

  QTest::mouseClick(about->privacyButton(), Qt::LeftButton);
  auto* privacy = topAs<HVPrivacyViewController>();
  ASSERT_NE(privacy, nullptr);
  EXPECT_EQ(privacy->titleLabel()->text(), "Privacy");
  EXPECT_TRUE(privacy->privacyTextView()->isVisibleTo(privacy));
  EXPECT_FALSE(privacy->faqTextView()->isVisibleTo(privacy));
  EXPECT_TRUE(privacy->privacyTextView()->toPlainText().startsWith("Privacy Policy"));
  EXPECT_TRUE(halvery_test::scrollsLikeAPhone(privacy->privacyTextView()));
}

TEST_F(SettingsScreensTest, PrivacyScreenWithNeitherOrBothModes) {
  // Built directly and loaded with neither mode asked for, the screen falls back to privacy.
  HVPrivacyViewController neither(f.context);
  neither.loadViewIfNeeded();
  EXPECT_EQ(neither.titleLabel()->text(), "Privacy");
  EXPECT_TRUE(neither.privacyTextView()->isVisibleTo(&neither));
  EXPECT_FALSE(neither.faqTextView()->isVisibleTo(&neither));

  HVPrivacyViewController both(f.context);
  // Both modes are asked for, FAQ first, before the view loads; once loaded, the screen still
  // shows privacy with its title.
  both.showFAQ();
  both.showPrivacy();
  both.loadViewIfNeeded();
  EXPECT_EQ(both.titleLabel()->text(), "Privacy");
  EXPECT_TRUE(both.privacyTextView()->isVisibleTo(&both));
  EXPECT_FALSE(both.faqTextView()->isVisibleTo(&both));
}

TEST_F(SettingsScreensTest, SharingOpensTheNetworksAndTheMailClient) {
  openSettings()->tellAFriendPressed();
  auto* share = topAs<HVShareViewController>();
  ASSERT_NE(share, nullptr);
  {
    UrlRecorder desktop({"mailto", "https"});
    QTest::mouseClick(share->facebookButton(), Qt::LeftButton);
    QTest::mouseClick(share->twitterButton(), Qt::LeftButton);
    QTest::mouseClick(share->mailButton(), Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 3u);
    // Reads the query in encoded form and decodes one value, so a share text with a space, sent as
    // %20, compares equal to the plain text in settings.
    auto item = [](const QUrl& url, const char* name) {
      return QUrlQuery(url.query(QUrl::FullyEncoded)).queryItemValue(name, QUrl::FullyDecoded);
    };
    EXPECT_EQ(desktop.opened[0].host(), "www.facebook.com");
    EXPECT_EQ(item(desktop.opened[0], "quote"), f.settings().shareTextFacebook);
    EXPECT_EQ(item(desktop.opened[0], "u"), f.settings().facebookPageURL.toString());
    EXPECT_EQ(desktop.opened[1].host(), "twitter.com");
    EXPECT_EQ(item(desktop.opened[1], "text"), f.settings().shareTextTwitter);
    EXPECT_EQ(item(desktop.opened[1], "url"), f.settings().twitterPageURL.toString());
    EXPECT_EQ(desktop.opened[2].scheme(), "mailto");
    // The mailto link names no recipient; only its body carries the share text.
    EXPECT_TRUE(desktop.opened[2].path().isEmpty());
    EXPECT_EQ(item(desktop.opened[2], "body"), f.settings().shareTextMessage);
    EXPECT_TRUE(halvery_test::openAlerts().isEmpty());

    // A desktop sends no text messages.
    QTest::mouseClick(share->smsButton(), Qt::LeftButton);
    EXPECT_EQ(openAlert(), std::make_pair(QString("Error"), QString("This device cannot send text")));
    // The count staying at three shows that the text-message button opened no link, only the
    // alert.
    EXPECT_EQ(desktop.opened.size(), 3u);
    halvery_test::dismissAlerts();
  }
  // Outside the block there is no recorder, so the same buttons end in alerts that name what is
  // missing.
  share->facebookPressed();
  EXPECT_EQ(openAlert().second, "There is no web browser on this computer to open Facebook.");
  halvery_test::dismissAlerts();
  share->emailPressed();
  EXPECT_TRUE(openAlert().second.contains("e-mail program"));
}
