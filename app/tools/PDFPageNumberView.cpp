/*
 * Lets the user choose how page numbers are stamped on the listed PDFs and passes the choice to a
 * worker. Controls are built once, set to defaults at each opening and locked during a job by the
 * base screen. At Start, checkOptions() tests the range against the listed files, then the font
 * size and the margin, stopping at the first failure with the cursor in the field at fault.
 * createWorker() then reads the same fields again without repeating those tests, so it depends on
 * that order.
 */
#include "app/tools/PDFPageNumberView.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include "app/AppHelperQt.h"
#include "shell/AppHelper.h"
#include "job/PDFFileInfo.h"
#include "pdftools/PDFPageNumberImp.h"

namespace {
CFileListToolConfig PageNumberConfig() {
  CFileListToolConfig c;
  c.titleKey = "IDS_PAGENUMBER";
  c.buttonColor = QColor(36, 64, 153);
  return c;
}
// These strings are both the combo box entries and the font names given to the worker, so a
// changed entry changes both.
const char* const kFaces[] = {"Helvetica",       "Helvetica Bold",       "Courier",
                              "Courier Bold",    "Times New Roman",      "Times New Roman Bold"};
// The worker receives only the index of the chosen place (0 is bottom centre, 5 top right), so
// reordering this table alone would move the numbers on the page.
const char* const kPlaces[] = {"IDS_BOTTOM_CENTER", "IDS_BOTTOM_LEFT", "IDS_BOTTOM_RIGHT",
                               "IDS_TOP_CENTER",    "IDS_TOP_LEFT",    "IDS_TOP_RIGHT"};
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 24;
}  // namespace

PDFPageNumberView::PDFPageNumberView(QWidget* parent) : FileListToolView(PageNumberConfig(), parent) {}

void PDFPageNumberView::setUpOptionControls() {
  const int top = optionAreaTop() + 6;
  auto label = [this](const char* key, int x, int y) {
    auto* l = new QLabel(LoadQString(key), this);
    l->adjustSize();
    l->move(x, y + 4);
    l->show();
    return l;
  };
  auto field = [this](int x, int y, int w) {
    auto* f = new QLineEdit(this);
    f->setGeometry(x, y, w, 26);
    f->show();
    return f;
  };
  QLabel* lbFont = label("IDS_LABEL_FONT", 32, top);
  QLabel* lbPosition = label("IDS_LABEL_POSITION", 32, top + 40);
  // Both combo boxes start 6 pixels right of the wider label, whatever the language: labels 40 and
  // 60 wide at x 32 end at 72 and 92, giving 98. The second column then starts at 98 + 200 + 30 =
  // 328.
  const int p = std::max(lbFont->x() + lbFont->width(), lbPosition->x() + lbPosition->width()) + 6;
  _popupFont = new QComboBox(this);
  for (const char* face : kFaces) _popupFont->addItem(face);
  _popupFont->setGeometry(p, top, 200, 26);
  _popupFont->show();
  _popupPosition = new QComboBox(this);
  for (const char* key : kPlaces) _popupPosition->addItem(LoadQString(key));
  _popupPosition->setGeometry(p, top + 40, 200, 26);
  _popupPosition->show();
  const int c = p + 200 + 30;
  QLabel* lbRange = label("IDS_LABEL_PAGERANGE", c, top);
  _tfPageRange = field(c + lbRange->width() + 6, top, 100);
  QLabel* lbSize = label("IDS_LABEL_FONTSIZE", c, top + 40);
  _tfSize = field(c + lbSize->width() + 6, top + 40, 60);
  QLabel* lbMargin = label("IDS_FROMIMAGE_SET_PAGEMARGIN", 32, top + 80);
  _tfPageMargin = field(32 + lbMargin->width() + 6, top + 80, 60);
  QLabel* lbFirst = label("IDS_LABEL_FIRSTNUMBER", c, top + 80);
  _tfFirstNumber = field(c + lbFirst->width() + 6, top + 80, 60);
  // Hints right of the fields: the limits of size and margin, the form of the range.
  auto hint = [this](const QString& text, QLineEdit* beside) {
    auto* l = new QLabel(text, this);
    l->setStyleSheet("color: rgb(128,128,128);");
    l->adjustSize();
    // Centres the hint on its field: 16 pixels high beside a 26 pixel field, it sits 5 lower. The
    // field must already have its geometry.
    l->move(beside->x() + beside->width() + 6, beside->y() + (beside->height() - l->height()) / 2);
    l->show();
    return l;
  };
  // Each arg() fills the lowest numbered marker left, so the minimum, 6, goes in before the
  // maximum, 24.
  _lbSizeTip = hint(LoadQString("IDS_TIPS_FONTSIZE_RANGE").arg(kMinFontSize).arg(kMaxFontSize), _tfSize);
  _lbPageRangeTip = hint(LoadQString("IDS_TIPS_PAGERANGE_HINT"), _tfPageRange);
  _lbPageMarginTips = hint(LoadQString("IDS_TIPS_PAGEMARGIN_RANGE"), _tfPageMargin);
}

void PDFPageNumberView::resetOptionControls() {
  if (!_tfSize) return;
  _tfSize->setText("12");
  _tfPageRange->setText("1-N");
  _tfFirstNumber->setText("1");
  _tfPageMargin->setText("20");
  _popupFont->setCurrentIndex(0);
  _popupPosition->setCurrentIndex(0);
}

void PDFPageNumberView::setOptionControlsEnabled(bool enabled) {
  // Null entries are skipped, so the call is harmless before the controls exist.
  for (QWidget* w : std::initializer_list<QWidget*>{_popupFont, _popupPosition, _tfSize, _tfPageRange, _tfPageMargin,
                                                   _tfFirstNumber})
    if (w) w->setEnabled(enabled);
}

bool PDFPageNumberView::checkOptions() {
  // The limit 99999 recurs in the bounds below and in createWorker(); keep the three equal so that
  // a range is read the same way when checked and when used.
  if (!IsValidPageRangeItem(QStringToString(_tfPageRange->text()), 99999)) {
    showAlert(LoadQString("IDS_TIPSINVALIDPAGERANGE") + "\r\n" + LoadQString("IDS_TIPS_PAGERANGE_ALLPAGES"));
    _tfPageRange->setFocus();
    return false;
  }
  // A range that starts after a file's last page would number nothing in it and still end "done".
  int first = 1, last = 1;
  GetPageRangeBounds(QStringToString(_tfPageRange->text()), 99999, first, last);
  // Only the start of the range is compared. With a start of 12, a file of 10 pages is refused and
  // one of 12 passes; a range of 5-20 on 10 pages also passes. The first file that fails is named
  // and ends the check.
  for (PDFFileInfo* item : getFileList()) {
    const int count = item ? item->pageCount() : 0;
    if (count <= 0 || first <= count) continue;  // a locked file's count is not known yet
    const QString name = QFileInfo(QString::fromStdString(item->filePathName())).fileName();
    showAlert(LoadQString("IDS_PAGERANGE_BEYOND_FILE").arg(first).arg(name).arg(count));
    _tfPageRange->setFocus();
    return false;
  }
  const int size = FieldInteger(_tfSize->text());
  // Both limits are allowed: 6 and 24 pass, 5 and 25 do not.
  if (size < kMinFontSize || size > kMaxFontSize) {
    showAlert(LoadQString("IDS_TIPS_INVALID_FONTSIZE").arg(kMinFontSize).arg(kMaxFontSize));
    _tfSize->setFocus();
    return false;
  }
  const int margin = FieldInteger(_tfPageMargin->text());
  // 0 and 256 are both accepted.
  if (margin < 0 || margin > 256) {
    showAlert(LoadQString("IDS_INVALID_PAGEMARGIN"));
    _tfPageMargin->setFocus();
    return false;
  }
  return true;
}

std::unique_ptr<CFileToolWorker> PDFPageNumberView::createWorker() {
  auto worker = std::make_unique<PDFPageNumberImp>();
  int first = 1, last = 1;
  GetPageRangeBounds(QStringToString(_tfPageRange->text()), 99999, first, last);
  const int face = _popupFont->currentIndex();
  // A combo box with no selection reports -1, which must not index the table; the position below
  // falls back to 0 in the same way.
  worker->setFontName(face >= 0 ? kFaces[face] : "Helvetica");
  worker->setFontSize(static_cast<float>(FieldInteger(_tfSize->text())));
  worker->setPosition(std::max(0, _popupPosition->currentIndex()));
  worker->setStartPage(first);
  worker->setEndPage(last);
  worker->setFirstPageNumber(FieldInteger(_tfFirstNumber->text()));
  // One field serves both directions: 20 gives a margin of 20 in X and in Y.
  const int margin = FieldInteger(_tfPageMargin->text());
  worker->setXMargin(margin);
  worker->setYMargin(margin);
  return worker;
}
