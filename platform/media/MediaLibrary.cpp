/*
 * Builds a picker widget: a bar with "Albums", a title and "Cancel" above a stack of three pages
 * (the tile grid, a message for an empty listing, and a folder list). list() scans folders for
 * files whose suffix fits the kind, sorts them newest first and fills a QStandardItemModel with
 * one Waiting item per file, mirrored row for row in m_files. When the delegate first paints a
 * Waiting tile it calls requestThumbnail, which runs the maker on the thread pool and posts the
 * result back to thumbnailMade on the GUI thread. Each listing bumps m_generation, so results
 * still in flight from an earlier listing are dropped. Choosing a tile stores the shown folder in
 * an INI file, and showLastFolder reopens it.
 */
#include "platform/media/MediaLibrary.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyledItemDelegate>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "platform/media/MovieFile.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ScrollIndicator.h"

namespace halvery {

namespace {

constexpr int kBarHeight = 64;  // the status bar's 20 points and the bar's 44
// Tiles per row: tileSide divides the grid's width by this.
constexpr int kColumns = 4;
// Pixels trimmed from the right and bottom of each cell in paint, so the white background shows as
// a gutter between tiles.
constexpr int kGap = 2;

const QColor kTint(0, 122, 255);
const QColor kTileGrey(225, 225, 228);

// Item roles of the grid's model.
enum Role { PathRole = Qt::UserRole + 1, StateRole, ImageRole, SecondsRole };
// A tile is Waiting until first painted, Requested while its maker runs, and Done once
// thumbnailMade stores a result, even an empty one.
enum class TileState { Waiting, Requested, Done };

// isOfKind compares against a lowercased suffix, so every entry here must be lowercase; the lists
// are static, so the returned reference outlives the call.
const QStringList& suffixes(MediaLibrary::Kind kind) {
  // Movies are QuickTime or MP4 files, as the camera records them.
  static const QStringList movies{QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"),
                                  QStringLiteral("3gp")};
  static const QStringList pictures{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("heic"), QStringLiteral("gif"),  QStringLiteral("bmp"),
                                    QStringLiteral("webp")};
  return kind == MediaLibrary::Kind::Movies ? movies : pictures;
}

// Lowercase plural for the sentence of the empty message; titles use the capitalised word instead.
QString noun(MediaLibrary::Kind kind) {
  return kind == MediaLibrary::Kind::Movies ? QStringLiteral("videos") : QStringLiteral("photos");
}

// The picker's memory of where files were chosen, as the phone keeps its own:
// not among the app's user defaults.
std::unique_ptr<QSettings> pickerSettings() {
  // Each call opens a new QSettings on the same INI file in the app's writable config folder; the
  // returned unique_ptr is a temporary in its callers, so the object is destroyed (and pending
  // writes flushed) at the end of that statement.
  return std::make_unique<QSettings>(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                                         QStringLiteral("/media-library.ini"),
                                     QSettings::IniFormat);
}

// One key per kind, so choosing a picture does not move where the movie picker opens.
QString lastFolderKey(MediaLibrary::Kind kind) {
  return kind == MediaLibrary::Kind::Movies ? QStringLiteral("lastFolder/movies")
                                            : QStringLiteral("lastFolder/pictures");
}

// The last path component, or the whole path when it has none: "/home/u/Pictures" gives
// "Pictures", while "/" gives "/".
QString folderName(const QString& folder) {
  const QString name = QFileInfo(folder).fileName();
  return name.isEmpty() ? folder : name;
}

// Rounds up to whole seconds with negatives as zero; minutes are not capped. 61.2 becomes 62 and
// "1:02"; 3725 becomes "62:05".
QString clockText(double seconds) {
  const auto whole = static_cast<qint64>(std::ceil(std::max(0.0, seconds)));
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// A flat text button in the tint colour that takes no keyboard focus and does not become a default
// button.
QPushButton* barButton(const QString& title, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(appFont(0, 17));
  button->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                     "padding: 0 10px; } QPushButton:pressed { color: rgba(0,122,255,0.4); }")
          .arg(kTint.name()));
  return button;
}

// The grid of tiles. Qt's static layout wraps a tile that would end exactly at
// the edge of the area it lays out in, which would leave four tiles of a
// quarter of the width three to a row: the area reaches one point past the
// view (where nothing shows), so they fit four to a row.
class TileGrid : public QListView {
 public:
  explicit TileGrid(QWidget* parent) : QListView(parent) { setViewportMargins(0, 0, -1, 0); }
};

}  // namespace

// Draws a tile: the square picture, a grey square while it is made, a movie's
// dark tile with its length; and asks for the thumbnail of a tile first drawn.
class MediaTileDelegate : public QStyledItemDelegate {
 public:
  // Parented to the library, so it is deleted with it; m_library gives the kind, the tile side and
  // the thumbnail requests.
  explicit MediaTileDelegate(MediaLibrary* library) : QStyledItemDelegate(library), m_library(library) {}

  // Painting drives loading: only tiles that get painted ask for a thumbnail, so a long folder is
  // read as it scrolls into view.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The cell is tileSide() square; with a side of 80 the tile drawn is 78 by 78, leaving two
    // white pixels on the right and bottom.
    const QRect tile = option.rect.adjusted(0, 0, -kGap, -kGap);
    // requestThumbnail sets the state to Requested at once, so later paints of the same tile do
    // not ask again.
    if (static_cast<TileState>(index.data(StateRole).toInt()) == TileState::Waiting)
      m_library->requestThumbnail(index.row());
    const QImage image = index.data(ImageRole).value<QImage>();
    const bool movie = m_library->kind() == MediaLibrary::Kind::Movies;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is already square, possibly larger than the tile on high-density screens;
    // drawImage scales it into the tile.
    if (!image.isNull()) {
      painter->drawImage(tile, image);
    } else {
      // Movies never receive an image from makeThumbnail, so they always get the dark fill;
      // pictures stay grey until theirs arrives.
      painter->fillRect(tile, movie ? QColor(40, 40, 44) : kTileGrey);
    }
    const bool done = static_cast<TileState>(index.data(StateRole).toInt()) == TileState::Done;
    if (movie) {
      // A play mark in the middle, the length along the bottom.
      const QPointF c = QRectF(tile).center() - QPointF(0, 6);
      QPainterPath triangle;
      triangle.moveTo(c + QPointF(-8, -11));
      triangle.lineTo(c + QPointF(12, 0));
      triangle.lineTo(c + QPointF(-8, 11));
      triangle.closeSubpath();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor(255, 255, 255, 220));
      painter->drawPath(triangle);
      // Without a frame, the name tells one movie from another.
      painter->setPen(QColor(255, 255, 255, 200));
      painter->setFont(appFont(0, 10));
      const QRect nameRect = tile.adjusted(5, 4, -5, 0);
      painter->drawText(
          nameRect, Qt::AlignLeft | Qt::AlignTop,
          painter->fontMetrics().elidedText(QFileInfo(index.data(PathRole).toString()).fileName(),
                                            Qt::ElideMiddle, nameRect.width()));
      const QVariant seconds = index.data(SecondsRole);
      // "--:--" when the header gave no length, but it is drawn only once the tile is Done, so
      // nothing shows while the length is still being read.
      const QString length = seconds.isValid() ? clockText(seconds.toDouble()) : QStringLiteral("--:--");
      if (done) {
        painter->setPen(Qt::white);
        painter->setFont(appFont(1, 12));
        painter->drawText(tile.adjusted(5, 0, -5, -3), Qt::AlignRight | Qt::AlignBottom, length);
      }
    } else if (done && image.isNull()) {
      // A picture that cannot be read shows its name.
      painter->setPen(QColor(110, 110, 115));
      painter->setFont(appFont(0, 10));
      painter->drawText(tile.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWrapAnywhere,
                        QFileInfo(index.data(PathRole).toString()).fileName());
    }
    painter->restore();
  }

  // Matches the grid size set in layOutGrid; both come from tileSide, so every item is the same
  // square.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    const int side = m_library->tileSide();
    return {side, side};
  }

 private:
  MediaLibrary* m_library;
};

// Static and touching no member, since it runs on a pool thread. Movies get only their length;
// pictures are decoded reduced, then cropped to a centred square. An unreadable file gives an
// empty Thumbnail.
MediaLibrary::Thumbnail MediaLibrary::makeThumbnail(const QString& path, Kind kind, int side) {
  Thumbnail thumbnail;
  if (kind == Kind::Movies) {
    thumbnail.seconds = movieDurationSeconds(path);
    return thumbnail;
  }
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QSize size = reader.size();
  // Decoded no larger than the tile needs (cheap for JPEG): the shorter side fills it.
  const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  if (size.isValid() && !size.isEmpty()) {
    const QSize upright = turned ? size.transposed() : size;
    const QSize fill = upright.scaled(side, side, Qt::KeepAspectRatioByExpanding);
    // Only shrinks: a picture smaller than the tile is decoded at full size and enlarged by the
    // scaled() below.
    if (fill.width() < upright.width()) reader.setScaledSize(turned ? fill.transposed() : fill);
  }
  const QImage image = reader.read();
  if (image.isNull()) return thumbnail;
  const QImage filled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  // Crops the middle: a filled 160x213 image is copied from (0, 26) at 160x160.
  thumbnail.image = filled.copy((filled.width() - side) / 2, (filled.height() - side) / 2, side, side)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return thumbnail;
}

// By suffix only, case-insensitively: "IMG.JPG" matches Pictures, "clip.tar.mov" matches Movies;
// the content is not looked at.
bool MediaLibrary::isOfKind(const QString& fileName, Kind kind) {
  return suffixes(kind).contains(QFileInfo(fileName).suffix().toLower());
}

// The kind's own folder first, then the other; each is skipped when unset, equal to home or not a
// directory, and canonical paths keep one entry when both resolve to the same folder.
QStringList MediaLibrary::libraryFolders(Kind kind) {
  const QStandardPaths::StandardLocation own =
      kind == Kind::Movies ? QStandardPaths::MoviesLocation : QStandardPaths::PicturesLocation;
  const QStandardPaths::StandardLocation other =
      kind == Kind::Movies ? QStandardPaths::PicturesLocation : QStandardPaths::MoviesLocation;
  QStringList folders;
  for (const auto location : {own, other}) {
    const QString folder = QStandardPaths::writableLocation(location);
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    // Where no such folder is set up the home folder stands in; it is no library.
    if (folder.isEmpty() || QDir(folder) == QDir(home) || !QFileInfo(folder).isDir()) continue;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!folders.contains(canonical)) folders << canonical;
  }
  return folders;
}

// Empty when nothing was chosen yet, and also after a choice made in the library view, since
// chooseFile stores m_folder, which is empty there.
QString MediaLibrary::lastFolder(Kind kind) {
  return pickerSettings()->value(lastFolderKey(kind)).toString();
}

MediaLibrary::MediaLibrary(Kind kind, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_maker(&MediaLibrary::makeThumbnail) {
  setAttribute(Qt::WA_StyledBackground);
  setObjectName(QStringLiteral("mediaLibrary"));
  setStyleSheet(QStringLiteral("#mediaLibrary { background: white; }"));
  // At most two thumbnails are made at once; the rest wait in the pool's queue.
  m_pool.setMaxThreadCount(2);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("libraryBar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(QStringLiteral(
      "#libraryBar { background: rgb(248, 248, 248); border-bottom: 1px solid rgb(200, 199, 204); }"));
  bar->setFixedHeight(kBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 20, 0, 0);
  row->setSpacing(0);
  m_albums = barButton(QStringLiteral("Albums"), bar);
  m_cancel = barButton(QStringLiteral("Cancel"), bar);
  m_title = new QLabel(bar);
  m_title->setAlignment(Qt::AlignCenter);
  m_title->setTextFormat(Qt::PlainText);
  m_title->setFont(appFont(3, 17));
  m_title->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
  m_title->setMinimumWidth(0);
  // Ignored horizontal policy keeps a long folder name from widening the bar; the label takes
  // whatever space the two fixed buttons leave.
  m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The title stays centred between buttons of their own widths.
  m_albums->setFixedWidth(88);
  m_cancel->setFixedWidth(88);
  row->addWidget(m_albums);
  row->addWidget(m_title, 1);
  row->addWidget(m_cancel);
  // Toggles: from the folder list back to the current grid or message without listing again,
  // otherwise into the folder list.
  connect(m_albums, &QPushButton::clicked, this, [this] {
    if (isShowingFolderList()) {
      showGridOrMessage();
    } else {
      showFolderList();
    }
  });
  // Cancel only emits cancelled; closing the picker is left to whoever listens.
  connect(m_cancel, &QPushButton::clicked, this, &MediaLibrary::cancel);

  // Pages are added grid, message, folder list; showGridOrMessage and showFolderList switch
  // between them.
  m_pages = new QStackedWidget(this);

  m_model = new QStandardItemModel(this);
  m_grid = new TileGrid(m_pages);
  m_grid->setModel(m_model);
  m_grid->setItemDelegate(new MediaTileDelegate(this));
  // Icon mode with left-to-right wrapping and static movement lays tiles out in rows; uniform
  // sizes let the view use one size hint for all.
  m_grid->setViewMode(QListView::IconMode);
  m_grid->setFlow(QListView::LeftToRight);
  m_grid->setWrapping(true);
  m_grid->setMovement(QListView::Static);
  m_grid->setResizeMode(QListView::Adjust);
  m_grid->setUniformItemSizes(true);
  m_grid->setSpacing(0);
  m_grid->setSelectionMode(QAbstractItemView::NoSelection);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setDragEnabled(false);
  m_grid->setFocusPolicy(Qt::NoFocus);
  m_grid->setFrameShape(QFrame::NoFrame);
  m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_grid->setStyleSheet(QStringLiteral("QListView { background: white; }"));
  scrollLikeAPhone(m_grid);
  // Four tiles fill a row of whatever width the grid is given.
  m_grid->viewport()->installEventFilter(this);
  // A click stores the folder and emits fileChosen with the tile's absolute path.
  connect(m_grid, &QListView::clicked, this,
          [this](const QModelIndex& index) { chooseFile(index.data(PathRole).toString()); });

  m_message = new QWidget(m_pages);
  m_message->setObjectName(QStringLiteral("emptyLibrary"));
  m_message->setAttribute(Qt::WA_StyledBackground);
  m_message->setStyleSheet(QStringLiteral("#emptyLibrary { background: white; }"));
  auto* messageColumn = new QVBoxLayout(m_message);
  messageColumn->setContentsMargins(30, 0, 30, 60);
  messageColumn->setSpacing(12);
  m_messageTitle = new QLabel(m_message);
  m_messageText = new QLabel(m_message);
  for (QLabel* label : {m_messageTitle, m_messageText}) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
  }
  m_messageTitle->setFont(appFont(3, 22));
  m_messageTitle->setStyleSheet(QStringLiteral("color: rgb(80, 80, 85);"));
  m_messageText->setFont(appFont(0, 16));
  m_messageText->setStyleSheet(QStringLiteral("color: rgb(110, 110, 115);"));
  messageColumn->addStretch(1);
  messageColumn->addWidget(m_messageTitle);
  messageColumn->addWidget(m_messageText);
  messageColumn->addStretch(1);

  m_folderList = new QListWidget(m_pages);
  m_folderList->setFocusPolicy(Qt::NoFocus);
  m_folderList->setFrameShape(QFrame::NoFrame);
  m_folderList->setSelectionMode(QAbstractItemView::NoSelection);
  m_folderList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_folderList->setFont(appFont(0, 16));
  m_folderList->setStyleSheet(QStringLiteral(
      "QListWidget { background: white; } QListWidget::item { height: 44px; padding-left: 12px; "
      "border-bottom: 1px solid rgb(224, 224, 228); color: black; }"
      "QListWidget::item:disabled { color: rgb(110, 110, 115); background: rgb(240, 240, 244); "
      "border-bottom: none; }"));
  scrollLikeAPhone(m_folderList);
  // folderTouched ignores headings, which are not enabled.
  connect(m_folderList, &QListWidget::itemClicked, this, &MediaLibrary::folderTouched);

  m_pages->addWidget(m_grid);
  m_pages->addWidget(m_message);
  m_pages->addWidget(m_folderList);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar);
  column->addWidget(m_pages, 1);

  // The first listing happens here, before the widget is shown, so the first tile side comes from
  // the grid's initial width; the viewport's resize events correct it.
  showLastFolder();
}

MediaLibrary::~MediaLibrary() {
  // Thumbnails not yet begun are not made; those being made finish first.
  m_pool.clear();
  m_pool.waitForDone();
}

// A folder removed since it was chosen falls back to the library.
void MediaLibrary::showLastFolder() {
  const QString folder = lastFolder(m_kind);
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    showFolder(folder);
  } else {
    showLibrary();
  }
}

// The library has no single folder, so "Albums" looks around the first library folder, or the home
// folder when there are none.
void MediaLibrary::showLibrary() {
  m_folder.clear();
  const QStringList folders = libraryFolders(m_kind);
  m_browsedFolder =
      folders.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation) : folders.first();
  // An empty folder argument marks library mode: title, message and stored folder all test
  // m_folder for emptiness.
  list(folders, {});
}

void MediaLibrary::showFolder(const QString& folder) {
  // Made absolute but not checked: a missing folder lists no files and shows the message.
  m_folder = QFileInfo(folder).absoluteFilePath();
  m_browsedFolder = m_folder;
  list({m_folder}, m_folder);
}

void MediaLibrary::list(const QStringList& folders, const QString& folder) {
  m_folder = folder;
  ++m_generation;  // thumbnails still on their way belong to the last listing
  // Removes only queued jobs; those already running still report back and are turned away by the
  // generation check.
  m_pool.clear();
  // Rows are reused from zero by the new listing, so a late result's row could name a new file;
  // the generation check prevents that.
  m_model->clear();
  m_files.clear();

  QList<QFileInfo> found;
  for (const QString& each : folders) {
    // One level only and no hidden files; unreadable files are left out.
    const QFileInfoList entries = QDir(each).entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
      if (isOfKind(entry.fileName(), m_kind)) found << entry;
    }
  }
  // Newest modification first; equal times by locale-aware name; stable_sort keeps folder order
  // for full ties, so the kind's own folder comes first.
  std::stable_sort(found.begin(), found.end(), [](const QFileInfo& a, const QFileInfo& b) {
    const QDateTime ta = a.lastModified();
    const QDateTime tb = b.lastModified();
    return ta != tb ? ta > tb : a.fileName().localeAwareCompare(b.fileName()) < 0;
  });
  for (const QFileInfo& entry : found) {
    auto* item = new QStandardItem;
    item->setData(entry.absoluteFilePath(), PathRole);
    item->setData(static_cast<int>(TileState::Waiting), StateRole);
    item->setToolTip(entry.fileName());
    item->setAccessibleText(entry.fileName());
    m_model->appendRow(item);
    // m_files is kept row for row with the model; hasThumbnail relies on that.
    m_files << entry.absoluteFilePath();
  }

  const QString kindTitle = m_kind == Kind::Movies ? QStringLiteral("Videos") : QStringLiteral("Photos");
  m_title->setText(folder.isEmpty() ? kindTitle : folderName(folder));
  m_messageTitle->setText(QStringLiteral("No %1").arg(kindTitle));
  const QString where = folder.isEmpty() ? QStringLiteral("your Pictures or Videos folder")
                                         : QStringLiteral("\u201c%1\u201d").arg(folderName(folder));
  m_messageText->setText(QStringLiteral("There are no %1 in %2. Touch Albums to look in another folder.")
                             .arg(noun(m_kind), where));
  m_grid->scrollToTop();
  showGridOrMessage();
}

// Restores the "Albums" label and the title that showFolderList changed to "Back" and "Albums".
void MediaLibrary::showGridOrMessage() {
  m_albums->setText(QStringLiteral("Albums"));
  m_title->setText(m_folder.isEmpty()
                       ? (m_kind == Kind::Movies ? QStringLiteral("Videos") : QStringLiteral("Photos"))
                       : folderName(m_folder));
  m_pages->setCurrentWidget(m_files.isEmpty() ? static_cast<QWidget*>(m_message) : m_grid);
  // The width may have changed while another page was shown, so the grid size is checked again.
  layOutGrid();
}

// Rebuilt on every opening. Folder rows keep their path in Qt::UserRole, and an empty path stands
// for the whole library; headings have no flags, so they cannot be clicked.
void MediaLibrary::showFolderList() {
  m_folderList->clear();
  auto heading = [this](const QString& text) {
    auto* item = new QListWidgetItem(text, m_folderList);
    item->setFlags(Qt::NoItemFlags);
    item->setFont(appFont(3, 13));
  };
  auto folderRow = [this](const QString& text, const QString& path) {
    auto* item = new QListWidgetItem(text, m_folderList);
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
    item->setFlags(Qt::ItemIsEnabled);
  };

  heading(QStringLiteral("LIBRARY"));
  folderRow(m_kind == Kind::Movies ? QStringLiteral("All Videos") : QStringLiteral("All Photos"), QString());
  QStringList places;
  // Unlike libraryFolders, home is offered here; canonicalFilePath is empty for a location that is
  // unset or missing, and such a row is skipped, as are duplicates.
  const QStandardPaths::StandardLocation locations[] = {
      QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation, QStandardPaths::HomeLocation,
      QStandardPaths::DesktopLocation, QStandardPaths::DownloadLocation};
  for (const auto location : locations) {
    const QString path = QFileInfo(QStandardPaths::writableLocation(location)).canonicalFilePath();
    if (path.isEmpty() || places.contains(path)) continue;
    places << path;
    folderRow(location == QStandardPaths::HomeLocation ? QStringLiteral("Home") : folderName(path), path);
  }

  const QDir browsed(m_browsedFolder);
  if (browsed.exists()) {
    heading(QStringLiteral("IN \u201c%1\u201d").arg(folderName(browsed.absolutePath()).toUpper()));
    QDir up(browsed);
    // cdUp fails at the root, and the comparison also keeps a folder from being listed as its own
    // parent.
    if (up.cdUp() && up != browsed)
      folderRow(QStringLiteral("\u2039 %1").arg(folderName(up.absolutePath())), up.absolutePath());
    const QFileInfoList subfolders = browsed.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable,
                                                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subfolders) folderRow(sub.fileName(), sub.absoluteFilePath());
    // Without subfolders the section still shows a heading, so it never looks broken.
    if (subfolders.isEmpty()) heading(QStringLiteral("No folders"));
  }

  m_title->setText(QStringLiteral("Albums"));
  m_albums->setText(QStringLiteral("Back"));
  m_pages->setCurrentWidget(m_folderList);
  m_folderList->scrollToTop();
}

bool MediaLibrary::isShowingFolderList() const {
  return m_pages->currentWidget() == m_folderList;
}

QString MediaLibrary::emptyMessage() const {
  // Title and text joined by a newline, only while the message page is the one shown.
  return m_pages->currentWidget() == m_message ? m_messageTitle->text() + '\n' + m_messageText->text()
                                               : QString();
}

QString MediaLibrary::title() const {
  return m_title->text();
}

// A linear search of the listing; false for a path not listed or a tile not yet Done.
bool MediaLibrary::hasThumbnail(const QString& path) const {
  const qsizetype row = m_files.indexOf(path);
  if (row < 0) return false;
  return static_cast<TileState>(m_model->item(int(row))->data(StateRole).toInt()) == TileState::Done;
}

void MediaLibrary::folderTouched(QListWidgetItem* item) {
  // Headings have no ItemIsEnabled flag, so touching one does nothing.
  if (!item || !(item->flags() & Qt::ItemIsEnabled)) return;
  const QString path = item->data(Qt::UserRole).toString();
  if (path.isEmpty()) {
    showLibrary();
  } else {
    showFolder(path);
  }
}

void MediaLibrary::chooseFile(const QString& path) {
  // Stores the folder shown, not the file's folder: in library view this is empty, so the next
  // picker of this kind opens the library again.
  pickerSettings()->setValue(lastFolderKey(m_kind), m_folder);
  emit fileChosen(path);
}

void MediaLibrary::cancel() {
  emit cancelled();
}

int MediaLibrary::tileSide() const {
  // Of the view's own width: its viewport reaches a point further.
  const int width = m_grid ? m_grid->width() : 320;
  // At least 1, so a grid of zero width still gives a valid size; width 320 gives tiles of 80.
  return std::max(1, width / kColumns);
}

void MediaLibrary::layOutGrid() {
  const int side = tileSide();
  // Set only on change, since every setGridSize lays the grid out again.
  if (m_grid->gridSize() != QSize(side, side)) m_grid->setGridSize(QSize(side, side));
}

bool MediaLibrary::eventFilter(QObject* watched, QEvent* event) {
  // Passes the event on, so the viewport still handles its own resize.
  if (watched == m_grid->viewport() && event->type() == QEvent::Resize) layOutGrid();
  return QWidget::eventFilter(watched, event);
}

// Reached from the delegate's paint. Everything the worker needs is copied into the task, so it
// reads no member while it runs; this is captured only to post the result back.
void MediaLibrary::requestThumbnail(int row) {
  QStandardItem* item = m_model->item(row);
  if (!item) return;
  item->setData(static_cast<int>(TileState::Requested), StateRole);
  const QString path = item->data(PathRole).toString();
  const quint64 generation = m_generation;
  const Kind kind = m_kind;
  // Device pixels, rounded up to a whole ratio: a tile of 80 at ratio 1.5 is made 160 pixels
  // square.
  const int side = tileSide() * std::max(1, static_cast<int>(std::ceil(devicePixelRatioF())));
  const ThumbnailMaker maker = m_maker;
  m_pool.start([this, maker, path, kind, side, generation, row] {
    const Thumbnail thumbnail = maker(path, kind, side);
    // Queued with this as context, so thumbnailMade runs on the GUI thread.
    QMetaObject::invokeMethod(
        this, [this, generation, row, thumbnail] { thumbnailMade(generation, row, thumbnail); },
        Qt::QueuedConnection);
  });
}

// Results from an earlier listing are dropped; the row is checked because the model may have fewer
// rows now.
void MediaLibrary::thumbnailMade(quint64 generation, int row, const Thumbnail& thumbnail) {
  if (generation != m_generation) return;
  QStandardItem* item = m_model->item(row);
  if (!item) return;
  if (!thumbnail.image.isNull()) item->setData(thumbnail.image, ImageRole);
  if (thumbnail.seconds) item->setData(*thumbnail.seconds, SecondsRole);
  // Done even when both parts are empty, so a failed file is not asked for again and its tile
  // shows its name.
  item->setData(static_cast<int>(TileState::Done), StateRole);
  // Emitted for every result of the current listing, empty ones included.
  emit thumbnailShown(item->data(PathRole).toString());
}

}  // namespace halvery
