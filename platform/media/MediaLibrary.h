#pragma once
// The library source of the image and video picker, drawn inside the phone
// window like the phone's own: a scrolling grid of the pictures (or movies) in
// the user's Pictures and Videos folders, "Albums" to look in another folder,
// and "Cancel". It opens where a file of its kind was last chosen, in this run
// or an earlier one. Thumbnails are made on worker threads and put in as they
// arrive; a movie shows as a dark tile with its length, read from its header
// (a frame would need a decoder running for every file shown).

#include <QImage>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

namespace halvery {

class MediaLibrary : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { Pictures, Movies };

  // What a tile shows of a file: a square picture for a picture, the length of
  // a movie; neither when the file cannot be read.
  struct Thumbnail {
    QImage image;
    std::optional<double> seconds;
  };
  // Makes a file's thumbnail `side` pixels square; runs on a worker thread.
  using ThumbnailMaker = std::function<Thumbnail(const QString& path, Kind kind, int side)>;
  static Thumbnail makeThumbnail(const QString& path, Kind kind, int side);

  // Whether a file is of the kind by its name.
  static bool isOfKind(const QString& fileName, Kind kind);
  // The user's Pictures and Videos folders that exist, the kind's own first.
  static QStringList libraryFolders(Kind kind);
  // The folder shown when a file of the kind was last chosen (empty: the
  // library folders), kept in the picker's own settings file.
  static QString lastFolder(Kind kind);

  explicit MediaLibrary(Kind kind, QWidget* parent = nullptr);
  ~MediaLibrary() override;

  // The last folder (see lastFolder) while it is there, else the library.
  void showLastFolder();
  // The files of the library folders, or of one folder; newest first.
  void showLibrary();
  void showFolder(const QString& folder);
  // "Albums": the library, the usual places, and the folders in and around
  // the one last shown.
  void showFolderList();

  // Made on worker threads; set before the grid is first drawn.
  void setThumbnailMaker(ThumbnailMaker maker) { m_maker = std::move(maker); }

  Kind kind() const { return m_kind; }
  QStringList shownFiles() const { return m_files; }
  bool isShowingFolderList() const;
  // The message shown in place of an empty grid, or empty while there is none.
  QString emptyMessage() const;
  QString title() const;
  // The file's tile has its thumbnail (or its movie's length) in.
  bool hasThumbnail(const QString& path) const;

  // As a touch on a file's tile or on "Cancel" would.
  void chooseFile(const QString& path);
  void cancel();

  QListView* grid() const { return m_grid; }
  QListWidget* folderList() const { return m_folderList; }
  QPushButton* albumsButton() const { return m_albums; }
  QPushButton* cancelButton() const { return m_cancel; }

 signals:
  void fileChosen(const QString& path);
  void cancelled();
  void thumbnailShown(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class MediaTileDelegate;
  void list(const QStringList& folders, const QString& folder);
  void requestThumbnail(int row);
  void thumbnailMade(quint64 generation, int row, const Thumbnail& thumbnail);
  void folderTouched(QListWidgetItem* item);
  void layOutGrid();
  void showGridOrMessage();
  int tileSide() const;

  Kind m_kind;
  QString m_folder;         // empty: the library folders
  QString m_browsedFolder;  // where "Albums" looks around
  QStringList m_files;
  quint64 m_generation = 0;
  ThumbnailMaker m_maker;

  QPushButton* m_albums = nullptr;
  QLabel* m_title = nullptr;
  QPushButton* m_cancel = nullptr;
  QStackedWidget* m_pages = nullptr;
  QListView* m_grid = nullptr;
  QStandardItemModel* m_model = nullptr;
  QWidget* m_message = nullptr;  // in place of an empty grid
  QLabel* m_messageTitle = nullptr;
  QLabel* m_messageText = nullptr;
  QListWidget* m_folderList = nullptr;
  // Last: its threads finish before anything they report to goes.
  QThreadPool m_pool;
};

}  // namespace halvery
