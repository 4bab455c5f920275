#pragma once
// Previous, Next and Done over a form's inputs, with the keyboard bar that
// offers them. The inputs are walked in chains, one per step or panel of the
// form: Next begins editing the input after the edited one in its chain,
// Previous the one before it. From either end of a chain, from an input in no
// chain, and on Done, the form's own end of editing runs (it also gives back
// the room made for the keyboard); a chain may add an action to Next from its
// last input (a sign-in that Next on the password sends).

#include <QList>
#include <QObject>

#include <functional>

class QWidget;

namespace halvery {

class FormTextField;
class KeyboardToolbar;

class FormNavigator : public QObject {
 public:
  using Chains = QList<QList<QWidget*>>;

  struct Form {
    // The input being edited (a text field or a text view), or null.
    std::function<QWidget*()> editedInput;
    // Ends editing and gives the form its room back.
    std::function<void()> endEditing;
  };

  // The bar is made for `owner`, which shows it at its bottom while an input
  // of the form is edited; its items run previous(), next() and done(). The
  // navigator is a child of `parent`, or of `owner` when none is given.
  FormNavigator(QWidget* owner, Form form, QObject* parent = nullptr);
  ~FormNavigator() override;

  KeyboardToolbar* toolbar() const { return m_toolbar; }
  // Puts the bar above the keyboard of each input.
  void addInputs(const QList<QWidget*>& inputs);

  // Fixed chains, or chains read at each step (for forms whose order changes).
  void setChains(Chains chains);
  void setChains(std::function<Chains()> chains);
  // Next on `last` (the last input of its chain) runs `action` after editing ends.
  void setActionAfterLast(QWidget* last, std::function<void()> action);

  void previous();
  void next();
  void done();

  // Chains of tagged fields: one per container, its fields in the order of
  // their tags; a field with tag 0 takes no part, and a missing tag ends a chain.
  static Chains chainsByTag(const QList<FormTextField*>& fields);

 private:
  void step(int by);

  Form m_form;
  std::function<Chains()> m_chains;
  QWidget* m_actionAfter = nullptr;
  std::function<void()> m_action;
  KeyboardToolbar* m_toolbar = nullptr;
};

}  // namespace halvery
