/*
 * Tests FormNavigator, which moves editing along chains of inputs when the previous, next and done
 * items of its KeyboardToolbar are pressed. The navigator asks the form, through two callbacks,
 * which input is being edited and how to end all editing. The chain's neighbour begins editing, or
 * at a chain's end the end-of-editing callback runs. Chains can be given as fixed lists or as a
 * function read again at each step, and chainsByTag builds them from the fields' tags within their
 * containers.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "platform/screens/ViewController.h"
#include "platform/widgets/FormNavigator.h"
#include "platform/widgets/FormTextField.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/KeyboardToolbar.h"
#include "platform/widgets/TextView.h"

namespace {

// A small form of two steps: a name, a ZIP and a description view, then a
// card number and CVC; and a note field that no chain holds.
struct SmallForm {
  // The two containers each hold their own step's fields. The note has tag 0 and sits in the
  // second container, but no chain includes it.
  SmallForm() {
    screen.resize(320, 568);
    stepOne = new QWidget(&screen);
    stepTwo = new QWidget(&screen);
    name = field(stepOne, 1);
    zip = field(stepOne, 2);
    description = new halvery::TextView(stepOne);
    cardNumber = field(stepTwo, 1);
    cvc = field(stepTwo, 2);
    note = field(stepTwo, 0);
    // The first callback names the input being edited. The second is the form's end of editing,
    // and it is counted in `ended` so that the tests can demand exactly one call.
    navigator = new halvery::FormNavigator(&screen, {[this] { return edited(); },
                                                     [this] {
                                                       ++ended;
                                                       for (QWidget* input : inputs()) resign(input);
                                                     }});
    // The note is added as an input even though no chain holds it. It therefore still gets the
    // bar, but moving from it can only end editing.
    navigator->addInputs(inputs());
    navigator->setChains({{name, zip, description}, {cardNumber, cvc}});
    screen.show();
  }

  // Here the tags only mirror the order; the chains are given explicitly on the next lines of the
  // constructor.
  halvery::FormTextField* field(QWidget* container, int tag) {
    auto* made = new halvery::FormTextField(container);
    made->setTag(tag);
    return made;
  }

  QList<QWidget*> inputs() const { return {name, zip, description, cardNumber, cvc, note}; }

  // Returns the first input that is editing, in inputs() order. The casts cover both field and
  // text-view inputs, and a widget of neither kind never counts as editing.
  QWidget* edited() const {
    for (QWidget* input : inputs()) {
      auto* field = qobject_cast<halvery::TextField*>(input);
      auto* view = qobject_cast<halvery::TextView*>(input);
      if ((field && field->isEditing()) || (view && view->isEditing())) return input;
    }
    return nullptr;
  }

  // Only an input that is editing is resigned, so calling this on every input leaves idle ones
  // untouched.
  static void resign(QWidget* input) {
    if (auto* field = qobject_cast<halvery::TextField*>(input)) {
      if (field->isEditing()) field->resignFirstResponder();
    } else if (auto* view = qobject_cast<halvery::TextView*>(input)) {
      if (view->isEditing()) view->resignFirstResponder();
    }
  }

  static void begin(QWidget* input) {
    if (auto* field = qobject_cast<halvery::TextField*>(input)) {
      field->becomeFirstResponder();
    } else if (auto* view = qobject_cast<halvery::TextView*>(input)) {
      view->becomeFirstResponder();
    }
  }

  halvery::ViewController screen;
  QWidget* stepOne = nullptr;
  QWidget* stepTwo = nullptr;
  halvery::FormTextField* name = nullptr;
  halvery::FormTextField* zip = nullptr;
  halvery::TextView* description = nullptr;
  halvery::FormTextField* cardNumber = nullptr;
  halvery::FormTextField* cvc = nullptr;
  halvery::FormTextField* note = nullptr;
  halvery::FormNavigator* navigator = nullptr;
  int ended = 0;
};

// Which bar item a case presses.
enum class Press { Previous, Next, Done };

// Where each item of the bar takes editing from each input: to a neighbour in
// its chain, or (null) the form's end of editing, which the form hears once.
TEST(FormNavigatorTest, TheBarWalksEachChainAndEndsEditingAtItsEnds) {
  SmallForm form;
  struct Case {
    QWidget* from;
    Press press;
    QWidget* to;
  };
  // Inner moves go to a neighbour. Moving past either end of a chain, pressing Done, moving from
  // the unchained note, or pressing Next with nothing editing all end editing instead.
  const QList<Case> cases{
      {form.name, Press::Next, form.zip},
      {form.zip, Press::Next, form.description},
      {form.description, Press::Next, nullptr},
      {form.description, Press::Previous, form.zip},
      {form.zip, Press::Previous, form.name},
      {form.name, Press::Previous, nullptr},
      {form.cardNumber, Press::Next, form.cvc},
      {form.cvc, Press::Next, nullptr},
      {form.cvc, Press::Previous, form.cardNumber},
      {form.cardNumber, Press::Previous, nullptr},
      {form.zip, Press::Done, nullptr},
      {form.note, Press::Next, nullptr},
      {form.note, Press::Previous, nullptr},
      {nullptr, Press::Next, nullptr},
  };
  for (const Case& c : cases) {
    // The case's index, found from its address within the list's storage, is printed when a case
    // fails.
    const int at = static_cast<int>(&c - cases.data());
    // The counter is reset per case, so each case expects exactly zero or one end of editing.
    form.ended = 0;
    if (c.from) SmallForm::begin(c.from);
    // The begin must have taken hold before the press, or the case would test the wrong starting
    // point.
    ASSERT_EQ(form.edited(), c.from) << at;
    halvery::KeyboardToolbar* bar = form.navigator->toolbar();
    QPushButton* item = c.press == Press::Previous ? bar->previousItem()
                        : c.press == Press::Next   ? bar->nextItem()
                                                   : bar->doneItem();
    item->click();
    EXPECT_EQ(form.edited(), c.to) << at;
    // A move to a neighbour never calls the end callback, and a null target calls it exactly once.
    EXPECT_EQ(form.ended, c.to ? 0 : 1) << at;
    // The target is resigned so that the next case starts with nothing editing.
    if (c.to) SmallForm::resign(c.to);
  }
  // Every input has the bar above its keyboard.
  for (QWidget* input : form.inputs())
    EXPECT_EQ(halvery::Keyboard::inputAccessoryView(input), form.navigator->toolbar());
}

// cvc's action runs only when Next is pressed on cvc itself. By then the end callback has resigned
// every input, so the action sees nothing editing.
TEST(FormNavigatorTest, AnActionAfterTheLastInputRunsOnNextOnceEditingHasEnded) {
  SmallForm form;
  QList<bool> editingWhenRun;
  form.navigator->setActionAfterLast(form.cvc, [&] { editingWhenRun.append(form.edited() != nullptr); });
  form.cvc->becomeFirstResponder();
  // Previous within the chain, then Next back to cvc, then Done: none of these runs the action.
  form.navigator->previous();
  EXPECT_EQ(form.edited(), form.cardNumber);
  form.navigator->next();
  form.navigator->done();
  EXPECT_TRUE(editingWhenRun.isEmpty());
  form.cvc->becomeFirstResponder();
  form.navigator->next();
  EXPECT_EQ(editingWhenRun, QList<bool>{false});
  // The last input of another chain has no action.
  form.description->becomeFirstResponder();
  form.navigator->next();
  EXPECT_EQ(editingWhenRun.size(), 1);
}

// Chains by tag: per container in the order of the fields' tags, tag 0 left
// out, a missing tag ending a chain, and chains read again at each step.
TEST(FormNavigatorTest, ChainsByTagFollowTheTagsWithinEachContainer) {
  halvery::ViewController screen;
  auto* one = new QWidget(&screen);
  auto* two = new QWidget(&screen);
  const auto field = [](QWidget* container, int tag) {
    auto* made = new halvery::FormTextField(container);
    made->setTag(tag);
    return made;
  };
  halvery::FormTextField* third = field(one, 3);
  halvery::FormTextField* first = field(one, 1);
  halvery::FormTextField* untagged = field(one, 0);
  halvery::FormTextField* second = field(one, 2);
  halvery::FormTextField* fifth = field(one, 5);
  halvery::FormTextField* otherFirst = field(two, 1);
  halvery::FormTextField* otherSecond = field(two, 2);
  // The list mixes containers and tag order, so the result cannot come from the list's order.
  // Within the first container, tags 1, 2 and 3 form a chain. The missing 4 ends it, so 5 forms a
  // chain of its own, and the untagged field is left out.
  const QList<halvery::FormTextField*> fields{third, first, untagged, otherSecond, second, fifth, otherFirst};
  EXPECT_EQ(halvery::FormNavigator::chainsByTag(fields),
            (halvery::FormNavigator::Chains{{first, second, third}, {fifth}, {otherFirst, otherSecond}}));

  // A form that tags its fields again (for another role) is walked by the new tags.
  const auto editing = [&]() -> halvery::FormTextField* {
    for (halvery::FormTextField* input : fields)
      if (input->isEditing()) return input;
    return nullptr;
  };
  halvery::FormNavigator navigator(&screen, {editing, [&] {
                                               if (halvery::FormTextField* input = editing())
                                                 input->resignFirstResponder();
                                             }});
  // Chains given as a function are read again at each step, so retagging between steps changes the
  // path.
  navigator.setChains([&] { return halvery::FormNavigator::chainsByTag(fields); });
  screen.show();
  first->becomeFirstResponder();
  navigator.next();
  EXPECT_EQ(editing(), second);
  // After the retagging, second (2) is followed by untagged (now 3), and third (now 0) drops out.
  untagged->setTag(3);
  third->setTag(0);
  navigator.next();
  EXPECT_EQ(editing(), untagged);
  // No field has tag 4, so Next from tag 3 ends editing.
  navigator.next();
  EXPECT_EQ(editing(), nullptr);
}

}  // namespace
