/*
 * Walks a form's inputs with Previous and Next from a keyboard toolbar. The toolbar's signals
 * reach step(), which finds the edited input in the chains and either begins editing its neighbour
 * or ends the form's editing and may run the after-last action; chainsByTag builds chains from the
 * fields' tags and containers.
 */
#include "platform/widgets/FormNavigator.h"

#include <QWidget>

#include <algorithm>

#include "platform/widgets/FormTextField.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/KeyboardToolbar.h"
#include "platform/widgets/TextView.h"

namespace halvery {

namespace {

// Only text fields and text views can begin editing; any other widget reached in a chain is passed
// over, and editing is not ended either.
void beginEditing(QWidget* input) {
  if (auto* field = qobject_cast<TextField*>(input)) {
    field->becomeFirstResponder();
  } else if (auto* view = qobject_cast<TextView*>(input)) {
    view->becomeFirstResponder();
  }
}

}  // namespace

FormNavigator::FormNavigator(QWidget* owner, Form form, QObject* parent)
    : QObject(parent ? parent : owner), m_form(std::move(form)), m_chains([] { return Chains{}; }) {
  m_toolbar = new KeyboardToolbar(owner);
  connect(m_toolbar, &KeyboardToolbar::previousPressed, this, [this] { previous(); });
  connect(m_toolbar, &KeyboardToolbar::nextPressed, this, [this] { next(); });
  connect(m_toolbar, &KeyboardToolbar::donePressed, this, [this] { done(); });
}

FormNavigator::~FormNavigator() = default;

void FormNavigator::addInputs(const QList<QWidget*>& inputs) {
  for (QWidget* input : inputs) Keyboard::setInputAccessoryView(input, m_toolbar);
}

void FormNavigator::setChains(Chains chains) {
  // The chains are copied into the function and handed back by value at each step.
  m_chains = [chains = std::move(chains)] { return chains; };
}

void FormNavigator::setChains(std::function<Chains()> chains) {
  m_chains = std::move(chains);
}

void FormNavigator::setActionAfterLast(QWidget* last, std::function<void()> action) {
  m_actionAfter = last;
  m_action = std::move(action);
}

void FormNavigator::previous() {
  step(-1);
}

void FormNavigator::next() {
  step(1);
}

void FormNavigator::done() {
  m_form.endEditing();
}

void FormNavigator::step(int by) {
  QWidget* input = m_form.editedInput ? m_form.editedInput() : nullptr;
  if (input) {
    // The first chain holding the input decides; at either end of it, or in no chain, the loop
    // falls through to end editing. With the chain a, b, c and c edited, Next gives index 3, out
    // of range, so editing ends.
    for (const QList<QWidget*>& chain : m_chains()) {
      const qsizetype at = chain.indexOf(input);
      if (at < 0) continue;
      const qsizetype to = at + by;
      if (to >= 0 && to < chain.size()) return beginEditing(chain.at(to));
      break;
    }
  }
  m_form.endEditing();
  // The action may take the form away: it runs last.
  if (by > 0 && input && input == m_actionAfter && m_action) m_action();
}

FormNavigator::Chains FormNavigator::chainsByTag(const QList<FormTextField*>& fields) {
  // The containers in the order their first field comes.
  QList<QWidget*> containers;
  for (FormTextField* field : fields) {
    if (field->tag() > 0 && !containers.contains(field->parentWidget()))
      containers.append(field->parentWidget());
  }
  Chains chains;
  for (QWidget* container : containers) {
    QList<FormTextField*> tagged;
    for (FormTextField* field : fields) {
      if (field->parentWidget() != container || field->tag() <= 0) continue;
      // Two fields with one tag: the first answers for it.
      const bool taken = std::any_of(tagged.cbegin(), tagged.cend(), [field](const FormTextField* other) {
        return other->tag() == field->tag();
      });
      if (!taken) tagged.append(field);
    }
    std::sort(tagged.begin(), tagged.end(),
              [](const FormTextField* a, const FormTextField* b) { return a->tag() < b->tag(); });
    QList<QWidget*> chain;
    int lastTag = 0;
    for (FormTextField* field : tagged) {
      // Tags 1, 2, 4, 5 make two chains, [1, 2] and [4, 5], since 4 does not follow 2.
      if (!chain.isEmpty() && lastTag + 1 != field->tag()) {
        chains.append(chain);
        chain.clear();
      }
      chain.append(field);
      lastTag = field->tag();
    }
    if (!chain.isEmpty()) chains.append(chain);
  }
  return chains;
}

}  // namespace halvery
