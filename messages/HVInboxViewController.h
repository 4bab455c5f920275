#pragma once
// The menu screen "Messages": one row per conversation of the signed-in user,
// newest first, from the session's summaries. A row opens the conversation,
// its picture the partner's profile; edit mode uncovers delete buttons that
// block the partner and remove the row.

#include <QList>

#include <cstdint>
#include <memory>

#include "app/HVLoginModel.h"
#include "app/HVViewController.h"
#include "messages/HVInboxCell.h"

class QLabel;
class QPushButton;

namespace halvery {
class DateFormatter;
class Storyboard;
class TableView;
struct IndexPath;
}  // namespace halvery

class HVInboxViewController : public HVViewController,
                              public InboxUpdateDelegate,
                              public HVInboxCellDelegate {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("Messages");
  static constexpr int kMenuTile = 3;
  static constexpr int kTopBarHeight = 70;
  static constexpr int kRowHeight = 90;

  explicit HVInboxViewController(HVContext& context, QWidget* parent = nullptr);
  ~HVInboxViewController() override;

  static void registerInStoryboard(halvery::Storyboard& storyboard);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void layoutHomeMenu() override;
  void menuTilePressedAtIndex(HVMenu* menu, int index) override;

  // InboxUpdateDelegate
  void inboxUpdated(const QList<HVConversationSummary>& inboxInfo) override;
  void inboxFailedToLoad(const QStringList& errors) override;

  // HVInboxCellDelegate
  void inboxCellDeletePressed(HVInboxCell* cell) override;
  void inboxCellProfilePicturePressed(HVInboxCell* cell) override;

  void editButtonPressed();
  // Blocks the partner of that row.
  void removeMessageUserAtIndex(int row);

  const QList<HVConversationSummary>& inboxInfo() const { return m_inboxInfo; }
  bool isEditing() const { return m_isEditing; }
  // How often the table was reloaded: a list that changes nothing reloads nothing.
  int reloadCount() const { return m_reloadCount; }

  halvery::TableView* messagesTableView() const { return m_messagesTableView; }
  QLabel* titleLabel() const { return m_titleLabel; }
  QPushButton* editButton() const { return m_editButton; }
  QWidget* noResultsView() const { return m_noResultsView; }
  QLabel* noResultsLabel() const { return m_noResultsLabel; }
  // In place of the empty list when the conversations could not be loaded.
  QWidget* loadFailedView() const { return m_loadFailedView; }
  QPushButton* tryAgainButton() const { return m_tryAgainButton; }

 private:
  void buildScene();
  void showList(const QList<HVConversationSummary>& inboxInfo);
  // Under an empty list: that there are no conversations, or (`failed`) that they could not be loaded.
  void showEmptyListNote(bool failed);
  QWidget* cellForRow(halvery::TableView* table, int row);
  void didSelectRow(int row);
  int rowOfCell(HVInboxCell* cell) const;

  QList<HVConversationSummary> m_inboxInfo;
  bool m_isEditing = false;
  int m_reloadCount = 0;
  std::unique_ptr<halvery::DateFormatter> m_dateFormatter;
  halvery::TableView* m_messagesTableView = nullptr;
  QLabel* m_titleLabel = nullptr;
  QPushButton* m_editButton = nullptr;
  QWidget* m_noResultsView = nullptr;
  QLabel* m_noResultsLabel = nullptr;
  QWidget* m_loadFailedView = nullptr;
  QPushButton* m_tryAgainButton = nullptr;
};
