#pragma once
// The hire form: a signed-in client hires one talent directly. The project
// step (title, amount, due date, description) slides over to the confirmation
// step (the charge notice, a card when none is on file, the consulting
// agreement choice); confirming, maybe through the agreement sheet, asks
// "Hire ...?" and hands the hire (with a new card's token) to the delegate,
// which sends it.

#include <memory>

#include "app/HVScreenInterfaces.h"
#include "platform/system/WeakDelegate.h"
#include "projects/HVBookingFormViewController.h"

class HVAgreementSheet;
class HVUser;
class QLabel;
class QPushButton;

namespace halvery {
class ImageView;
class ScrollView;
class Storyboard;
class TextView;
}  // namespace halvery

class HVCreateBookingViewController : public HVBookingFormViewController, public HVCreateBookingScreen {
  Q_OBJECT

 public:
  static constexpr int kConfirmationInsetReduction = 55;

  static void registerInStoryboard(halvery::Storyboard& storyboard);

  explicit HVCreateBookingViewController(HVContext& context, QWidget* parent = nullptr);
  ~HVCreateBookingViewController() override;

  // HVCreateBookingScreen
  void setDelegate(HVCreateBookingViewControllerDelegate* delegate) override { m_delegate.set(delegate); }
  void setupWithInfo(std::shared_ptr<HVUser> provider) override { m_userInfo = std::move(provider); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // --- actions ---
  void continuePressed();
  void backPressed() override;
  void confirmPressed();
  void sendICAPressed();
  void dontSendICAPressed();
  void icaAgreePressed();
  void icaCancelPressed();
  void showICAView();
  // Starts the hire: the progress overlay, the card token when a card is
  // asked for, then the delegate.
  void createBooking();

  QStringList validateStep1() const;
  QStringList validateStep2() const;

  // --- state ---
  int step() const { return m_step; }
  bool sendICA() const { return m_sendICA; }
  const std::shared_ptr<HVUser>& userInfo() const { return m_userInfo; }

  // --- views ---
  QWidget* step1View() const { return m_step1View; }
  QWidget* step2View() const { return m_step2View; }
  halvery::ScrollView* step1ScrollView() const { return m_step1ScrollView; }
  halvery::ScrollView* step2ScrollView() const { return m_step2ScrollView; }
  halvery::ImageView* profilePictureView() const { return m_profilePictureView; }
  QLabel* nameLabel() const { return m_nameLabel; }
  halvery::FormTextField* titleField() const { return m_titleField; }
  halvery::FormTextField* amountField() const { return m_amountField; }
  halvery::TextView* descriptionView() const { return m_descriptionView; }
  QPushButton* continueButton() const { return m_continueButton; }
  QLabel* infoTextView() const { return m_infoTextView; }
  QPushButton* confirmButton() const { return m_confirmButton; }
  QWidget* sendIcaView() const { return m_sendIcaView; }
  QPushButton* sendICAButton() const { return m_sendICAButton; }
  QPushButton* dontSendICAButton() const { return m_dontSendICAButton; }
  HVAgreementSheet* icaView() const { return m_icaView; }

 protected:
  QList<halvery::ScrollView*> formScrollViews() const override;
  int bottomInsetForKeyboard(halvery::ScrollView* scrollView, int keyboardHeight) const override;

 private:
  void buildStep1();
  void buildStep2();
  void buildICAView();
  void layOutStep2();
  void drawICAChoice();
  void showConfirmationAlert();
  void finishHire(const QString& token);
  std::int32_t amount() const;

  halvery::WeakDelegate<HVCreateBookingViewControllerDelegate> m_delegate;
  std::shared_ptr<HVUser> m_userInfo;
  int m_step = 0;
  bool m_sendICA = true;

  QWidget* m_step1View = nullptr;
  halvery::ScrollView* m_step1ScrollView = nullptr;
  halvery::ImageView* m_profilePictureView = nullptr;
  QLabel* m_nameLabel = nullptr;
  halvery::FormTextField* m_titleField = nullptr;
  halvery::FormTextField* m_amountField = nullptr;
  halvery::TextView* m_descriptionView = nullptr;
  QPushButton* m_continueButton = nullptr;
  QWidget* m_step2View = nullptr;
  halvery::ScrollView* m_step2ScrollView = nullptr;
  QWidget* m_infoView = nullptr;
  QLabel* m_infoTextView = nullptr;
  QPushButton* m_confirmButton = nullptr;
  QWidget* m_sendIcaView = nullptr;
  QPushButton* m_sendICAButton = nullptr;
  QPushButton* m_dontSendICAButton = nullptr;
  HVAgreementSheet* m_icaView = nullptr;
};
