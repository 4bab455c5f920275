#pragma once
// The detail screen of one project: its title, date, description and budget
// above its demander, its provider and its applicants as talent rows. From a
// row one opens an applicant's profile, sees a person on the map, messages
// them, or hires an applicant with or without the consulting agreement; the
// demander deletes a project nobody has accepted. Hires and deletions go to
// the delegate (the projects screen), which pops this screen.

#include <QList>

#include <memory>

#include "app/HVScreenInterfaces.h"
#include "app/HVViewController.h"
#include "platform/system/WeakDelegate.h"
#include "projects/HVApplicantsLogic.h"

class HVAgreementSheet;
class QLabel;
class QPushButton;
class QTextEdit;

namespace halvery {
class DateFormatter;
class Storyboard;
class TableView;
struct IndexPath;
}  // namespace halvery

class HVApplicantsViewController : public HVViewController,
                                   public HVApplicantsScreen,
                                   public HVFavouritesCellDelegate {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("HVApplicantsViewController");
  static inline const QString kCellIdentifier = QStringLiteral("identifier");

  explicit HVApplicantsViewController(HVContext& context, QWidget* parent = nullptr);
  ~HVApplicantsViewController() override;

  static void registerInStoryboard(halvery::Storyboard& storyboard);

  // HVApplicantsScreen: before the view loads.
  void setupWithBooking(std::shared_ptr<HVBooking> booking, bool allowHiring, bool allowDeleting,
                        bool showApplicants, bool showDemanderAndProvider,
                        HVApplicantsViewControllerDelegate* delegate) override;

  void viewDidLoad() override;
  // No home menu.
  void layoutHomeMenu() override {}

  // HVFavouritesCellDelegate
  void favouritesCellBookPressed(HVFavouritesRow* cell) override;
  void favouritesCellLocationPressed(HVFavouritesRow* cell) override;
  void favouritesCellMessagePressed(HVFavouritesRow* cell) override;
  void favouritesCellTapped(HVFavouritesRow* cell) override;

  void hireApplicant(const std::shared_ptr<HVUser>& applicant, bool sendICA);
  void deleteBooking(const std::shared_ptr<HVBooking>& booking);
  void showICAView();
  void hideICAView();

  // Actions of the scene.
  void backPressed();
  void deleteBookingPressed();
  void icaAgreePressed();
  void hideMapViewPressed();

  const std::shared_ptr<HVBooking>& applicantBooking() const { return m_booking; }
  const QList<std::shared_ptr<HVUser>>& applicants() const { return m_applicants; }
  bool allowHiring() const { return m_allowHiring; }
  bool allowDeleting() const { return m_allowDeleting; }
  bool showApplicants() const { return m_showApplicants; }
  bool showDemanderAndProvider() const { return m_showDemanderAndProvider; }
  HVApplicantsViewControllerDelegate* delegate() const { return m_delegate.get(); }
  // The sections of the list, in order.
  const QList<HVApplicantsLogic::Section>& sections() const { return m_sections; }
  // The person a row shows, or null.
  std::shared_ptr<HVUser> personAt(const halvery::IndexPath& path) const;
  std::shared_ptr<HVUser> personOfCell(HVFavouritesRow* cell) const;

  QLabel* titleLabel() const { return m_titleLabel; }
  QPushButton* backButton() const { return m_backButton; }
  QWidget* bookingDescriptionContainerView() const { return m_descriptionContainer; }
  QLabel* bookingTitleLabel() const { return m_bookingTitleLabel; }
  QLabel* bookingDateLabel() const { return m_bookingDateLabel; }
  QTextEdit* bookingDescriptionView() const { return m_bookingDescriptionView; }
  QLabel* budgetLabel() const { return m_budgetLabel; }
  halvery::TableView* applicantsTableView() const { return m_applicantsTableView; }
  QPushButton* deleteBookingButton() const { return m_deleteBookingButton; }
  HVAgreementSheet* icaView() const { return m_icaView; }

 private:
  void buildScene();
  QWidget* cellForRow(halvery::TableView* table, const halvery::IndexPath& path);
  QWidget* headerForSection(int section) const;
  void fillRow(HVFavouritesRow* cell, const std::shared_ptr<HVUser>& person);
  void didSelectRow(const halvery::IndexPath& path);
  HVApplicantsLogic::Section sectionAt(int section) const;
  std::shared_ptr<HVUser> me() const;
  void confirmHire(const std::shared_ptr<HVUser>& applicant);

  halvery::WeakDelegate<HVApplicantsViewControllerDelegate> m_delegate;
  std::shared_ptr<HVBooking> m_booking;
  QList<std::shared_ptr<HVUser>> m_applicants;
  QList<HVApplicantsLogic::Section> m_sections;
  bool m_allowHiring = false;
  bool m_allowDeleting = false;
  bool m_showApplicants = false;
  bool m_showDemanderAndProvider = false;
  // The applicant chosen for hiring, while the alerts and the sheet ask.
  std::weak_ptr<HVUser> m_applicantToHire;
  std::unique_ptr<halvery::DateFormatter> m_dateFormatter;

  QLabel* m_titleLabel = nullptr;
  QPushButton* m_backButton = nullptr;
  QWidget* m_descriptionContainer = nullptr;
  QLabel* m_bookingTitleLabel = nullptr;
  QLabel* m_bookingDateLabel = nullptr;
  QTextEdit* m_bookingDescriptionView = nullptr;
  QLabel* m_budgetLabel = nullptr;
  halvery::TableView* m_applicantsTableView = nullptr;
  QPushButton* m_deleteBookingButton = nullptr;
  HVAgreementSheet* m_icaView = nullptr;
};
