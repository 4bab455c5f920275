/*
 * Drives the applicants screen of one project. setupWithBooking stores the booking, a copy of its
 * applicants, the flags and the section list, which viewDidLoad and every table callback read, so
 * setup is needed before the view loads. viewDidLoad builds the widgets with absolute geometry and
 * fills in the project's details. Rows are HVFavouritesRow cells reused by the table and filled
 * from HVApplicantsLogic. Row buttons open the map, messages or a profile, or start a hire. A hire
 * passes through two alerts and optionally the agreement sheet before a request is sent. The
 * delegate hears of a hire or a deletion only from the request's completion.
 */
#include "projects/HVApplicantsViewController.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "app/AgreementTexts.h"
#include "app/HVBooking.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVUser.h"
#include "app/requests/HVProjectRequests.h"
#include "app/requests/HVScreenRequests.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/system/DateFunctions.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollIndicator.h"
#include "platform/widgets/TableView.h"
#include "projects/HVAgreementSheet.h"

namespace {

// Heights of the fixed bands: the top bar with the title and back button, the project details, and
// the delete button at the bottom.
constexpr int kTopBarHeight = 70;
constexpr int kDescriptionHeight = 130;
constexpr int kDeleteHeight = 50;

// Takes seconds since 1970 and formats them in the long date style.
QString longDate(double seconds) {
  return halvery::DateFunctions::formatDateStyle(seconds, halvery::DateFunctions::DateStyle::Long);
}

}  // namespace

HVApplicantsViewController::HVApplicantsViewController(HVContext& context, QWidget* parent)
    : HVViewController(context, parent) {}

HVApplicantsViewController::~HVApplicantsViewController() = default;

void HVApplicantsViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  // The factory makes a bare screen; it shows nothing useful until setupWithBooking has been
  // called on it.
  storyboard.registerScreen(kIdentifier, [](HVContext& c) { return new HVApplicantsViewController(c); });
}

void HVApplicantsViewController::setupWithBooking(std::shared_ptr<HVBooking> booking, bool allowHiring,
                                                  bool allowDeleting, bool showApplicants,
                                                  bool showDemanderAndProvider,
                                                  HVApplicantsViewControllerDelegate* delegate) {
  m_delegate.set(delegate);
  m_allowHiring = allowHiring;
  m_allowDeleting = allowDeleting;
  m_showApplicants = showApplicants;
  m_showDemanderAndProvider = showDemanderAndProvider;
  m_booking = std::move(booking);
  m_applicants =
      m_booking && m_booking->applicants ? *m_booking->applicants : QList<std::shared_ptr<HVUser>>();
  // Whether there is a provider section is decided here, once, from the booking as it is at setup.
  m_sections = HVApplicantsLogic::sections(m_booking && m_booking->provider, m_showApplicants,
                                           m_showDemanderAndProvider);
}

std::shared_ptr<HVUser> HVApplicantsViewController::me() const {
  HVLoginModel* session = loginModel();
  // Null when no one is signed in. Distances are then left out, and hireApplicant and
  // deleteBooking send nothing.
  return session && session->loggedIn() ? session->loggedInUser() : nullptr;
}

// ----- the scene

void HVApplicantsViewController::buildScene() {
  // All geometry below is absolute and is taken from the size at build time.
  const int w = width();
  const int h = height();
  auto* background = new halvery::ImageView(this);
  background->setGeometry(rect());
  background->setImageNamed(QStringLiteral("Map-BKG"));

  m_titleLabel = new QLabel(QStringLiteral("Applicants"), this);
  m_titleLabel->setGeometry(60, 20, w - 120, 48);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));

  m_backButton = halvery::makeIconButton(this, QStringLiteral("Back-Button"), QStringLiteral("Back"),
                                         QRect(5, 25, 40, 40));
  connect(m_backButton, &QPushButton::clicked, this, [this] { backPressed(); });

  m_descriptionContainer = new QWidget(this);
  m_descriptionContainer->setGeometry(0, kTopBarHeight, w, kDescriptionHeight);
  m_descriptionContainer->setAttribute(Qt::WA_StyledBackground);
  const QString dark = QStringLiteral("color: #222222; background: transparent;");
  // A long title is set smaller, then cut short, beside the date.
  auto* bookingTitle = new halvery::ElidedLabel(m_descriptionContainer);
  bookingTitle->setSmallestPixelSize(14);
  m_bookingTitleLabel = bookingTitle;
  m_bookingTitleLabel->setGeometry(10, 5, w - 110, 28);
  m_bookingTitleLabel->setFont(halvery::appFont(0, 18));
  m_bookingTitleLabel->setStyleSheet(dark);
  m_bookingDateLabel = new QLabel(m_descriptionContainer);
  // The date takes the right 100 pixels, which is why the title is only w - 110 wide.
  m_bookingDateLabel->setGeometry(w - 100, 5, 90, 28);
  m_bookingDateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_bookingDateLabel->setStyleSheet(dark);
  m_bookingDescriptionView = new QTextEdit(m_descriptionContainer);
  // The description fills the gap between the title, which ends at 33, and the budget, which
  // starts at 100.
  m_bookingDescriptionView->setGeometry(5, 33, w - 10, 65);
  m_bookingDescriptionView->setReadOnly(true);
  m_bookingDescriptionView->setFrameShape(QFrame::NoFrame);
  m_bookingDescriptionView->setStyleSheet(
      QStringLiteral("QTextEdit { background: transparent; color: #333333; }"));
  halvery::scrollLikeAPhone(m_bookingDescriptionView);
  m_budgetLabel = new QLabel(m_descriptionContainer);
  m_budgetLabel->setGeometry(10, 100, w - 20, 25);
  m_budgetLabel->setStyleSheet(dark);

  // The list runs from below the details to the bottom; viewDidLoad shortens it to end above the
  // delete button when deleting is allowed.
  const int listTop = kTopBarHeight + kDescriptionHeight;
  m_applicantsTableView = new halvery::TableView(this);
  m_applicantsTableView->setGeometry(0, listTop, w, h - listTop);
  m_applicantsTableView->setRowHeight(HVApplicantsLogic::kRowHeight);
  // The table pulls everything through these callbacks. All of them read m_sections and
  // m_applicants, so those must be set before reloadData.
  m_applicantsTableView->numberOfSections = [this] { return static_cast<int>(m_sections.size()); };
  m_applicantsTableView->numberOfRowsInSection = [this](int section) {
    return HVApplicantsLogic::rowsIn(sectionAt(section), m_applicants);
  };
  m_applicantsTableView->cellForRowAtIndexPath =
      [this](halvery::TableView* table, const halvery::IndexPath& path) { return cellForRow(table, path); };
  m_applicantsTableView->didSelectRowAtIndexPath =
      [this](halvery::TableView*, const halvery::IndexPath& path) { didSelectRow(path); };
  m_applicantsTableView->heightForHeaderInSection = [](halvery::TableView*, int) {
    return HVApplicantsLogic::kHeaderHeight;
  };
  m_applicantsTableView->viewForHeaderInSection = [this](halvery::TableView*, int section) {
    return headerForSection(section);
  };

  m_deleteBookingButton = new QPushButton(QStringLiteral("DELETE PROJECT"), this);
  m_deleteBookingButton->setGeometry(0, h - kDeleteHeight, w, kDeleteHeight);
  m_deleteBookingButton->setFont(halvery::appFont(0, 16));
  m_deleteBookingButton->setCursor(Qt::PointingHandCursor);
  m_deleteBookingButton->setStyleSheet(
      QStringLiteral("QPushButton { background: #c0392b; color: white; border: none; }"));
  connect(m_deleteBookingButton, &QPushButton::clicked, this, [this] { deleteBookingPressed(); });

  // The sheet covers everything below the top bar, so the back button stays usable. It has no
  // cancel button, so back is the only way to close it.
  m_icaView = new HVAgreementSheet(this, false);
  m_icaView->setGeometry(0, kTopBarHeight, w, h - kTopBarHeight);
  connect(m_icaView, &HVAgreementSheet::agreePressed, this, [this] { icaAgreePressed(); });
}

void HVApplicantsViewController::viewDidLoad() {
  buildScene();
  HVViewController::viewDidLoad();
  m_dateFormatter = std::make_unique<halvery::DateFormatter>(QStringLiteral("MM/dd/YYYY"));
  m_descriptionContainer->setStyleSheet(QStringLiteral("background: white;"));
  m_titleLabel->setFont(halvery::appFont(5, 18));
  // The date, description and budget share one 14-pixel font; the title keeps its own.
  for (QWidget* view :
       {static_cast<QWidget*>(m_bookingDateLabel), static_cast<QWidget*>(m_bookingDescriptionView),
        static_cast<QWidget*>(m_budgetLabel)})
    view->setFont(halvery::appFont(0, 14));

  if (m_booking) {
    m_bookingTitleLabel->setText(m_booking->title);
    // A booking without a creation date shows an empty date.
    m_bookingDateLabel->setText(
        m_booking->dateCreated ? m_dateFormatter->stringFromDate(*m_booking->dateCreated) : QString());
    m_bookingDescriptionView->setPlainText(m_booking->bookingDescription);
    // A budget of 250 reads "Budget: $250".
    m_budgetLabel->setText(QStringLiteral("Budget: $%1").arg(m_booking->budget));
  }
  if (m_showApplicants) {
    // Applicants' distances are set here, once, against the viewer; fillRow fills in any that are
    // missing or 0, such as the parties'.
    if (const std::shared_ptr<HVUser> viewer = me()) {
      for (const auto& applicant : m_applicants) {
        if (applicant) applicant->setDistanceFromWithUser(*viewer);
      }
    }
  } else {
    // Without applicants, the screen shows the project alone and is titled to match.
    m_titleLabel->setText(QStringLiteral("Project"));
  }
  if (!m_allowDeleting) {
    m_deleteBookingButton->hide();
  } else {
    // Ends the list where the delete button begins. With h=600, the button sits at 550 and the
    // list starts at 200, so the list is 350 high. When the button is hidden, the list keeps its
    // full height.
    m_applicantsTableView->resize(width(), m_deleteBookingButton->y() - m_applicantsTableView->y());
  }
  m_applicantsTableView->reloadData();
  // The base's overlays lie above the list and the sheet.
  if (progressAnimationView()) progressAnimationView()->raise();
  if (mapContainer()) mapContainer()->raise();
}

// ----- rows

HVApplicantsLogic::Section HVApplicantsViewController::sectionAt(int section) const {
  // A section index out of range falls back to Applicants, which matches headerTitle's default.
  return m_sections.value(section, HVApplicantsLogic::Section::Applicants);
}

std::shared_ptr<HVUser> HVApplicantsViewController::personAt(const halvery::IndexPath& path) const {
  // The section is checked here; HVApplicantsLogic::personAt checks the row.
  if (!m_booking || path.section < 0 || path.section >= m_sections.size()) return nullptr;
  return HVApplicantsLogic::personAt(*m_booking, m_applicants, m_sections[path.section], path.row);
}

QWidget* HVApplicantsViewController::headerForSection(int section) const {
  // Builds a new parentless header on each call, sized to the row width.
  auto* header = new QWidget;
  header->resize(HVFavouritesRow::kRowWidth, HVApplicantsLogic::kHeaderHeight);
  header->setAttribute(Qt::WA_StyledBackground);
  header->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.3);"));
  auto* label = new QLabel(HVApplicantsLogic::headerTitle(sectionAt(section)), header);
  label->setGeometry(5, 0, HVFavouritesRow::kRowWidth - 10, HVApplicantsLogic::kHeaderHeight);
  label->setFont(halvery::appFont(5, 16));
  label->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));
  return header;
}

QWidget* HVApplicantsViewController::cellForRow(halvery::TableView* table, const halvery::IndexPath& path) {
  // Takes a cell the table hands back for reuse; otherwise it creates one from the storyboard and
  // registers its widget for reuse.
  HVFavouritesRow* cell = nullptr;
  if (QWidget* reused = table->dequeueReusableCellWithIdentifier(kCellIdentifier))
    cell = dynamic_cast<HVFavouritesRow*>(reused);
  if (!cell) {
    cell = storyboard() ? storyboard()->instantiate<HVFavouritesRow>(QStringLiteral("HVFavouritesCell"))
                        : nullptr;
    // Without a storyboard or a created cell, the table gets null for this row.
    if (!cell) return nullptr;
    cell->rowWidget()->setParent(table->viewport());
    cell->rowWidget()->resize(HVFavouritesRow::kRowWidth, HVFavouritesRow::kRowHeight);
    table->setReuseIdentifier(cell->rowWidget(), kCellIdentifier);
    // The controller receives this row's button presses through the cell's delegate.
    cell->setDelegate(this);
  }
  // Every row is filled on every call, whether the cell is new or reused.
  fillRow(cell, personAt(path));
  return cell->rowWidget();
}

void HVApplicantsViewController::fillRow(HVFavouritesRow* cell, const std::shared_ptr<HVUser>& person) {
  // A row with no person is cleared in full, so a reused cell shows nothing of its previous
  // person.
  if (!person) {
    cell->setAttributedTitleWithNameString(QString(), QString());
    cell->descriptionLabel()->clear();
    cell->setHireHidden(true);
    cell->setHireAndMessageHidden(true);
    cell->setNumberOfDollarSigns(0, 0, false);
    cell->showPictureOfUser(nullptr);
    return;
  }
  const std::shared_ptr<HVUser> viewer = me();
  // An unset distance, or one of 0, is worked out against the viewer on each fill.
  if (viewer && person->distanceFrom.value_or(0) == 0) person->setDistanceFromWithUser(*viewer);
  cell->setAttributedTitleWithNameString(person->fullName,
                                         HVApplicantsLogic::addressLine(*person, viewer != nullptr));
  cell->descriptionLabel()->setText(HVApplicantsLogic::descriptionOf(*person));

  const std::shared_ptr<HVUser> demander = m_booking ? m_booking->demander() : nullptr;
  const std::shared_ptr<HVUser> provider = m_booking ? m_booking->provider : nullptr;
  // Both column states on every fill: a reused row keeps nothing of its last person.
  if (viewer && person->userID == viewer->userID) {
    // The viewer's own row offers neither hiring nor messaging.
    cell->setHireHidden(true);
    cell->setHireAndMessageHidden(true);
  } else if ((demander && person->userID == demander->userID) ||
             (provider && person->userID == provider->userID)) {
    // The demander and the provider can be messaged but never hired.
    cell->setHireAndMessageHidden(false);
    cell->setHireHidden(true);
  } else {
    cell->setHireAndMessageHidden(false);
    // Any other applicant can be messaged, and can be hired only if setup allowed hiring.
    cell->setHireHidden(!m_allowHiring);
  }
  HVLoginModel* session = loginModel();
  // With no login model, the LinkedIn mark is off.
  cell->setNumberOfDollarSigns(person->numberOfDollarSigns, person->userBadge,
                               session && session->isUserConnectedOnLinkedIn(*person));
  cell->showPictureOfUser(person);
}

std::shared_ptr<HVUser> HVApplicantsViewController::personOfCell(HVFavouritesRow* cell) const {
  if (!cell) return nullptr;
  bool found = false;
  // The path is looked up at press time, because a reused cell may now show someone other than the
  // person it was built for.
  const halvery::IndexPath path = m_applicantsTableView->indexPathForCell(cell->rowWidget(), &found);
  return found ? personAt(path) : nullptr;
}

void HVApplicantsViewController::didSelectRow(const halvery::IndexPath& path) {
  // Only applicants open their profile; the parties' rows do nothing.
  if (sectionAt(path.section) != HVApplicantsLogic::Section::Applicants) return;
  const std::shared_ptr<HVUser> applicant = personAt(path);
  if (!applicant) return;
  // The screen is made by identifier. If it is not an HVProfileScreen, it is still pushed, just
  // without a user.
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVProfileViewController"));
  if (!screen) return;
  if (auto* profile = dynamic_cast<HVProfileScreen*>(screen)) profile->setUserProfile(applicant);
  navigationController()->pushViewController(screen, true);
}

// ----- row buttons

void HVApplicantsViewController::favouritesCellLocationPressed(HVFavouritesRow* cell) {
  // Cells whose row is no longer found, or has no person, show no map.
  if (const std::shared_ptr<HVUser> person = personOfCell(cell)) showMapWithUser(person);
}

void HVApplicantsViewController::hideMapViewPressed() {
  hideMap();
}

void HVApplicantsViewController::favouritesCellMessagePressed(HVFavouritesRow* cell) {
  const std::shared_ptr<HVUser> person = personOfCell(cell);
  if (!person) return;
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVMessageViewController"));
  if (!screen) return;
  // As with the profile, a screen that is not an HVMessageScreen is pushed without being set up.
  if (auto* messages = dynamic_cast<HVMessageScreen*>(screen)) messages->setupWithUser(person);
  navigationController()->pushViewController(screen, true);
}

void HVApplicantsViewController::favouritesCellTapped(HVFavouritesRow*) {}

void HVApplicantsViewController::favouritesCellBookPressed(HVFavouritesRow* cell) {
  if (!cell) return;
  bool found = false;
  const halvery::IndexPath path = m_applicantsTableView->indexPathForCell(cell->rowWidget(), &found);
  // Hiring is offered on applicant rows only.
  if (!found || sectionAt(path.section) != HVApplicantsLogic::Section::Applicants) return;
  if (const std::shared_ptr<HVUser> applicant = personAt(path)) confirmHire(applicant);
}

void HVApplicantsViewController::confirmHire(const std::shared_ptr<HVUser>& applicant) {
  // Held weakly and locked only when the answer comes. If the applicant has gone by then,
  // hireApplicant gets null and sends nothing.
  m_applicantToHire = applicant;
  auto* hire = new halvery::AlertView(QString(), QStringLiteral("Hire %1?").arg(applicant->fullName), nullptr,
                                      QStringLiteral("Cancel"), {QStringLiteral("Hire")}, this);
  // The action is chosen by button title, not by index, so Cancel and any other index do nothing.
  hire->setClickHandler(this, [this, hire](qint64 index) {
    if (hire->buttonTitleAtIndex(index) != QLatin1StringView("Hire")) return;
    auto* agreement =
        new halvery::AlertView(QString(), QStringLiteral("Send an independent contracter agreement"), nullptr,
                               QStringLiteral("Don't Send"), {QStringLiteral("Send")}, this);
    // Send shows the agreement sheet and waits for its agree button; Don't Send hires at once
    // without an agreement.
    agreement->setClickHandler(this, [this, agreement](qint64 answer) {
      const QString title = agreement->buttonTitleAtIndex(answer);
      if (title == QLatin1StringView("Send")) {
        showICAView();
      } else if (title == QLatin1StringView("Don't Send")) {
        hireApplicant(m_applicantToHire.lock(), false);
      }
    });
    agreement->show();
  });
  hire->show();
}

// ----- the agreement sheet

void HVApplicantsViewController::showICAView() {
  const std::shared_ptr<HVUser> viewer = me();
  const double today = halvery::DateFunctions::nowSeconds();
  // A booking without a due date leaves the due date blank in the agreement.
  const QString due = m_booking && m_booking->dueDate
                          ? longDate(halvery::DateFunctions::secondsSince1970(*m_booking->dueDate))
                          : QString();
  // The consultant is not known yet: the applicant signs when accepting.
  m_icaView->setAgreementText(icaStringWithCreationDate(
      longDate(today), viewer ? viewer->fullName : QString(), QString(),
      m_booking ? m_booking->bookingDescription : QString(),
      QString::number(m_booking ? m_booking->budget : 0), due, QStringLiteral("Two Weeks")));
  // The sheet fades in over kFadeMs; back fades it out again.
  m_icaView->showSheet();
}

void HVApplicantsViewController::hideICAView() {
  m_icaView->hideSheet();
}

void HVApplicantsViewController::icaAgreePressed() {
  // The sheet stays up while the hire is sent; the delegate pops the screen.
  hireApplicant(m_applicantToHire.lock(), true);
}

void HVApplicantsViewController::backPressed() {
  // While the sheet is shown or fading, back hides it and does not leave the screen.
  if (m_icaView->isShown()) {
    hideICAView();
  } else if (navigationController()) {
    navigationController()->popViewControllerAnimated(true);
  }
}

// ----- hiring and deleting

void HVApplicantsViewController::hireApplicant(const std::shared_ptr<HVUser>& applicant, bool sendICA) {
  const std::shared_ptr<HVUser> viewer = me();
  // Nothing is sent unless there is an applicant, a viewer, a booking and a request handler.
  if (!applicant || !viewer || !m_booking || !context().handler) return;
  // The booking is captured here, so the completion reports the booking the hire was sent for even
  // if m_booking changes in the meantime.
  const std::shared_ptr<HVBooking> booking = m_booking;
  sendShowingProgress(*this, HVBookingHireApplicant{booking->bookingID, applicant->userID, sendICA},
                      [applicant, booking](HVApplicantsViewController& self, HVNoResult) {
                        // The delegate is told only inside the completion, never at the moment the
                        // request is sent.
                        if (auto* d = self.delegate())
                          d->applicantsViewControllerDidChooseApplicant(&self, applicant, booking);
                      });
}

void HVApplicantsViewController::deleteBookingPressed() {
  auto* alert =
      new halvery::AlertView(QString(), QStringLiteral("Are you sure you want to delete this project?"),
                             nullptr, QStringLiteral("Cancel"), {QStringLiteral("Delete")}, this);
  alert->setClickHandler(this, [this, alert](qint64 index) {
    // Passes the booking held at the moment of the answer; deleteBooking checks it again for null.
    if (alert->buttonTitleAtIndex(index) == QLatin1StringView("Delete")) deleteBooking(m_booking);
  });
  alert->show();
}

void HVApplicantsViewController::deleteBooking(const std::shared_ptr<HVBooking>& booking) {
  const std::shared_ptr<HVUser> viewer = me();
  // A null booking, no viewer or no handler means no request is sent.
  if (!booking || !viewer || !context().handler) return;
  sendShowingProgress(*this, HVBookingDestroy{booking->bookingID},
                      [booking](HVApplicantsViewController& self, HVNoResult) {
                        // The booking reported is the one captured when the request was sent.
                        if (auto* d = self.delegate())
                          d->applicantsViewControllerDidDeleteBooking(&self, booking);
                      });
}
