/*
 * Runs the compression screen: a file list with size columns and a choice between four presets and
 * a custom quality and resolution. The checked radio button decides everything through
 * selectedOptions, which both checkOptions and createWorker read, so the values checked and the
 * values used come from one place. Sizes reach the rows in two steps: the original size when a
 * file is added, the output size and reduction from the worker through itemFinished, which
 * jobEnded runs once more over the whole list.
 */
#include "app/tools/CompressPDFView.h"

#include <sys/stat.h>

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "app/AppHelperQt.h"
#include "pdftools/CompressPDFImp.h"

namespace {
CFileListToolConfig CompressConfig() {
  CFileListToolConfig c;
  c.titleKey = "IDS_COMPRESS";
  c.buttonColor = QColor(30, 52, 124);
  c.columns = {{EFileColumn::Index, "IDS_FILELIST_INDEX"},
               {EFileColumn::FileName, "IDS_FILELIST_FILENAME"},
               {EFileColumn::FileSize, "IDS_FILELIST_ORIGINALSIZE"},
               {EFileColumn::CompressedSize, "IDS_FILELIST_OUTPUTSIZE"},
               {EFileColumn::Reduction, "IDS_FILELIST_REDUCTION"},
               {EFileColumn::State, "IDS_FILELIST_STATUS"}};
  c.stateWidth = 164;
  c.narrowStateWidth = 149;
  c.narrowFrom = 4;
  return c;
}
struct Preset {
  const char* key;
  int quality, dpi;
};
// The index here is the id of the preset's radio button; id 4, one past the end, is the custom
// row. Both numbers are also shown in the button's title, so a change here shows on screen.
const Preset kPresets[] = {{"IDS_MINIMUM_METHOD", 100, 300},
                           {"IDS_LOW_METHOD", 80, 144},
                           {"IDS_MEDIUM_METHOD", 60, 96},
                           {"IDS_MAXIMUM_METHOD", 30, 72}};
}  // namespace

CompressPDFView::CompressPDFView(QWidget* parent) : FileListToolView(CompressConfig(), parent) {}

void CompressPDFView::setUpOptionControls() {
  auto* heading = new QLabel(LoadQString("IDS_COMPRESSING_OPTION"), this);
  heading->adjustSize();
  heading->move(32, optionAreaTop());
  heading->show();
  _mtxCompressMethod = new QButtonGroup(this);
  const QString quality = LoadQString("IDS_IMAGE_QUALITY");
  QString label = quality;
  // The caption is followed by its own colon in the title, so one at its end would appear twice.
  // With a caption "Quality:", row 1 ends in "(Quality: 80, dpi: 144)".
  if (label.endsWith(':')) label.chop(1);
  for (int row = 0; row < 5; ++row) {
    QString title = LoadQString(row < 4 ? kPresets[row].key : "IDS_CUSTOMIZE_METHOD");
    if (row < 4) title += QString(" (%1: %2, dpi: %3)").arg(label).arg(kPresets[row].quality).arg(kPresets[row].dpi);
    m_rows[row] = new QRadioButton(title, this);
    SetOptionTextColor(m_rows[row], QColor(55, 55, 55));
    m_rows[row]->adjustSize();
    m_rows[row]->move(32, optionAreaTop() + 22 + row * 24);
    m_rows[row]->show();
    _mtxCompressMethod->addButton(m_rows[row], row);
  }
  // The custom row: quality field, its hint, the resolution caption, field and hint.
  const int y = m_rows[4]->y() - 2;
  // x moves along the custom row as widgets are placed. The hints start 56 pixels after their
  // field's left edge: 50 for the field and 6 of space.
  int x = m_rows[4]->x() + m_rows[4]->width() + 6;
  // The starting texts 60 and 144 equal the fallback in selectedOptions. resetOptionControls does
  // not touch them, so typed values outlast a reset.
  _tfImageQuality = new QLineEdit("60", this);
  _tfImageQuality->setGeometry(x, y, 50, 24);
  _tfImageQuality->show();
  auto* tip = new QLabel(LoadQString("IDS_COMPRESSING_CUSTOM_QUALITY_TIP"), this);
  tip->setObjectName("CustomQualityTip");
  tip->adjustSize();
  tip->move(x + 56, y + 4);
  tip->show();
  x = tip->x() + tip->width() + 30;
  auto* lbDpi = new QLabel(LoadQString("IDS_LABEL_DPI"), this);
  lbDpi->adjustSize();
  lbDpi->move(x, y + 4);
  lbDpi->show();
  _tfDPI = new QLineEdit("144", this);
  _tfDPI->setGeometry(x + lbDpi->width() + 6, y, 50, 24);
  _tfDPI->show();
  auto* dpiTip = new QLabel(LoadQString("IDS_TIPS_DPI_RANGE"), this);
  dpiTip->setObjectName("CustomDpiTip");
  dpiTip->adjustSize();
  dpiTip->move(_tfDPI->x() + 56, y + 4);
  dpiTip->show();
  connect(_mtxCompressMethod, &QButtonGroup::idClicked, this, [this](int) { clickMtxCompressMethod(); });
}

// Goes back to the medium preset (60, 96 dpi). setChecked does not emit idClicked, so the fields
// are brought into line by the direct call.
void CompressPDFView::resetOptionControls() {
  if (!m_rows[2]) return;
  m_rows[2]->setChecked(true);
  clickMtxCompressMethod();
}

void CompressPDFView::clickMtxCompressMethod() {
  const bool custom = _mtxCompressMethod->checkedId() == 4;
  _tfImageQuality->setEnabled(custom);
  _tfDPI->setEnabled(custom);
}

// Enabling goes through clickMtxCompressMethod so that the two fields come back just for the
// custom row; disabling turns them off whatever the row.
void CompressPDFView::setOptionControlsEnabled(bool enabled) {
  if (!m_rows[0]) return;
  for (QRadioButton* r : m_rows) r->setEnabled(enabled);
  if (enabled)
    clickMtxCompressMethod();
  else
    _tfImageQuality->setEnabled(false), _tfDPI->setEnabled(false);
}

// Fills both values on every path. Row 1 gives 80 and 144 from the table, row 4 gives the typed
// numbers without a range check, and no checked button (id -1) gives 60 and 144.
void CompressPDFView::selectedOptions(int& quality, int& dpi) const {
  const int row = _mtxCompressMethod ? _mtxCompressMethod->checkedId() : -1;
  if (row >= 0 && row < 4) {
    quality = kPresets[row].quality;
    dpi = kPresets[row].dpi;
  } else if (row == 4) {
    quality = FieldInteger(_tfImageQuality->text());
    dpi = FieldInteger(_tfDPI->text());
  } else {
    quality = 60;
    dpi = 144;
  }
}

// The presets all lie within the limits, so just the custom row is tested. Quality goes first: if
// both numbers are wrong, the user sees the quality alert and meets the resolution one on the next
// try.
bool CompressPDFView::checkOptions() {
  if (_mtxCompressMethod->checkedId() != 4) return true;
  int quality = 0, dpi = 0;
  selectedOptions(quality, dpi);
  if (quality < 1 || quality > 100) {
    showAlert(LoadQString("IDS_TIPS_INVALID_IMAGEQUALITY"));
    _tfImageQuality->setFocus();
    return false;
  }
  if (dpi < 36 || dpi > 600) {
    showAlert(LoadQString("IDS_IMAGE_RESOLUTION_INVALID"));
    _tfDPI->setFocus();
    return false;
  }
  return true;
}

// Passes the numbers on as they are; the range test is in checkOptions.
std::unique_ptr<CFileToolWorker> CompressPDFView::createWorker() {
  auto worker = std::make_unique<CompressPDFImp>();
  int quality = 60, dpi = 144;
  selectedOptions(quality, dpi);
  worker->setImageQuality(quality);
  worker->setDpi(dpi);
  return worker;
}

void CompressPDFView::fileAdded(PDFFileInfo& item) {
  struct stat st;
  // If the file cannot be examined, the item's size text is left as it was.
  if (::stat(item.filePathName().c_str(), &st) == 0)
    item.setFileSize(CompressSizeText(static_cast<unsigned long long>(st.st_size)));
}

// The item's address is the key to the worker's texts, so it must be the same object the worker
// was given. When takeSizeTexts returns false the row keeps its present texts, which lets jobEnded
// call this for every row.
void CompressPDFView::itemFinished(CFileToolWorker& worker, PDFFileInfo& item) {
  auto* compress = dynamic_cast<CompressPDFImp*>(&worker);
  std::string size, reduction;
  if (compress && compress->takeSizeTexts(&item, size, reduction)) {
    item.setCompressedSize(size);
    item.setReduction(reduction);
  }
}

void CompressPDFView::jobEnded(CFileToolWorker& worker) {
  // Results whose progress message was dropped (a cancel) still reach their rows.
  for (PDFFileInfo* item : getFileList()) itemFinished(worker, *item);
}
