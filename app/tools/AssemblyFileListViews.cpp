/*
 * Builds four file-list screens on FileListToolView, each from a configuration made here and a
 * createWorker that hands over the worker for its job. The split and image converter screens add
 * option controls: setUpOptionControls makes the widgets, resetOptionControls puts them in their
 * starting state, and checkOptions refuses bad input before createWorker passes it on unchecked.
 * The widgets are the only store of the options, so the worker gets what they show at the time it
 * is made. The image converter also replaces the add button's action and sorts the chosen paths by
 * type before listing them.
 */
#include "app/tools/AssemblyFileListViews.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <climits>

#include "app/AppHelperQt.h"
#include "app/FileChooser.h"
#include "shell/AppHelper.h"
#include "shell/Settings.h"
#include "pdftools/AssemblyWorkers.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/ImageFiles.h"
#include "app/widgets/StateImageButton.h"
#include "job/PDFFileInfo.h"

namespace {

// What is not set here keeps the default of CFileListToolConfig, the columns among them.
CFileListToolConfig UnlockConfig() {
  CFileListToolConfig c;
  c.titleKey = "IDS_UNLOCK";
  c.buttonColor = QColor(207, 110, 23);
  c.narrowFrom = 6;
  return c;
}

CFileListToolConfig SplitConfig() {
  CFileListToolConfig c;
  c.titleKey = "IDS_SPLIT";
  c.buttonColor = QColor(140, 47, 83);
  c.narrowFrom = 4;
  c.focusTableOnRemove = false;
  return c;
}

CFileListToolConfig ExtractConfig() {
  CFileListToolConfig c;
  c.titleKey = "IDS_EXTRACT_IMAGES";
  c.buttonColor = QColor(22, 105, 174);
  c.narrowFrom = 6;
  c.disableAddWhileRunning = true;
  return c;
}

// Unlike the other three screens, this one replaces the columns, to give the image type a place.
CFileListToolConfig ConverterConfig() {
  CFileListToolConfig c;
  c.titleKey = "IDS_IMAGE_CONVERTER";
  c.buttonColor = QColor(225, 63, 49);
  c.columns = {{EFileColumn::Index, "IDS_FILELIST_INDEX"},
               {EFileColumn::FileName, "IDS_FILELIST_FILENAME"},
               {EFileColumn::ImageType, "IDS_FILELIST_TYPE"},
               {EFileColumn::State, "IDS_FILELIST_STATUS"}};
  c.stateWidth = 212;
  c.narrowStateWidth = 197;
  c.narrowFrom = 5;
  // The loop below appends, so whatever list the configuration starts with has to go first.
  // clickAddImages later offers the file panel this same list.
  c.extensions.clear();
  for (const auto& f : kImageConverterFormats) c.extensions << f.m_ext;
  c.pdfFiles = false;
  c.disableAddWhileRunning = true;
  c.damagedKind = "image";
  return c;
}

}  // namespace

// ---- Unlock --------------------------------------------------------------------------------------

UnlockPDFView::UnlockPDFView(QWidget* parent) : FileListToolView(UnlockConfig(), parent) {}

std::unique_ptr<CFileToolWorker> UnlockPDFView::createWorker() { return std::make_unique<UnlockPDFImp>(); }

// ---- Split ---------------------------------------------------------------------------------------

SplitPDFView::SplitPDFView(QWidget* parent) : FileListToolView(SplitConfig(), parent) {}

// Each label and button is sized with adjustSize before its width is used, because the text
// depends on the language and later widgets are placed by that width.
void SplitPDFView::setUpOptionControls() {
  _lbSplitMethod = new QLabel(LoadQString("IDS_SPLIT_METHOD"), this);
  _lbSplitMethod->adjustSize();
  _lbSplitMethod->move(32, optionAreaTop() + 4);
  _lbSplitMethod->show();
  _mtxSplitMethod = new QButtonGroup(this);
  // The position in this array becomes the button's id. kCodes in selectedMethod follows the same
  // order, and the page field is tied to m_rows[3], so a new or moved row needs changes in all
  // these places.
  const char* keys[] = {"IDS_SPLIT_EVEN_METHOD", "IDS_SPLIT_ODD_METHOD", "IDS_SPLIT_ALLPAGES_METHOD",
                        "IDS_SPLIT_SPECIFY_METHOD"};
  int widest = 0;
  for (int row = 0; row < 4; ++row) {
    m_rows[row] = new QRadioButton(LoadQString(keys[row]), this);
    SetOptionTextColor(m_rows[row], QColor(55, 55, 55));
    m_rows[row]->adjustSize();
    // Rows are 26 pixels apart: the fourth one (row 3) lies at optionAreaTop() + 28 + 78 =
    // optionAreaTop() + 106.
    m_rows[row]->move(32, optionAreaTop() + 28 + row * 26);
    m_rows[row]->show();
    widest = std::max(widest, m_rows[row]->width());
    _mtxSplitMethod->addButton(m_rows[row], row);
  }
  connect(_mtxSplitMethod, &QButtonGroup::idClicked, this, [this](int) { clickMtxSplitMethod(); });
  // The page field lies to the right of the fourth row.
  _tfSpecifyPages = new QLineEdit(this);
  _tfSpecifyPages->setGeometry(32 + m_rows[3]->width() + 6, m_rows[3]->y() - 2, 220, 24);
  _tfSpecifyPages->show();
}

// Checking a button from code does not emit idClicked, so clickMtxSplitMethod does not run here
// and the page field has to be disabled directly.
void SplitPDFView::resetOptionControls() {
  if (m_rows[0]) m_rows[0]->setChecked(true);
  setOptionControlsEnabled(true);
  if (_tfSpecifyPages) _tfSpecifyPages->setEnabled(false);  // its text survives from visit to visit
}

// The page field needs both conditions: with row 1 chosen, enabling the controls brings back the
// four buttons but leaves the field disabled. The null tests let this run before the controls are
// made.
void SplitPDFView::setOptionControlsEnabled(bool enabled) {
  for (QRadioButton* r : m_rows)
    if (r) r->setEnabled(enabled);
  if (_tfSpecifyPages) _tfSpecifyPages->setEnabled(enabled && m_rows[3] && m_rows[3]->isChecked());
}

void SplitPDFView::clickMtxSplitMethod() {
  if (_tfSpecifyPages) _tfSpecifyPages->setEnabled(m_rows[3] && m_rows[3]->isChecked());
}

// Maps the button id to the worker's method code, so row 1 gives kSplitOddPages. With no button
// checked, checkedId returns -1, which falls outside the table and gives even pages, as row 0
// does.
int SplitPDFView::selectedMethod() const {
  static const int kCodes[] = {kSplitEvenPages, kSplitOddPages, kSplitEveryPage, kSplitListedPages};
  const int row = _mtxSplitMethod ? _mtxSplitMethod->checkedId() : 0;
  return row >= 0 && row < 4 ? kCodes[row] : kSplitEvenPages;
}

bool SplitPDFView::checkOptions() {
  // The list is checked whatever the method, against the highest page any file may have.
  const QString text = _tfSpecifyPages ? _tfSpecifyPages->text() : QString();
  if (IsValidPageRange(text.toStdString(), 9999)) return true;
  // The list is checked even when another method is chosen: the help names the field.
  showAlert(LoadQString("IDS_TIPSINVALIDPAGERANGE") + "\r\n" + LoadQString("IDS_TIPS_SPLIT_PAGES"));
  if (_tfSpecifyPages) _tfSpecifyPages->setFocus();
  return false;
}

// The page text is handed over whichever row is chosen; the method code is set separately.
std::unique_ptr<CFileToolWorker> SplitPDFView::createWorker() {
  auto worker = std::make_unique<SplitPDFImp>();
  worker->setPageRange(1);
  worker->setSplitMethod(selectedMethod());
  worker->setSpecifiedPages(_tfSpecifyPages ? _tfSpecifyPages->text().toStdString() : std::string());
  return worker;
}

// ---- Extract images ------------------------------------------------------------------------------

ExtractImagesView::ExtractImagesView(QWidget* parent) : FileListToolView(ExtractConfig(), parent) {}

std::unique_ptr<CFileToolWorker> ExtractImagesView::createWorker() { return std::make_unique<ExtractImagesImp>(); }

// ---- Image converter -----------------------------------------------------------------------------

ImageConverterView::ImageConverterView(QWidget* parent) : FileListToolView(ConverterConfig(), parent) {
  // The panel of this screen offers image files.
  disconnect(addButton(), &QAbstractButton::clicked, this, nullptr);
  // Connected after the disconnect above, which removes every link from the button's clicked
  // signal to this screen. In the reverse order this link would be cut as well, and without the
  // disconnect any handler the base class had connected would run along with this one.
  connect(addButton(), &QAbstractButton::clicked, this, [this] { clickAddImages(); });
}

// Places the widgets from left to right and top to bottom, each by the width of the one before it,
// so a longer caption pushes its field to the right.
void ImageConverterView::setUpOptionControls() {
  _lbOutputFormat = new QLabel(LoadQString("IDS_OUTPUT_FORMAT"), this);
  _lbOutputFormat->adjustSize();
  _lbOutputFormat->move(32, optionAreaTop() + 8);
  _lbOutputFormat->show();
  _outputFormat = new QComboBox(this);
  for (const auto& f : kImageConverterFormats) _outputFormat->addItem(f.m_name);
  _outputFormat->setEditable(false);  // a typed name would give no destination extension
  _outputFormat->setGeometry(32 + _lbOutputFormat->width() + 8, optionAreaTop() + 4, 130, 26);
  _outputFormat->show();
  // Connected after the formats are added, because the first item put into an empty box changes
  // the current index. The handler would then run while the quality widgets are still null.
  connect(_outputFormat, &QComboBox::currentIndexChanged, this, [this](int) { clickBtnOutputFormat(); });
  _lbQuality = new QLabel(LoadQString("IDS_IMAGE_QUALITY"), this);
  _lbQuality->adjustSize();
  _lbQuality->move(32, optionAreaTop() + 48);
  _lbQuality->show();
  _tfQuality = new QLineEdit(this);
  _tfQuality->setGeometry(_lbQuality->x() + _lbQuality->width() + 4, optionAreaTop() + 44, 60, 24);
  _tfQuality->show();
  _lbQualityTips = new QLabel(LoadQString("IDS_IMAGE_QUALITY_TIP"), this);
  _lbQualityTips->adjustSize();
  _lbQualityTips->move(_tfQuality->x() + _tfQuality->width() + 4, optionAreaTop() + 48);
  _lbQualityTips->show();
}

// Testing the format box is enough, since setUpOptionControls makes it together with the quality
// widgets.
void ImageConverterView::resetOptionControls() {
  if (!_outputFormat) return;
  _outputFormat->setCurrentIndex(0);
  _tfQuality->setText("100");
  setOptionControlsEnabled(true);
  // Called directly because setCurrentIndex(0) emits nothing when the first format is already
  // selected.
  clickBtnOutputFormat();
}

void ImageConverterView::setOptionControlsEnabled(bool enabled) {
  if (_outputFormat) _outputFormat->setEnabled(enabled);
  if (_tfQuality) _tfQuality->setEnabled(enabled);
}

// Goes by position in the box, which is the order of kImageConverterFormats: reordering that table
// changes which formats show a quality. An index of -1, meaning no selection, hides the controls.
// The typed quality stays in the hidden field.
void ImageConverterView::clickBtnOutputFormat() {
  if (!_outputFormat) return;
  const int at = _outputFormat->currentIndex();
  const bool shown = at >= 0 && at <= 2;
  _lbQuality->setVisible(shown);
  _tfQuality->setVisible(shown);
  _lbQualityTips->setVisible(shown);
}

bool ImageConverterView::checkOptions() {
  // Checked whatever the format, also while the field is hidden.
  const int quality = FieldInteger(_tfQuality ? _tfQuality->text() : QString());
  // Both ends count as valid: 1 and 100 pass, 0 and 101 bring up the alert.
  if (quality >= 1 && quality <= 100) return true;
  showAlert(LoadQString("IDS_TIPS_INVALID_IMAGEQUALITY"));
  if (_tfQuality) _tfQuality->setFocus();
  return false;
}

// Reads the widgets without null tests, so setUpOptionControls must have run. The box holds format
// names, which ImageConverterExtension turns into what the worker takes as its image type.
std::unique_ptr<CFileToolWorker> ImageConverterView::createWorker() {
  auto worker = std::make_unique<ImageConverterImp>();
  worker->setQuality(FieldInteger(_tfQuality->text()));
  worker->setImageType(ImageConverterExtension(_outputFormat->currentText().toStdString()));
  return worker;
}

// The type comes from the path's extension; the file itself is not opened here.
void ImageConverterView::fileAdded(PDFFileInfo& item) { item.setImageType(PathExtension(item.filePathName())); }

void ImageConverterView::clickAddImages() {
  if (isConverting()) return;
  // The callback may run after this screen is gone, so it holds a QPointer, which turns null when
  // the screen is destroyed, and not a plain this.
  QPointer<ImageConverterView> self(this);
  FileChooser().chooseFilesOfTypes(window(), LoadQString("IDS_BTN_ADD"), OpenPanelStartFolder(), config().extensions,
                                   [self](QStringList paths) {
                                     // The running job is tested again, as one may have started
                                     // while the panel was open. An empty list has to stop here
                                     // too, because paths.first() below needs an element.
                                     if (!self || paths.isEmpty() || self->isConverting()) return;
                                     self->addImageFiles(paths, -1);
                                     RememberOpenFolder(paths.first());
                                   });
}

// Splits the paths by IsImageConverterSource, keeping their order in both lists. Good files are
// added before the alert names the others, so one bad path among three still leaves two listed.
void ImageConverterView::addImageFiles(const QStringList& paths, int row) {
  QStringList accepted, rejected;
  for (const QString& path : paths) (IsImageConverterSource(path.toStdString()) ? accepted : rejected) << path;
  if (!accepted.isEmpty()) addFiles(accepted, row);
  if (!rejected.isEmpty()) showBadFiles(rejected);
}
