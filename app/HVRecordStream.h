#pragma once
// Users decoded from JSON bytes in one streaming pass, by the same field tables
// as HVUser::initWithDictionary: the same records, without building a tree of
// the document first.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>
#include <optional>

class HVUser;

namespace HVRecordStream {

// The users of a good reply {"response": [...]}, in reply order; entries that
// are no object are left out, and a "response" that is missing or no list gives
// no users. Nothing when the bytes are anything else (JSON the pass does not
// take, no object, a failed envelope, a key given twice): the caller then reads
// them as a QJsonObject, which gives the same records or the right errors.
//
// With `tooMany` given, a list of more than `maxUsers` users stops the pass at
// the first user too many: nothing comes back and `tooMany` is set.
std::optional<QList<std::shared_ptr<HVUser>>> usersOfReply(QByteArrayView body, qsizetype maxUsers = 0,
                                                           bool* tooMany = nullptr);
// The same over a body with room after its bytes (as the network transport
// hands it over), taken where it stands.
std::optional<QList<std::shared_ptr<HVUser>>> usersOfReply(const QByteArray& body, qsizetype maxUsers = 0,
                                                           bool* tooMany = nullptr);

// One user dictionary; null as above.
std::shared_ptr<HVUser> user(QByteArrayView json);

}  // namespace HVRecordStream
