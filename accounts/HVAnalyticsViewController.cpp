/*
 * Runs the statistics screen: a fixed top band with the title and search button, and below it one
 * scrolled column holding the overview box, the timeframe field, the badge strip and five graphs.
 * Picking a timeframe stores its days and sends a statistics request. Each reply carries its
 * request number and the asker captured when it was sent, and only the newest reply for the still
 * signed-in user fills the figures, badge, overview texts and graphs. The role decides the
 * overview's height and order, the badge kind and whether the last three graphs show.
 * viewWillAppear rearranges the screen when the role changes and clears figures shown for another
 * user.
 */
#include "accounts/HVAnalyticsViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

#include "accounts/BadgeProgressView.h"
#include "accounts/HVAnalyticsGraph.h"
#include "accounts/HVScreenParts.h"
#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVNetworkHandler.h"
#include "app/HVUser.h"
#include "platform/screens/Storyboard.h"
#include "platform/system/DateFunctions.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Toolbar.h"

namespace {

constexpr int kTopBandHeight = 70;
constexpr int kGraphHeight = 180;
constexpr int kBadgeHeight = 195;
constexpr int kOverviewLineHeight = 50;
constexpr int kPickerHeight = 216;
// The colour of the overview values, written into the labels' rich text.
const QColor kFigureGreen(68, 149, 82);

int bottomOf(const QWidget* view) {
  // Gives the bottom edge of a view within its parent, used to stack views: y 10 and height 100
  // give 110.
  return view->y() + view->height();
}

}  // namespace

void HVAnalyticsViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  // The storyboard builds this screen on demand from kIdentifier, passing the app's context.
  storyboard.registerScreen(kIdentifier,
                            [](HVContext& context) { return new HVAnalyticsViewController(context); });
}

HVAnalyticsViewController::HVAnalyticsViewController(HVContext& context) : HVViewController(context) {}

HVAnalyticsViewController::~HVAnalyticsViewController() = default;

// ----- loading and appearing

void HVAnalyticsViewController::viewDidLoad() {
  HVViewController::viewDidLoad();
  HVScreenParts::addBackground(this);

  m_titleLabel = HVScreenParts::label(this, QStringLiteral("Stats"), QRect(50, 25, 220, 40), 0, 20);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_searchButton = HVScreenParts::imageButton(this, QStringLiteral("Main-Search-Button"),
                                              QRect(272, 25, 40, 40), QStringLiteral("Search"));
  connect(m_searchButton, &QAbstractButton::clicked, this, [this] { searchPressed(); });
  setViewsToFadeOutForMenuButton({m_searchButton});

  m_networkHandler = context().handler;
  m_dateFormatter = std::make_unique<halvery::DateFormatter>(QStringLiteral("MM/dd/YY"));

  // Everything below the top band scrolls as one.
  m_analyticsScrollView = new QScrollArea(this);
  m_analyticsScrollView->setGeometry(0, kTopBandHeight, width(), height() - kTopBandHeight);
  m_analyticsScrollView->setFrameShape(QFrame::NoFrame);
  m_analyticsScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_analyticsScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the wheel still scrolls
  m_analyticsScrollView->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  m_analyticsScrollView->viewport()->setAutoFillBackground(false);
  m_scrollContent = new QWidget;
  m_analyticsScrollView->setWidget(m_scrollContent);
  m_scrollContent->setAutoFillBackground(false);  // setWidget turns it on
  // Dragging with the left mouse button scrolls the area, as a touch drag would.
  QScroller::grabGesture(m_analyticsScrollView->viewport(), QScroller::LeftMouseButtonGesture);

  m_overviewLabelsView = new QWidget(m_scrollContent);
  m_overviewLabelsView->setObjectName(QStringLiteral("overviewLabelsView"));
  m_overviewLabelsView->setGeometry(10, 10, 300, kProviderOverviewHeight);
  m_overviewLabelsView->setAttribute(Qt::WA_StyledBackground);
  m_overviewLabelsView->setStyleSheet(QStringLiteral(
      "#overviewLabelsView { background: rgba(255,255,255,0.3); border: 0.5px solid rgba(0,0,0,0.1); }"));
  // All four lines start at the top of the box; arrangeForRole later gives each its row.
  for (QLabel** label :
       {&m_currentBalanceLabel, &m_totalEarningsLabel, &m_currentBookingsLabel, &m_completedBookingsLabel}) {
    *label =
        HVScreenParts::label(m_overviewLabelsView, QString(), QRect(15, 0, 270, kOverviewLineHeight), 0, 16);
    (*label)->setTextFormat(Qt::RichText);
  }

  m_timeframeTextField = new halvery::TextField(m_scrollContent);
  m_timeframeTextField->setGeometry(10, bottomOf(m_overviewLabelsView) + 10, 300, 34);
  m_timeframeTextField->setStyleSheet(QStringLiteral(
      "QLineEdit { background: rgba(255,255,255,0.3); border: 0.5px solid white; color: black; }"));
  m_timeframeTextField->setFont(halvery::appFont(0, 14));
  m_timeframeTextField->setLeftPadding(5);
  m_timeframeTextField->setDelegate(this);
  m_timeframeTextField->setCursor(Qt::PointingHandCursor);
  m_timeframeArrow =
      HVScreenParts::imageView(m_scrollContent, QStringLiteral("Timeframe-Arrow"), QRect(288, 0, 12, 7));

  // The badge starts as a provider badge; arrangeForRole rebuilds it for the real role below.
  makeBadgeView(true);

  // The graphs stacked under the badge strip, in the order of their specs.
  int y = bottomOf(m_badgeView);
  for (std::size_t i = 0; i < m_graphs.size(); ++i) {
    // Graph i takes the title of spec i, and redrawGraph relies on this index match.
    m_graphs[i] = new HVAnalyticsGraph(QRect(0, y, 320, kGraphHeight), HVAnalytics::graphSpecs()[i].title,
                                       m_scrollContent);
    y = bottomOf(m_graphs[i]);
  }
  m_scrollContent->resize(m_analyticsScrollView->width(), y);

  // The timeframe picker in place of the keyboard, with a "Done" bar above it.
  // The wheel is drawn on a clear background: it sits on a panel of the keyboard's grey.
  auto* pickerPanel = new QWidget(this);
  pickerPanel->setObjectName(QStringLiteral("timeframePickerPanel"));
  pickerPanel->setAttribute(Qt::WA_StyledBackground);
  pickerPanel->setStyleSheet(QStringLiteral("#timeframePickerPanel { background: #d1d5db; }"));
  pickerPanel->resize(width(), kPickerHeight);
  pickerPanel->hide();
  auto* pickerLayout = new QVBoxLayout(pickerPanel);
  pickerLayout->setContentsMargins(0, 0, 0, 0);
  m_timeframePicker = new halvery::PickerView(pickerPanel);
  pickerLayout->addWidget(m_timeframePicker);
  // There are three rows, one per timeframe option; value() gives an empty title for any other
  // row.
  m_timeframePicker->numberOfRows = [] { return static_cast<int>(HVAnalytics::timeframeOptions().size()); };
  m_timeframePicker->titleForRow = [](int row) {
    return halvery::PickerRowTitle{HVAnalytics::timeframeOptions().value(row), halvery::appFont(0, 20),
                                   Qt::black};
  };
  m_timeframePicker->didSelectRow = [this](int row) { pickerViewDidSelectRow(row); };
  m_timeframePicker->reloadAllComponents();
  // The field is read-only, so its text can only change through the picker, which replaces the
  // keyboard as the field's input view.
  m_timeframeTextField->setReadOnly(true);
  halvery::Keyboard::setInputView(m_timeframeTextField, pickerPanel);
  auto* toolbar = new halvery::Toolbar(this);
  toolbar->hide();
  toolbar->addFlexibleSpace();
  connect(toolbar->addButton(QStringLiteral("Done")), &QPushButton::clicked, this,
          [this] { doneToolbarPressed(); });
  halvery::Keyboard::setInputAccessoryView(m_timeframeTextField, toolbar);

  // This selects the week and sends the first request before the role is arranged; the answer
  // arrives later.
  pickerViewDidSelectRow(0);
  const std::optional<Asker> asker = signedInAsker();
  const bool provider = asker && asker->isProvider;
  arrangeForRole(provider);
  m_previousUserWasProvider = provider;
  // The views made here go under the menu band, the search button above it.
  if (menuScrollView()) menuScrollView()->raise();
  m_searchButton->raise();
}

void HVAnalyticsViewController::viewWillAppear(bool animated) {
  HVViewController::viewWillAppear(animated);
  const std::optional<Asker> asker = signedInAsker();
  // Figures stay only while the same user is signed in. Signing out, or a different user, clears
  // them at once, before any new answer arrives.
  if (!asker || (m_shownFor && m_shownFor->userID != asker->userID)) clearFigures();
  // Another user starts at the overview, not where the one before left the screen.
  const std::int32_t viewerID = asker ? asker->userID : 0;
  if (viewerID != m_lastViewerID) {
    // The scroller is stopped first so a running fling cannot carry the view away from the top
    // again.
    QScroller::scroller(m_analyticsScrollView->viewport())->stop();
    m_analyticsScrollView->verticalScrollBar()->setValue(0);
  }
  // A viewer ID of 0 stands for nobody signed in.
  m_lastViewerID = viewerID;
  // Nobody signed in is no talent: the client's arrangement, and the week (with nothing to ask for).
  const bool provider = asker && asker->isProvider;
  // Rearranging rebuilds the badge, so it only happens when the role has really changed.
  if (m_previousUserWasProvider != provider) {
    if (provider) {
      setUpAsProvider();
    } else {
      setUpAsDemander();
    }
  }
  m_previousUserWasProvider = provider;
  // Each appearance goes back to the week and asks again.
  pickerViewDidSelectRow(0);
}

// ----- the request and its answer

std::optional<HVAnalyticsViewController::Asker> HVAnalyticsViewController::signedInAsker() const {
  HVLoginModel* session = loginModel();
  // Nobody counts as the asker unless the session is logged in and has a user.
  if (!session || !session->loggedIn() || !session->loggedInUser()) return std::nullopt;
  const HVUser& user = *session->loggedInUser();
  return Asker{user.userID, user.userToken, user.isProvider};
}

void HVAnalyticsViewController::getAnalyticsInfo() {
  const std::optional<Asker> asker = signedInAsker();
  // With no asker or no network handler, no request is sent and no request number is taken.
  if (!asker || !m_networkHandler) return;
  const quint64 request = requestBegan();
  m_latestRequest = request;
  QPointer<HVAnalyticsViewController> self(this);
  m_networkHandler->send(HVStatsShow{m_timeframe},
                         [self, request, asker = *asker](const HVOutcome<HVStatsShow::Result>& outcome) {
                           if (self) self->takeReply(request, asker, outcome);
                         });
}

void HVAnalyticsViewController::takeReply(quint64 request, const Asker& asker,
                                          const HVOutcome<HVStatsShow::Result>& outcome) {
  // An answer overtaken by a later request, or to a session that has ended, is stale.
  if (request != m_latestRequest || signedInAsker() != asker) return;
  // The request is settled before the success check, so a failed newest request is settled too and
  // then leaves the shown figures as they were.
  settleRequest(request, outcome.failure());
  if (!outcome) return;
  // The role is taken from the asker at sending time, and the check above has shown that this
  // asker is still signed in.
  m_figures = HVAnalytics::figuresForRole(*outcome, asker.isProvider);
  m_shownFor = asker;
  m_badgeView->fillGradientsWithAmount(m_figures.totalEarnings);
  setOverviewLabelsTextWithCurrentBalance(m_figures.currentBalance, m_figures.totalEarnings);
  redrawAllGraphs();
}

void HVAnalyticsViewController::clearFigures() {
  m_figures = {};
  m_shownFor.reset();
  for (QLabel* label :
       {m_currentBalanceLabel, m_totalEarningsLabel, m_currentBookingsLabel, m_completedBookingsLabel}) {
    if (label) label->clear();
  }
  // The badge is rebuilt with its current role to drop its filled amount.
  if (m_badgeView) makeBadgeView(m_badgeView->isProvider());
  for (HVAnalyticsGraph* graph : m_graphs) {
    // Empty lists delete every axis label and draw no points.
    if (graph) graph->drawWithyTitles({}, {}, {});
  }
}

// ----- timeframe

void HVAnalyticsViewController::pickerViewDidSelectRow(int row) {
  const QStringList& options = HVAnalytics::timeframeOptions();
  // Rows outside the options are ignored.
  if (row < 0 || row >= options.size()) return;
  if (const std::optional<int> days = HVAnalytics::timeframeForOption(options[row])) m_timeframe = *days;
  m_timeframeTextField->setText(options[row]);
  // Every pick sends a new request, even when it is the row already shown.
  getAnalyticsInfo();
}

void HVAnalyticsViewController::doneToolbarPressed() {
  m_timeframeTextField->resignFirstResponder();
}

bool HVAnalyticsViewController::textFieldShouldReturn(halvery::TextField* field) {
  field->resignFirstResponder();
  return true;
}

// ----- figures and graphs

void HVAnalyticsViewController::setOverviewLine(QLabel* label, const HVAnalytics::OverviewLine& line) {
  // Both parts are HTML-escaped because the label renders rich text, and the value is wrapped in
  // kFigureGreen, whose name() is "#449552".
  label->setText(QStringLiteral("%1 <span style=\"color:%2\">%3</span>")
                     .arg(line.caption.toHtmlEscaped(), kFigureGreen.name(), line.value.toHtmlEscaped()));
}

void HVAnalyticsViewController::setOverviewLabelsTextWithCurrentBalance(double currentBalance,
                                                                        double totalEarnings) {
  // Only the two money figures are replaced; the booking counts still come from m_figures.
  HVAnalytics::Figures shown = m_figures;
  shown.currentBalance = currentBalance;
  shown.totalEarnings = totalEarnings;
  const auto lines = HVAnalytics::overviewLines(shown);
  const std::array<QLabel*, 4> labels{m_currentBalanceLabel, m_totalEarningsLabel, m_currentBookingsLabel,
                                      m_completedBookingsLabel};
  // The labels and the lines share the same order: balance, earnings, current projects, completed
  // projects.
  for (std::size_t i = 0; i < labels.size(); ++i) setOverviewLine(labels[i], lines[i]);
}

void HVAnalyticsViewController::redrawAllGraphs() {
  const std::optional<Asker> asker = signedInAsker();
  for (std::size_t i = 0; i < m_graphs.size(); ++i) {
    // Provider-only graphs are redrawn only for a provider, judged by who is signed in now rather
    // than by the reply.
    if (!HVAnalytics::graphSpecs()[i].providerOnly || (asker && asker->isProvider)) redrawGraph(i);
  }
}

void HVAnalyticsViewController::redrawGraph(std::size_t index) {
  const HVAnalytics::GraphSpec& spec = HVAnalytics::graphSpecs()[index];
  const HVAnalytics::GraphInput input =
      HVAnalytics::graphInput(m_figures.allStats.value(spec.seriesKey), spec, *m_dateFormatter);
  m_graphs[index]->drawWithyTitles(input.valueTitles, input.dateTitles, input.points);
}

// ----- arranging for a role

void HVAnalyticsViewController::makeBadgeView(bool isProvider) {
  // The old badge is deleted and a new one is built 5 below the timeframe field.
  delete m_badgeView;
  m_badgeView = new BadgeProgressView(QRect(0, bottomOf(m_timeframeTextField) + 5, 320, kBadgeHeight),
                                      isProvider, m_scrollContent);
  m_badgeView->show();
}

void HVAnalyticsViewController::arrangeForRole(bool isProvider) {
  QRect overview = m_overviewLabelsView->geometry();
  overview.setHeight(isProvider ? kProviderOverviewHeight : kDemanderOverviewHeight);
  m_overviewLabelsView->setGeometry(overview);
  // A demander has only the project figures; a provider has the money figures first.
  const std::array<QLabel*, 4> order =
      isProvider ? std::array<QLabel*, 4>{m_currentBalanceLabel, m_totalEarningsLabel, m_currentBookingsLabel,
                                          m_completedBookingsLabel}
                 : std::array<QLabel*, 4>{m_currentBookingsLabel, m_completedBookingsLabel,
                                          m_currentBalanceLabel, m_totalEarningsLabel};
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Each row is 50 high, so row i sits at y = i × 50: 0, 50, 100, 150.
    order[i]->move(order[i]->x(), static_cast<int>(i) * kOverviewLineHeight);
    // A demander sees only the first two rows, the booking counts; the money lines are moved below
    // them and hidden.
    order[i]->setVisible(isProvider || i < 2);
  }

  m_timeframeTextField->move(m_timeframeTextField->x(), bottomOf(m_overviewLabelsView) + 10);
  m_timeframeArrow->move(m_timeframeArrow->x(),
                         m_timeframeTextField->y() + m_timeframeTextField->height() / 2);
  m_timeframeArrow->raise();
  makeBadgeView(isProvider);
  // The badge is rebuilt before the graphs move, because the graphs stack from its bottom.
  m_graphs[0]->move(m_graphs[0]->x(), bottomOf(m_badgeView));
  m_graphs[1]->move(m_graphs[1]->x(), bottomOf(m_graphs[0]));
  // The provider's graphs follow on, one under the other.
  for (std::size_t i = 2; i < m_graphs.size(); ++i) {
    m_graphs[i]->move(m_graphs[i]->x(), bottomOf(m_graphs[i - 1]));
    m_graphs[i]->setVisible(isProvider);
  }
  // The scroll content ends at the last graph the role can see.
  m_scrollContent->resize(m_analyticsScrollView->width(), bottomOf(isProvider ? m_graphs[4] : m_graphs[1]));
}

void HVAnalyticsViewController::setUpAsProvider() {
  arrangeForRole(true);
}

void HVAnalyticsViewController::setUpAsDemander() {
  arrangeForRole(false);
}

// ----- buttons and the menu

void HVAnalyticsViewController::searchPressed() {
  searchIconButtonPressed();
}

void HVAnalyticsViewController::menuTilePressedAtIndex(HVMenu* menu, int index) {
  // The kTile tile runs menuIconPressed; every other tile goes to the base handling.
  if (index == kTile) {
    menuIconPressed();
    return;
  }
  HVViewController::menuTilePressedAtIndex(menu, index);
}

void HVAnalyticsViewController::showMenuAnimated(bool animated) {
  HVViewController::showMenuAnimated(animated);
  // This closes the timeframe picker so it does not stay open under the menu.
  if (m_timeframeTextField) m_timeframeTextField->resignFirstResponder();
}

void HVAnalyticsViewController::layoutHomeMenu() {
  HVViewController::layoutHomeMenu();
  // This keeps the search button above the menu that the base lays out.
  if (m_searchButton) m_searchButton->raise();
}
