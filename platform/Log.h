#pragma once
// The app's log: plain formatted lines without levels. Never pass request
// addresses with their parameters, bodies, passwords or tokens.

#include <QString>

namespace halvery {

void hvLog(const QString& line);

}  // namespace halvery
