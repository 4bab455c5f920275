#pragma once
// The statistics screen, the menu screen "Analytics": the signed-in user's
// figures over a chosen timeframe, the earnings badge strip and a column of
// graphs (five for a provider, two for a demander). The registry keeps it for
// every user who signs in; it re-arranges itself when the role changes and
// forgets one user's figures when another one comes.

#include <QPointer>

#include <array>
#include <cstdint>
#include <optional>

#include "accounts/HVAnalytics.h"
#include "app/HVViewController.h"
#include "app/requests/HVAccountRequests.h"
#include "platform/widgets/TextField.h"

class BadgeProgressView;
class HVAnalyticsGraph;
class HVNetworkHandler;
class QAbstractButton;
class QLabel;
class QScrollArea;

namespace halvery {
class DateFormatter;
class PickerView;
class Storyboard;
}  // namespace halvery

class HVAnalyticsViewController : public HVViewController, public halvery::TextFieldDelegate {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("Analytics");
  static constexpr int kTile = 5;
  static constexpr int kProviderOverviewHeight = 200;
  static constexpr int kDemanderOverviewHeight = 100;

  static void registerInStoryboard(halvery::Storyboard& storyboard);

  explicit HVAnalyticsViewController(HVContext& context);
  ~HVAnalyticsViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Sends the statistics request for the timeframe.
  void getAnalyticsInfo();
  // Takes the option of the row as if the person chose it.
  void pickerViewDidSelectRow(int row);
  void redrawAllGraphs();
  void setOverviewLabelsTextWithCurrentBalance(double currentBalance, double totalEarnings);
  void setUpAsProvider();
  void setUpAsDemander();
  void searchPressed();
  void doneToolbarPressed();
  // The text field gives up the focus (the picker closes).
  bool textFieldShouldReturn(halvery::TextField* field) override;

  // The home menu: this screen's own tile only closes it.
  void menuTilePressedAtIndex(HVMenu* menu, int index) override;
  void showMenuAnimated(bool animated) override;
  void layoutHomeMenu() override;

  int timeframe() const { return m_timeframe; }
  const HVAnalytics::Figures& figures() const { return m_figures; }
  halvery::TextField* timeframeTextField() const { return m_timeframeTextField; }
  halvery::PickerView* timeframePicker() const { return m_timeframePicker; }
  QWidget* timeframeArrow() const { return m_timeframeArrow; }
  QWidget* overviewLabelsView() const { return m_overviewLabelsView; }
  QLabel* currentBalanceLabel() const { return m_currentBalanceLabel; }
  QLabel* totalEarningsLabel() const { return m_totalEarningsLabel; }
  QLabel* currentBookingsLabel() const { return m_currentBookingsLabel; }
  QLabel* completedBookingsLabel() const { return m_completedBookingsLabel; }
  BadgeProgressView* badgeView() const { return m_badgeView; }
  // Projects, profile views, earnings, favourites, video views.
  const std::array<HVAnalyticsGraph*, 5>& graphs() const { return m_graphs; }
  QScrollArea* analyticsScrollView() const { return m_analyticsScrollView; }
  QWidget* scrollContent() const { return m_scrollContent; }
  QLabel* titleLabel() const { return m_titleLabel; }
  QAbstractButton* searchButton() const { return m_searchButton; }
  bool previousUserWasProvider() const { return m_previousUserWasProvider; }

 private:
  // Who a request was made for; its answer counts only while that session lasts.
  struct Asker {
    std::int32_t userID = 0;
    QString token;
    bool isProvider = false;
    bool operator==(const Asker&) const = default;
  };
  std::optional<Asker> signedInAsker() const;
  void takeReply(quint64 request, const Asker& asker, const HVOutcome<HVStatsShow::Result>& outcome);
  // Forgets the figures, badge progress and graphs shown.
  void clearFigures();
  void makeBadgeView(bool isProvider);
  void arrangeForRole(bool isProvider);
  void redrawGraph(std::size_t index);
  static void setOverviewLine(QLabel* label, const HVAnalytics::OverviewLine& line);

  QPointer<HVNetworkHandler> m_networkHandler;
  int m_timeframe = 7;
  HVAnalytics::Figures m_figures;
  std::unique_ptr<halvery::DateFormatter> m_dateFormatter;
  halvery::TextField* m_timeframeTextField = nullptr;
  halvery::PickerView* m_timeframePicker = nullptr;
  QWidget* m_timeframeArrow = nullptr;
  QWidget* m_overviewLabelsView = nullptr;
  QLabel* m_currentBalanceLabel = nullptr;
  QLabel* m_totalEarningsLabel = nullptr;
  QLabel* m_currentBookingsLabel = nullptr;
  QLabel* m_completedBookingsLabel = nullptr;
  BadgeProgressView* m_badgeView = nullptr;
  std::array<HVAnalyticsGraph*, 5> m_graphs{};
  QScrollArea* m_analyticsScrollView = nullptr;
  QWidget* m_scrollContent = nullptr;
  QLabel* m_titleLabel = nullptr;
  QAbstractButton* m_searchButton = nullptr;
  bool m_previousUserWasProvider = false;
  // The latest request sent; only its answer is taken.
  quint64 m_latestRequest = 0;
  // Whose figures are shown.
  std::optional<Asker> m_shownFor;
  // The user the screen was last shown to (0: nobody yet); it is one screen for the whole process.
  std::int32_t m_lastViewerID = 0;
};
