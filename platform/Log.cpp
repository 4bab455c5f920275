/*
 * Writes each line at info level, without QDebug's quotes.
 */
#include "platform/Log.h"

#include <QDebug>

namespace halvery {

void hvLog(const QString& line) {
  qInfo().noquote() << line;
}

}  // namespace halvery
