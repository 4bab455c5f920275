#pragma once
// The conversation with one other user (the partner): messages of earlier days
// and of today, an input to send a new one, and the confidentiality agreement
// between the two (a button to send one, a status line, or the sheet with its
// text). It refreshes through the session's unread poll and asks for the
// agreement on its own timer until both have accepted.

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

#include "app/HVLoginModel.h"
#include "app/HVScreenInterfaces.h"
#include "app/HVViewController.h"
#include "platform/widgets/TextView.h"

class HVMessage;
class HVNDA;
class QLabel;
class QPushButton;

namespace halvery {
class DateFormatter;
class Storyboard;
class TableView;
class Timer;
class Toolbar;
struct IndexPath;
struct KeyboardNotification;
}  // namespace halvery

class HVMessageViewController : public HVViewController,
                                public HVMessageScreen,
                                public HVMessageUpdateDelegate,
                                public halvery::TextViewDelegate {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("HVMessageViewController");
  static constexpr int kContainerTop = 70;
  static constexpr int kAgreementBandHeight = 40;
  static constexpr int kInputBarHeight = 50;
  static constexpr int kTodayHeaderHeight = 40;
  static constexpr int kSheetFadeMs = 500;

  explicit HVMessageViewController(HVContext& context, QWidget* parent = nullptr);
  ~HVMessageViewController() override;

  static void registerInStoryboard(halvery::Storyboard& storyboard);

  // HVMessageScreen: the partner; called before the screen is pushed.
  void setupWithUser(std::shared_ptr<HVUser> user) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void layoutHomeMenu() override {}
  void showMenuAnimated(bool animated) override;

  // HVMessageUpdateDelegate
  void processMessages(const QList<std::shared_ptr<HVMessage>>& messages) override;
  void messagesFailedToLoad(const QStringList& errors) override;
  void updateMessages() override;
  void messageSendingFailed(const QString& message, std::int32_t receiverID,
                            const QStringList& errors) override;

  // halvery::TextViewDelegate
  void textViewDidBeginEditing(halvery::TextView* view) override;
  void textViewDidEndEditing(halvery::TextView* view) override;

  // Actions.
  void sendMessagePressed();
  void backPressed();
  void donePressed();

  // ----- the confidentiality agreement
  // One status request; the answer schedules the next one.
  void getNDAWithUserID(std::int32_t partnerID);
  // Opens the sheet to accept `agreement`, or to send a new one when null.
  void showNDA(const std::shared_ptr<HVNDA>& agreement);
  void hideNDAView();
  void showNDAStatusLabelWithText(const QString& text);
  void sendNDAToUser(const std::shared_ptr<HVUser>& partner);
  void acceptNDA(const std::shared_ptr<HVNDA>& agreement);
  void sendNDAPressed();
  void acceptNDAPressed();
  bool isNDAViewShowing() const;

  const std::shared_ptr<HVUser>& messageUser() const { return m_messageUser; }
  const QList<std::shared_ptr<HVMessage>>& messageHistory() const { return m_messageHistory; }
  const QList<std::shared_ptr<HVMessage>>& todayMessages() const { return m_todayMessages; }
  const std::shared_ptr<HVNDA>& ndaToAccept() const { return m_ndaToAccept; }
  // The timer of the next status request (it runs while one is due).
  halvery::Timer* ndaPollTimer() const { return m_ndaPollTimer; }
  // The input's text as typed; empty while the placeholder shows.
  QString typedText() const;
  bool showsPlaceholder() const { return m_showsPlaceholder; }

  halvery::TableView* messagesTableView() const { return m_messagesTableView; }
  QWidget* messagesContainerView() const { return m_messagesContainerView; }
  halvery::TextView* messageTextView() const { return m_messageTextView; }
  halvery::TextView* testView() const { return m_testView; }
  // How many message texts have been laid out to measure their rows.
  qsizetype textsMeasured() const { return m_rowHeights.size(); }
  // Where the messages would be: says that the conversation could not be loaded.
  QWidget* loadFailedView() const { return m_loadFailedView; }
  QPushButton* tryAgainButton() const { return m_tryAgainButton; }
  QPushButton* sendMessageButton() const { return m_sendMessageButton; }
  QPushButton* backButton() const { return m_backButton; }
  QLabel* titleLabel() const { return m_titleLabel; }
  QWidget* ndaView() const { return m_ndaView; }
  halvery::TextView* ndaTextView() const { return m_ndaTextView; }
  QLabel* ndaStatusLabel() const { return m_ndaStatusLabel; }
  QPushButton* sendNDAButton() const { return m_sendNDAButton; }
  QPushButton* acceptNDAButton() const { return m_acceptNDAButton; }
  halvery::Toolbar* keyboardToolbar() const { return m_keyboardToolbar; }

 private:
  void buildScene();
  void buildAgreementSheet();
  QWidget* cellForRowAtIndexPath(halvery::TableView* table, const halvery::IndexPath& path);
  int heightForRowAtIndexPath(const halvery::IndexPath& path) const;
  QWidget* viewForHeaderInSection(int section);
  void didSelectRowAtIndexPath(halvery::TableView* table, const halvery::IndexPath& path);
  std::shared_ptr<HVMessage> messageAt(const halvery::IndexPath& path) const;
  void scrollToBottomOfToday();
  void showPlaceholder();
  void buildLoadFailedView();
  void tryLoadingAgain();
  // Starts listening to the session (again) and asks for the history.
  void listen();
  void scheduleNDARequest(int ms);
  void keyboardWillShow(const halvery::KeyboardNotification& info);
  void keyboardWillHide(const halvery::KeyboardNotification& info);
  // The messages and their input bar end at the keyboard's top.
  void fitContainerAbove(int keyboardHeight, const halvery::KeyboardNotification& info);

  std::shared_ptr<HVUser> m_messageUser;
  QList<std::shared_ptr<HVMessage>> m_messageHistory;
  QList<std::shared_ptr<HVMessage>> m_todayMessages;
  // Local copies of sent messages that the backend has not yet answered for.
  QList<std::shared_ptr<HVMessage>> m_pendingCopies;
  std::shared_ptr<HVNDA> m_ndaToAccept;
  std::unique_ptr<halvery::DateFormatter> m_dateFormatter;
  std::unique_ptr<halvery::DateFormatter> m_timeFormatter;
  halvery::Timer* m_ndaPollTimer = nullptr;
  bool m_showsPlaceholder = true;

  halvery::TextView* m_testView = nullptr;
  // The height of the row of each message text measured so far.
  mutable QHash<QString, int> m_rowHeights;
  halvery::TextView* m_firstResponder = nullptr;
  halvery::TableView* m_messagesTableView = nullptr;
  QWidget* m_messagesContainerView = nullptr;
  halvery::TextView* m_messageTextView = nullptr;
  QPushButton* m_sendMessageButton = nullptr;
  QWidget* m_topBar = nullptr;
  QWidget* m_agreementBand = nullptr;
  QPushButton* m_backButton = nullptr;
  QLabel* m_titleLabel = nullptr;
  QWidget* m_ndaView = nullptr;
  halvery::TextView* m_ndaTextView = nullptr;
  // The agreement text the sheet shows; set again only when it changes, so a
  // reader keeps their place at every status answer.
  QString m_ndaText;
  QLabel* m_ndaStatusLabel = nullptr;
  QWidget* m_loadFailedView = nullptr;
  QPushButton* m_tryAgainButton = nullptr;
  QPushButton* m_sendNDAButton = nullptr;
  QPushButton* m_acceptNDAButton = nullptr;
  halvery::Toolbar* m_keyboardToolbar = nullptr;
  class QPropertyAnimation* m_containerAnimation = nullptr;
};
