#pragma once
// The texts of one record in one allocation. Every QString handed out shares
// the block the way copies of one QString share their data: the block's
// reference count counts its holders, it goes with the last of them, and
// changing one of the strings detaches it like any shared QString. A record
// of twenty texts then costs one allocation instead of twenty, and freeing it
// one free instead of twenty. The strings of one block are made on one thread,
// before any of them goes to another.

#include <QString>
#include <QStringView>

#include <span>
#include <string_view>

namespace halvery {

class SharedTexts {
 public:
  // Room for `units` UTF-16 units, one terminator per text included.
  explicit SharedTexts(qsizetype units);
  ~SharedTexts();
  SharedTexts(const SharedTexts&) = delete;
  SharedTexts& operator=(const SharedTexts&) = delete;

  // A text from valid UTF-8 (as a JSON decoder hands it over); an empty text is
  // empty but not null. Takes space in the block only while there is room.
  QString fromUtf8(std::string_view utf8);
  // A copy of `parts` joined; empty but not null when they are all empty.
  QString join(std::span<const QStringView> parts);

  // For the destructor of a record: when `texts` are the only holders of the block
  // that the first of them with data shares, the block goes at once and they are
  // left null, instead of each taking the shared count down with an atomic
  // operation of its own. Otherwise (a copy held anywhere else, texts of their own)
  // nothing changes and each lets go of its data as usual.
  static void releaseTogether(std::span<QString* const> texts);

 private:
  QString take(qsizetype start, qsizetype size);

  QTypedArrayData<char16_t>* m_header = nullptr;
  char16_t* m_data = nullptr;
  qsizetype m_used = 0;
  qsizetype m_capacity = 0;
};

}  // namespace halvery
