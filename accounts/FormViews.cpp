/*
 * Factory functions and two small widget classes shared by the account and sign-up screens.
 * Buttons, fields and the scroll view come back styled and parented to the container given. Field
 * setup hands each field to a FormNavigator, and formFieldAccepts checks typing against the
 * field's input rule. The school selector comes from the storyboard by identifier and is used only
 * when it really is an HVSchoolSelectorView. ProfilePhotoButton draws through a child label that
 * switches between an HTML placeholder and a centre-cropped photo.
 */
#include "accounts/FormViews.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include "app/Colours.h"
#include "app/HVContext.h"
#include "app/HVScreenInterfaces.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/FormNavigator.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/ViewAlpha.h"

namespace accounts {

void MapBackgroundView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The pixmap is requested at the view's current size on each paint and drawn into the whole
  // rect.
  painter.drawPixmap(rect(), halvery::bundlePixmap(QStringLiteral("Map-BKG"), size()));
}

QPushButton* makeFormButton(QWidget* container, const QString& title, const QRect& frame, bool green) {
  auto* button = new QPushButton(title, container);
  button->setGeometry(frame);
  button->setFont(halvery::appFont(0, 16));
  button->setCursor(Qt::PointingHandCursor);
  // In the green style, pressing lowers the green to 80% opacity instead of changing the colour.
  button->setStyleSheet(green
                            ? QStringLiteral("QPushButton { background:%1; color:white; border:none; }"
                                             "QPushButton:pressed { background:%2; }")
                                  .arg(styleSheetColour(halveryGreenColourWithAlpha(1.0)),
                                       styleSheetColour(halveryGreenColourWithAlpha(0.8)))
                            : QStringLiteral("QPushButton { background:rgba(255,255,255,0.3); color:#1f2a24; "
                                             "border:1px solid white; }"));
  return button;
}

QPushButton* makeInfoButton(QWidget* container, const QRect& frame) {
  auto* button = new QPushButton(QStringLiteral("i"), container);
  button->setGeometry(frame);
  // With NoFocus, pressing the button does not take keyboard focus from a field being edited.
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setAccessibleName(QStringLiteral("More Information"));
  button->setFont(halvery::appFont(5, 14));
  // A radius of 11 turns the 22x22 frames the screens pass in into circles. %1 sets both the text
  // and the border colour.
  button->setStyleSheet(QStringLiteral("QPushButton { background:white; color:%1; border:1px solid %1; "
                                       "border-radius:11px; }")
                            .arg(halveryGreenColourWithAlpha(1.0).name()));
  return button;
}

halvery::ScrollView* makeFormScrollView(QWidget* container, const QRect& frame) {
  auto* scroll = new halvery::ScrollView(container);
  scroll->setGeometry(frame);
  // Bouncing is turned off, so the form stops at its ends.
  scroll->setBounces(false);
  return scroll;
}

QPushButton* makeBackButton(QWidget* screen) {
  return halvery::makeIconButton(screen, QStringLiteral("Back-Button"), QStringLiteral("Back"),
                                 QRect(5, 22, 40, 40));
}

QWidget* addSchoolSelector(HVContext& context, QWidget* screen, const QRect& frame,
                           HVSchoolSelectorDelegate* delegate) {
  // It comes from the search settings' library, by identifier.
  QWidget* view = context.storyboard().instantiateWithIdentifier(QStringLiteral("HVSchoolSelector"));
  auto* selector = dynamic_cast<HVSchoolSelectorView*>(view);
  // Any other view the storyboard returns is deleted. The caller then gets null, which
  // showSchoolSelector ignores.
  if (!selector) {
    delete view;
    return nullptr;
  }
  view->setParent(screen);
  view->setGeometry(frame);
  // The overlay starts at alpha 0 rather than hidden, already covering `frame`.
  halvery::setViewAlpha(view, 0.0);
  selector->setDelegate(delegate);
  return view;
}

void showSchoolSelector(QWidget* view) {
  // The cast fails for null or for any other view, so nothing happens in those cases.
  auto* selector = dynamic_cast<HVSchoolSelectorView*>(view);
  if (!selector) return;
  // Raised first, so the overlay draws above views added to the screen after it.
  view->raise();
  selector->showSelector();
}

halvery::FormTextField* makeFormField(QWidget* container, int tag, const QString& placeholder,
                                      halvery::TextFieldDelegate* delegate) {
  auto* field = new halvery::FormTextField(container);
  field->setTag(tag);
  field->setPlaceholderText(placeholder);
  // The placeholder doubles as the accessible name.
  field->setAccessibleName(placeholder);
  field->setDelegate(delegate);
  return field;
}

void setUpFormFields(const QList<halvery::FormTextField*>& fields, halvery::FormNavigator* navigator) {
  for (halvery::FormTextField* field : fields) {
    field->applyFormStyle(14);
    // Each field is added to the navigator on its own, after the shared 14-point style is applied.
    navigator->addInputs({field});
  }
}

void makeChoiceFields(std::initializer_list<halvery::FormTextField*> fields) {
  for (halvery::FormTextField* field : fields) {
    // Read-only blocks typed text but leaves the field focusable, so editing can still begin on
    // it.
    field->setReadOnly(true);
    field->setCursor(Qt::PointingHandCursor);
  }
}

bool formFieldAccepts(halvery::TextField* field, const QString& replacement) {
  auto* formField = qobject_cast<halvery::FormTextField*>(field);
  // A field that is not a FormTextField has no input rule, and any change to it is accepted.
  return !formField || halvery::acceptsReplacement(formField->inputRule(), replacement);
}

ProfilePhotoButton::ProfilePhotoButton(QWidget* parent, const EmptyTitle& emptyTitle)
    : QPushButton(parent), m_emptyTitle(emptyTitle) {
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("Profile Photo"));
  m_content = new QLabel(this);
  m_content->setObjectName(QStringLiteral("photoContent"));
  m_content->setAlignment(Qt::AlignCenter);
  m_content->setWordWrap(true);
  // The label ignores the mouse, so clicks on it reach the button underneath.
  m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
  showEmptyTitle();
}

void ProfilePhotoButton::showEmptyTitle() {
  m_showsPhoto = false;
  const QString family = halvery::appFont(0, 16).family().toHtmlEscaped();
  QString caption = m_emptyTitle.caption.toHtmlEscaped();
  // The caption is escaped before "\r" becomes <br>, so the break is the only markup that comes
  // from the caption.
  caption.replace(u'\r', QStringLiteral("<br>"));
  m_content->setPixmap(QPixmap());
  // A rich-text placeholder: a grey "+" above the lighter caption, both in the app font's family.
  m_content->setText(QStringLiteral("<div style=\"font-family:'%1'\"><span style=\"font-size:%2px; "
                                    "color:#555555\">+</span><br><span style=\"font-size:%3px; "
                                    "color:#aaaaaa\">%4</span></div>")
                         .arg(family)
                         .arg(m_emptyTitle.plusSize)
                         .arg(m_emptyTitle.captionSize)
                         .arg(caption));
}

void ProfilePhotoButton::showPhoto(const QImage& photo) {
  // A null image leaves whatever is currently shown.
  if (photo.isNull()) return;
  m_showsPhoto = true;
  m_content->setText(QString());
  // Scaled to fill: the middle of the photo, as much as the button's shape takes.
  const QImage filled = photo.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QPoint offset((filled.width() - width()) / 2, (filled.height() - height()) / 2);
  m_content->setPixmap(QPixmap::fromImage(filled.copy(QRect(offset, size()))));
}

void ProfilePhotoButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  // Keeps the label covering the whole button after every resize.
  m_content->setGeometry(rect());
}

}  // namespace accounts
