// The thumbnail screen that the combine, images-to-PDF and rearrange tools share: a grid of thumbnails under
// a dashed frame, loaded in the background while a sheet over the screen counts them (its Cancel,
// Esc, and Back - the one control the sheet leaves live - give the load up at once and drop what it
// made), reordered by dragging,
// deleted with the hover button of a thumbnail and sorted from a menu; below it Add more, Clear,
// Sort and Convert (Cancel while a job runs), the output folder and the output name. Convert runs
// the tool's single-output worker (pdftools/ToolWorker.h) over the list as it stands then.
//
// A tool derives from ThumbnailToolView, describes itself in a CThumbnailToolConfig and overrides
// the hooks it needs: buildItem (loading thread), checkOptions and createWorker (Start),
// setOptionControlsEnabled, and resetOptions (every opening).
//
// Threads. Each loading request runs on a thread of its own that only builds items (thumbnails
// are made with MuPDF, one context per call) and posts the counter text and its result to the
// main thread; everything else runs on the main thread. The job's progress comes back through a
// poster tagged with the job's number, so that a job the screen has let go never touches a newer
// one.
#pragma once

#include <atomic>

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "app/ToolScreen.h"
#include "app/widgets/ThumbnailItemViews.h"
#include "pdftools/ToolWorker.h"

class BriskPDFButton;
class BriskPDFColorButton;
class BriskPDFColorMenuButton;
class CThumbnailGrid;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;

// One thumbnail of the list.
struct CThumbnailItem {
  QImage image;  // 122 x 122, as turned by `rotation`
  QString name;  // the file name
  QDateTime createdDate;
  QDateTime modifiedDate;
  qint64 fileSize = 0;
  QString path;
  int rotation = 0;  // images: degrees counter-clockwise (0, 90, 180, 270)
  int sourceRotation = 0;  // pages: the rotation the page had when it was loaded
  int width = 122;
  int height = 122;
};

// Why a file was not added.
enum class EThumbnailReject { None, Damaged, Encrypted };

struct CThumbnailToolConfig {
  const char* titleKey = "IDS_COMBINE";
  QColor buttonColor{169, 56, 99};
  const char* defaultName = "Merged File";
  QStringList extensions{"pdf"};   // what the add panel offers and loading accepts (any case)
  const char* dragType = "BriskPDFDragThumbnail";
  bool sortByType = false;          // a fifth sort key: the extension
  // The grid's item views: combine's PDF files (delete button only), images, or pages (with
  // turn-left / turn-right buttons); their notifications are what the screen observes.
  EThumbnailItemKind itemKind = EThumbnailItemKind::PdfFile;
  const char* damagedKind = "PDF";  // replaces "xx" in the damaged-files alert
  // The alert's text for files whose extension is not one the screen takes; none: they are named
  // among the damaged files.
  const char* otherKindKey = nullptr;
  QRect grid{30, 60, 1080, 420};    // the grid's frame (S)
  bool outputRowRight = false;      // the output folder row right-aligned to the grid
  bool addMoreAndSort = true;       // the list has the Add more and Sort buttons
  bool outputName = true;           // the output name comes from the name field (else ownOutputPath)
  bool singleFile = false;          // one file at a time: loading only into an empty list, first path only
  const char* listTipKey = "IDS_ADDMOREFILE";        // the hint beside the list's buttons
  const char* chooseTipKey = "IDS_CHOOSEFILETIPMAX";  // the hint under the empty list's choose button
};

class ThumbnailToolView : public CToolScreen, public IToolWorkerDelegate {
  Q_OBJECT
 public:
  explicit ThumbnailToolView(const CThumbnailToolConfig& config, QWidget* parent = nullptr);
  ~ThumbnailToolView() override;

  void initView() override;
  void releaseView() override;
  void clickBtnBack() { emit goBackHome(); }

  // ---- the list
  void clickAddMore();
  // Loads the paths in the background and inserts the accepted ones at `index`.
  void addFilesInBackground(const QStringList& paths, int index);
  void clickClear();
  // Sort menu entry by tag (0-3, or 0-4 with the type key: keys; then Ascending, Descending).
  void clickBtnSort(int tag);
  // Sorts by key (0 name, 1 creation date, 2 modification date, 3 size, 4 type), stable.
  void sort(int key, bool ascending);
  // Moves the item at `from` to the drop position `to` (0 .. n) as a drag does; false when the
  // drop changes nothing. A drop onto a selected item swaps the two.
  bool moveItem(int from, int to);
  void deleteItem(int position);
  // Turns an item: 90 a quarter turn left (counter-clockwise), 270 a quarter turn right.
  virtual void rotateItem(int position, int degrees) {}
  // An item view's delete button: the item whose view it is goes, after the click has returned.
  // A view that is not one of this grid's changes nothing.
  void handleDeleteImageItem(QObject* view);
  // An item view's turn button (90 left, 270 right): turns the item whose view it is.
  void handleRotateItem(QObject* view, int degrees);
  // The item view showing the item at a position (null when there is none), and the reverse.
  BriskCollectionItemView* itemView(int position) const;
  int positionOfView(const QObject* view) const;
  int itemCount() const { return static_cast<int>(m_items.size()); }
  const CThumbnailItem& itemAt(int position) const { return m_items[static_cast<size_t>(position)]; }
  bool isLoading() const { return !m_loaders.empty(); }
  // How many items hold their thumbnail image now (a screen that keeps only those near the
  // viewport makes the others again on demand).
  int liveImageCount() const;
  // Gives up every load under way (the loading sheet's Cancel, Back): the sheet closes, nothing of
  // them reaches the list, and their threads end within a page.
  void cancelLoads();
  // Loads given up whose threads have not yet ended.
  size_t cancelledLoadCount() const { return m_cancelledLoaders.size(); }
  QPushButton* loadingCancelButton() const { return _loadingCancel; }

  // ---- the job
  void clickConvert();
  void clickBtnBrowse(bool startWhenChosen);
  void clickBtnOpen();
  void updateProgress(const CProgressMessage& message) override;
  bool isConverting() const { return _bConverting; }
  CSingleOutputToolWorker* worker() const { return m_pWorker.get(); }
  // Cancel was pressed and the job's thread has not ended yet.
  bool isStopping() const { return m_bStopping; }
  // Jobs let go (Back, or a finished job) whose threads still ran.
  size_t endingJobCount() const { return m_endingJobs.size(); }

  // ---- controls, for the tests
  QLabel* chooseTipLabel() const { return _lbChooseTips; }
  QLabel* listTipLabel() const { return _lbTips; }
  BriskPDFColorButton* chooseFileButton() const { return _btnChooseFile; }
  BriskPDFColorButton* addMoreButton() const { return _btnAddMore; }
  BriskPDFColorButton* clearButton() const { return _btnClear; }
  BriskPDFColorMenuButton* sortButton() const { return _btnSort; }
  BriskPDFColorButton* convertButton() const { return _btnConvert; }
  BriskPDFColorButton* cancelButton() const { return _btnCancel; }
  BriskPDFButton* backButton() const { return _btnBack; }
  QLineEdit* outputNameField() const { return _tfOutputName; }
  QLineEdit* outputFolderField() const { return _tfOutputFolder; }
  QProgressBar* progressBar() const { return _prgConvert; }
  QListWidget* grid() const;
  QMenu* sortMenu() const { return m_sortMenu; }
  QMessageBox* lastAlert() const { return m_lastAlert; }
  QMessageBox* showAlert(const QString& text);
  const CThumbnailToolConfig& config() const { return m_config; }

 protected:
  // On the loading thread: the item for one path, or the reason it is refused.
  virtual EThumbnailReject buildItem(const QString& path, CThumbnailItem& item) = 0;
  // On the loading thread: the items one path yields (by default its one item from buildItem).
  // A tool that yields several may report them with `counter(k, n)`, which sets the sheet's text.
  virtual EThumbnailReject buildItems(const QString& path, std::vector<CThumbnailItem>& items,
                                      const std::function<void(int, int)>& counter);
  // The output path when the name field is not used (config outputName false); empty: none.
  virtual std::string ownOutputPath(const std::string& folder) { return std::string(); }
  // At Start, after the output-folder checks and before the name: false (after its own alert)
  // keeps the job from starting.
  virtual bool checkOptions() { return true; }
  // The worker for the list as it stands, writing `outputPath`.
  virtual std::unique_ptr<CSingleOutputToolWorker> createWorker(const std::string& outputPath) = 0;
  virtual void setOptionControlsEnabled(bool) {}
  virtual void resetOptions() {}
  // The list's buttons are shown (non-empty list) or hidden.
  virtual void listButtonsShown(bool) {}
  // At progress 101, before the worker goes: more to say in the finish notice (empty for nothing).
  virtual QString jobFinished(CSingleOutputToolWorker&) { return QString(); }
  // Brings the grid's cells and item views in line with the items.
  void refreshGrid();
  // Shows the item at a position again in its view (after it was turned).
  void showItem(int position);
  // The grid has item views for the positions first .. last (none when last < first), after any
  // scroll, resize or change of the list. A screen that keeps thumbnails only near the viewport
  // lets the others go here and asks for those its views lack.
  virtual void viewBandChanged(int first, int last) {}
  // Lays out the list's button row right to left from the grid's right edge: Start (and Cancel in
  // the same place), then `leftOfStart` in that order, 16 apart, 36 high, with their images drawn.
  struct CListButton {
    BriskPDFColorButton* button;
    const char* key;
  };
  void layOutListButtons(const std::vector<CListButton>& leftOfStart);
  // Waits for the loading threads (derived destructors call it: the threads call buildItem).
  void waitForLoaders();
  // Builds the common item fields (name, dates, size, path) of a file.
  static void FillFileFields(const QString& path, CThumbnailItem& item);
  // The 122 x 122 thumbnail image with the bitmap centred on white.
  static QImage ThumbnailImage(const class CRgbImage& bitmap);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  std::vector<CThumbnailItem> m_items;
  QPointer<QMessageBox> m_lastAlert;

 private:
  struct CLoadResult {
    std::vector<CThumbnailItem> addItems;
    QStringList badFiles;
    QStringList otherKindFiles;  // not of the screen's kinds (otherKindKey)
    QStringList encryptedFiles;
    int index = 0;
  };
  void setUpOnce();
  void showLoadingSheet();
  void addFilesEnd(unsigned request, const CLoadResult& result);
  void showRefused(const QStringList& bad, const QStringList& otherKind, const QStringList& encrypted);
  void setListShown(bool shown);
  void placeEmptyListControls();
  void setRunningControls(bool running);
  void endJob();
  // Lets the screen's worker go: at once when its thread has ended, else once it has.
  void letJobGo();
  void watchJobEnds();

  CThumbnailToolConfig m_config;
  bool _bConverting = false;
  bool m_bInitInterface = false;
  QString originalName;
  QLabel* _lbTitle = nullptr;
  BriskPDFButton* _btnBack = nullptr;
  CThumbnailGrid* _collectionView = nullptr;
  BriskPDFColorButton* _btnChooseFile = nullptr;
  QLabel* _lbChooseTips = nullptr;
  QLabel* _lbTips = nullptr;
  BriskPDFColorButton* _btnAddMore = nullptr;
  BriskPDFColorButton* _btnClear = nullptr;
  BriskPDFColorMenuButton* _btnSort = nullptr;
  BriskPDFColorButton* _btnConvert = nullptr;
  BriskPDFColorButton* _btnCancel = nullptr;
  QLabel* _lbOutputFolder = nullptr;
  QLineEdit* _tfOutputFolder = nullptr;
  BriskPDFButton* _btnBrowse = nullptr;
  BriskPDFButton* _btnOpen = nullptr;
  QLabel* _lbOutputName = nullptr;
  QLineEdit* _tfOutputName = nullptr;
  QProgressBar* _prgConvert = nullptr;
  QDialog* _loadingWnd = nullptr;
  QLabel* _loadingText = nullptr;
  QPushButton* _loadingCancel = nullptr;
  QMenu* m_sortMenu = nullptr;
  std::vector<QAction*> m_sortActions;

  // A loading request's thread and the flag that stops it (its thread's CJobCancelScope).
  struct CLoader {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  std::map<unsigned, CLoader> m_loaders;
  // Loads given up (Cancel on the sheet, Back): each ends within a page; its result is dropped.
  std::map<unsigned, CLoader> m_cancelledLoaders;
  unsigned m_nextRequest = 0;
  std::unique_ptr<CSingleOutputToolWorker> m_pWorker;
  std::unique_ptr<IMainThreadPoster> m_jobPoster;
  unsigned m_jobGeneration = 0;
  bool m_bStopping = false;
  // A job let go while its thread still ran, with the poster it calls (which goes after it).
  struct CEndingJob {
    std::unique_ptr<IMainThreadPoster> poster;
    std::unique_ptr<CSingleOutputToolWorker> worker;
  };
  std::vector<CEndingJob> m_endingJobs;
  class QTimer* m_endWatch = nullptr;
  QString m_outputPath;  // the running (or last) job's output

  friend class CThumbnailGrid;
  friend class CThumbnailJobPoster;
};

// Name order of the sort menu: runs of digits compare by value, everything else by character
// code (upper and lower case differ). -1, 0 or 1.
int CompareNatural(const QString& a, const QString& b);
