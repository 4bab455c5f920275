#pragma once
// Whether one piece of text occurs in many others (a search's keywords in every
// user's search text), eight places looked at together where the CPU allows.

#include <QString>
#include <QStringView>

namespace halvery {

class TextMatcher {
 public:
  explicit TextMatcher(QString needle) : m_needle(std::move(needle)) {}

  // Whether the needle occurs in `text`: exact, case-sensitive, code unit by code
  // unit (as QString::contains); an empty needle occurs in every text.
  bool occursIn(QStringView text) const;

 private:
  QString m_needle;
};

}  // namespace halvery
