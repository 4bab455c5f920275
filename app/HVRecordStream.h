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
std::optional<QList<std::shared_ptr<HVUser>>> usersOfReply(QByteArrayView body);
// The same over a body with room after its bytes (as the network transport
// hands it over), taken where it stands.
std::optional<QList<std::shared_ptr<HVUser>>> usersOfReply(const QByteArray& body);

// One user dictionary; null as above.
std::shared_ptr<HVUser> user(QByteArrayView json);

}  // namespace HVRecordStream
