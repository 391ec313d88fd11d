/*
 * Builds and drives the screen that turns listed PDF files into one chosen target kind, with the
 * file list on the left and a page preview on the right. awakeFromNib() creates the widgets once,
 * and initView() readies them for each visit. The list's records are the shared state: the
 * preview, the option sheets and the conversion job work on them, so code that frees records first
 * stops table detection and area loading and makes the preview drop its references. A conversion
 * runs from clickConvert() through updateProgress() to endJob(). A job left while still running is
 * parked with its records until a timer sees its thread has ended.
 */
#include "app/PDFConverter/PDFConverterView.h"

#include <unistd.h>

#include <QAbstractTableModel>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "app/AppHelperQt.h"
#include "app/FileChooser.h"
#include "app/FileListController.h"
#include "app/MainWndView.h"
#include "app/NotificationCenter.h"
#include "app/PDFConverter/BriskPDFView.h"
#include "app/PlatformServices.h"
#include "shell/AppHelper.h"
#include "shell/Settings.h"
#include "app/widgets/BackgroundViews.h"
#include "app/widgets/FileTableView.h"
#include "app/widgets/StateImageButton.h"
#include "job/PDFConverterImp.h"
#include "reader/MuInterface.h"

namespace {

// Key of the stored setting. closeExcelOption() writes it and setFormatOption() reads it at the
// next run, so a changed text loses the stored choice.
const char kDetectMethod[] = "Detect Method";
// Name shared by postCloseOptionView(), which sends the notification, and the observer set up in
// setUpOnce(). Both must use the same text or sheets would never close.
const char kCloseOptionView[] = "closeOptionView";

constexpr int kLeftPanelWidth = 485;  // the divider's x
constexpr int kRightPanelX = 486;
constexpr int kHeaderBottom = 69;     // the separator under the title
constexpr int kTableX = 32;
constexpr int kTableY = 127;
constexpr int kTableWidth = 404;
constexpr int kRowHeight = 56;
constexpr int kIndexColumnWidth = 70;
constexpr int kWideStateColumn = 135;
constexpr int kNarrowStateColumn = 120;
constexpr int kMarkRightLimit = 425;
const QColor kDividerGrey(192, 192, 192);

// What differs between the converter kinds. The type is matched with m_converterType, the colour
// goes to the buttons and the progress bar, and areaToolbar decides whether the drawing tools
// show. The rows are how many fit in the table: 51 for the header plus 4 rows of 56 gives 275 for
// a table 276 high, and 5 rows give 331 for one 332 high.
struct TargetInfo {
  int type;
  const char* image;
  const char* titleKey;
  int red, green, blue;
  bool areaToolbar;
  int rows;
};
// The type numbers are also the cases in prepareItem() and clickBtnOutputSetting(), so a new kind
// with options needs an entry in all three places. The kinds with 5 rows are the ones without an
// option sheet; their taller table covers the place of the settings button.
const TargetInfo kTargets[] = {
    {1, "word-small", "IDS_TOWORD", 22, 105, 174, true, 4},
    {2, "powerpoint-small", "IDS_TOPPT", 225, 63, 49, true, 5},
    {3, "excel-small", "IDS_TOEXCEL", 123, 184, 65, true, 4},
    {6, "epub-small", "IDS_TOEPUB", 211, 145, 38, true, 4},
    {8, "images-small", "IDS_TOIMAGES", 253, 172, 39, false, 4},
    {11, "pages-small", "IDS_TOPAGES", 22, 87, 143, true, 4},
    {12, "numbers-small", "IDS_TONUMBERS", 103, 154, 57, true, 4},
    {13, "keynote-small", "IDS_TOKEYNOTE", 185, 56, 43, true, 5},
};

// Falls back to the first entry for an unknown type, so initView() gets a usable reference
// whatever m_converterType holds. The reference points into a static table and stays valid.
const TargetInfo& TargetOf(int type) {
  for (const TargetInfo& t : kTargets)
    if (t.type == type) return t;
  return kTargets[0];
}

QString PathOf(const PDFFileInfo* item) { return QString::fromStdString(item->filePathName()); }

// The password a listed file opens with: its owner password when it has one, else its user password.
QString PasswordOf(const PDFFileInfo* item) {
  if (!item->ownerPassword().empty()) return QString::fromStdString(item->ownerPassword());
  return QString::fromStdString(item->userPassword());
}

}  // namespace

// Cuts out the text between the first opening and the last closing bracket, plain or full-width.
// "Pages (1,3-5)" has them at 6 and 12, so mid(7, 5) gives "1,3-5". A null result means there is
// no opening bracket, and the caller then leaves the placeholder alone; an empty but non-null one
// means no closing bracket follows.
QString PageRangePlaceholder(const QString& hint) {
  qsizetype open = hint.indexOf(QChar('('));
  if (open < 0) open = hint.indexOf(QChar(0xFF08));  // full-width opening bracket
  if (open < 0) return QString();
  // lastIndexOf() gives -1 for a bracket that is absent, so the larger value is the later of the
  // two kinds, or -1 when neither occurs.
  const qsizetype close = std::max(hint.lastIndexOf(QChar(')')), hint.lastIndexOf(QChar(0xFF09)));
  if (close <= open) return QString("");
  return hint.mid(open + 1, close - open - 1);
}

// ---- A sheet's window ----------------------------------------------------------------------------------

namespace {
// The window-modal dialog that shows one sheet. Escape and the close box count as the sheet's
// Cancel (OK for the help sheet); the screen closes the window when the sheet reports.
class COptionSheetWindow : public QDialog {
 public:
  // Window modality blocks only the window the sheet belongs to. The sheet itself is put into the
  // dialog by showOptionSheet(), not here.
  COptionSheetWindow(QWidget* parent, ConverterOptionView* sheet) : QDialog(parent, Qt::Sheet | Qt::Dialog), m_sheet(sheet) {
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
  }
  // Does not call QDialog::reject(), so the dialog stays up for now. The sheet's own button runs
  // instead, and the window goes when handleCloseOptionView() handles the closing notification.
  // This way Escape and a click on Cancel take the same path.
  void reject() override {
    if (!m_sheet) return;
    if (qobject_cast<DrawGridTipsView*>(m_sheet))
      m_sheet->clickBtnOK();
    else
      m_sheet->clickBtnCancel();
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // An accepted close event would hide the window at once, with the sheet still inside it and no
    // report sent.
    event->ignore();
    reject();
  }

 private:
  // Becomes null by itself when the sheet is destroyed before the window, which is what reject()
  // tests.
  QPointer<ConverterOptionView> m_sheet;
};
}  // namespace

// ---- Toolbar backgrounds ---------------------------------------------------------------------------------

DrawToolsView::DrawToolsView(QWidget* parent) : QWidget(parent) {
  // Tools | delete, clear | merge, split, merge rows | detect | help; the preview gives the buttons
  // their images and tooltips.
  int x = 0;
  // Each button is 24 wide, so a step of 30 leaves a gap of 6 inside a group and a step of 40
  // leaves 16 between groups. The button is returned with its own type, which lets selectable and
  // plain buttons go into differently typed fields.
  const auto place = [&x](auto* button, bool groupEnd) {
    button->setGeometry(x, 0, 24, 24);
    x += groupEnd ? 40 : 30;
    return button;
  };
  m_buttons.drawTable = place(new BriskPDFSelectableButton(this), false);
  m_buttons.drawImage = place(new BriskPDFSelectableButton(this), false);
  m_buttons.addHoriLine = place(new BriskPDFSelectableButton(this), false);
  m_buttons.addVertLine = place(new BriskPDFSelectableButton(this), false);
  m_buttons.deleteLine = place(new BriskPDFSelectableButton(this), true);
  m_buttons.deleteArea = place(new BriskPDFButton(this), false);
  m_buttons.clear = place(new BriskPDFButton(this), true);
  m_buttons.mergeCells = place(new BriskPDFButton(this), false);
  m_buttons.splitCells = place(new BriskPDFButton(this), false);
  m_buttons.mergeRows = place(new BriskPDFButton(this), true);
  m_buttons.detectTable = place(new BriskPDFButton(this), true);
  m_buttons.help = place(new BriskPDFButton(this), false);
  // Takes off the gap after the last button. The steps add up to 400, so the bar is 394 wide and
  // centreToolbars() centres it by its visible width.
  resize(x - 6, 24);
}

void DrawToolsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

PDFPreviewTools::PDFPreviewTools(QWidget* parent) : QWidget(parent) {
  // Zoom out, zoom in | previous, page field / page count, next | rotate left, rotate right; the
  // preview gives the buttons their images and tooltips.
  resize(312, 24);
  // Positions are given by hand because the page fields between the buttons have other widths.
  // Gaps are 6 within a group and 18 between groups: zoom in ends at 54 and the previous button
  // starts at 72. The last button ends at 288 + 24 = 312, the width of the bar.
  const auto button = [this](int x) {
    auto* b = new BriskPDFButton(this);
    b->setGeometry(x, 0, 24, 24);
    return b;
  };
  m_buttons.zoomOut = button(0);
  m_buttons.zoomIn = button(30);
  m_buttons.prevPage = m_btnPrevious = button(72);
  m_tfCurrentPage = new BriskPDFNumberField(this);
  m_tfCurrentPage->setGeometry(102, 0, 46, 24);
  m_tfCurrentPage->setAlignment(Qt::AlignCenter);
  m_lbSlash = new QLabel("/", this);
  m_lbSlash->setGeometry(152, 0, 10, 24);
  m_lbSlash->setAlignment(Qt::AlignCenter);
  // A line edit used as a label: read-only, frameless and without focus, so Tab and clicks pass it
  // by while it lines up with the page field.
  m_tfTotalPage = new QLineEdit(this);
  m_tfTotalPage->setGeometry(164, 0, 46, 24);
  m_tfTotalPage->setReadOnly(true);
  m_tfTotalPage->setFrame(false);
  m_tfTotalPage->setFocusPolicy(Qt::NoFocus);
  m_buttons.nextPage = m_btnNext = button(216);
  m_buttons.rotateLeft = button(258);
  m_buttons.rotateRight = button(288);
}

void PDFPreviewTools::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

// ---- Set-up ------------------------------------------------------------------------------------------------

PDFConverterView::PDFConverterView(QWidget* parent) : FileListScreen(parent) { awakeFromNib(); }

PDFConverterView::~PDFConverterView() {
  // The job and the detection worker read the records: they end before the records go.
  stopDetectTable();
  stopAreaLoad();
  // Every job is cancelled before the first stop() waits, so the jobs wind down side by side and
  // the waits do not add up.
  if (m_pPDFConverterImp) m_pPDFConverterImp->cancel();
  for (CEndingJob& ending : m_endingJobs) ending.job->cancel();
  // Each ends within a moment of its cancel.
  if (m_pPDFConverterImp) m_pPDFConverterImp->stop();
  for (CEndingJob& ending : m_endingJobs) ending.job->stop();
  m_endingJobs.clear();
  // Raises the job generation as well, so calls the jobs had already queued for this screen are
  // dropped.
  releaseJob();
  // A sheet still shown goes with its window (it must not report to a screen that is gone).
  delete m_sheetWindow;
  // The preview outlives this body (it is a child): it must not reach the records any more.
  if (_pdfview) _pdfview->setDelegateObject(nullptr);
}

void PDFConverterView::awakeFromNib() {
  // The children do not exist yet. Qt holds back the resize event of a widget that is not shown,
  // so resizeEvent() runs later, when centreToolbars() has something to move.
  resize(1140, 635);
  setAutoFillBackground(false);
  m_endWatch = new QTimer(this);
  // The timer polls whether job threads have ended. It runs only while a job is stopping or
  // parked, and watchJobEnds() turns it off again.
  m_endWatch->setInterval(20);
  connect(m_endWatch, &QTimer::timeout, this, [this] { watchJobEnds(); });

  createBackAndTitle();
  _titleImage = new QLabel(this);
  _titleImage->setGeometry(56, 15, 40, 40);
  _titleImage->stackUnder(_lbTitle);  // the picture before the title, as the screen shows them
  _lbTitle->setFont(SystemFont(20, true));
  _lbTitle->setStyleSheet("color: rgb(55,55,55);");
  _lbTitle->move(106, 22);

  createListButtons();
  _btnOutputSetting = new BriskPDFColorButton(this);

  CFileListSetup setup;
  setup.stateWidth = kWideStateColumn;
  setup.narrowStateWidth = kNarrowStateColumn;
  setup.narrowFrom = m_iListCtrlLineCount + 1;
  CFileListHooks hooks;
  // The list asks this hook before it takes files. While a job runs the answer is to refuse, since
  // the job works on the same list.
  hooks.addRefused = [this] { return _bConverting; };
  hooks.prepare = [this](PDFFileInfo& item) { prepareItem(item); };
  hooks.added = [this](PDFFileInfo* last) { filesAdded(last); };
  createFileTable(setup, std::move(hooks));
  _tableView->setGeometry(kTableX, kTableY, kTableWidth, 276);
  _tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  _tableView->horizontalHeader()->setFixedHeight(51);
  _tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
  _tableView->setVerticalScrollBar(new BriskPDFScroller(Qt::Vertical, _tableView));
  _tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QHeaderView* header = _tableView->horizontalHeader();
  header->setSectionResizeMode(0, QHeaderView::Fixed);
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  header->setSectionResizeMode(2, QHeaderView::Fixed);
  header->resizeSection(0, kIndexColumnWidth);
  header->resizeSection(2, kWideStateColumn);

  _prgConvert = new QProgressBar(this);
  _prgConvert->setGeometry(kTableX, kTableY + 276 + 2, kTableWidth, 8);
  _prgConvert->hide();

  _lbPageSetting = new QLabel(this);
  _lbPageSetting->move(kTableX, 478);
  _btnAllPages = new QRadioButton(this);
  _btnAllPages->move(kTableX, 502);
  _btnSelectedPages = new QRadioButton(this);
  _btnSelectedPages->move(kTableX, 530);
  // The two radios act as a pair through their actions.
  _btnAllPages->setAutoExclusive(false);
  _btnSelectedPages->setAutoExclusive(false);
  _tfSelectedPages = new BriskSyntaxCheckingTextField(this);
  _tfSelectedPages->setGeometry(150, 527, 150, 24);
  _tfPageRangeValid = new QLabel(this);
  _tfPageRangeValid->setStyleSheet("color: rgb(208,2,27);");
  _tfPageRangeValid->move(304, 531);

  createOutputRow(572);

  _pdfview = new BriskPDFView(this);
  _pdfview->setDelegateObject(this);
  _drawToolsView = new DrawToolsView(this);
  _previewToolsView = new PDFPreviewTools(this);
  // What a preview command did when it shows nothing by itself (no table found, a drawn area that
  // takes over the page's tables). A click on it puts it away.
  m_previewStatus = new QLabel(this);
  m_previewStatus->setObjectName("PreviewStatus");
  m_previewStatus->setTextFormat(Qt::PlainText);
  m_previewStatus->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  m_previewStatus->setContentsMargins(10, 0, 10, 0);
  m_previewStatus->setStyleSheet(
      "QLabel#PreviewStatus { background: rgb(255,248,214); color: rgb(55,55,55);"
      " border-top: 1px solid rgb(226,205,120); }");
  m_previewStatus->installEventFilter(this);
  m_previewStatus->hide();
  _tfCurrentPage = _previewToolsView->currentPageField();
  _tfTotalPage = _previewToolsView->pageCountField();

  _wordOptionView = new WordOptionView(this);
  _excelOptionView = new ExcelOptionView(this);
  _imageOptionView = new ImageOptionView(this);
  _pagesOptionView = new PagesOptionView(this);
  _epubOptionView = new EPUBOptionView(this);
  _numbersOptionView = new NumbersOptionView(this);
  _drawGridTipsView = new DrawGridTipsView(this);
  // As children they would appear together with the screen. They stay hidden until
  // showOptionSheet() moves one into a window.
  for (QWidget* sheet : std::initializer_list<QWidget*>{_wordOptionView, _excelOptionView, _imageOptionView,
                                                        _pagesOptionView, _epubOptionView, _numbersOptionView,
                                                        _drawGridTipsView})
    sheet->hide();

  // Actions.
  connectListButtons();
  connect(_btnOutputSetting, &QAbstractButton::clicked, this, [this] { clickBtnOutputSetting(); });
  connect(_btnAllPages, &QAbstractButton::clicked, this, [this] { clickBtnAllPages(); });
  connect(_btnSelectedPages, &QAbstractButton::clicked, this, [this] { clickBtnSelectedPages(); });
  connect(_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { tableViewSelectionDidChange(); });
  connect(_pdfview, &BriskPDFView::pageChanged, this, [this](int page) {
    // The status line speaks of the page it was given on.
    if (page != m_previewStatusPage) clearPreviewStatus();
    updatePageNumberField(page);
  });
  connect(_pdfview, &BriskPDFView::pageCountChanged, this, [this](int count) { updatePageCountField(count); });
  // The preview drives the buttons of both toolbars.
  CPreviewToolButtons buttons = _drawToolsView->buttons();
  const CPreviewToolButtons& pageButtons = _previewToolsView->buttons();
  buttons.prevPage = pageButtons.prevPage;
  buttons.nextPage = pageButtons.nextPage;
  buttons.zoomIn = pageButtons.zoomIn;
  buttons.zoomOut = pageButtons.zoomOut;
  buttons.rotateLeft = pageButtons.rotateLeft;
  buttons.rotateRight = pageButtons.rotateRight;
  _pdfview->setToolButtons(buttons);
  connect(_tfCurrentPage, &QLineEdit::returnPressed, this, [this] { gotoPage(); });
  // Return starts the conversion, except in the page field where it turns to the typed page.
  setDefaultButton(_btnConvert);
  KeepReturnFor(_tfCurrentPage);
  // Left / Right and Page Up / Page Down in the preview turn its pages.
  _pdfview->installEventFilter(this);

  // Makes the first initView() call setUpOnce().
  m_bInitInterface = false;
  m_converterType = 1;
  m_iListCtrlLineCount = 4;
}

void PDFConverterView::initView() {
  // 1. No job from an earlier visit. One still ending keeps the records it works on.
  releaseJob();
  m_bStopping = false;
  _btnCancel->setEnabled(true);
  if (!m_endingJobs.empty())
    for (auto& record : m_files->takeAll()) m_endingRecords.push_back(std::move(record));
  // 2. An empty list.
  clickClear();
  m_files->setStateColumnWidth(kWideStateColumn);
  // 3. Buttons and flags.
  _btnAdd->setEnabled(true);
  _btnRemove->setEnabled(false);
  _btnConvert->setEnabled(false);
  _btnOutputSetting->setEnabled(false);
  _btnBrowse->setEnabled(true);
  _bLoading = false;
  _bConverting = false;
  // 4. The output folder.
  const std::string folder = GetOutputDirectory();
  if (!folder.empty()) _tfOutputFolder->setText(QString::fromStdString(folder));
  // 5. Page range.
  m_iListCtrlLineCount = 4;
  _btnAllPages->setChecked(true);
  _btnSelectedPages->setChecked(false);
  _tfSelectedPages->setEnabled(false);
  _tfSelectedPages->clear();
  _tfPageRangeValid->hide();
  // 6. The converter kind.
  const TargetInfo& target = TargetOf(m_converterType);
  const QImage icon = NamedImage(target.image);
  if (!icon.isNull())
    _titleImage->setPixmap(QPixmap::fromImage(icon));
  else
    _titleImage->clear();
  _lbTitle->setText(LoadQString(target.titleKey));
  _drawToolsView->setVisible(target.areaToolbar);
  m_iListCtrlLineCount = target.rows;
  // The narrower state column applies from the first row that no longer fits: from 5 files with a
  // table of 4 rows, from 6 with one of 5.
  m_files->setup().narrowFrom = m_iListCtrlLineCount + 1;
  m_buttonColor = QColor(target.red, target.green, target.blue);
  _prgConvert->setStyleSheet(QString("QProgressBar { border: none; background: rgb(225,225,225); }"
                                     "QProgressBar::chunk { background: rgb(%1,%2,%3); }")
                                 .arg(target.red)
                                 .arg(target.green)
                                 .arg(target.blue));
  // 7. The coloured buttons.
  layOutButtons();
  _btnCancel->hide();
  _btnConvert->show();
  // 8. Once per run.
  if (!m_bInitInterface) setUpOnce();
  // 9. Title, output settings and table height.
  _lbTitle->adjustSize();
  // The new title has another size, so it is centred again in the 69 pixel header. Its x stays as
  // it was.
  _lbTitle->move(_lbTitle->x(), (kHeaderBottom - _lbTitle->height()) / 2);
  // Only the two kinds without options have 5 rows. Their settings button, at y 433, is hidden
  // because the table then reaches down to 127 + 332 = 459; the shorter table ends at 403.
  if (m_iListCtrlLineCount < 5) {
    _btnOutputSetting->show();
    _tableView->setGeometry(kTableX, kTableY, kTableWidth, 276);
  } else {
    _btnOutputSetting->hide();
    _tableView->setGeometry(kTableX, kTableY, kTableWidth, 332);
  }
  // 10. The progress bar under the table; the toolbars centred.
  _prgConvert->move(_prgConvert->x(), _tableView->y() + _tableView->height() + 2);
  _prgConvert->hide();
  centreToolbars();
  // 11. Preview and page fields.
  _pdfview->hide();
  _pdfview->reinitDrawTools();
  clearPreviewStatus();
  _tfSelectedPages->setCheckEnd(true);
  _tfSelectedPages->clear();
  _tfCurrentPage->clear();
  _tfTotalPage->clear();
  updateNavigationButtons();
  update();
}

void PDFConverterView::layOutButtons() {
  layOutListButtons(79, m_buttonColor);
  const bool bold = UseBoldFont();
  const QString setting = LoadQString("IDS_BTN_OUTPUTSETTING");
  const double t = GetSystemFontTextSize(setting, bold, 13, QSizeF(1000, 1000)).width();
  // The width follows the translated caption: a text 70.2 wide gives ceil(100.2) = 101, the text
  // plus 15 on each side. It is worked out at each visit because the image must also take the
  // colour of the current kind.
  _btnOutputSetting->setGeometry(32, 433, static_cast<int>(std::ceil(t + 30)), 30);
  _btnOutputSetting->createImage(setting, m_buttonColor, 13, bold);
}

void PDFConverterView::setUpOnce() {
  // 8.1
  m_bFirstOpen = true;
  // 8.2 Captions and radios.
  _lbPageSetting->setText(LoadQString("IDS_LABEL_PAGESTTINGS"));
  _lbPageSetting->adjustSize();
  _btnAllPages->setText(LoadQString("IDS_ALLPAGES"));
  _btnAllPages->adjustSize();
  _btnSelectedPages->setText(LoadQString("IDS_SELECTED_PAGES"));
  _btnSelectedPages->adjustSize();
  // 8.3 The hint inside the brackets of the split tool's page text.
  const QString placeholder = PageRangePlaceholder(LoadQString("IDS_SPLIT_SPECIFY_METHOD"));
  // Only a null result keeps the field's present placeholder; an empty one is set and clears it.
  if (!placeholder.isNull()) _tfSelectedPages->setPlaceholderText(placeholder);
  // 8.4 The field right of the selected-pages radio, the mark right of the field, never past 425.
  _tfSelectedPages->move(_btnSelectedPages->x() + _btnSelectedPages->width() + 6, _tfSelectedPages->y());
  _tfSelectedPages->setDelegateObject(this);
  _tfPageRangeValid->setText(LoadQString("IDS_INVALIDPAGERANGE"));
  _tfPageRangeValid->adjustSize();
  const int fieldRight = _tfSelectedPages->x() + _tfSelectedPages->width();
  _tfPageRangeValid->move(fieldRight + 4, _tfPageRangeValid->y());
  // A long translation would run past the limit, so the mark moves left and the field gives up the
  // room. With the field at 150 and 150 wide, the mark starts at 304; a mark 140 wide would end at
  // 444, so it moves to 285 and the field shrinks to 285 - 4 - 150 = 131. The field's width never
  // goes below 0.
  if (_tfPageRangeValid->x() + _tfPageRangeValid->width() > kMarkRightLimit) {
    _tfPageRangeValid->move(kMarkRightLimit - _tfPageRangeValid->width(), _tfPageRangeValid->y());
    _tfSelectedPages->resize(std::max(0, _tfPageRangeValid->x() - 4 - _tfSelectedPages->x()), _tfSelectedPages->height());
  }
  // 8.5 Back button.
  setUpBackButton(23);
  // 8.6 Output folder row.
  setUpOutputRow(595);
  // 8.7 File table: drops, lock images, columns.
  setUpTableDrops(true);
  _tableView->setDestinationColumn(2);
  m_files->model()->setTitles({LoadQString("IDS_FILELIST_INDEX"), LoadQString("IDS_FILELIST_FILENAME"),
                               LoadQString("IDS_FILELIST_STATUS")});
  // 8.8 Decoration and progress bar.
  createDecoration(QRect(436, 127, 18, 51));
  _prgConvert->setRange(0, 100);
  _prgConvert->setValue(0);
  _prgConvert->setTextVisible(false);
  // 8.9 Option defaults and the sheets' closing.
  setFormatOption();
  NotificationCenter::defaultCenter().observe(kCloseOptionView, this, [this](QObject* sender, const QVariantMap& info) {
    // The name is the same for every poster, so the sender decides: only sheets of this very
    // screen are closed here.
    if (sender != this) return;
    if (auto* view = qobject_cast<QWidget*>(info.value("optionView").value<QObject*>())) handleCloseOptionView(view);
  });
  m_bInitInterface = true;
}

// Gives each sheet its starting values and makes this screen the one it reports to. The sheets are
// also where prepareItem() takes the options of newly added files from.
void PDFConverterView::setFormatOption() {
  _wordOptionView->setFileType(1);
  ExcelConvertOption excel;
  ISettings& settings = AppSettings();
  // Only a stored 1 gives method 1. A missing key, a 2 or any other number gives 2, so a damaged
  // setting cannot bring in an unknown method.
  excel.m_detectMethod = settings.Contains(kDetectMethod) && settings.GetInt(kDetectMethod, 2) == 1 ? 1 : 2;
  excel.m_bAllInOneSheet = false;
  excel.m_bRetainAttr = false;
  excel.m_bWriteTableOnly = false;
  _excelOptionView->setExcelOption(excel);
  _imageOptionView->setImageOption(ImageConvertOption{96, 2, 100});
  _pagesOptionView->setUseTextbox(true);
  _numbersOptionView->setNumbersOption(NumbersOption{true, 1, true, true});
  _epubOptionView->setEPUBOption(EPUBConvertOption{true, true, true});
  for (ConverterOptionView* sheet : std::initializer_list<ConverterOptionView*>{
           _wordOptionView, _excelOptionView, _imageOptionView, _pagesOptionView, _epubOptionView, _numbersOptionView,
           _drawGridTipsView})
    sheet->setDelegateObj(this);
}

// Leaves the screen without waiting for a job. The records remain in the list, and the next
// initView() parks them if a job is still ending then.
void PDFConverterView::releaseView() {
  stopDetectTable();
  stopAreaLoad();
  if (_bConverting && m_pPDFConverterImp) {
    // The job winds down on its own thread (watchJobEnds lets it go); the window does not wait.
    _prgConvert->hide();
    releaseJob();
    setIdleControls();
  }
  // Covers a job that exists while nothing is converting. After the branch above there is no job
  // left, and the call then only raises the generation once more.
  releaseJob();
  m_bStopping = false;
  _btnCancel->setEnabled(true);
  openPDF(QString(), QString(), false);
}

void PDFConverterView::clickBtnBack() {
  // Only a window in full screen leaves it; a maximised window stays as it is.
  if (QWidget* win = window(); win && win->isFullScreen()) win->showNormal();
  emit goBackHome();
}

void PDFConverterView::centreToolbars() {
  const int w = width();
  const int h = height();
  // Centres within the right panel, not the window. At a width of 1140 the 394 wide bar goes to
  // (1140 - 486 - 394) * 0.5 + 486 = 616.
  _drawToolsView->move(static_cast<int>((w - kRightPanelX - _drawToolsView->width()) * 0.5 + kRightPanelX),
                       (kHeaderBottom - _drawToolsView->height()) / 2);
  _previewToolsView->move(static_cast<int>((w - kRightPanelX - _previewToolsView->width()) * 0.5 + kRightPanelX),
                          h - 32);
  // Fills the space between the header line and the bottom strip: y 70 and height 525 in a window
  // 635 high. The lower bound of 0 keeps a small window from giving a negative size.
  _pdfview->setGeometry(kRightPanelX, kHeaderBottom + 1, std::max(0, w - kRightPanelX),
                        std::max(0, h - 40 - kHeaderBottom - 1));
  // The status line lies over the foot of the preview, above its page tools.
  constexpr int kStatusHeight = 26;
  m_previewStatus->setGeometry(kRightPanelX, h - 40 - kStatusHeight, std::max(0, w - kRightPanelX), kStatusHeight);
  // The line is a sibling of the preview and overlaps it, so it has to lie on top to be seen.
  m_previewStatus->raise();
}

void PDFConverterView::showPreviewStatus(const QString& text) {
  // Stored counting from 1 to match the pageChanged signal, whose handler puts the line away as
  // soon as another page is shown.
  m_previewStatusPage = _pdfview->currentPageIndex() + 1;
  m_previewStatus->setText(text);
  // The line has a fixed height and does not wrap, so the tooltip gives the whole text when the
  // panel is too narrow for it.
  m_previewStatus->setToolTip(text);
  m_previewStatus->raise();
  m_previewStatus->show();
}

void PDFConverterView::clearPreviewStatus() {
  m_previewStatus->clear();
  m_previewStatus->hide();
}

// Watches the status line for clicks and the preview for page keys. Returning true uses the event
// up, so the preview does not also handle the key itself; everything else goes on to the base
// class.
bool PDFConverterView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_previewStatus && event->type() == QEvent::MouseButtonPress) {
    clearPreviewStatus();
    return true;
  }
  if (watched == _pdfview && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Left:
      case Qt::Key_PageUp:
        _pdfview->goToPreviousPage();
        return true;
      case Qt::Key_Right:
      case Qt::Key_PageDown:
        _pdfview->goToNextPage();
        return true;
      default:
        break;
    }
  }
  return CToolScreen::eventFilter(watched, event);
}

void PDFConverterView::resizeEvent(QResizeEvent*) {
  centreToolbars();
  update();
}

void PDFConverterView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Auto-fill is off for this screen, so the white ground has to be painted here before the
  // divider lines.
  p.fillRect(rect(), Qt::white);
  const int w = width(), h = height();
  p.fillRect(QRect(kLeftPanelWidth, 0, 1, h), kDividerGrey);
  p.fillRect(QRect(0, kHeaderBottom, w, 1), kDividerGrey);
  p.fillRect(QRect(kRightPanelX, h - 40, w - kRightPanelX, 1), kDividerGrey);
}

// ---- File list -----------------------------------------------------------------------------------------------

// A new record takes the converter's kind and the options of its sheet.
void PDFConverterView::prepareItem(PDFFileInfo& item) {
  // For kind 1 the Word sheet decides the output type, which may differ from 1. For the other
  // kinds the converter kind is itself the output type.
  item.setDestType(m_converterType == 1 ? _wordOptionView->fileType() : m_converterType);
  switch (m_converterType) {
    case 3: item.setExcelOption(_excelOptionView->excelOption()); break;
    case 6: item.setEpubOption(_epubOptionView->EPUBOption()); break;
    case 8: item.setImageOption(_imageOptionView->imageOption()); break;
    case 11: item.setPagesUseTextbox(_pagesOptionView->useTextbox()); break;
    case 12: item.setNumbersOption(_numbersOptionView->numbersOption()); break;
    default: break;
  }
}

void PDFConverterView::addFiles(const QStringList& paths, int row) {
  // Keeps tableViewSelectionDidChange() quiet while rows are inserted, so files are not opened one
  // after another. filesAdded() lowers the flag again.
  _bLoading = true;
  m_files->addFiles(paths, row);
}

// The list selects the file added last and shows it in the preview.
void PDFConverterView::filesAdded(PDFFileInfo* last) {
  // Done while _bLoading may still be set, so the selection alone opens nothing; the file is
  // opened explicitly further down.
  if (last) selectRow(m_files->model()->rowOf(last));
  _bLoading = false;
  if (fileCount() > 0) {
    _btnRemove->setEnabled(true);
    _btnConvert->setEnabled(true);
  }
  if (!last) return;
  if (m_bFirstOpen) {
    // The first file of the run is loaded once more after the screen has settled.
    QTimer::singleShot(0, this, [this, last] {
      // The user may have removed the record before the timer fires, so the captured pointer is
      // looked up in the list before it is used.
      if (hasItem(last)) reopen(last);
    });
    m_bFirstOpen = false;
  }
  // No password is known yet. openPDF() shows the preview even for a locked file, and
  // setItemInfo() after it hides the preview again, so the two calls must keep this order.
  openPDF(PathOf(last), QString(), false);
  setItemInfo(last);
}

int PDFConverterView::selectedRow() const { return m_files->selectedRow(); }
PDFFileInfo* PDFConverterView::selectedFileInfo() const { return fileAt(selectedRow()); }

void PDFConverterView::checkPasswordSucceed(IPasswordRecord* record) {
  auto* item = dynamic_cast<PDFFileInfo*>(record);
  // The record may have left the list while its password was being asked for; nothing is opened
  // for it then.
  if (!hasItem(item)) return;
  const QString password = !item->userPassword().empty() ? QString::fromStdString(item->userPassword())
                                                         : QString::fromStdString(item->ownerPassword());
  openPDF(PathOf(item), password, false);
  setItemInfo(item);
  m_files->model()->reload();
}

void PDFConverterView::removeInvalidFile(IPasswordRecord* record) {
  // The detection worker reads the records, so it has to end before the record is removed.
  stopDetectTable();
  stopAreaLoad();
  _pdfview->clearAreaReferences();  // the record's areas go with it
  m_files->removeRecord(dynamic_cast<PDFFileInfo*>(record));
}

void PDFConverterView::clickRemove() {
  // The running job works on the records in the list, so none may go until it has ended.
  if (_bConverting) return;
  stopDetectTable();
  stopAreaLoad();
  // Removing rows changes the selection. The flag keeps that from opening a file in the middle of
  // the removal.
  _bLoading = true;
  _pdfview->clearAreaReferences();  // the records' areas go with them
  const int firstRemoved = m_files->removeSelected();
  _bLoading = false;
  // A negative row means nothing was removed, and the selection and preview stay as they are.
  if (firstRemoved < 0) return;
  if (fileCount() == 0) {
    _btnOutputSetting->setEnabled(false);
    _pdfview->hide();
    openPDF(QString(), QString(), false);
    _pdfview->reinitDrawTools();
    return;
  }
  // The row that took the place of the first removed one is selected.
  _bLoading = true;
  // With four files and rows 1 and 2 removed, min(1, 1) selects row 1, which was row 3. With the
  // last of three removed, min(2, 1) falls back to the new last row.
  selectRow(std::min(firstRemoved, fileCount() - 1));
  _bLoading = false;
  if (PDFFileInfo* item = selectedFileInfo()) {
    // A locked file gets an empty preview instead of an attempt to open it without a password.
    if (IsLockedWithoutPassword(item))
      openPDF(QString(), QString(), false);
    else
      openPDF(PathOf(item), PasswordOf(item), false);
    setItemInfo(item);
  }
}

void PDFConverterView::clickClear() {
  stopDetectTable();
  stopAreaLoad();
  _pdfview->clearAreaReferences();  // the records' areas go with them
  m_files->clear();
  clearPreviewStatus();
  _btnRemove->setEnabled(false);
  _btnConvert->setEnabled(false);
}

// ---- Preview and page range --------------------------------------------------------------------------------

void PDFConverterView::tableViewSelectionDidChange() {
  // Set while the code itself adds, removes or reselects rows; those paths open the right file on
  // their own.
  if (_bLoading) return;
  showSelectedItem();
}

void PDFConverterView::showSelectedItem() {
  PDFFileInfo* item = selectedFileInfo();
  if (!item) return;
  openPDF(PathOf(item), PasswordOf(item), false);
  setItemInfo(item);
}

// An empty path unloads the document but leaves the preview's visibility to the caller. With a
// path the preview is shown, so a caller that must keep a locked file hidden calls setItemInfo()
// afterwards.
void PDFConverterView::openPDF(const QString& path, const QString& password, bool needRotate) {
  clearPreviewStatus();
  if (path.isEmpty()) {
    _pdfview->clearDocument();
    return;
  }
  // Every page's box is read for the layout: a long file takes a moment.
  const CBusyCursor busy;
  _pdfview->setDocument(path, needRotate, password);
  if (_pdfview->isHidden()) _pdfview->show();
}

void PDFConverterView::reopen(PDFFileInfo* item) {
  // A locked file without its password has nothing to show (its preview stays hidden).
  if (IsLockedWithoutPassword(item)) return;
  openPDF(PathOf(item), QString(), false);
}

// Brings the page fields, the radios and the range field in line with the record. It writes page 1
// without asking the preview, so it belongs right after the file was opened.
void PDFConverterView::setItemInfo(PDFFileInfo* item) {
  if (!item) return;
  if (IsLockedWithoutPassword(item))
    _pdfview->hide();
  else
    _pdfview->show();
  setEnableBtnOption();
  _tfCurrentPage->setText("1");
  _tfTotalPage->setText(QString::number(item->pageCount()));
  const QString range = QString::fromStdString(item->convertRealPages());
  // Compared without regard to case, because clickBtnAllPages() stores "All".
  if (range.toUpper() == "ALL") {
    _btnAllPages->setChecked(true);
    _btnSelectedPages->setChecked(false);
    _tfSelectedPages->setEnabled(false);
    _tfSelectedPages->clear();
    _tfPageRangeValid->hide();
  } else {
    _btnAllPages->setChecked(false);
    _btnSelectedPages->setChecked(true);
    _tfSelectedPages->setEnabled(true);
    _tfSelectedPages->setText(range);
    // A stored range can be wrong for this very file, so it is checked against the file's own page
    // count each time the record is shown.
    _tfPageRangeValid->setVisible(!IsValidPageRange(range.toStdString(), item->pageCount()));
  }
  updateNavigationButtons();
}

void PDFConverterView::setEnableBtnOption() {
  _btnOutputSetting->setEnabled(!_bConverting);
  _pdfview->setShowGridWithoutModify(_bConverting);
  // For kind 3 the user may edit the table grid only with detection method 1; the other kinds
  // allow it regardless. closeExcelOption() applies the same rule when the method changes.
  if (const PDFFileInfo* item = selectedFileInfo())
    _pdfview->setCanModifyTableGrid(m_converterType != 3 || item->excelOption().m_detectMethod == 1);
}

void PDFConverterView::updateNavigationButtons() { _pdfview->updatePreviewBtnState(); }

void PDFConverterView::updatePageNumberField(unsigned pageNumber) {
  // Page 0 stands for no page and blanks the field.
  _tfCurrentPage->setText(pageNumber > 0 ? QString::number(pageNumber) : QString());
  updateNavigationButtons();
}

void PDFConverterView::updatePageCountField(unsigned pageCount) {
  _tfTotalPage->setText(pageCount > 0 ? QString::number(pageCount) : QString());
  updateNavigationButtons();
}

void PDFConverterView::gotoPage() {
  bool ok = false;
  // Text that is not a number, or one too large for the type, leaves ok false and is treated like
  // a page out of range.
  const long long n = _tfCurrentPage->text().toLongLong(&ok);
  if (ok && n >= 1 && n <= _pdfview->pageCount())
    _pdfview->goToPage(static_cast<int>(n - 1));
  else
    _tfCurrentPage->setText(_pdfview->hasDocument() ? QString::number(_pdfview->currentPageIndex() + 1) : QString());
  // Takes the focus out of the field, so that the arrow and Page keys turn pages through
  // eventFilter().
  _pdfview->setFocus();
}

void PDFConverterView::clickBtnAllPages() {
  _btnAllPages->setChecked(true);
  _btnSelectedPages->setChecked(false);
  _tfSelectedPages->setEnabled(false);
  _tfSelectedPages->clear();
  _tfPageRangeValid->hide();
  // Applies to every selected row, not only to the one in the preview.
  for (const QModelIndex& i : _tableView->selectionModel()->selectedRows())
    if (PDFFileInfo* item = fileAt(i.row())) item->setConvertPages("All");
}

// Only opens the field for typing. The record keeps its stored pages until editPageRange() accepts
// a range.
void PDFConverterView::clickBtnSelectedPages() {
  _btnSelectedPages->setChecked(true);
  _btnAllPages->setChecked(false);
  _tfSelectedPages->setEnabled(true);
}

void PDFConverterView::editPageRange() {
  PDFFileInfo* item = selectedFileInfo();
  if (!item) return;
  const std::string text = QStringToString(_tfSelectedPages->text());
  // Only a range that fits the file's page count reaches the record. While the mark shows, the
  // record keeps the last pages it accepted, and a conversion would use those.
  if (IsValidPageRange(text, item->pageCount())) {
    _tfPageRangeValid->hide();
    item->setConvertPages(text);
  } else {
    _tfPageRangeValid->show();
  }
}

// ---- Conversion ----------------------------------------------------------------------------------------------

void PDFConverterView::clickConvert() {
  // One action for both Convert and Cancel; _bConverting tells which is meant.
  if (_bConverting) {
    // Cancel: the job stops within a moment on its own thread (also while it writes its output);
    // the screen is idle again once the thread has ended, and the window answers meanwhile.
    if (m_bStopping) return;
    // Without a job there is no thread to wait for, so the screen goes back to idle at once.
    if (!m_pPDFConverterImp) {
      endJob(false);
      return;
    }
    m_pPDFConverterImp->cancel();
    m_bStopping = true;
    _btnCancel->setEnabled(false);
    showCancelTaken();
    m_endWatch->start();
    return;
  }
  // Checked before anything on the screen changes, so a refusal leaves the controls as they were.
  if (!checkOutputFolder()) return;
  if (!m_pPDFConverterImp) {
    m_pPDFConverterImp = std::make_unique<PDFConverterImp>();
    m_pPDFConverterImp->setDelegateObj(this);
    // The poster is tied to the generation the job starts with. When releaseJob() raises the
    // counter, calls still queued under the old number no longer count, and a late message cannot
    // disturb the next run.
    ++m_jobGeneration;
    m_jobPoster = makeRunPoster(m_jobGeneration, m_jobGeneration);
    m_pPDFConverterImp->setMainThreadPoster(m_jobPoster.get());
    if (m_jobCreatedHook) m_jobCreatedHook(*m_pPDFConverterImp);
  }
  // Controls that would change the list or the output are locked before the job starts.
  // setIdleControls() is the counterpart, so a control locked here must be freed there.
  _btnAdd->setEnabled(false);
  _btnRemove->setEnabled(false);
  _btnOutputSetting->setEnabled(false);
  _btnBrowse->setEnabled(false);
  _btnConvert->hide();
  _btnCancel->show();
  _pdfview->setShowGridWithoutModify(true);
  _bConverting = true;
  _prgConvert->setValue(0);
  _prgConvert->show();
  // Draws the empty bar now instead of at the next turn of the event loop.
  _prgConvert->repaint();
  m_pPDFConverterImp->start();
}

// Lets go of the current job without blocking. A job whose thread still runs is cancelled and
// moved to m_endingJobs, because destroying it here would wait for the thread.
void PDFConverterView::releaseJob() {
  // Calls the job queued before this point are dropped.
  ++m_jobGeneration;
  if (m_pPDFConverterImp && m_pPDFConverterImp->isStarted()) {
    m_pPDFConverterImp->cancel();
    // The poster moves along with its job, which holds only a plain pointer to it and may still
    // post while it winds down.
    m_endingJobs.push_back({std::move(m_pPDFConverterImp), std::move(m_jobPoster)});
    m_endWatch->start();
  }
  // Both are already empty if they were moved above. Otherwise the job goes before the poster it
  // points to.
  m_pPDFConverterImp.reset();
  m_jobPoster.reset();
}

// Brings the screen back to idle after a job that finished or was cancelled. showRate is true only
// for one that ran to its end without Cancel.
void PDFConverterView::endJob(bool showRate) {
  _prgConvert->hide();
  releaseJob();
  m_bStopping = false;
  _btnCancel->setEnabled(true);
  setIdleControls();
  // Start is where Cancel was: a click meant for Cancel must not start the job again.
  _btnConvert->holdInput(kReplacedButtonHoldMs);
  // Lets the state column show the final result of each file.
  m_files->model()->reload();
  if (showRate)
    if (auto* main = qobject_cast<MainWndView*>(parentWidget())) main->showRateWnd();
}

void PDFConverterView::watchJobEnds() {
  // Cancelled: its thread has ended. Its end message, posted before that, comes first when it was
  // sent; this ends the job when it was not (a job cancelled before it began sends none).
  if (m_bStopping && (!m_pPDFConverterImp || !m_pPDFConverterImp->isStarted())) endJob(false);
  // A kept job's thread has ended: it goes (its wait returns at once), and with the last of them
  // the records they held.
  std::erase_if(m_endingJobs, [](const CEndingJob& ending) { return !ending.job->isStarted(); });
  // It is not recorded which parked job uses which records, so they are kept until the last of
  // these jobs is gone.
  if (m_endingJobs.empty()) m_endingRecords.clear();
  if (!m_bStopping && m_endingJobs.empty()) m_endWatch->stop();
}

// Undoes what clickConvert() locked. The progress bar, m_bStopping and the enabled state of Cancel
// are left to the callers.
void PDFConverterView::setIdleControls() {
  _btnAdd->setEnabled(true);
  _btnRemove->setEnabled(true);
  _btnOutputSetting->setEnabled(true);
  _btnBrowse->setEnabled(true);
  _btnConvert->show();
  _btnCancel->hide();
  _pdfview->setShowGridWithoutModify(false);
  _bConverting = false;
}

void PDFConverterView::endShowInvalidOutputFolder() {
  // Goes through the event loop, so the folder chooser opens after the current handler has
  // returned and not from inside it.
  QTimer::singleShot(0, this, [this] { clickBtnBrowse(false); });
}

void PDFConverterView::updateProgress(const CProgressMessage& message) {
  if (message.m_nValue == kProgressJobEnded) {
    // The end message also arrives for a cancelled job. m_bStopping tells the two apart, so
    // cancelling does not bring up the rating window. endJob() reloads the list itself, which is
    // why this returns early.
    endJob(!m_bStopping);
    return;
  }
  m_files->model()->reload();
  if (message.m_nValue == kProgressFileStarted) {
    // Items count from 1 and rows from 0, so item 3 is row 2. Item 0 gives -1 and is skipped, as
    // is a number past the end of the list.
    const int row = static_cast<int>(message.m_nItem) - 1;
    if (row >= 0 && row < fileCount()) {
      // Selecting the row also opens the file in the preview, through
      // tableViewSelectionDidChange().
      selectRow(row);
      _tableView->scrollTo(m_files->model()->index(row, 0));
    }
  }
  // Keeps the bar within its range whatever the message carries: 250 shows as 100 and -5 as 0.
  _prgConvert->setValue(std::clamp(message.m_nValue, 0, 100));
  _prgConvert->repaint();
}

// ---- Option sheets -------------------------------------------------------------------------------------------

void PDFConverterView::clickBtnOutputSetting() {
  ConverterOptionView* sheet = nullptr;
  switch (m_converterType) {
    case 1: sheet = _wordOptionView; break;
    case 3: sheet = _excelOptionView; break;
    case 6: sheet = _epubOptionView; break;
    case 8: sheet = _imageOptionView; break;
    case 11: sheet = _pagesOptionView; break;
    case 12: sheet = _numbersOptionView; break;
    default: return;  // PowerPoint and Keynote have no options
  }
  showOptionSheet(sheet);
}

void PDFConverterView::clickHelp() { showOptionSheet(_drawGridTipsView); }

// Moves the sheet into a new window and returns at once. The user's choice comes back through the
// close functions below, not as a result of this call.
void PDFConverterView::showOptionSheet(ConverterOptionView* sheet) {
  if (m_sheetWindow) return;  // one sheet at a time
  auto* dialog = new COptionSheetWindow(window(), sheet);
  dialog->setWindowTitle(_lbTitle->text());
  sheet->setParent(dialog);
  sheet->move(0, 0);
  // setParent() hides a widget, so the sheet has to be shown again in its new window.
  sheet->show();
  dialog->setFixedSize(sheet->size());
  m_sheetWindow = dialog;
  dialog->open();
}

void PDFConverterView::postCloseOptionView(QWidget* optionView) {
  // Carries the sheet as a plain QObject pointer because the observer reads that exact type back;
  // another pointer type in the variant would come out as null.
  NotificationCenter::defaultCenter().post(kCloseOptionView, this,
                                           {{"optionView", QVariant::fromValue(static_cast<QObject*>(optionView))}});
}

void PDFConverterView::handleCloseOptionView(QWidget* optionView) {
  // Asked for before the sheet changes parent; afterwards window() would give the main window
  // instead of the dialog.
  auto* dialog = qobject_cast<QDialog*>(optionView->window());
  // The sheet stays with the screen for the next showing; its window goes.
  optionView->hide();
  optionView->setParent(this);
  // If the sheet is not in a dialog of its own, its window can be the one this screen lives in,
  // which must not be hidden or deleted.
  if (dialog && dialog != window()) {
    dialog->hide();
    // The close may have begun in this dialog's own event handler, through reject(), so the dialog
    // is deleted only after that has returned.
    dialog->deleteLater();
  }
  // Allows the next sheet to open; showOptionSheet() refuses while this is set.
  if (m_sheetWindow == dialog) m_sheetWindow = nullptr;
}

void PDFConverterView::closeWordOption(bool ok, QWidget*) {
  // OK changes every record in the list, not just the selected ones. Files added later get the
  // same type from the sheet in prepareItem(). Cancel leaves the records untouched, and the close
  // functions below work the same way.
  if (ok) {
    const int type = _wordOptionView->fileType();
    for (PDFFileInfo* item : getFileList()) item->setDestType(type);
    m_files->model()->reload();
  } else {
    _wordOptionView->setFileType(_wordOptionView->fileType());
  }
  postCloseOptionView(_wordOptionView);
}

void PDFConverterView::closeExcelOption(bool ok, QWidget*) {
  const ExcelConvertOption option = _excelOptionView->excelOption();
  if (ok) {
    // The detection method is the only one of these options that is stored, so it outlasts the
    // run; setFormatOption() reads it back.
    AppSettings().SetInt(kDetectMethod, option.m_detectMethod);
    AppSettings().Sync();
    for (PDFFileInfo* item : getFileList()) item->setExcelOption(option);
    // The open preview follows the new method right away, by the same rule as
    // setEnableBtnOption().
    _pdfview->setCanModifyTableGrid(option.m_detectMethod == 1);
  } else {
    _excelOptionView->setExcelOption(option);
  }
  postCloseOptionView(_excelOptionView);
}

void PDFConverterView::closeImageOption(bool ok, QWidget*) {
  const ImageConvertOption option = _imageOptionView->imageOption();
  if (ok) {
    for (PDFFileInfo* item : getFileList()) item->setImageOption(option);
  } else {
    _imageOptionView->setImageOption(option);
  }
  postCloseOptionView(_imageOptionView);
}

void PDFConverterView::closePagesOption(bool ok, QWidget*) {
  const bool useTextbox = _pagesOptionView->useTextbox();
  if (ok) {
    for (PDFFileInfo* item : getFileList()) item->setPagesUseTextbox(useTextbox);
  } else {
    _pagesOptionView->setUseTextbox(useTextbox);
  }
  postCloseOptionView(_pagesOptionView);
}

void PDFConverterView::closeNumbersOption(bool ok, QWidget*) {
  const NumbersOption option = _numbersOptionView->numbersOption();
  if (ok) {
    for (PDFFileInfo* item : getFileList()) item->setNumbersOption(option);
  } else {
    _numbersOptionView->setNumbersOption(option);
  }
  postCloseOptionView(_numbersOptionView);
}

void PDFConverterView::closeEPUBOption(bool ok, QWidget*) {
  const EPUBConvertOption option = _epubOptionView->EPUBOption();
  if (ok) {
    for (PDFFileInfo* item : getFileList()) item->setEpubOption(option);
  } else {
    _epubOptionView->setEPUBOption(option);
  }
  postCloseOptionView(_epubOptionView);
}

// The help sheet holds no values, so OK and Cancel mean the same and the argument is ignored.
void PDFConverterView::closeDrawGridTipsView(bool, QWidget*) { postCloseOptionView(_drawGridTipsView); }
