/*
 * Converts between JSON values and XML property-list text. writeValue turns a value into elements
 * recursively, and readValue turns elements back into a value, one element per call.
 * writePropertyListArray builds the whole document in memory first, so a value with no
 * property-list form fails before the file is touched; only then does it replace the file through
 * a save file. readPropertyListArray accepts only a plist root whose first child is an array.
 */
#include "platform/storage/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace halvery {

namespace {

bool writeValue(QXmlStreamWriter& xml, const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool:
      xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
      return true;
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // Whole numbers smaller in size than 9.2e18 fit qint64 and are written as integer. For
      // example, 3.0 gives <integer>3</integer>, while 2.5, infinity or NaN are written as real.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
        xml.writeTextElement(QStringLiteral("integer"), QString::number(static_cast<qint64>(d)));
      } else {
        // Seventeen significant digits are enough for the text to read back as the same double.
        xml.writeTextElement(QStringLiteral("real"), QString::number(d, 'g', 17));
      }
      return true;
    }
    case QJsonValue::String:
      xml.writeTextElement(QStringLiteral("string"), value.toString());
      return true;
    case QJsonValue::Array:
      xml.writeStartElement(QStringLiteral("array"));
      for (const QJsonValue& element : value.toArray()) {
        // A failure inside an array or dict stops the walk with elements left open; the caller
        // then discards the whole document.
        if (!writeValue(xml, element)) return false;
      }
      xml.writeEndElement();
      return true;
    case QJsonValue::Object: {
      const QJsonObject object = value.toObject();
      xml.writeStartElement(QStringLiteral("dict"));
      for (auto it = object.begin(); it != object.end(); ++it) {
        xml.writeTextElement(QStringLiteral("key"), it.key());
        if (!writeValue(xml, it.value())) return false;
      }
      xml.writeEndElement();
      return true;
    }
    default:
      return false;  // null has no property-list form
  }
}

// Reads the value whose start element the reader stands on.
std::optional<QJsonValue> readValue(QXmlStreamReader& xml) {
  const auto name = xml.name();
  // A key element read here comes back as a plain string; the dict branch reads keys itself.
  if (name == u"string" || name == u"key") return QJsonValue(xml.readElementText());
  if (name == u"integer") {
    bool ok = false;
    const qint64 v = xml.readElementText().trimmed().toLongLong(&ok);
    // Integers come back as doubles, because JSON numbers are doubles, so values above 2^53 lose
    // precision.
    return ok ? std::optional<QJsonValue>(QJsonValue(double(v))) : std::nullopt;
  }
  if (name == u"real") {
    bool ok = false;
    const double v = xml.readElementText().trimmed().toDouble(&ok);
    return ok ? std::optional<QJsonValue>(QJsonValue(v)) : std::nullopt;
  }
  if (name == u"true" || name == u"false") {
    const bool v = name == u"true";
    // true and false are empty elements; skipping moves the reader past their end, as
    // readElementText does in the other branches.
    xml.skipCurrentElement();
    return QJsonValue(v);
  }
  if (name == u"array") {
    QJsonArray array;
    // readNextStartElement returns false at the array's own end tag, which ends the loop with the
    // reader left there for the caller.
    while (xml.readNextStartElement()) {
      auto v = readValue(xml);
      if (!v) return std::nullopt;
      array.append(*v);
    }
    return array;
  }
  if (name == u"dict") {
    QJsonObject object;
    while (xml.readNextStartElement()) {
      // A dict must alternate key and value elements; anything else where a key belongs rejects
      // the whole read.
      if (xml.name() != u"key") return std::nullopt;
      const QString key = xml.readElementText();
      // A key with no value element after it fails the read.
      if (!xml.readNextStartElement()) return std::nullopt;
      auto v = readValue(xml);
      if (!v) return std::nullopt;
      object.insert(key, *v);
    }
    return object;
  }
  return std::nullopt;
}

}  // namespace

bool writePropertyListArray(const QString& path, const QJsonArray& array) {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(-1);  // tabs
  xml.writeStartDocument();
  xml.writeDTD(QStringLiteral(R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" )"
                              R"("http://www.apple.com/DTDs/PropertyList-1.0.dtd">)"));
  xml.writeStartElement(QStringLiteral("plist"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
  // A null anywhere in the array returns false here, before any folder or file is created.
  if (!writeValue(xml, array)) return false;
  xml.writeEndElement();
  xml.writeEndDocument();
  // The folder's result is not checked; if it could not be made, the open below fails and returns
  // false.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  return file.commit();
}

std::optional<QJsonArray> readPropertyListArray(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QXmlStreamReader xml(&file);
  if (!xml.readNextStartElement() || xml.name() != u"plist") return std::nullopt;
  // A dict or a scalar directly under plist gives nothing.
  if (!xml.readNextStartElement() || xml.name() != u"array") return std::nullopt;
  const auto value = readValue(xml);
  // hasError also catches malformed XML that stopped the element walk early.
  if (!value || xml.hasError()) return std::nullopt;
  return value->toArray();
}

}  // namespace halvery
