#pragma once
// The post form: a signed-in client posts an open project that talent can
// apply to. The project panel (title, industry, budget, due date, skills, ZIP
// code, description) slides over to the confirmation panel (the charge notice
// and, when no card is on file, the card). Confirming makes the card's token,
// places the ZIP code, sends "booking/create" and hands the new project to
// the delegate.

#include <QList>

#include <memory>
#include <optional>

#include "app/HVScreenInterfaces.h"
#include "platform/maps/GeoCoordinate.h"
#include "platform/system/WeakDelegate.h"
#include "projects/HVBookingFormViewController.h"

class HVWorkCategory;
class QLabel;
class QPushButton;

namespace halvery {
class PickerView;
class ScrollView;
class Storyboard;
class TextView;
}  // namespace halvery

class HVPostBookingViewController : public HVBookingFormViewController, public HVPostBookingScreen {
  Q_OBJECT

 public:
  static void registerInStoryboard(halvery::Storyboard& storyboard);

  explicit HVPostBookingViewController(HVContext& context, QWidget* parent = nullptr);
  ~HVPostBookingViewController() override;

  // HVPostBookingScreen
  void setDelegate(HVPostBookingViewControllerDelegate* delegate) override { m_delegate.set(delegate); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // --- actions ---
  void continuePressed();
  void backPressed() override;
  void confirmBookingPressed();

  // --- steps ---
  QStringList validatePostBookingFields() const;
  QStringList validateCCFields() const;
  void showConfirmBookingFields();
  void hideConfirmBookingFields();
  void selectIndustryAtIndex(int index);
  // The position of the ZIP code's first place in the United States, or nothing.
  void geocodeZipString(const QString& zip,
                        std::function<void(std::optional<halvery::GeoCoordinate> location)> completion);
  // `token`: a new card's token, empty when the card on file pays.
  void postBookingWithLocation(halvery::GeoCoordinate location, const QString& token);

  // TextFieldDelegate
  void textFieldDidBeginEditing(halvery::TextField* field) override;
  bool textFieldShouldChangeCharacters(halvery::TextField* field, int start, int length,
                                       const QString& replacement) override;

  // --- state ---
  bool isShowingCCFieldsView() const { return m_isShowingCCFieldsView; }
  const std::shared_ptr<HVWorkCategory>& selectedIndustry() const { return m_selectedIndustry; }
  const QList<std::shared_ptr<HVWorkCategory>>& allIndustries() const { return m_allIndustries; }
  // The ten inputs: title, industry, budget, due date, skills, ZIP,
  // description, card number, CVC, expiry.
  QList<QWidget*> allFields() const;

  // --- views ---
  halvery::ScrollView* backgroundScrollView() const { return m_backgroundScrollView; }
  halvery::ScrollView* confirmBookingScrollView() const { return m_confirmBookingScrollView; }
  halvery::FormTextField* bookingTitleField() const { return m_bookingTitleField; }
  halvery::FormTextField* industryField() const { return m_industryField; }
  halvery::FormTextField* budgetField() const { return m_budgetField; }
  halvery::FormTextField* skillsField() const { return m_skillsField; }
  halvery::FormTextField* zipField() const { return m_zipField; }
  halvery::TextView* descriptionView() const { return m_descriptionView; }
  QPushButton* postButton() const { return m_postButton; }
  QLabel* ccInfoTextView() const { return m_ccInfoTextView; }
  QPushButton* confirmButton() const { return m_confirmButton; }
  halvery::PickerView* industryPicker() const { return m_industryPicker; }

 protected:
  QList<halvery::ScrollView*> formScrollViews() const override;

 private:
  void buildProjectPanel();
  void buildConfirmationPanel();
  void layOutConfirmationPanel();
  void failPost(const QString& message);

  halvery::WeakDelegate<HVPostBookingViewControllerDelegate> m_delegate;
  bool m_isShowingCCFieldsView = false;
  std::shared_ptr<HVWorkCategory> m_selectedIndustry;
  QList<std::shared_ptr<HVWorkCategory>> m_allIndustries;

  halvery::ScrollView* m_backgroundScrollView = nullptr;
  halvery::FormTextField* m_bookingTitleField = nullptr;
  halvery::FormTextField* m_industryField = nullptr;
  halvery::FormTextField* m_budgetField = nullptr;
  halvery::FormTextField* m_skillsField = nullptr;
  halvery::FormTextField* m_zipField = nullptr;
  halvery::TextView* m_descriptionView = nullptr;
  QPushButton* m_postButton = nullptr;
  halvery::ScrollView* m_confirmBookingScrollView = nullptr;
  QWidget* m_ccInfoView = nullptr;
  QLabel* m_ccInfoTextView = nullptr;
  QPushButton* m_confirmButton = nullptr;
  QWidget* m_industryPickerView = nullptr;
  halvery::PickerView* m_industryPicker = nullptr;
};
