/*
 * Builds a fixed 300 by 330 popup centred on its owner screen, holding three text fields, a wheel
 * picker that stands in for the keyboard on the account type field, and Cancel and Continue
 * buttons whose clicks are re-emitted as the popup's own signals. The picker panel and the field
 * toolbar are children of the owner, while the FormNavigator that drives Previous, Next and Done
 * belongs to the popup and asks it, through two callbacks, which field is editing and how to end
 * editing. Visibility is an alpha value: the popup starts at zero, showPopup fades it to one, and
 * hidePopup ends editing, fades to zero and only then empties the fields.
 */
#include "projects/HVBankInfoView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/Colours.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/FormNavigator.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ViewAlpha.h"
#include "projects/HVBookingsLogic.h"

namespace {

// QColor::name gives #rrggbb, so any alpha in the colour passed in is dropped.
QString buttonStyle(const QColor& background) {
  return QStringLiteral("QPushButton { background: %1; color: white; border: none; }").arg(background.name());
}

}  // namespace

HVBankInfoView::HVBankInfoView(QWidget* owner) : QWidget(owner) {
  // The owner must already have its final size, since the centre is worked out once here; for a
  // 375 wide owner, x is (375 - 300) / 2 = 37 in integer division.
  setGeometry((owner->width() - kWidth) / 2, (owner->height() - kHeight) / 2, kWidth, kHeight);
  m_background = new halvery::ImageView(this);
  // Inside the border: the popup shows the same picture as the screen behind it, and only its edge
  // tells the two apart.
  m_background->setGeometry(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
  m_background->setImageNamed(QStringLiteral("Map-BKG"));
  m_background->setAttribute(Qt::WA_TransparentForMouseEvents);
  setStyleSheet(
      QStringLiteral("HVBankInfoView { background: #f4f7f5; border: %1px solid #9fb3a7; }").arg(kBorder));
  setAttribute(Qt::WA_StyledBackground);

  m_titleLabel = new QLabel(QStringLiteral("Bank Account"), this);
  m_titleLabel->setGeometry(10, 10, kWidth - 20, 30);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setFont(halvery::appFont(0, 20));
  m_titleLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));
  m_bodyLabel = new QLabel(
      QStringLiteral("Before you accept your first project, tell us where to send your pay. "
                     "Payments are released to this account when the client marks the work complete."),
      this);
  m_bodyLabel->setGeometry(15, 42, kWidth - 30, 70);
  m_bodyLabel->setWordWrap(true);
  m_bodyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_bodyLabel->setFont(halvery::appFont(1, 13));
  m_bodyLabel->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));

  // Fields are 40 tall at y 120, 170 and 220, leaving 10 between them, and the body text above
  // ends at 112.
  m_accountNumberField = makeField(QStringLiteral("Account Number"), 120);
  m_routingNumberField = makeField(QStringLiteral("Routing Number"), 170);
  m_accountTypeField = makeField(QStringLiteral("Account Type"), 220);

  m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  // Each button is (300 - 40) / 2 = 130 wide: Cancel spans 15 to 145 and Continue 155 to 285,
  // giving 15 at each side and 10 between, and both sit 15 above the bottom edge at y 275.
  m_cancelButton->setGeometry(15, kHeight - 55, (kWidth - 40) / 2, 40);
  m_cancelButton->setFont(halvery::appFont(0, 16));
  m_cancelButton->setStyleSheet(buttonStyle(QColor(0x55, 0x55, 0x55)));
  m_continueButton = new QPushButton(QStringLiteral("Continue"), this);
  m_continueButton->setGeometry(25 + (kWidth - 40) / 2, kHeight - 55, (kWidth - 40) / 2, 40);
  m_continueButton->setFont(halvery::appFont(0, 16));
  m_continueButton->setStyleSheet(buttonStyle(halveryGreenColourWithAlpha(1.0)));
  for (QPushButton* button : {m_cancelButton, m_continueButton}) button->setCursor(Qt::PointingHandCursor);
  connect(m_continueButton, &QPushButton::clicked, this, &HVBankInfoView::continuePressed);
  connect(m_cancelButton, &QPushButton::clicked, this, &HVBankInfoView::cancelPressed);

  // The picker and the bar show at the bottom of the screen, over everything.
  m_pickerView = new QWidget(owner);
  // Parented to the owner rather than to the popup, so the panel is not clipped to the popup's 300
  // by 330 box; its width is taken from the owner once, here.
  m_pickerView->resize(owner->width(), kPickerHeight);
  m_pickerView->setAttribute(Qt::WA_StyledBackground);
  m_pickerView->setStyleSheet(QStringLiteral("background: #f7f8f7;"));
  m_accountTypePicker = new halvery::PickerView(m_pickerView);
  m_accountTypePicker->setGeometry(0, 0, owner->width(), kPickerHeight);
  m_accountTypePicker->setAccessibleName(QStringLiteral("Account Type"));
  // Row count and titles come from HVBookingsLogic, the same source pickerDidSelectRow writes into
  // the field, so the field always shows one of the wheel's titles.
  m_accountTypePicker->numberOfRows = [] { return HVBookingsLogic::kAccountTypeRows; };
  m_accountTypePicker->titleForRow = [](int row) {
    return halvery::PickerRowTitle{HVBookingsLogic::accountTypeTitleForRow(row), halvery::appFont(0, 18),
                                   QColor(0x1f, 0x2a, 0x24)};
  };
  m_accountTypePicker->didSelectRow = [this](int row) { pickerDidSelectRow(row); };
  const QList<QWidget*> fields{m_accountNumberField, m_routingNumberField, m_accountTypeField};
  // The bar shows at the bottom of the screen; what it runs goes with the popup.
  m_navigator =
      new halvery::FormNavigator(owner, {[this] { return editingField(); }, [this] { endEditing(); }}, this);
  m_navigator->setChains({fields});
  m_navigator->addInputs(fields);
  m_toolbar = m_navigator->toolbar();
  // Editing the account type field shows the wheel panel in place of the keyboard.
  halvery::Keyboard::setInputView(m_accountTypeField, m_pickerView);

  // Starts invisible, so isShown is false until showPopup runs.
  halvery::setViewAlpha(this, 0.0);
}

HVBankInfoView::~HVBankInfoView() = default;

halvery::TextField* HVBankInfoView::makeField(const QString& placeholder, int y) {
  auto* field = new halvery::TextField(this);
  field->setGeometry(15, y, kWidth - 30, 40);
  field->setPlaceholderText(placeholder);
  field->setAccessibleName(placeholder);
  field->setFont(halvery::appFont(0, 14));
  field->setStyleSheet(
      QStringLiteral("halvery--TextField { background: rgba(255,255,255,0.3); border: 1px solid white; "
                     "color: #1f2a24; padding: 0; }"));
  field->setLeftPadding(10);
  field->setDelegate(this);
  return field;
}

void HVBankInfoView::showPopup() {
  // Raised first so the popup lies above siblings the owner added after it.
  raise();
  halvery::animateViewAlpha(this, 1.0, kFadeMs);
}

void HVBankInfoView::hidePopup() {
  // Editing ends before the fade begins, so no field keeps focus while the popup disappears.
  donePressed();
  // Guards against the popup being deleted during the fade, before the callback runs.
  QPointer<HVBankInfoView> self(this);
  halvery::animateViewAlpha(this, 0.0, kFadeMs, [self] {
    // A show that came meanwhile keeps what is typed.
    if (self && halvery::viewAlpha(self) == 0.0) self->clearFields();
  });
}

bool HVBankInfoView::isShown() const {
  // Any alpha above zero counts as shown.
  return halvery::viewAlpha(this) > 0.0;
}

void HVBankInfoView::clearFields() {
  m_routingNumberField->clear();
  m_accountTypeField->clear();
  m_accountNumberField->clear();
}

void HVBankInfoView::pickerDidSelectRow(int row) {
  // Besides clearFields, this is the only way text reaches the account type field, since typing
  // into it is refused.
  m_accountTypeField->setText(HVBookingsLogic::accountTypeTitleForRow(row));
}

void HVBankInfoView::textFieldDidBeginEditing(halvery::TextField* field) {
  // The wheel already rests on a row, which turning to it again would not report.
  if (field == m_accountTypeField && field->text().isEmpty())
    pickerDidSelectRow(m_accountTypePicker->selectedRow());
  emit fieldBeganEditing(field);
}

bool HVBankInfoView::textFieldShouldChangeCharacters(halvery::TextField* field, int, int, const QString&) {
  // The account type comes from the wheel only.
  return field != m_accountTypeField;
}

bool HVBankInfoView::textFieldShouldReturn(halvery::TextField* field) {
  // Return ends editing of that field instead of moving on to the next one.
  field->resignFirstResponder();
  return true;
}

QWidget* HVBankInfoView::editingField() const {
  // Returns the first field found editing, in form order, or null when none is.
  for (halvery::TextField* field : {m_accountNumberField, m_routingNumberField, m_accountTypeField}) {
    if (field->isEditing()) return field;
  }
  return nullptr;
}

void HVBankInfoView::endEditing() {
  for (halvery::TextField* field : {m_accountNumberField, m_routingNumberField, m_accountTypeField}) {
    if (field->isEditing()) field->resignFirstResponder();
  }
}

void HVBankInfoView::nextPressed() {
  // Next, Previous and Done only forward to the navigator, which holds the field chain set in the
  // constructor.
  m_navigator->next();
}

void HVBankInfoView::previousPressed() {
  m_navigator->previous();
}

void HVBankInfoView::donePressed() {
  m_navigator->done();
}
