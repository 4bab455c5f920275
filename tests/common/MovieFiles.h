#pragma once
// Small QuickTime movies for tests: the boxes a movie file begins with and the
// movie header that says how long it is (no pictures; nothing decodes them).

#include <QByteArray>
#include <QtEndian>

#include <cstdint>

namespace halvery_test {

inline QByteArray movieBox(const char* type, const QByteArray& content) {
  QByteArray box(8, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(8 + content.size()), box.data());
  box.replace(4, 4, QByteArray(type, 4));
  return box + content;
}

// A movie `seconds` long at a timescale of 600, with a version 0 or a
// version 1 (64-bit) movie header.
inline QByteArray quickTimeMovie(double seconds, bool wideHeader = false) {
  const quint32 timescale = 600;
  const auto duration = static_cast<quint64>(seconds * timescale);
  QByteArray header;
  if (wideHeader) {
    header = QByteArray(4 + 8 + 8 + 4 + 8 + 80, '\0');
    header[0] = 1;
    qToBigEndian<quint32>(timescale, header.data() + 20);
    qToBigEndian<quint64>(duration, header.data() + 24);
  } else {
    header = QByteArray(4 + 4 + 4 + 4 + 4 + 80, '\0');
    qToBigEndian<quint32>(timescale, header.data() + 12);
    qToBigEndian<quint32>(static_cast<quint32>(duration), header.data() + 16);
  }
  return movieBox("ftyp", QByteArray("qt  \0\0\0\0qt  ", 12)) + movieBox("wide", {}) +
         movieBox("mdat", QByteArray(64, '\x11')) + movieBox("moov", movieBox("mvhd", header));
}

}  // namespace halvery_test
