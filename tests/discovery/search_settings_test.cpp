/*
 * Exercises the search settings screen that the search screen pushes: the results-kind toggles,
 * the single shared instance, the location permission, keyword chips and their layout, the
 * industry wheel, the school selector, keyboard insets, the menu's sign-in gate and tutorial, a
 * full search reaching the backend and map, and keyword clearing on sign-out. Each test gets a
 * fresh SearchSettingsFixture over the suite's backend, and openSettings is the common entry
 * point. Tests drive the controller through its press methods and QTest events, then read the
 * settings, the root's lastSearch and the transport's recorded queries. Every push or pop is
 * followed by finishTransition before topViewController is read.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/HVMenu.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "discovery/SearchSettings.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewAlpha.h"
#include "search_settings_fixture.h"

namespace {

// Bounds every wait on the backend, on signal spies and on waitUntil polling, in milliseconds.
constexpr int kTimeoutMs = 30000;

// Where the settings hand their result when the test opens them itself.
struct SettingsListener : QObject, SearchSettingsViewControllerDelegate {
  void searchSettingsViewControllerFinishedWithSettings(
      std::shared_ptr<const SearchSettings> settings) override {
    ++calls;
    last = std::move(settings);
  }
  int calls = 0;
  std::shared_ptr<const SearchSettings> last;
};

// Each test builds its own fixture in SetUp over the suite's backend, so no screen, defaults or
// alert carries over between tests.
class SearchSettingsTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    // Alerts left by an earlier test are closed before building, so openAlerts() counts only the
    // ones this test raises.
    halvery_test::dismissAlerts();
    fixture = std::make_unique<SearchSettingsFixture>(*backend);
    // The flag is written into the fixture's defaults before show() runs, so the search screen
    // starts up with the app already marked as opened.
    fixture->defaults.setBool(MainViewController::kDidOpenedAppKey, true);
  }
  void TearDown() override {
    // Alerts are closed while the fixture and its screens still exist; the fixture goes only after
    // that.
    halvery_test::dismissAlerts();
    fixture.reset();
  }

  // The search screen after its start-up, then the settings opened from its search button.
  SearchSettingsViewController* openSettings(bool locationAuthorized = false) {
    // root is kept for later checks of the top controller and of lastSearch.
    root = fixture->show(locationAuthorized);
    // The spy must exist before waiting, because the search screen runs a search at start-up and
    // signals searchResultsApplied when it lands; the settings open only after that. EXPECT rather
    // than ASSERT lets a timeout be reported without leaving the helper.
    QSignalSpy applied(root, &MainViewController::searchResultsApplied);
    EXPECT_TRUE(applied.wait(kTimeoutMs));
    root->searchButtonPressed();
    // Completes the push at once, so topViewController() already returns the pushed screen.
    fixture->navigationController->finishTransition();
    // dynamic_cast gives null if the top screen is anything other than the settings, and EXPECT_NE
    // reports that case.
    auto* settings =
        dynamic_cast<SearchSettingsViewController*>(fixture->navigationController->topViewController());
    EXPECT_NE(settings, nullptr);
    return settings;
  }

  // Types as a person would: each key goes to the chip being edited.
  static void type(const SearchSettingsViewController& settings, const QString& text) {
    // Each character looks up the editing chip again, because a comma or blank can end one chip
    // and start another. For "logo," the first four keys go to chip one and the comma to chip one,
    // after which chip two is editing.
    for (const QChar c : text) {
      halvery::TextField* editing = nullptr;
      // If several fields reported editing, the last one in chip order would receive the key.
      for (HVTagView* tag : settings.tags()) {
        if (tag->textField()->isEditing()) editing = tag->textField();
      }
      // ASSERT in a void helper returns from the helper only, so the remaining characters are
      // skipped while the calling test goes on.
      ASSERT_NE(editing, nullptr) << "no chip is being edited";
      // toLatin1 turns the QChar into the char that keyClick types, so the text is expected to
      // stay within Latin-1.
      QTest::keyClick(editing, c.toLatin1());
    }
  }

  // Records each chip's x in chip order, as a snapshot to compare positions before and after a
  // deletion.
  static QList<int> tagXs(const SearchSettingsViewController& settings) {
    QList<int> xs;
    for (HVTagView* tag : settings.tags()) xs << tag->x();
    return xs;
  }

  std::unique_ptr<SearchSettingsFixture> fixture;
  MainViewController* root = nullptr;
};

}  // namespace

// Result kinds are 1 people, 2 projects, 3 both. Pressing the only chosen kind swaps to the other
// (1 with People gives 2), pressing the unchosen one adds it (1 with Projects gives 3), and with
// both chosen a press drops that kind (3 with People gives 2).
TEST(SearchSettingsResults, OneKindAlwaysStaysChosen) {
  struct Case {
    std::int32_t before;
    std::int32_t afterPeople;
    std::int32_t afterProjects;
  };
  // 1 people, 2 projects, 3 both.
  for (const Case& c : {Case{1, 2, 3}, Case{2, 3, 1}, Case{3, 2, 1}}) {
    // Streaming c.before names the failing starting value in the message.
    EXPECT_EQ(SearchSettingsViewController::resultsTypeAfterPeoplePressed(c.before), c.afterPeople)
        << c.before;
    EXPECT_EQ(SearchSettingsViewController::resultsTypeAfterProjectsPressed(c.before), c.afterProjects)
        << c.before;
  }
}

TEST_F(SearchSettingsTest, OpensAsOneSharedScreenThatKeepsItsChoicesAfterCancel) {
  SearchSettingsViewController* settings = openSettings();
  // sharedSearch for the fixture's context returns the very instance that was pushed; its delegate
  // is the search screen.
  EXPECT_EQ(settings, SearchSettingsViewController::sharedSearch(fixture->context));
  EXPECT_EQ(settings->delegate(), static_cast<SearchSettingsViewControllerDelegate*>(root));
  // Without the location permission: all locations shown chosen, type 0 until a button is touched.
  EXPECT_EQ(settings->locationType(), 0);
  // People only is the starting kind.
  EXPECT_EQ(settings->resultsType(), 1);
  EXPECT_EQ(settings->searchField()->placeholderText(), QStringLiteral("Keywords"));

  // From kind 1, Projects gives 3 per the table above; All Locations sets location type 2; one
  // chip holding "logo" follows.
  settings->projectsButtonPressed();
  settings->allLocationButtonPressed();
  settings->newTagButtonPressed();
  type(*settings, QStringLiteral("logo"));
  // The count of people searches before cancelling; an unchanged count afterwards shows cancel
  // sent no request.
  const qsizetype sent = fixture->transport->queriesTo(QStringLiteral("users/search_users")).size();
  QTest::mouseClick(settings->cancelButton(), Qt::LeftButton);
  fixture->navigationController->finishTransition();
  EXPECT_EQ(fixture->navigationController->topViewController(), root);
  EXPECT_EQ(fixture->transport->queriesTo(QStringLiteral("users/search_users")).size(),
            sent);  // cancelling searches nothing

  // The same screen comes back with everything as it was left.
  root->searchButtonPressed();
  fixture->navigationController->finishTransition();
  EXPECT_EQ(fixture->navigationController->topViewController(), settings);
  EXPECT_EQ(settings->resultsType(), 3);
  EXPECT_EQ(settings->locationType(), 2);
  ASSERT_EQ(settings->tags().size(), 1);
  EXPECT_EQ(settings->tags().first()->textField()->text(), QStringLiteral("logo"));
}

TEST_F(SearchSettingsTest, CurrentLocationNeedsThePermission) {
  // false installs the fixture's position source with no coordinate.
  SearchSettingsViewController* settings = openSettings(false);
  // Without a position the press raises exactly one alert with a single OK button and leaves
  // location type at 0.
  settings->currentLocationButtonPressed();
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  halvery::AlertView* alert = halvery_test::openAlerts().first();
  EXPECT_EQ(alert->title(), QStringLiteral("Error"));
  EXPECT_EQ(alert->message(),
            QStringLiteral("This app does not have access to your location, please enable it in settings"));
  EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
  EXPECT_EQ(settings->locationType(), 0);
}

TEST_F(SearchSettingsTest, PermissionGivenBeforeTheFirstShowingChoosesCurrentLocation) {
  // An account is stored before showing, so the screens start signed in.
  fixture->storeAccount(QStringLiteral("talent@demo.halvery.example"), QStringLiteral("demo-talent-1"));
  // With the source holding a coordinate, the first showing picks current location (type 1) and
  // raises no alert.
  SearchSettingsViewController* settings = openSettings(true);
  EXPECT_EQ(settings->locationType(), 1);
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
  // lastSearch is read right after the press, with no wait, and the last people query begins with
  // the latitude parameter.
  settings->searchButtonPressed();
  ASSERT_TRUE(root->lastSearch());
  EXPECT_EQ(root->lastSearch()->locationType, 1);
  EXPECT_TRUE(fixture->transport->queriesTo(QStringLiteral("users/search_users")).last().startsWith("lat="));
}

TEST_F(SearchSettingsTest, KeywordChipsEndOnBlankCommaAndReturn) {
  SearchSettingsViewController* settings = openSettings();
  // Starting a chip clears the Keywords placeholder; the first chip sits at (10, 5), 50 by 30, and
  // takes the keyboard.
  settings->newTagButtonPressed();
  EXPECT_EQ(settings->searchField()->placeholderText(), QString());
  ASSERT_EQ(settings->tags().size(), 1);
  EXPECT_EQ(settings->tags().first()->geometry(), QRect(10, 5, 50, 30));
  EXPECT_TRUE(settings->tags().first()->textField()->isEditing());

  // A blank into an empty chip does nothing.
  type(*settings, QStringLiteral(" "));
  EXPECT_EQ(settings->tags().size(), 1);
  EXPECT_EQ(settings->tags().first()->textField()->text(), QString());

  // A word and a comma: the chip ends with the word, a new empty chip starts; no comma anywhere.
  type(*settings, QStringLiteral("logo,"));
  ASSERT_EQ(settings->tags().size(), 2);
  HVTagView* first = settings->tags()[0];
  HVTagView* second = settings->tags()[1];
  EXPECT_EQ(first->textField()->text(), QStringLiteral("logo"));
  // The ended chip's field no longer takes mouse events.
  EXPECT_TRUE(first->textField()->testAttribute(Qt::WA_TransparentForMouseEvents));  // only deletable now
  EXPECT_TRUE(second->textField()->isEditing());
  // Chips are laid out with a 5-point gap: a first chip at x 10 and width 70 puts the second at
  // 85.
  EXPECT_EQ(second->x(), first->x() + first->width() + 5);
  // The chip fits its text: field, then the delete button 5 points on, then the chip's end.
  const QRect field = first->textField()->geometry();
  // The field is its text's advance plus 5; the delete button starts 5 points past the field, and
  // the chip ends at the button's right edge.
  EXPECT_EQ(field.width(), first->textField()->fontMetrics().horizontalAdvance(QStringLiteral("logo")) + 5);
  EXPECT_EQ(first->deleteButton()->x(), field.x() + field.width() + 5);
  EXPECT_EQ(first->width(), first->deleteButton()->x() + first->deleteButton()->width());

  // A blank ends the next one; return ends the last and the editing.
  type(*settings, QStringLiteral("print design"));
  ASSERT_EQ(settings->tags().size(), 3);
  HVTagView* third = settings->tags()[2];
  EXPECT_EQ(second->textField()->text(), QStringLiteral("print"));
  EXPECT_EQ(third->textField()->text(), QStringLiteral("design"));
  // Return in a non-empty chip ends editing without adding a chip, so the count stays 3.
  QTest::keyClick(third->textField(), Qt::Key_Return);
  EXPECT_FALSE(third->textField()->isEditing());
  EXPECT_EQ(settings->tags().size(), 3);
  // Return in an empty chip leaves it as it is.
  settings->newTagButtonPressed();
  // Return in an empty chip does not end it; it is still editing.
  QTest::keyClick(settings->tags().last()->textField(), Qt::Key_Return);
  EXPECT_TRUE(settings->tags().last()->textField()->isEditing());

  // The secondary new-chip button covers the strip right of the last chip.
  HVTagView* last = settings->tags().last();
  // The last chip's right edge is in strip-content coordinates; subtracting the scroll offset
  // gives its on-screen x. The button width is clamped at 0 when that edge lies beyond the strip's
  // width.
  const int lastRight =
      last->x() + last->width() - static_cast<int>(settings->tagsScrollView()->contentOffset().x());
  EXPECT_EQ(settings->secondaryNewTagButton()->x(), lastRight);
  EXPECT_EQ(settings->secondaryNewTagButton()->width(),
            std::max(0, settings->tagsScrollView()->width() - lastRight));

  // Searching sends the empty last chip's text among the keywords.
  settings->searchButtonPressed();
  ASSERT_TRUE(root->lastSearch());
  EXPECT_EQ(root->lastSearch()->tags, QStringList({"logo", "print", "design", ""}));
  EXPECT_EQ(root->lastSearch()->searchTerm, QStringLiteral("logo print design "));
}

TEST_F(SearchSettingsTest, DeletingAChipShiftsTheRestAndTheMenuDropsAnEmptyLastChip) {
  SearchSettingsViewController* settings = openSettings();
  settings->newTagButtonPressed();
  // Three comma-ended words leave three chips and a fresh empty one.
  type(*settings, QStringLiteral("a,b,c,"));
  ASSERT_EQ(settings->tags().size(), 4);  // a, b, c and a fresh empty chip
  const QList<int> before = tagXs(*settings);
  // Removing the first chip moves each later chip left by its width plus the 5-point gap; since
  // the second chip sat at 10 + width + 5, it lands on x 10.
  const int shift = settings->tags()[0]->width() + 5;
  settings->tagViewDeletePressed(settings->tags()[0]);
  ASSERT_EQ(settings->tags().size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(settings->tags()[i]->x(), before[i + 1] - shift);
  EXPECT_EQ(settings->tags()[0]->x(), 10);

  // Opening the menu removes the empty last chip.
  settings->showMenuAnimated(false);
  ASSERT_EQ(settings->tags().size(), 2);
  EXPECT_EQ(settings->tags().last()->textField()->text(), QStringLiteral("c"));
  const HVTagView* lastChip = settings->tags().last();
  EXPECT_EQ(settings->tagsScrollView()->contentSize().width(), lastChip->x() + lastChip->width());
  settings->hideMenuAnimated(false);

  while (!settings->tags().isEmpty()) settings->tagViewDeletePressed(settings->tags().first());
  EXPECT_EQ(settings->searchField()->placeholderText(), QStringLiteral("Keywords"));
  EXPECT_EQ(settings->tagsScrollView()->contentSize().width(), 0);
  EXPECT_EQ(settings->secondaryNewTagButton()->x(), 0);
  EXPECT_EQ(settings->secondaryNewTagButton()->width(), settings->tagsScrollView()->width());
}

// Deleting chips from a strip scrolled to its end brings it back within its chips: never an empty strip
// with a sliver of the last chip at its left edge.
TEST_F(SearchSettingsTest, DeletingChipsFromAScrolledStripKeepsItWithinItsChips) {
  SearchSettingsViewController* settings = openSettings();
  settings->newTagButtonPressed();
  // Five long comma-ended words make the strip wider than its view, so it scrolls to show the
  // newest chip.
  type(*settings, QStringLiteral("branding,illustration,typography,packaging,animation,"));
  halvery::ScrollView* strip = settings->tagsScrollView();
  ASSERT_GT(strip->contentOffset().x(), 0);  // scrolled to show the newest chip
  while (settings->tags().size() > 1) {
    settings->tagViewDeletePressed(settings->tags().last());
    // The furthest valid offset is content width minus view width, clamped to 0 when the content
    // is narrower than the strip.
    const int furthest = std::max(0, strip->contentSize().width() - strip->width());
    EXPECT_LE(strip->contentOffset().x(), furthest) << settings->tags().size() << " chips";
    // The secondary new-chip button still starts where the last chip ends on screen.
    const HVTagView* last = settings->tags().last();
    EXPECT_EQ(settings->secondaryNewTagButton()->x(),
              last->x() + last->width() - static_cast<int>(strip->contentOffset().x()));
  }
  // With one chip left the strip is back at its start.
  EXPECT_EQ(strip->contentOffset().x(), 0);
}

TEST_F(SearchSettingsTest, IndustryPickerOffersAllIndustriesThenTheSessionsCategories) {
  // Row 0 is All Industries, so row r shows categories->at(r - 1); row 2 shows the second
  // category.
  SearchSettingsViewController* settings = openSettings();
  halvery::PickerView* picker = settings->industryPicker();
  const auto& categories = fixture->session->workCategories();
  ASSERT_TRUE(categories && !categories->isEmpty());
  EXPECT_EQ(picker->numberOfRows(), categories->size() + 1);
  EXPECT_EQ(picker->titleForRow(0).text, QStringLiteral("All Industries"));
  EXPECT_EQ(picker->titleForRow(2).text, categories->at(1)->categoryName);

  // Touching the row below the middle turns the wheel one row on and chooses it.
  QTest::mouseClick(picker, Qt::LeftButton, {},
                    QPoint(picker->width() / 2, picker->height() / 2 + halvery::PickerView::kRowHeight));
  EXPECT_EQ(picker->selectedRow(), 1);
  EXPECT_EQ(settings->selectedCategory(), categories->at(0));
  // Row 3 maps to categories->at(2); delivering row 0 clears the choice to null.
  picker->selectRow(3, false);
  picker->didSelectRow(3);
  EXPECT_EQ(settings->selectedCategory(), categories->at(2));
  picker->didSelectRow(0);
  EXPECT_EQ(settings->selectedCategory(), nullptr);
}

TEST_F(SearchSettingsTest, SchoolFieldOpensTheSelectorAndNoSchoolClearsTheChoice) {
  SearchSettingsViewController* settings = openSettings();
  HVSchoolSelector* selector = settings->schoolPicker();
  // The selector starts transparent, laid out from y 20 over the screen's full height and 320
  // wide.
  EXPECT_EQ(halvery::viewAlpha(selector), 0.0);
  EXPECT_EQ(selector->geometry(), QRect(0, 20, 320, settings->height()));

  settings->schoolField()->becomeFirstResponder();
  // Focusing the school field opens the selector instead of editing; the fade-in is polled until
  // alpha reaches 1, and the selector's own search field takes the keyboard.
  EXPECT_FALSE(settings->schoolField()->isEditing());  // it never keeps the keyboard
  halvery_test::waitUntil([&] { return halvery::viewAlpha(selector) == 1.0; }, kTimeoutMs);
  ASSERT_EQ(halvery::viewAlpha(selector), 1.0);
  EXPECT_TRUE(selector->searchField()->isEditing());

  // The spy is made before Return sends the query, so the answer's signal is not missed.
  QSignalSpy answered(selector, &HVSchoolSelector::searchAnswered);
  QTest::keyClicks(selector->searchField(), QStringLiteral("University"));
  QTest::keyClick(selector->searchField(), Qt::Key_Return);
  ASSERT_TRUE(answered.wait(kTimeoutMs));
  ASSERT_GE(selector->numberOfRows(), 3);
  // Row 0 is No School, so row 2 maps to schoolsArray().at(1); choosing it fades the selector out
  // and fills the field with that school's name.
  selector->selectRow(2);
  EXPECT_EQ(halvery::viewAlpha(selector), 0.0);
  ASSERT_TRUE(settings->selectedSchool());
  EXPECT_EQ(settings->selectedSchool(), selector->schoolsArray().at(1));
  EXPECT_EQ(settings->schoolField()->text(), selector->schoolsArray().at(1)->schoolName);

  // Going back changes nothing; "No School" empties the field and searches any school.
  settings->schoolField()->becomeFirstResponder();
  halvery_test::waitUntil([&] { return halvery::viewAlpha(selector) == 1.0; }, kTimeoutMs);
  ASSERT_EQ(halvery::viewAlpha(selector), 1.0);
  // Back closes the selector and leaves the earlier school chosen.
  QTest::mouseClick(selector->backButton(), Qt::LeftButton);
  EXPECT_EQ(halvery::viewAlpha(selector), 0.0);
  EXPECT_EQ(settings->selectedSchool(), selector->schoolsArray().at(1));
  // Row 0 clears the chosen school to null and empties the field.
  selector->selectRow(0);
  EXPECT_EQ(settings->selectedSchool(), nullptr);
  EXPECT_EQ(settings->schoolField()->text(), QString());
}

TEST_F(SearchSettingsTest, KeyboardInsetsKeepTheKeywordStripInView) {
  SearchSettingsViewController* settings = openSettings();
  halvery::Keyboard* keyboard = halvery::Keyboard::of(settings);
  // The keyboard height is set before a chip starts editing, and the form's bottom inset then
  // matches it.
  keyboard->setKeyboardHeight(216);
  settings->newTagButtonPressed();
  halvery::ScrollView* form = settings->fieldsScrollView();
  EXPECT_EQ(form->contentInset().bottom(), 216);
  // The strip being typed in shows whole, above the keyboard and below the form's top edge.
  const QRect strip(settings->tagsScrollView()->mapTo(settings, QPoint(0, 0)),
                    settings->tagsScrollView()->size());
  EXPECT_GT(form->contentOffset().y(), 0.0);
  // QRect::bottom() is top plus height minus one, hence the + 1 to compare the strip's true lower
  // edge with the keyboard's top.
  EXPECT_LE(strip.bottom() + 1, settings->height() - 216);
  EXPECT_GE(strip.top(), form->y());

  // Ending the editing takes the inset away; the offset stays.
  const QPointF offset = form->contentOffset();
  // Resigning the first responder zeroes the inset but keeps the scrolled offset.
  settings->firstResponderResign();
  EXPECT_EQ(form->contentInset(), QMargins());
  EXPECT_EQ(form->contentOffset(), offset);
}

TEST_F(SearchSettingsTest, MenuTilesNeedASignInAndTheFirstSignInShowsTheTutorial) {
  SearchSettingsViewController* settings = openSettings();
  // Tile 3 without a signed-in user opens one untitled gate alert with Cancel and Sign Up.
  settings->menuTilePressedAtIndex(settings->homeMenu(), 3);
  ASSERT_EQ(halvery_test::openAlerts().size(), 1);
  halvery::AlertView* gate = halvery_test::openAlerts().first();
  EXPECT_EQ(gate->title(), QString());
  EXPECT_EQ(gate->message(), QStringLiteral("To proceed, you must log in. Thx."));
  EXPECT_EQ(gate->buttonTitles(), QStringList({"Cancel", "Sign Up"}));
  // Button 1 is Sign Up, which pushes the sign-in screen with the settings as its delegate.
  gate->clickButtonAtIndex(1);
  fixture->navigationController->finishTransition();
  auto* login = dynamic_cast<LoginStandIn*>(fixture->navigationController->topViewController());
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->delegate, static_cast<LoginViewControllerDelegate*>(settings));

  // The first sign-in: the tutorial over the sign-in screen; leaving it returns here and sets the flag.
  login->delegate->loginViewControllerFinishedLogin();
  fixture->navigationController->finishTransition();
  auto* tutorial =
      dynamic_cast<HVTutorialViewController*>(fixture->navigationController->topViewController());
  ASSERT_NE(tutorial, nullptr);
  EXPECT_EQ(tutorial->delegate(), static_cast<HVTutorialViewControllerDelegate*>(settings));
  // Skip pops back to the settings and sets HasViewedTutorial in the fixture's defaults.
  QTest::mouseClick(tutorial->skipButton(), Qt::LeftButton);
  fixture->navigationController->finishTransition();
  EXPECT_EQ(fixture->navigationController->topViewController(), settings);
  EXPECT_TRUE(fixture->defaults.boolForKey(QStringLiteral("HasViewedTutorial")));

  // A later sign-in only closes the sign-in screen.
  settings->menuLoginPressed(settings->homeMenu());
  fixture->navigationController->finishTransition();
  login = dynamic_cast<LoginStandIn*>(fixture->navigationController->topViewController());
  ASSERT_NE(login, nullptr);
  login->delegate->loginViewControllerFinishedLogin();
  fixture->navigationController->finishTransition();
  EXPECT_EQ(fixture->navigationController->topViewController(), settings);

  // Tile 0 only closes the menu.
  settings->showMenuAnimated(false);
  // Tile 0 hides the menu and pushes nothing.
  settings->menuTilePressedAtIndex(settings->homeMenu(), 0);
  EXPECT_FALSE(settings->homeMenu()->menuVisible());
  EXPECT_EQ(fixture->navigationController->topViewController(), settings);
}

TEST_F(SearchSettingsTest, ASearchThroughTheSettingsReachesTheBackendAndTheMap) {
  fixture->storeAccount(QStringLiteral("client@demo.halvery.example"), QStringLiteral("demo-client-1"));
  SearchSettingsViewController* settings = openSettings();
  ASSERT_TRUE(fixture->session->loggedIn());
  // The signed-in user's id is needed to build the expected query text.
  const std::int32_t me = fixture->session->loggedInUser()->userID;

  // Industry: Design, by turning the wheel to its row.
  const auto& categories = *fixture->session->workCategories();
  // designRow is the wheel row, one past the category's index; it stays -1 if no Design category
  // exists.
  int designRow = -1;
  for (int i = 0; i < categories.size(); ++i) {
    if (categories[i]->categoryName == QLatin1String("Design")) designRow = i + 1;
  }
  ASSERT_GT(designRow, 0);
  // The wheel is set one row above the target, and the click one row below centre moves it onto
  // Design: Design at index 4 is row 5, reached from row 4.
  settings->industryPicker()->selectRow(designRow - 1, false);
  QTest::mouseClick(settings->industryPicker(), Qt::LeftButton, {},
                    QPoint(140, settings->industryPicker()->height() / 2 + halvery::PickerView::kRowHeight));
  ASSERT_TRUE(settings->selectedCategory());
  EXPECT_EQ(settings->selectedCategory()->categoryName, QStringLiteral("Design"));

  // Keywords as chips.
  QTest::mouseClick(settings->secondaryNewTagButton(), Qt::LeftButton);
  type(*settings, QStringLiteral("logo,branding"));
  // Return after "branding" leaves two chips with no trailing empty one, so the search's tags are
  // exactly these two.
  QTest::keyClick(settings->tags().last()->textField(), Qt::Key_Return);

  // A school from the backend, chosen with clicks through the active window.
  QWidget* window = fixture->navigationController;
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  const auto clickAt = [window](QWidget* widget, QPoint point) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, point));
  };
  clickAt(settings->schoolField(), settings->schoolField()->rect().center());
  HVSchoolSelector* selector = settings->schoolPicker();
  halvery_test::waitUntil([&] { return halvery::viewAlpha(selector) == 1.0; }, kTimeoutMs);
  ASSERT_EQ(halvery::viewAlpha(selector), 1.0);
  QSignalSpy answered(selector, &HVSchoolSelector::searchAnswered);
  QTest::keyClicks(selector->searchField(), QStringLiteral("Duke"));
  QTest::keyClick(selector->searchField(), Qt::Key_Return);
  ASSERT_TRUE(answered.wait(kTimeoutMs));
  // Two rows: No School at row 0 and the one match at row 1.
  ASSERT_EQ(selector->numberOfRows(), 2);
  EXPECT_EQ(selector->rowTitle(1), QStringLiteral("Duke University"));
  fixture->saveScreenshot(QStringLiteral("search_settings_school_selector.png"));
  // cellForRowIfVisible returns null when the row is not on screen, so that is asserted before
  // clicking.
  QWidget* row = selector->searchResultsTableView()->cellForRowIfVisible(1);
  ASSERT_NE(row, nullptr);
  clickAt(row, row->rect().center());
  EXPECT_EQ(settings->schoolField()->text(), QStringLiteral("Duke University"));
  // The selector is polled until hidden, since it fades out.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !selector->isVisible(); }, kTimeoutMs));

  // People only (the start), all locations.
  settings->allLocationButtonPressed();
  EXPECT_EQ(settings->resultsType(), 1);
  fixture->saveScreenshot(QStringLiteral("search_settings.png"));

  // The spy is made before the click, so the results signal cannot arrive unseen.
  QSignalSpy applied(root, &MainViewController::searchResultsApplied);
  QTest::mouseClick(settings->searchButton(), Qt::LeftButton);
  fixture->navigationController->finishTransition();
  EXPECT_EQ(fixture->navigationController->topViewController(), root);
  ASSERT_TRUE(applied.wait(kTimeoutMs));
  // The last people query carries only the provider type and this user's id, while keywords and
  // school show up in lastSearch.
  EXPECT_EQ(fixture->transport->queriesTo(QStringLiteral("users/search_users")).last(),
            QStringLiteral("type=provider&user_id=%1").arg(me));

  const auto& results = root->searchResults();
  ASSERT_FALSE(results.isEmpty());
  for (const auto& user : results) EXPECT_TRUE(user->isProvider) << user->fullName.toStdString();
  // Every result is a provider, and each gets one map marker.
  EXPECT_EQ(root->mapViewMarkers().size(), static_cast<std::size_t>(results.size()));
  // Design talent is ranked first.
  EXPECT_EQ(results.first()->userCategoryID, settings->selectedCategory()->categoryID);
  ASSERT_TRUE(root->lastSearch());
  EXPECT_EQ(root->lastSearch()->tags, QStringList({"logo", "branding"}));
  ASSERT_TRUE(root->lastSearch()->settingsSchool);
  EXPECT_EQ(root->lastSearch()->settingsSchool->schoolName, QStringLiteral("Duke University"));
  fixture->saveScreenshot(QStringLiteral("search_settings_results_map.png"));
}

// Keywords tell what someone looked for: a signed-in user's go when that user signs out, so the
// next person opens the settings without them; a visitor's stay for whoever signs in next.
TEST_F(SearchSettingsTest, ASignedInUsersKeywordsGoWithTheSignOut) {
  fixture->storeAccount(QStringLiteral("talent@demo.halvery.example"), QStringLiteral("demo-talent-1"));
  SearchSettingsViewController* settings = openSettings();
  ASSERT_TRUE(fixture->session->loggedIn());
  // Adds one ended chip, searches, and expects the pop back to the search screen; its ASSERT
  // returns from the lambda only.
  const auto searchWithKeyword = [&](const QString& keyword) {
    settings->newTagButtonPressed();
    type(*settings, keyword);
    QTest::keyClick(settings->tags().last()->textField(), Qt::Key_Return);
    settings->searchButtonPressed();
    fixture->navigationController->finishTransition();
    ASSERT_EQ(fixture->navigationController->topViewController(), root);
  };
  // Presses search on the root and expects the same shared settings instance on top.
  const auto reopen = [&] {
    root->searchButtonPressed();
    fixture->navigationController->finishTransition();
    ASSERT_EQ(fixture->navigationController->topViewController(), settings);
  };
  searchWithKeyword(QStringLiteral("logo"));
  // Kept for the same user.
  reopen();
  ASSERT_EQ(settings->tags().size(), 1);
  EXPECT_EQ(settings->tags().first()->textField()->text(), QStringLiteral("logo"));
  QTest::mouseClick(settings->cancelButton(), Qt::LeftButton);
  fixture->navigationController->finishTransition();

  bool signedOut = false;
  // Sign-out finishes asynchronously, so the test polls until the handler has run and the session
  // reports signed out.
  fixture->session->logoutWithCompletionHandler([&](const auto&) { signedOut = true; });
  ASSERT_TRUE(
      halvery_test::waitUntil([&] { return signedOut && !fixture->session->loggedIn(); }, kTimeoutMs));
  reopen();
  EXPECT_TRUE(settings->tags().isEmpty());
  EXPECT_EQ(settings->searchField()->placeholderText(), QStringLiteral("Keywords"));
  EXPECT_EQ(settings->tagsScrollView()->contentSize().width(), 0);
  // With no chips, the secondary button starts at the strip's own x.
  EXPECT_EQ(settings->secondaryNewTagButton()->x(), settings->tagsScrollView()->x());
  fixture->saveScreenshot(QStringLiteral("search_settings_after_sign_out.png"));

  // A visitor's keyword, then a sign-in: still there.
  settings->newTagButtonPressed();
  type(*settings, QStringLiteral("print"));
  QTest::keyClick(settings->tags().last()->textField(), Qt::Key_Return);
  QTest::mouseClick(settings->cancelButton(), Qt::LeftButton);
  fixture->navigationController->finishTransition();
  fixture->storeAccount(QStringLiteral("talent@demo.halvery.example"), QStringLiteral("demo-talent-1"));
  bool signedIn = false;
  // The handler gets whether the sign-in succeeded, and the wait runs until it reports true.
  fixture->session->attemptLoginWithCompletionHandler([&](bool loggedIn) { signedIn = loggedIn; });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return signedIn; }, kTimeoutMs));
  reopen();
  ASSERT_EQ(settings->tags().size(), 1);
  EXPECT_EQ(settings->tags().first()->textField()->text(), QStringLiteral("print"));
}
