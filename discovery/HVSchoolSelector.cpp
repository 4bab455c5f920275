/*
 * An overlay that looks schools up and hands the choice to a weakly held delegate. Pressing return
 * or search sends the field's text through the context's network handler. Each search is numbered,
 * and only the reply to the newest one replaces the hits and reloads the table. The table asks for
 * rows through callbacks: row 0 is always "No School", and row n is hit n - 1. Reused cells report
 * touches back to the table, whose selection callback reaches selectRow. Back and row selection
 * only inform the delegate; showing and hiding just fade the selector and move keyboard focus.
 */
#include "discovery/HVSchoolSelector.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "app/Colours.h"
#include "app/ErrorAlert.h"
#include "app/HVContext.h"
#include "app/HVNetworkHandler.h"
#include "app/HVRecords.h"
#include "app/requests/HVSearchRequests.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

// Every result row shares this reuse identifier, so any dequeued cell is a SchoolCell.
const QString kCellIdentifier = QStringLiteral("identifier");
constexpr int kRowHeight = 44;

// A row of the results: its text on a clear background; a touch selects it.
class SchoolCell : public QLabel {
 public:
  explicit SchoolCell(QWidget* parent) : QLabel(parent) {
    setFont(halvery::appFont(0, 16));
    setStyleSheet(QStringLiteral("QLabel { background: transparent; color: #333333; padding-left: 15px; }"));
    setCursor(Qt::PointingHandCursor);
  }
  // Set once, when the cell is created.
  std::function<void(SchoolCell*)> touched;

 protected:
  // A label lets presses through to its parent; the row takes them so that it gets the release.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release must land inside the cell, so a press that drags off the row selects nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && touched)
      touched(this);
  }
};

}  // namespace

HVSchoolSelector::HVSchoolSelector(HVContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  build();
}

HVSchoolSelector::HVSchoolSelector(HVContext& context, const QRect& frame, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setGeometry(frame);
  build();
}

HVSchoolSelector::~HVSchoolSelector() {
  // Members are destroyed after this body runs. Clearing the delegate first leaves the field with
  // no pointer to a selector being torn down.
  m_searchField->setDelegate(nullptr);
}

void HVSchoolSelector::registerInStoryboard(halvery::Storyboard& storyboard) {
  // Screens created through the storyboard get no parent; their owner places them.
  storyboard.registerScreen(kIdentifier, [](HVContext& context) { return new HVSchoolSelector(context); });
}

void HVSchoolSelector::build() {
  m_backButton = halvery::makeIconButton(this, QStringLiteral("Back-Button"), QStringLiteral("Back"));
  connect(m_backButton, &QPushButton::clicked, this, [this] { backPressed(); });

  m_titleLabel = new QLabel(QStringLiteral("Search for Your School"), this);
  m_titleLabel->setFont(halvery::appFont(5, 18));
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setStyleSheet(QStringLiteral("QLabel { color: #333333; background: transparent; }"));
  m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

  m_searchField = new halvery::TextField(this);
  m_searchField->setDelegate(this);
  m_searchField->setLeftPadding(5);
  m_searchField->setFont(halvery::appFont(0, 18));
  m_searchField->setStyleSheet(
      QStringLiteral("QLineEdit { background: %1; border: 0.5px solid white; color: #333333; }")
          .arg(styleSheetColour(QColor(255, 255, 255, 26))));
  m_searchField->setAccessibleName(QStringLiteral("School name"));

  m_searchResultsTableView = new halvery::TableView(this);
  m_searchResultsTableView->setRowHeight(kRowHeight);
  // The list never keeps the focus: hiding the selector would pass it on to its owner's fields.
  m_searchResultsTableView->setFocusPolicy(Qt::NoFocus);
  m_searchResultsTableView->setStyleSheet(
      QStringLiteral("halvery--TableView { background: %1; border: 0.5px solid white; }")
          .arg(styleSheetColour(QColor(255, 255, 255, 26))));
  m_searchResultsTableView->setFrameShape(QFrame::Box);
  // The count is the number of hits plus one, for the "No School" row.
  m_searchResultsTableView->numberOfRows = [this] { return numberOfRows(); };
  m_searchResultsTableView->cellForRow = [this](halvery::TableView* table, int row) -> QWidget* {
    auto* cell = static_cast<SchoolCell*>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
      cell = new SchoolCell(table->viewport());
      table->setReuseIdentifier(cell, kCellIdentifier);
      // The row is looked up when the touch happens, so a reused cell selects the row it shows
      // now, not the one it was made for.
      cell->touched = [table](SchoolCell* touched) { table->selectRow(table->rowForCell(touched)); };
    }
    cell->setText(rowTitle(row));
    return cell;
  };
  m_searchResultsTableView->didSelectRow = [this](halvery::TableView*, int row) { selectRow(row); };

  layoutParts();
  // The first load already shows the "No School" row before any search.
  m_searchResultsTableView->reloadData();
}

void HVSchoolSelector::layoutParts() {
  const int w = width();
  const int h = height();
  m_backButton->setGeometry(5, 5, 40, 40);
  m_titleLabel->setGeometry(0, 5, 320, 40);
  m_searchField->setGeometry(5, 50, w - 10, 40);
  // Room below the list for the keyboard that comes with the search field.
  m_searchResultsTableView->setGeometry(5, 95, w - 10, std::max(0, h - 335));
}

void HVSchoolSelector::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

void HVSchoolSelector::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, halvery::bundlePixmap(QStringLiteral("Map-BKG"), size()));
}

QString HVSchoolSelector::rowTitle(int row) const {
  if (row == 0) return kNoSchoolTitle;
  // A row equal to the hit count is valid. With 3 hits, rows 1 to 3 map to hits 0 to 2.
  if (row < 0 || row > m_schoolsArray.size()) return {};
  return m_schoolsArray[row - 1]->schoolName;
}

// ----- showing and hiding

void HVSchoolSelector::showSelector() {
  // Raised first, so the fade-in happens above its siblings.
  raise();
  // The field takes the keyboard once the selector can be touched.
  halvery::animateViewAlpha(this, 1.0, kFadeMs);
  m_searchField->becomeFirstResponder();
}

void HVSchoolSelector::hideSelector() {
  // Focus goes before the fade, so the keyboard closes while the selector can still be seen.
  m_searchField->resignFirstResponder();
  halvery::animateViewAlpha(this, 0.0, kFadeMs);
}

// ----- searching and choosing

bool HVSchoolSelector::textFieldShouldReturn(halvery::TextField*) {
  m_searchField->resignFirstResponder();
  searchPressed();
  return true;
}

void HVSchoolSelector::searchPressed() {
  const QString text = m_searchField->text();
  // Empty text sends nothing and emits nothing. The count is not raised either, so a reply already
  // in flight can still be shown.
  if (text.isEmpty()) return;
  m_searchField->resignFirstResponder();
  HVNetworkHandler* handler = m_context.handler;
  if (!handler) return;
  // For example, search 1 is sent and then search 2. If reply 1 arrives after that, it is dropped
  // because the count is 2.
  const std::uint64_t search = ++m_searchCount;
  // If the selector is destroyed before the reply arrives, the callback does nothing.
  QPointer<HVSchoolSelector> self(this);
  handler->send(HVSchoolsSearch{text}, [self, search](const HVOutcome<HVSchoolsSearch::Result>& outcome) {
    // An earlier search answering late would put its hits over the newer ones.
    if (!self || search != self->m_searchCount) return;
    if (!outcome) {
      // On errors the previous hits stay listed.
      displayErrors(outcome.errors());
    } else {
      self->showSchools(*outcome);
    }
    // Emitted after the table is updated or the errors are shown, on every path that reaches here.
    emit self->searchAnswered();
  });
}

void HVSchoolSelector::showSchools(QList<std::shared_ptr<HVSchool>> schools) {
  m_schoolsArray = std::move(schools);
  // The table is reloaded before the alert, so an empty reply leaves only "No School" behind it.
  m_searchResultsTableView->reloadData();
  if (!m_schoolsArray.isEmpty()) {
    // Hits past the list's height are there to scroll to: the indicator says so.
    m_searchResultsTableView->flashScrollIndicators();
    return;
  }
  auto* alert =
      new halvery::AlertView(QString(), kNotFoundMessage, nullptr, QStringLiteral("OK"), {}, window());
  alert->show();
}

void HVSchoolSelector::selectRow(int row) {
  if (row < 0 || row > m_schoolsArray.size()) return;
  HVSchoolSelectorDelegate* d = delegate();
  if (!d) return;
  // Row 0 reports a null school, meaning "No School".
  d->schoolSelectorDidSelectSchool(this, row == 0 ? nullptr : m_schoolsArray[row - 1]);
}

void HVSchoolSelector::backPressed() {
  // Cancelling does not hide the selector; that is left to the delegate.
  if (HVSchoolSelectorDelegate* d = delegate()) d->schoolSelectorDidCancel(this);
}
