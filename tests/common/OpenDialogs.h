#pragma once
// The alerts, action sheets and image pickers open now, found as a person sees them: drawn on
// an overlay over a window (or, with no window, as a window of their own). Oldest first. A
// picker showing the camera draws no overlay and is not among them; no test machine has one.

#include <QApplication>
#include <QWidget>

#include <algorithm>

#include "platform/media/ImagePicker.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ModalOverlay.h"

namespace halvery_test {

// Shown and not yet answered, dismissed or cancelled: the overlay is closed by hiding it, and
// stays open while only its window is hidden.
template <class Dialog>
QList<Dialog*> openDialogs() {
  QList<halvery::ModalOverlay*> overlays;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* overlay = qobject_cast<halvery::ModalOverlay*>(top)) overlays << overlay;
    // An overlay is a direct child of the window it covers.
    overlays << top->findChildren<halvery::ModalOverlay*>(Qt::FindDirectChildrenOnly);
  }
  overlays.removeIf([](const halvery::ModalOverlay* overlay) {
    return overlay->isHidden() || !qobject_cast<Dialog*>(overlay->dialog());
  });
  std::sort(overlays.begin(), overlays.end(),
            [](const auto* a, const auto* b) { return a->openOrder() < b->openOrder(); });
  QList<Dialog*> dialogs;
  for (const halvery::ModalOverlay* overlay : std::as_const(overlays)) {
    dialogs << qobject_cast<Dialog*>(overlay->dialog());
  }
  return dialogs;
}

inline QList<halvery::AlertView*> openAlerts() {
  return openDialogs<halvery::AlertView>();
}

inline QList<halvery::ActionSheet*> openSheets() {
  return openDialogs<halvery::ActionSheet>();
}

inline QList<halvery::ImagePicker*> openPickers() {
  return openDialogs<halvery::ImagePicker>();
}

// Closes them without an answer; each deletes itself later.
inline void dismissAlerts() {
  for (halvery::AlertView* alert : openAlerts()) alert->dismiss();
}

inline void dismissSheets() {
  for (halvery::ActionSheet* sheet : openSheets()) sheet->dismiss();
}

}  // namespace halvery_test
