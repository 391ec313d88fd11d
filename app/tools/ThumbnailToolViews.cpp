/*
 * Puts three tools on the shared thumbnail screen: combining PDF files, turning images into a PDF,
 * and rearranging the pages of one PDF. Each passes a configuration to the base constructor, fills
 * list items in buildItem or buildItems on a loading thread, and at Start hands createWorker's
 * copy of m_items to a worker. The images screen adds page options, which checkOptions must read
 * into members before createWorker uses them. The rearrange screen keeps thumbnails only near the
 * visible band and has a second thread draw the others again when they come into sight. Every
 * destructor ends its threads before the base class is torn down.
 */
#include "app/tools/ThumbnailToolViews.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QPointer>
#include <QTransform>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/AppHelperQt.h"
#include "shell/AppHelper.h"
#include "app/tools/AssemblyFileListViews.h"
#include "pdftools/AssemblyWorkers.h"
#include "pdftools/ImagesToPdf.h"
#include "pdftools/RearrangePDFImp.h"
#include "pdftools/Thumbnails.h"
#include "app/widgets/StateImageButton.h"

namespace {

// Requested from every thumbnail maker below. It has to agree with the 122 that CThumbnailItem and
// ThumbnailImage use, so a change here means changing those too.
constexpr int kThumbSide = 122;

// With outputName off, the output path comes from ownOutputPath, which is why the default name is
// empty. singleFile matters beyond the add panel: originalFilePath takes the first item's path as
// the source of the whole list, and the page numbers held in the item names identify a page only
// within one file.
CThumbnailToolConfig RearrangeConfig() {
  CThumbnailToolConfig c;
  c.titleKey = "IDS_ARRANGEPDF_PAGE";
  c.buttonColor = QColor(123, 184, 65);
  c.defaultName = "";
  c.dragType = "BriskPDFDragPDFPage";
  c.itemKind = EThumbnailItemKind::PdfPage;
  c.addMoreAndSort = false;
  c.outputName = false;
  c.singleFile = true;
  c.listTipKey = "IDS_REARRANGE_TIP";
  c.chooseTipKey = "IDS_CHOOSEONEFILETIP";
  return c;
}

CThumbnailToolConfig CombineConfig() { return CThumbnailToolConfig(); }

// The grid is 330 high instead of the default 420, which leaves room below the buttons for the
// option rows that setUpOptions places relative to this rectangle.
CThumbnailToolConfig ImagesConfig() {
  CThumbnailToolConfig c;
  c.titleKey = "IDS_FROMIMAGES";
  c.buttonColor = QColor(253, 172, 39);
  c.defaultName = "images-to-pdf";
  c.extensions = {"jpg", "png", "bmp", "gif", "jpeg", "tif", "tiff", "raw"};
  c.dragType = "BriskPDFDragImage";
  c.sortByType = true;
  c.itemKind = EThumbnailItemKind::Image;
  c.damagedKind = "image";
  c.otherKindKey = "IDS_NOT_IMAGE_FILES";
  c.grid = QRect(30, 60, 1080, 330);
  c.outputRowRight = true;
  c.listTipKey = "IDS_ADDMOREIMAGES";
  c.chooseTipKey = "IDS_CHOOSEIMAGETIP";
  return c;
}

// The thumbnail turned counter-clockwise about its centre.
QImage RotateSourceImage(const QImage& image, double degrees) {
  QTransform turn;
  turn.rotate(-degrees);  // Qt turns clockwise on screen for positive angles (y downward)
  return image.transformed(turn, Qt::SmoothTransformation);
}


}  // namespace

// ---- Combine -------------------------------------------------------------------------------------

CombinePDFView::CombinePDFView(QWidget* parent) : ThumbnailToolView(CombineConfig(), parent) {}

// The wait must happen here and not be left to the base destructor: by then the object is no
// longer a CombinePDFView, and a loading thread calling buildItem would reach a pure virtual
// function.
CombinePDFView::~CombinePDFView() { waitForLoaders(); }

// A locked file is told apart from the other failures so that the user gets the matching alert;
// every other result but success counts as damaged. The item is filled only after the thumbnail
// was made, so a refused file leaves it untouched.
EThumbnailReject CombinePDFView::buildItem(const QString& path, CThumbnailItem& item) {
  CRgbImage thumb;
  const int result = MakePdfThumbnail(path.toStdString(), kThumbSide, thumb);
  if (result == kThumbnailLocked) return EThumbnailReject::Encrypted;
  if (result != kThumbnailDone) return EThumbnailReject::Damaged;
  FillFileFields(path, item);
  item.image = ThumbnailImage(thumb);
  return EThumbnailReject::None;
}

// The paths are copied in list order, which is the order handed to the worker. Reordering or
// deleting items afterwards does not reach a worker already made, and a file listed twice is
// passed twice.
std::unique_ptr<CSingleOutputToolWorker> CombinePDFView::createWorker(const std::string& outputPath) {
  auto worker = std::make_unique<CombinePDFImp>();
  worker->setOutputFilePath(outputPath);
  std::vector<std::string> files;
  for (const CThumbnailItem& item : m_items) files.push_back(item.path.toStdString());
  worker->setFiles(std::move(files));
  return worker;
}

// ---- Images to PDF -------------------------------------------------------------------------------

ImageToPDFView::ImageToPDFView(QWidget* parent) : ThumbnailToolView(ImagesConfig(), parent) { setUpOptions(); }

ImageToPDFView::~ImageToPDFView() { waitForLoaders(); }

// Most positions are computed from the width of the control before them, so that captions of any
// language fit. Each text control is therefore sized with adjustSize before its neighbour is
// placed, and the order of creation matters. With the configured grid, row1 is 60 + 330 + 60 = 450
// and row2 is 482.
void ImageToPDFView::setUpOptions() {
  const QRect& S = config().grid;
  // Rotate all joins the button row between Sort and Convert.
  _btnRotateAll = new BriskPDFColorMenuButton(this);
  // The list runs right to left, so on screen the row reads Add more, Clear, Sort, Rotate all,
  // Convert.
  layOutListButtons({{_btnRotateAll, "IDS_BTN_ROTATEALL"},
                     {sortButton(), "IDS_BTN_SORT"},
                     {clearButton(), "IDS_BTN_CLEAR"},
                     {addMoreButton(), "IDS_BTN_ADDMORE"}});
  m_rotateMenu = new QMenu(this);
  // The position of a key is the tag passed to clickBtnRotateAll, whose degrees array must stay in
  // the same order.
  const char* keys[] = {"IDS_ROTATE_90", "IDS_ROTATE_270", "IDS_ROTATE_180"};
  for (int tag = 0; tag < 3; ++tag)
    connect(m_rotateMenu->addAction(LoadQString(keys[tag])), &QAction::triggered, this,
            [this, tag] { clickBtnRotateAll(tag); });
  _btnRotateAll->setPopupMenu(m_rotateMenu);
  // Stays hidden until listButtonsShown reports a list with items.
  _btnRotateAll->hide();

  // The page options: two rows under the buttons, the margin to the right.
  const int row1 = S.y() + S.height() + 60, row2 = row1 + 32;
  auto label = [this](const char* key, int x, int yy) {
    auto* l = new QLabel(LoadQString(key), this);
    l->adjustSize();
    l->move(x, yy + 4);
    return l;
  };
  auto field = [this](int x, int yy, int width) {
    auto* f = new QLineEdit(this);
    f->setGeometry(x, yy, width, 26);
    return f;
  };
  _lbPageSize = label("IDS_FROMIMAGE_SET_PAGESIZE", S.x(), row1);
  const int radioX = S.x() + _lbPageSize->width() + 10;
  _btnBaseOnImage = new QRadioButton(LoadQString("IDS_BASEONIMAGESIZE"), this);
  _btnBaseOnImage->adjustSize();
  _btnBaseOnImage->move(radioX, row1 + 2);
  _btnCustomSize = new QRadioButton(LoadQString("IDS_CUSTOMPAGESIZE"), this);
  _btnCustomSize->adjustSize();
  _btnCustomSize->move(radioX, row2 + 2);
  // The group makes the two buttons exclude each other. The handlers are tied to clicked, which
  // setChecked does not emit, so they can set the buttons without calling themselves again.
  auto* group = new QButtonGroup(this);
  group->addButton(_btnBaseOnImage);
  group->addButton(_btnCustomSize);
  connect(_btnBaseOnImage, &QRadioButton::clicked, this, [this] { clickBtnBaseOnImage(); });
  connect(_btnCustomSize, &QRadioButton::clicked, this, [this] { clickBtnCustomSize(); });

  // Each row left to right: caption, field, unit, 4 apart; the groups 16 apart.
  _lbScale = label("IDS_LABEL_SCALE", _btnBaseOnImage->x() + _btnBaseOnImage->width() + 16, row1);
  _tfScale = field(_lbScale->x() + _lbScale->width() + 4, row1, 50);
  _lbScalePercent = label("IDS_UNIT_PERCENT", _tfScale->x() + _tfScale->width() + 4, row1);
  _lbWidth = label("IDS_WIDTH", _btnCustomSize->x() + _btnCustomSize->width() + 16, row2);
  _tfWidth = field(_lbWidth->x() + _lbWidth->width() + 4, row2, 60);
  _lbWidthPx = label("IDS_UNIT_PIXELS", _tfWidth->x() + _tfWidth->width() + 4, row2);
  _lbHeight = label("IDS_HEIGHT", _lbWidthPx->x() + _lbWidthPx->width() + 16, row2);
  _tfHeight = field(_lbHeight->x() + _lbHeight->width() + 4, row2, 60);
  _lbHeightPx = label("IDS_UNIT_PIXELS", _tfHeight->x() + _tfHeight->width() + 4, row2);
  _btnRetainQuality = new QCheckBox(LoadQString("IDS_RETAIN_IMAGE_QUALITY"), this);
  _btnRetainQuality->adjustSize();
  _btnRetainQuality->move(_lbWidth->x(), row2 + 30);
  // The margin group (caption over field and range) sits centred in the gap between the height
  // and the output folder, or 16 left of the folder when the gap is too small.
  _tfMargin = field(0, row2, 50);
  _lbMarginRange = label("IDS_TIPS_PAGEMARGIN_RANGE", 0, row2);
  const int groupWidth = _tfMargin->width() + _lbMarginRange->width() + 4;
  const int heightEnd = _lbHeightPx->x() + _lbHeightPx->width();
  const int folderX = outputFolderField()->x();
  // Centring is used only when it leaves more than 16 on both sides. With heightEnd 600 and
  // groupWidth 150, a folder at 900 gives 600 + (900 - 750) / 2 = 675, a gap of 75 on each side; a
  // folder at 770 fails the test (782 is not below 770) and gives 770 - 150 - 16 = 604.
  const int m = heightEnd + 32 + groupWidth < folderX ? heightEnd + (folderX - (heightEnd + groupWidth)) / 2
                                                      : folderX - groupWidth - 16;
  _lbMargin = label("IDS_FROMIMAGE_SET_PAGEMARGIN", m, row1);
  _tfMargin->move(m, row2);
  _lbMarginRange->move(m + _tfMargin->width() + 4, _lbMarginRange->y());
}

// The radio button is set before setOptionControlsEnabled is called, because that reads the choice
// to decide which fields are live: here the scale, not the width and height.
void ImageToPDFView::resetOptions() {
  _btnBaseOnImage->setChecked(true);
  _tfScale->setText("100");
  _tfWidth->clear();
  _tfHeight->clear();
  _tfMargin->setText("10");
  setOptionControlsEnabled(true);  // the check box keeps its state from the last visit
}

// _btnRotateAll is the first control setUpOptions creates, so a null pointer means that the
// options do not exist yet; setOptionControlsEnabled tests the same.
void ImageToPDFView::listButtonsShown(bool shown) {
  if (_btnRotateAll) _btnRotateAll->setVisible(shown);
}

// Two conditions combine: `enabled` locks everything while a job runs, and the chosen page size
// mode decides which fields can be edited. Callers that change the mode must call this again.
void ImageToPDFView::setOptionControlsEnabled(bool enabled) {
  if (!_btnRotateAll) return;
  _btnRotateAll->setEnabled(enabled);
  _btnBaseOnImage->setEnabled(enabled);
  _btnCustomSize->setEnabled(enabled);
  _tfMargin->setEnabled(enabled);
  const bool custom = _btnCustomSize->isChecked();
  _tfScale->setEnabled(enabled && !custom);
  _tfWidth->setEnabled(enabled && custom);
  _tfHeight->setEnabled(enabled && custom);
  _btnRetainQuality->setEnabled(enabled && custom);
}

// Works when called from code as well as after a click. In an exclusive group Qt does not let the
// checked button be unchecked directly, so it is checking the other one that makes the switch.
void ImageToPDFView::clickBtnBaseOnImage() {
  _btnCustomSize->setChecked(false);
  _btnBaseOnImage->setChecked(true);
  setOptionControlsEnabled(!isConverting());
}

void ImageToPDFView::clickBtnCustomSize() {
  _btnBaseOnImage->setChecked(false);
  _btnCustomSize->setChecked(true);
  setOptionControlsEnabled(!isConverting());
}

// The picture and the stored angle must turn together, since the worker receives only the angle.
// Angles add up counter-clockwise: an item at 270 turned by another 270 gives 540 % 360 = 180.
void ImageToPDFView::rotateItem(int position, int degrees) {
  if (position < 0 || position >= itemCount()) return;
  CThumbnailItem& item = m_items[static_cast<size_t>(position)];
  item.image = RotateSourceImage(item.image, degrees);
  item.rotation = (item.rotation + degrees) % 360;
  showItem(position);
}

void ImageToPDFView::clickBtnRotateAll(int tag) {
  if (tag < 0 || tag > 2 || isConverting()) return;
  // Counter-clockwise degrees by menu tag: the first entry, the 90 one, applies 270, which is a
  // quarter turn clockwise.
  const int degrees[] = {270, 90, 180};
  for (int i = 0; i < itemCount(); ++i) {
    CThumbnailItem& item = m_items[static_cast<size_t>(i)];
    item.image = RotateSourceImage(item.image, degrees[tag]);
    item.rotation = (item.rotation + degrees[tag]) % 360;
  }
  // One refresh after the loop serves all items, where rotateItem shows its single item again.
  refreshGrid();
}

// Any image that yields no thumbnail is refused as damaged; there is no encrypted case for images.
// The angle starts at 0 because later turns are added to it.
EThumbnailReject ImageToPDFView::buildItem(const QString& path, CThumbnailItem& item) {
  CRgbImage thumb;
  if (!MakeImageThumbnail(path.toStdString(), kThumbSide, thumb)) return EThumbnailReject::Damaged;
  FillFileFields(path, item);
  item.image = ThumbnailImage(thumb);
  item.rotation = 0;
  item.width = item.height = kThumbSide;
  return EThumbnailReject::None;
}

// Stores the parsed values in m_margin, m_scale, m_width and m_height, which createWorker then
// passes on without checking. The first field out of range stops the check, shows its alert and
// takes the focus.
bool ImageToPDFView::checkOptions() {
  auto refuse = [this](const char* key, QLineEdit* field) {
    showAlert(LoadQString(key));
    field->setFocus();
    return false;
  };
  m_margin = FieldInteger(_tfMargin->text());
  if (m_margin < 0 || m_margin > 256) return refuse("IDS_INVALID_PAGEMARGIN", _tfMargin);
  if (_btnBaseOnImage->isChecked()) {
    m_scale = FieldInteger(_tfScale->text());
    if (m_scale < 1 || m_scale > 100) return refuse("IDS_TIPS_INVALID_SCALE", _tfScale);
    // Cleared so that a custom size accepted at an earlier Start does not reach the worker in this
    // mode; the custom branch sets the scale back to 100 for the same reason.
    m_width = m_height = 0;
    return true;
  }
  // Both sides must lie in 1 to 2560, and the two margins together must be smaller than each side:
  // with a margin of 10, a width of 20 is refused and 21 is the smallest accepted.
  m_width = FieldInteger(_tfWidth->text());
  if (m_width < 1 || m_width > 2560) return refuse("IDS_INVALID_PAGEWIDTH", _tfWidth);
  m_height = FieldInteger(_tfHeight->text());
  if (m_height < 1 || m_height > 2560) return refuse("IDS_INVALID_PAGEHEIGHT", _tfHeight);
  // Margins must leave room on the page.
  if (2 * m_margin >= m_width || 2 * m_margin >= m_height) return refuse("IDS_PAGEMARGIN_TOO_LARGE", _tfMargin);
  m_scale = 100;
  return true;
}

// Relies on checkOptions having just succeeded. The one margin field serves both directions, and
// the images go in list order, each with its accumulated counter-clockwise angle.
std::unique_ptr<CSingleOutputToolWorker> ImageToPDFView::createWorker(const std::string& outputPath) {
  auto worker = std::make_unique<ImageToPDFImp>();
  worker->setOutputFilePath(outputPath);
  worker->setPageWidth(m_width);
  worker->setPageHeight(m_height);
  worker->setPageMarginX(m_margin);
  worker->setPageMarginY(m_margin);
  worker->setScale(m_scale);
  worker->setRetainQuality(_btnRetainQuality->isChecked());
  std::vector<CImageToPdfItem> images;
  for (const CThumbnailItem& item : m_items) images.push_back({item.path.toStdString(), item.rotation});
  worker->setImages(std::move(images));
  return worker;
}

QString ImageToPDFView::jobFinished(CSingleOutputToolWorker& worker) {
  // The cast holds because this screen's createWorker makes nothing but ImageToPDFImp.
  const int skipped = static_cast<ImageToPDFImp&>(worker).skippedCount();
  return skipped > 0 ? LoadQString("IDS_IMAGES_SKIPPED").arg(skipped) : QString();
}

// ---- Rearrange pages -----------------------------------------------------------------------------

// Draws pages again on a thread of its own, one PDF kept open: the screen names the pages its
// views lack (the latest request replaces the one before) and receives each drawing on its own
// thread.
class RearrangePDFView::CPageDrawer {
 public:
  explicit CPageDrawer(RearrangePDFView* screen) : m_screen(screen), m_thread([this] { run(); }) {}
  // The flag is set under the lock so that the thread cannot miss it between testing its condition
  // and going to sleep. Pages still queued are dropped, but join waits for the one being drawn.
  ~CPageDrawer() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_cv.notify_one();
    m_thread.join();
  }
  // Replaces the queue instead of adding to it, so pages scrolled past are not drawn in vain. A
  // page already being drawn is still delivered, and an empty list simply cancels the rest.
  void want(const QString& path, std::vector<int> pages) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_path = path;
      m_pages.assign(pages.begin(), pages.end());
    }
    m_cv.notify_one();
  }

 private:
  void run() {
    // Lives on this thread's stack, so the open document is used by this thread alone and needs no
    // lock.
    CPdfThumbnailSource source;
    QString opened;
    for (;;) {
      QString path;
      int page = 0;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition covers false wake-ups and requests that arrived while a page was being
        // drawn, when nobody was waiting for the notification.
        m_cv.wait(lock, [this] { return m_stop || !m_pages.empty(); });
        if (m_stop) return;
        path = m_path;
        page = m_pages.front();
        // One page is taken at a time and the lock is released before drawing, so want never waits
        // for a drawing and a new request takes effect after at most one page.
        m_pages.pop_front();
      }
      if (path != opened) {
        // Forgotten before the attempt, so that a failed Open does not leave the old name standing
        // for a source that may no longer hold that file. The next queued page then tries to open
        // again.
        opened.clear();
        if (source.Open(path.toStdString()) != kThumbnailDone) continue;
        opened = path;
      }
      CRgbImage bitmap;
      if (!source.Draw(page, kThumbSide, bitmap)) continue;  // the cell stays blank
      const QImage image = ThumbnailImage(bitmap);
      // m_screen is still valid at this point, because the screen's destructor joins this thread
      // first. The queued call runs later on the screen's thread, where items and widgets may be
      // touched.
      QPointer<RearrangePDFView> screen(m_screen);
      QMetaObject::invokeMethod(
          m_screen, [screen, path, page, image] { if (screen) screen->pageDrawn(path, page, image); },
          Qt::QueuedConnection);
    }
  }

  RearrangePDFView* m_screen;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  QString m_path;
  std::deque<int> m_pages;
  bool m_stop = false;
  std::thread m_thread;  // last: started once the rest is made
};

RearrangePDFView::RearrangePDFView(QWidget* parent) : ThumbnailToolView(RearrangeConfig(), parent) {
  m_drawer = std::make_unique<CPageDrawer>(this);
}

// The drawer goes first, which joins its thread while the screen it posts to is whole; the loaders
// follow, since they call the overridden buildItems.
RearrangePDFView::~RearrangePDFView() {
  m_drawer.reset();
  waitForLoaders();
}

namespace {
// The counter-clockwise turn that brings a page drawn as it shows to the rotation the item has.
int TurnSinceLoad(const CThumbnailItem& item) { return ((item.sourceRotation - item.rotation) % 360 + 360) % 360; }
}  // namespace

// Sorts the items into three zones: those in view without an image are requested, those within
// kKeptAroundViews of the view keep what they have but are not requested, and those further out
// lose their image. The margin keeps small scrolls from causing new drawings. With an empty band
// nothing is requested.
void RearrangePDFView::viewBandChanged(int first, int last) {
  m_bandFirst = first;
  m_bandLast = last;
  const int keepFrom = first - kKeptAroundViews, keepTo = last + kKeptAroundViews;
  std::vector<int> wanted;
  for (int i = 0; i < itemCount(); ++i) {
    CThumbnailItem& item = m_items[static_cast<size_t>(i)];
    if (i < keepFrom || i > keepTo) {
      if (!item.image.isNull()) item.image = QImage();
    } else if (i >= first && i <= last && item.image.isNull()) {
      wanted.push_back(item.name.toInt());
    }
  }
  // The whole band is scanned on each call, so the new list is complete and may replace the
  // previous request.
  if (m_drawer) m_drawer->want(originalFilePath(), std::move(wanted));
}

// The list may have been reordered, trimmed or scrolled since the request, so the item is looked
// up by path and page number and not by position. A drawing whose item has left the kept range is
// dropped, which keeps the number of live images bounded. For an empty list `to` is -1 and the
// loop does not run.
void RearrangePDFView::pageDrawn(const QString& path, int page, const QImage& image) {
  const int from = std::max(0, m_bandFirst - kKeptAroundViews);
  const int to = std::min(itemCount() - 1, m_bandLast + kKeptAroundViews);
  for (int i = from; i <= to; ++i) {
    CThumbnailItem& item = m_items[static_cast<size_t>(i)];
    if (!item.image.isNull() || item.path != path || item.name.toInt() != page) continue;
    // The drawing shows the page as it is in the file, so turns made since loading are applied
    // again. A page loaded at 0 and turned left once has rotation 270: (0 - 270) % 360 + 360 = 90,
    // a quarter turn counter-clockwise.
    const int turn = TurnSinceLoad(item);
    item.image = turn == 0 ? image : RotateSourceImage(image, turn);
    showItem(i);
  }
}

QString RearrangePDFView::originalFilePath() const {
  return m_items.empty() ? QString() : m_items.front().path;
}

// Reverses the base class's arrangement, where buildItems goes through buildItem: here the whole
// document is read and only its first page is kept.
EThumbnailReject RearrangePDFView::buildItem(const QString& path, CThumbnailItem& item) {
  std::vector<CThumbnailItem> items;
  const EThumbnailReject reject = buildItems(path, items, [](int, int) {});
  if (reject == EThumbnailReject::None && !items.empty()) item = std::move(items.front());
  return reject;
}

// Pages are gathered in a local list and handed over only on success, so a document that fails
// halfway adds none of its pages.
EThumbnailReject RearrangePDFView::buildItems(const QString& path, std::vector<CThumbnailItem>& items,
                                              const std::function<void(int, int)>& counter) {
  std::vector<CThumbnailItem> pages;
  const int result = MakePdfPageThumbnails(
      path.toStdString(), kThumbSide, [&](int k, int n, const CRgbImage& thumb, int rotation) {
        counter(k, n);
        CThumbnailItem item;
        // Drawn as the page shows, i.e. already turned; kept for the first pages only.
        if (k <= kPagesKeptAtLoad) item.image = ThumbnailImage(thumb);
        // The name doubles as the page's identity: viewBandChanged, pageDrawn and createWorker
        // turn it back into a number, so it must stay a plain page number wherever the item is
        // moved.
        item.name = QString::number(k);
        item.path = path;
        item.rotation = rotation;
        item.sourceRotation = rotation;
        pages.push_back(std::move(item));
      });
  if (result == kThumbnailLocked || result == kThumbnailEncrypted) return EThumbnailReject::Encrypted;
  if (result != kThumbnailDone) return EThumbnailReject::Damaged;
  items = std::move(pages);
  return EThumbnailReject::None;
}

// Other than on the images screen, the stored angle is the page's own rotation, which counts
// clockwise. A left turn from 0 gives -90 % 360 + 360 = 270, and a right turn (270) gives 90.
// Adding 360 before the second remainder keeps the result in 0 to 270.
void RearrangePDFView::rotateItem(int position, int degrees) {
  if (position < 0 || position >= itemCount() || degrees % 90 != 0) return;
  CThumbnailItem& item = m_items[static_cast<size_t>(position)];
  if (!item.image.isNull()) item.image = RotateSourceImage(item.image, degrees);  // else drawn so when in sight
  item.rotation = ((item.rotation - degrees) % 360 + 360) % 360;  // counter-clockwise turns subtract
  showItem(position);
}

std::string RearrangePDFView::ownOutputPath(const std::string& folder) {
  const QString source = originalFilePath();
  return source.isEmpty() ? std::string() : RearrangeOutputPath(folder, source.toStdString());
}

// Pages go in list order with their full rotation, not the change since loading. Deleted pages are
// simply absent from the list.
std::unique_ptr<CSingleOutputToolWorker> RearrangePDFView::createWorker(const std::string& outputPath) {
  auto worker = std::make_unique<RearrangePDFImp>();
  worker->setSourceFilePath(originalFilePath().toStdString());
  worker->setOutputFilePath(outputPath);
  std::vector<CRearrangePage> pages;
  for (const CThumbnailItem& item : m_items) pages.push_back({item.name.toInt(), item.rotation});
  worker->setPages(pages);
  return worker;
}
