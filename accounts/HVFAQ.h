#pragma once
// The FAQ's questions, which its page sets in bold.

#include <QList>
#include <QStringList>

namespace HVFAQ {

const QStringList& questions();

struct Range {
  qsizetype start = 0;
  qsizetype length = 0;
};
// The first occurrence of each question in `text`, in question order; a
// question that does not occur is left out.
QList<Range> questionRanges(const QString& text);

}  // namespace HVFAQ
