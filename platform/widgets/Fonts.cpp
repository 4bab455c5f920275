/*
 * Maps the app's face names to the weight and slant of one bundled family, loads that family's
 * files into the application font database on first use, and builds pixel-sized fonts from it.
 * fontWithName looks a name up in the table; proximaNovaWithFontType and appFont reach it through
 * the numbered names of proximaNovaFontName.
 */
#include "platform/widgets/Fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include "platform/system/Log.h"

namespace halvery {

namespace {

// One table entry: the file to load, and the weight and slant a font of that name gets.
struct Face {
  const char* file;
  QFont::Weight weight;
  bool italic;
};

const QHash<QString, Face>& faces() {
  // Lato stands in for Proxima Nova and Nexa Light.
  static const QHash<QString, Face> table{
      {QStringLiteral("ProximaNova-Regular"), {"Lato-Regular.ttf", QFont::Normal, false}},
      {QStringLiteral("ProximaNova-Light"), {"Lato-Light.ttf", QFont::Light, false}},
      {QStringLiteral("ProximaNova-Black"), {"Lato-Black.ttf", QFont::Black, false}},
      {QStringLiteral("ProximaNova-Bold"), {"Lato-Bold.ttf", QFont::Bold, false}},
      {QStringLiteral("ProximaNova-Extrabold"), {"Lato-Heavy.ttf", QFont::ExtraBold, false}},
      {QStringLiteral("ProximaNova-Semibold"), {"Lato-Semibold.ttf", QFont::DemiBold, false}},
      {QStringLiteral("ProximaNova-SemiboldItalic"), {"Lato-SemiboldItalic.ttf", QFont::DemiBold, true}},
      {QStringLiteral("ProximaNova-LightItalic"), {"Lato-LightItalic.ttf", QFont::Light, true}},
      {QStringLiteral("ProximaNova-RegItalic"), {"Lato-Italic.ttf", QFont::Normal, true}},
      {QStringLiteral("ProximaNova-BoldIt"), {"Lato-BoldItalic.ttf", QFont::Bold, true}},
      {QStringLiteral("nexalight"), {"Lato-Light.ttf", QFont::Light, false}},
  };
  return table;
}

const QString& latoFamily() {
  // Runs once, on the first font asked for: each distinct file is loaded one time even when two
  // names share it (the light file serves two), a failed load only logs a warning, and the family
  // name is returned either way.
  static const QString family = [] {
    QString name = QStringLiteral("Lato");
    const QString folder = QStringLiteral("/usr/share/fonts/truetype/lato/");
    QStringList loaded;
    for (const Face& face : faces()) {
      const QString file = QString::fromLatin1(face.file);
      if (loaded.contains(file)) continue;
      loaded << file;
      const int id = QFontDatabase::addApplicationFont(folder + file);
      if (id < 0) qCWarning(lcPlatform).noquote() << QStringLiteral("could not load font %1").arg(file);
    }
    return name;
  }();
  return family;
}

}  // namespace

QString proximaNovaFontName(int type) {
  static const char* const names[] = {"ProximaNova-Regular",        "ProximaNova-Light",
                                      "ProximaNova-Black",          "ProximaNova-Bold",
                                      "ProximaNova-Extrabold",      "ProximaNova-Semibold",
                                      "ProximaNova-SemiboldItalic", "ProximaNova-LightItalic",
                                      "ProximaNova-RegItalic",      "ProximaNova-BoldIt"};
  // Only types 0 to 9 index the array; anything else, negative included, gives an empty name,
  // which proximaNovaWithFontType turns into no font.
  if (type < 0 || type > 9) return {};
  return QString::fromLatin1(names[type]);
}

std::optional<QFont> fontWithName(const QString& name, double size) {
  const auto it = faces().constFind(name);
  if (it == faces().constEnd()) return std::nullopt;
  QFont font(latoFamily());
  font.setWeight(it->weight);
  font.setItalic(it->italic);
  // The window is laid out in points, one logical pixel each.
  font.setPixelSize(qMax(1, qRound(size)));
  return font;
}

std::optional<QFont> proximaNovaWithFontType(int type, double size) {
  const QString name = proximaNovaFontName(type);
  if (name.isEmpty()) return std::nullopt;
  return fontWithName(name, size);
}

QFont appFont(int type, double size) {
  return proximaNovaWithFontType(type, size).value_or(QFont());
}

}  // namespace halvery
