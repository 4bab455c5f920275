/*
 * Builds the side menu as a panel with a fixed layout. A background picture holds everything else.
 * On it sit either a login button or a profile block (a rounded photo, a name-and-place title, two
 * location-mode buttons and a map button). Below are seven tiles, with count badges on Projects
 * and Messages, and a logo sized to the room left underneath. Each press goes to the delegate and
 * is ignored when none is set. The owner switches views with showLogin and showProfile, sets the
 * badges with setMenuMessages, and refreshes the title with locationChanged. The photo arrives
 * asynchronously and is dropped if another user has been shown meanwhile.
 */
#include "app/HVMenu.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>

#include "app/Colours.h"
#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVUser.h"
#include "platform/maps/LocationManager.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

// When the named face is unavailable, it falls back to the default family at that pixel size. The
// size is truncated, so 17.5 gives 17.
QFont fontOf(int type, double size) {
  if (auto font = halvery::proximaNovaWithFontType(type, size)) return *font;
  QFont font;
  font.setPixelSize(int(size));
  return font;
}

// Turns a QFont into CSS for rich text. A font set in pixels gives px. A font set in points
// reports a pixelSize of -1, so it falls back to pt.
QString cssOf(const QFont& font) {
  QString css = QStringLiteral("font-family:'%1'; font-weight:%2; font-style:%3;")
                    .arg(font.family())
                    .arg(font.weight())
                    .arg(font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"));
  if (font.pixelSize() > 0) {
    css += QStringLiteral(" font-size:%1px;").arg(font.pixelSize());
  } else {
    css += QStringLiteral(" font-size:%1pt;").arg(font.pointSizeF());
  }
  return css;
}

// A tile's icon with clear room on its right, which puts the title 20 points
// past the picture.
QIcon tileIcon(const QString& title) {
  // Looks up the picture by title, so the tile "Search" uses "Search-Icon".
  const QImage picture = halvery::bundleImage(QStringLiteral("%1-Icon").arg(title), QSize(28, 28));
  // The canvas is 48 by 28 points at the picture's pixel ratio: 28 for the picture and 20 left
  // clear. At ratio 2 it is 96 by 56 pixels.
  QImage canvas(QSize(48, 28) * picture.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(picture.devicePixelRatio());
  canvas.fill(Qt::transparent);
  // A missing picture still yields a blank 48-point icon, so every title starts at the same x.
  if (!picture.isNull()) {
    QPainter painter(&canvas);
    painter.drawImage(QPointF(0, 0), picture);
  }
  return QIcon(QPixmap::fromImage(canvas));
}

// The picture in its 66-point frame with corners of radius 10.
QPixmap roundedPicture(const QPixmap& picture) {
  const QSize size(66, 66);
  // Drawn at the application's pixel ratio so the curve stays sharp. With no application object it
  // uses 1.
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap rounded(size * ratio);
  rounded.setDevicePixelRatio(ratio);
  rounded.fill(Qt::transparent);
  QPainter painter(&rounded);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 10, 10);
  painter.setClipPath(clip);
  // The picture is stretched into the square whatever its aspect ratio, then clipped to the
  // rounded corners.
  painter.drawPixmap(QRect(QPoint(0, 0), size), picture);
  return rounded;
}

// The menu's title: the name over the location line.
QString nameTitleHtml(const QString& line1, const QString& line2, int nameSize) {
  // \r joins the lines as a single character, so it can be styled apart. It becomes <br> only
  // after escaping.
  const QString text = QStringLiteral("%1\r%2").arg(line1, line2);
  // Each line's style goes to the first place its text occurs in the whole
  // title; an empty line styles nothing.
  QList<int> style(text.size(), 0);
  // Style kinds: 0 is unstyled, 1 is the name, 2 is the place. The place is applied second and
  // wins where the two overlap. With name "Ann York" and place "York", indexOf finds the place at
  // 4, so the name's "York" takes the place style and the second "York" stays unstyled.
  const std::pair<const QString*, int> lines[] = {{&line1, 1}, {&line2, 2}};
  for (const auto& [line, kind] : lines) {
    if (line->isEmpty()) continue;
    const qsizetype at = text.indexOf(*line);
    for (qsizetype i = at; i >= 0 && i < at + line->size(); ++i) style[i] = kind;
  }
  const QString css[] = {QString(), cssOf(fontOf(5, nameSize)), cssOf(fontOf(0, 14))};
  QString html;
  qsizetype i = 0;
  // Groups neighbouring characters of one style into runs, giving one span per run. "Ann" and "NY"
  // give the styles 1,1,1,0,2,2: a name span, a bare <br>, then a place span.
  while (i < text.size()) {
    qsizetype j = i;
    while (j < text.size() && style[j] == style[i]) ++j;
    QString run = text.mid(i, j - i).toHtmlEscaped();
    run.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    html += style[i] == 0 ? run : QStringLiteral("<span style=\"%1\">%2</span>").arg(css[style[i]], run);
    i = j;
  }
  return html;
}

// %1 is the background and %2 the text colour. The selected mode button is green with white text,
// the other transparent with grey text.
const QString kModeButtonStyle =
    QStringLiteral("QPushButton { background:%1; color:%2; border:none; padding:0; }");

}  // namespace

HVMenu::HVMenu(HVContext& context, const QRect& frame, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setGeometry(frame);
  const int h = frame.height();

  auto* panel = new QLabel(this);
  panel->setGeometry(0, 0, kPanelWidth, h);
  panel->setPixmap(halvery::bundlePixmap(QStringLiteral("Map-BKG"), QSize(kPanelWidth, h)));
  panel->setScaledContents(true);
  panel->setAutoFillBackground(true);
  // Every other widget is a child of the background label, so it carries the whole menu.
  m_contentView = panel;

  const QColor green = halveryGreenColourWithAlpha(1.0);

  m_loginButton = new QPushButton(QStringLiteral("Login"), m_contentView);
  m_loginButton->setGeometry(50, 50, 170, 40);
  m_loginButton->setFont(fontOf(5, 16));
  m_loginButton->setStyleSheet(
      QStringLiteral("QPushButton { background:%1; color:white; border:none; }").arg(green.name()));
  connect(m_loginButton, &QPushButton::clicked, this, [this] { loginPressed(); });

  m_profileView = new QWidget(m_contentView);
  m_profileView->setGeometry(10, 25, 250, 120);

  m_profileImageView = new QLabel(m_profileView);
  m_profileImageView->setGeometry(92, 0, 66, 66);
  m_profileImageView->setScaledContents(true);
  // A transparent button over the photo gives the picture a click target and an accessible name.
  auto* profileButton = new QPushButton(m_profileView);
  profileButton->setGeometry(m_profileImageView->geometry());
  profileButton->setFlat(true);
  profileButton->setStyleSheet(QStringLiteral("QPushButton { background:transparent; border:none; }"));
  profileButton->setAccessibleName(QStringLiteral("View Profile"));
  connect(profileButton, &QPushButton::clicked, this, [this] { profileButtonPressed(); });

  m_nameLabel = new QLabel(m_profileView);
  m_nameLabel->setGeometry(0, 66, 250, 40);
  // If the named face is missing, it falls back to font type 0 at 18.
  m_nameLabel->setFont(halvery::fontWithName(QStringLiteral("nexalight"), 18).value_or(fontOf(0, 18)));
  m_nameLabel->setStyleSheet(QStringLiteral("color:black; background:transparent;"));
  m_nameLabel->setWordWrap(true);
  m_nameLabel->setAlignment(Qt::AlignCenter);
  // Rich text is needed for the two-style title built by nameTitleHtml.
  m_nameLabel->setTextFormat(Qt::RichText);

  m_currentButton = new QPushButton(QStringLiteral("CURRENT"), m_profileView);
  m_currentButton->setGeometry(38, 101, 65, 18);
  m_currentButton->setFont(fontOf(0, 10));
  connect(m_currentButton, &QPushButton::clicked, this, [this] { changelocationPressed(m_currentButton); });

  m_locationButton = new QPushButton(m_profileView);
  m_locationButton->setGeometry(103, 101, 40, 18);
  m_locationButton->setIcon(QIcon(halvery::bundlePixmap(QStringLiteral("Profile-Location"), QSize(18, 18))));
  m_locationButton->setIconSize(QSize(18, 18));
  m_locationButton->setStyleSheet(QStringLiteral("QPushButton { background:transparent; border:none; }"));
  m_locationButton->setAccessibleName(QStringLiteral("Show on Map"));
  connect(m_locationButton, &QPushButton::clicked, this, [this] { locationButtonPressed(); });

  m_zipButton = new QPushButton(QStringLiteral("ZIP CODE"), m_profileView);
  m_zipButton->setGeometry(142, 101, 65, 18);
  m_zipButton->setFont(fontOf(0, 10));
  connect(m_zipButton, &QPushButton::clicked, this, [this] { changelocationPressed(m_zipButton); });
  for (QPushButton* button : {m_currentButton, m_zipButton})
    button->setStyleSheet(kModeButtonStyle.arg(green.name(), QStringLiteral("white")));

  m_contentScrollView = new QWidget(m_contentView);
  // The tile area starts at y 145 and ends at h minus 55. It is lowered so that the profile block
  // and login button stay above it.
  m_contentScrollView->setGeometry(0, 145, kPanelWidth, h - 200);
  m_contentScrollView->lower();

  const QStringList titles{QStringLiteral("Search"),    QStringLiteral("Map"),
                           QStringLiteral("Projects"),  QStringLiteral("Messages"),
                           QStringLiteral("Favorites"), QStringLiteral("Stats"),
                           QStringLiteral("Settings")};
  // Each tile's tag is its position in titles. The delegate receives that number, so reordering
  // the list changes what each index means.
  for (int tag = 0; tag < titles.size(); ++tag) addTileWithTag(tag, titles[tag]);
  m_contentScrollView->lower();

  // The logo fills the room under the tiles.
  const int listBottom = m_contentScrollView->geometry().y() + m_contentScrollView->height();
  // The area above ends at h minus 55, so d is always 55. The logo is 57 wide and 51 tall, centred
  // on the panel's middle.
  const double d = h - listBottom;
  m_logo = new QLabel(m_contentView);
  m_logo->setGeometry(int(kPanelWidth / 2.0 - d / 2), listBottom, int(d + 2), int(d - 4));
  m_logo->setPixmap(halvery::bundlePixmap(QStringLiteral("HV-Logo"), m_logo->size()));
  m_logo->setAlignment(Qt::AlignCenter);
}

HVMenu::~HVMenu() = default;

void HVMenu::addTileWithTag(int tag, const QString& title) {
  // Seven tiles share the area evenly. With h 800 the area is 600 and each tile is about 85.7
  // high, truncated per tile, so tag 3 starts at 257.
  const double tileHeight = m_contentScrollView->height() / 7.0;
  auto* tile = new QPushButton(title, m_contentScrollView);
  // tileWithTag finds the tile by its object name. tilePressed reads the tag property to report
  // the index.
  tile->setObjectName(QStringLiteral("tile%1").arg(tag));
  tile->setProperty("tag", tag);
  tile->setGeometry(0, int(tag * tileHeight), 250, int(tileHeight));
  tile->setIcon(tileIcon(title));
  tile->setIconSize(QSize(48, 28));
  tile->setFont(fontOf(0, 17));
  tile->setStyleSheet(QStringLiteral(
      "QPushButton { color:black; background:transparent; border:none; text-align:left; padding-left:10px; }"
      "QPushButton:pressed { background:rgba(35,144,96,40); }"));
  connect(tile, &QPushButton::clicked, this, [this, tile] { tilePressed(tile); });
  tile->show();

  if (title == QLatin1String("Messages") || title == QLatin1String("Projects")) {
    auto* count = new QLabel(QStringLiteral("0"), m_contentScrollView);
    // A 20-point badge at x 220, centred vertically within its tile.
    count->setGeometry(220, int(tag * tileHeight + tileHeight / 2 - 10), 20, 20);
    count->setAlignment(Qt::AlignCenter);
    QFont helvetica(QStringLiteral("Helvetica"));
    helvetica.setPixelSize(14);
    count->setFont(helvetica);
    count->setStyleSheet(QStringLiteral("QLabel { background:%1; color:white; border-radius:3px; }")
                             .arg(halveryGreenColourWithAlpha(1.0).name()));
    // Kept invisible until setMenuMessages receives a count of at least 1.
    halvery::setViewAlpha(count, 0.0);
    (title == QLatin1String("Messages") ? m_messagesCountLabel : m_bookingsCountLabel) = count;
  }
}

QPushButton* HVMenu::tileWithTag(int tag) const {
  // Returns null for a tag that has no tile.
  return m_contentScrollView->findChild<QPushButton*>(QStringLiteral("tile%1").arg(tag));
}

HVMenuDelegate* HVMenu::delegate() const {
  return m_delegate.get();
}

void HVMenu::setDelegate(HVMenuDelegate* delegate) {
  m_delegate.set(delegate);
}

void HVMenu::loginPressed() {
  if (auto* d = delegate()) d->menuLoginPressed(this);
}

void HVMenu::tilePressed(QPushButton* tile) {
  // Reports the stored tag, not the tile's title.
  if (auto* d = delegate()) d->menuTilePressedAtIndex(this, tile->property("tag").toInt());
}

void HVMenu::profileButtonPressed() {
  if (auto* d = delegate()) d->menuViewProfilePressed(this);
}

void HVMenu::locationButtonPressed() {
  if (auto* d = delegate()) d->menuLocationPressed(this);
}

// Any button other than the two mode buttons is ignored.
void HVMenu::changelocationPressed(QPushButton* button) {
  if (button == m_currentButton) {
    setLocationModeCurrent();
  } else if (button == m_zipButton) {
    setLocationModeAddress();
  }
}

void HVMenu::setLocationModeAddress() {
  selectLocationButton(m_zipButton);
  if (auto* d = delegate()) d->menuUpdatedLocation(this, QStringLiteral("address"));
}

bool HVMenu::locationAuthorized() const {
  halvery::LocationManager* manager = m_context.locationManager;
  // Location counts as authorised only when a manager exists and reports Authorized.
  return manager && manager->authorizationStatus() == halvery::LocationManager::Authorized;
}

void HVMenu::setLocationModeCurrent() {
  // Without permission, only an alert on the window appears. Neither the mode buttons nor the
  // delegate change.
  if (!locationAuthorized()) {
    auto* alert = new halvery::AlertView(
        QStringLiteral("Error"),
        QStringLiteral("This app does not have access to your location, please enable it in settings"),
        nullptr, QStringLiteral("OK"), {}, window());
    alert->show();
    return;
  }
  selectLocationButton(m_currentButton);
  // The delegate receives "current_location" or "address". showProfile reads the same strings back
  // from the user.
  if (auto* d = delegate()) d->menuUpdatedLocation(this, QStringLiteral("current_location"));
}

// Restyles both buttons so exactly one looks selected, and sets a selected property on each one.
void HVMenu::selectLocationButton(QPushButton* selected) {
  const QColor green = halveryGreenColourWithAlpha(1.0);
  for (QPushButton* button : {m_currentButton, m_zipButton}) {
    if (button == selected) {
      button->setStyleSheet(kModeButtonStyle.arg(green.name(), QStringLiteral("white")));
    } else {
      button->setStyleSheet(kModeButtonStyle.arg(QStringLiteral("transparent"), QStringLiteral("#aaaaaa")));
    }
    button->setProperty("selected", button == selected);
  }
}

// Both labels exist, because the constructor always adds the Messages and Projects tiles. A count
// of 0 or below hides its badge.
void HVMenu::setMenuMessages(qint64 messages, qint64 bookings) {
  const std::pair<QLabel*, qint64> counts[] = {{m_messagesCountLabel, messages},
                                               {m_bookingsCountLabel, bookings}};
  for (const auto& [label, count] : counts) {
    label->setText(QString::number(count));
    halvery::setViewAlpha(label, count >= 1 ? 1.0 : 0.0);
  }
}

void HVMenu::showLogin() {
  m_profileView->hide();
  m_loginButton->show();
}

void HVMenu::showProfile(const std::shared_ptr<HVUser>& user) {
  m_profileView->show();
  m_loginButton->hide();
  // A null user still shows the profile block, but keeps whatever photo and title were there
  // before.
  if (!user) return;

  // The blank picture goes in first, so the previous user's photo is not shown while the new one
  // loads.
  m_profileImageView->setPixmap(
      roundedPicture(halvery::bundlePixmap(QStringLiteral("Profile-Blank"), QSize(66, 66))));
  // Records which photo is wanted, so a late answer for an earlier user can be recognised and
  // dropped.
  m_pictureURL = user->photoURL;
  if (!user->photoURL.isEmpty()) {
    if (HVImageCache* cache = m_context.imageCache) {
      QPointer<HVMenu> self(this);
      const QString wanted = user->photoURL;
      cache->getImageWithURL(QUrl(user->photoURL), [self, wanted](const QImage& image) {
        // A picture that failed, or that belongs to a user shown before, changes nothing.
        if (!self || image.isNull() || self->m_pictureURL != wanted) return;
        self->m_profileImageView->setPixmap(roundedPicture(QPixmap::fromImage(image)));
      });
    }
  }
  // Any mode other than "address" selects CURRENT.
  selectLocationButton(user->locationMode == QLatin1String("address") ? m_zipButton : m_currentButton);
  setNameAttributedTitle(user);
}

void HVMenu::setNameAttributedTitle(const std::shared_ptr<HVUser>& user) {
  if (!user) return;
  const QString line1 = user->fullName;
  // City and state as far as they are known: a user not placed yet shows no lone ", ".
  QStringList place;
  // A city with no state gives just the city. With both empty, the place line is empty and styles
  // nothing.
  for (const QString& part : {user->userCity, user->userState}) {
    if (!part.isEmpty()) place << part;
  }
  const QString line2 =
      user->locationMode == QLatin1String("address") ? user->userZIP : place.join(QStringLiteral(", "));
  // A name too long for one line is set smaller, and at the smallest size cut
  // short, so that it never pushes the location line out or runs over the
  // location buttons below.
  const auto fits = [this] {
    // The text fits when its wrapped height at the label's width is within the label's height.
    return m_nameLabel->heightForWidth(m_nameLabel->width()) <= m_nameLabel->height();
  };
  int size = kNameSize;
  m_nameLabel->setText(nameTitleHtml(line1, line2, size));
  // Steps down by 2 from kNameSize until the text fits or the size reaches kSmallestNameSize.
  while (!fits() && size > kSmallestNameSize) {
    size -= 2;
    m_nameLabel->setText(nameTitleHtml(line1, line2, size));
  }
  if (!fits()) {
    // Only the name is cut, measured in the same font type 5 at the final size, with 4 points of
    // margin. The place line stays whole.
    const QString shortName =
        halvery::ElidedLabel::lineFitting(line1, fontOf(5, size), m_nameLabel->width() - 4);
    m_nameLabel->setText(nameTitleHtml(shortName, line2, size));
  }
  // Keeps the full title without markup, lines joined by \r, even when the shown name is
  // shortened.
  m_nameLabel->setProperty("plainTitle", QStringLiteral("%1\r%2").arg(line1, line2));
}

void HVMenu::locationChanged(const std::shared_ptr<HVUser>& user) {
  // A change of place rebuilds only the title. The photo and the mode buttons stay as they are.
  setNameAttributedTitle(user);
}
