#pragma once
// A check shared by the forms' tests: the input being edited shows above the
// keyboard, its bar and any picker that takes the keys' place.

#include <QList>
#include <QObject>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/widgets/Keyboard.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/TextView.h"

namespace halvery_test {

namespace keyboard_checks {

inline QString nameOf(const QWidget* input) {
  if (!input->accessibleName().isEmpty()) return input->accessibleName();
  if (const auto* field = qobject_cast<const halvery::TextField*>(input)) return field->placeholderText();
  return input->objectName();
}

inline bool edit(QWidget* input, bool begin) {
  if (auto* field = qobject_cast<halvery::TextField*>(input)) {
    begin ? field->becomeFirstResponder() : field->resignFirstResponder();
    return field->isEditing();
  }
  if (auto* view = qobject_cast<halvery::TextView*>(input)) {
    begin ? view->becomeFirstResponder() : view->resignFirstResponder();
    return view->isEditing();
  }
  return false;
}

}  // namespace keyboard_checks

// Begins editing each input in turn (as "Next" does) and checks that it then
// lies whole in its window, clear of the keyboard's frame; after the last, so
// do `alsoAfterLast` (the form's Continue). `keys` is the keys' height: 0 as
// on a desktop, where only the bar and the pickers take room.
inline ::testing::AssertionResult inputsShowAboveTheKeyboard(const QList<QWidget*>& inputs, int keys,
                                                             const QList<QWidget*>& alsoAfterLast = {}) {
  if (inputs.isEmpty()) return ::testing::AssertionFailure() << "no inputs";
  QWidget* window = inputs.first()->window();
  halvery::Keyboard* keyboard = halvery::Keyboard::of(window);
  const int keysBefore = keyboard->keyboardHeight();
  keyboard->setKeyboardHeight(keys);
  QRect frame;
  QObject listening;
  QObject::connect(keyboard, &halvery::Keyboard::willShow, &listening,
                   [&frame](const halvery::KeyboardNotification& n) { frame = n.endFrame; });
  const auto clear = [&](const QWidget* view, const char* what) -> ::testing::AssertionResult {
    const QRect rect(view->mapTo(window, QPoint(0, 0)), view->size());
    if (!view->isVisible()) return ::testing::AssertionFailure() << what << " is hidden";
    if (rect.intersects(frame) || !window->rect().contains(rect))
      return ::testing::AssertionFailure() << what << " lies from " << rect.top() << " to " << rect.bottom()
                                           << ", the keyboard from " << frame.top();
    return ::testing::AssertionSuccess();
  };
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (QWidget* input : inputs) {
    const std::string name = keyboard_checks::nameOf(input).toStdString();
    if (!keyboard_checks::edit(input, true)) {
      result = ::testing::AssertionFailure() << "\"" << name << "\" does not edit";
      break;
    }
    if (::testing::AssertionResult shown = clear(input, "the edited field"); !shown) {
      result = ::testing::AssertionFailure() << "\"" << name << "\": " << shown.message();
      break;
    }
  }
  if (result) {
    for (const QWidget* after : alsoAfterLast) {
      if (::testing::AssertionResult shown = clear(after, "what follows the last field"); !shown) {
        result = shown;
        break;
      }
    }
  }
  keyboard_checks::edit(inputs.last(), false);
  keyboard->setKeyboardHeight(keysBefore);
  return result;
}

}  // namespace halvery_test
