#pragma once
// The school selector: an overlay in which the person looks a school up by
// name on the backend ("schools/search") and picks one of the hits, or
// "No School" (always the first row). It keeps its search text and the last
// hits between showings; hiding it is left to its owner.

#include <QList>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "app/HVScreenInterfaces.h"
#include "platform/system/WeakDelegate.h"
#include "platform/widgets/TextField.h"

class HVContext;
class HVSchool;

class QLabel;
class QPushButton;

namespace halvery {
class Storyboard;
class TableView;
}  // namespace halvery

class HVSchoolSelector : public QWidget, public HVSchoolSelectorView, public halvery::TextFieldDelegate {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("HVSchoolSelector");
  static inline const QString kNoSchoolTitle = QStringLiteral("No School");
  static inline const QString kNotFoundMessage = QStringLiteral("Entry not found");
  static constexpr int kFadeMs = 500;

  // Searches through the context's request sender.
  explicit HVSchoolSelector(HVContext& context, QWidget* parent = nullptr);
  HVSchoolSelector(HVContext& context, const QRect& frame, QWidget* parent);
  ~HVSchoolSelector() override;

  // Registers the selector under its identifier, for screens of other libraries.
  static void registerInStoryboard(halvery::Storyboard& storyboard);

  // HVSchoolSelectorView
  void setDelegate(HVSchoolSelectorDelegate* delegate) override { m_delegate.set(delegate); }
  void showSelector() override;
  void hideSelector() override;
  HVSchoolSelectorDelegate* delegate() const { return m_delegate.get(); }

  void searchPressed();
  void backPressed();
  // Row 0 is "No School"; row n the hit n - 1.
  void selectRow(int row);

  // TextFieldDelegate
  bool textFieldShouldReturn(halvery::TextField* field) override;

  // --- parts and state, for the owner's and the selector's own tests ---
  QLabel* titleLabel() const { return m_titleLabel; }
  halvery::TextField* searchField() const { return m_searchField; }
  QPushButton* backButton() const { return m_backButton; }
  halvery::TableView* searchResultsTableView() const { return m_searchResultsTableView; }
  const QList<std::shared_ptr<HVSchool>>& schoolsArray() const { return m_schoolsArray; }
  // The text of a row as shown.
  QString rowTitle(int row) const;
  int numberOfRows() const { return static_cast<int>(m_schoolsArray.size()) + 1; }

 signals:
  // A reply of the latest search was taken (hits, none, or errors shown).
  void searchAnswered();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void layoutParts();
  void showSchools(QList<std::shared_ptr<HVSchool>> schools);

  HVContext& m_context;
  QLabel* m_titleLabel = nullptr;
  halvery::TextField* m_searchField = nullptr;
  QPushButton* m_backButton = nullptr;
  halvery::TableView* m_searchResultsTableView = nullptr;
  QList<std::shared_ptr<HVSchool>> m_schoolsArray;
  halvery::WeakDelegate<HVSchoolSelectorDelegate> m_delegate;
  // Numbers the searches: only the reply to the latest one is shown.
  std::uint64_t m_searchCount = 0;
};
