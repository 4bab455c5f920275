/*
 * Holds the fixed list of FAQ questions and finds where each first appears in a text, so the FAQ
 * page can set them in bold.
 */
#include "accounts/HVFAQ.h"

namespace HVFAQ {

const QStringList& questions() {
  // A function-local static, built once on the first call and then shared by reference; its order
  // is the order in which questionRanges reports.
  static const QStringList all{
      QStringLiteral("How does HV make money?"),
      QStringLiteral("Why are you using my location?"),
      QStringLiteral("What\u2019s the deal with the video?"),
      QStringLiteral("Tell me more about the HalveryDrops?"),
      QStringLiteral("Why is a user\u2019s hourly rate / cost shared later in the process?"),
      QStringLiteral("Why the name \u2018Halvery\u2019?"),
      QStringLiteral("What does Halverpendence mean?"),
      QStringLiteral("How does HV work in a legal framework? (NDA / Independent Contractor Agreement)"),
      QStringLiteral("Why are you using sign in with LinkedIn?"),
      QStringLiteral("What are the different types of accounts you can have on HV?"),
      QStringLiteral("How does the payment process / Stripe work?"),
      QStringLiteral("How do I change my account password?"),
      QStringLiteral("How is my personal data shared?")};
  return all;
}

QList<Range> questionRanges(const QString& text) {
  QList<Range> ranges;
  for (const QString& question : questions()) {
    // indexOf is case-sensitive and gives -1 when the question is absent, so a question repeated
    // in the text is marked only at its first hit.
    const qsizetype start = text.indexOf(question);
    // Start and length are counted in QString units, the same units the FAQ page's text cursor
    // positions use.
    if (start >= 0) ranges.append({start, question.size()});
  }
  return ranges;
}

}  // namespace HVFAQ
