/*
 * Builds the option sheets of the converter's output formats and the help sheet on areas. A sheet
 * creates its controls at fixed positions, loads their texts by key and, where tips can wrap,
 * calls Restack to push the controls apart and grow the sheet. Its setter then copies an option
 * into a member and shows it in the controls. OK runs readControls, which turns the controls back
 * into the member, and then notifyClosed, which hands the delegate the result flag and the window;
 * Cancel skips the reading. The setters and readControls are inverse mappings between rows and
 * stored values, so they must be changed together.
 */
#include "app/PDFConverter/ConverterOptionViews.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <map>

#include "app/AppHelperQt.h"
#include "app/widgets/BackgroundViews.h"
#include "app/widgets/TextFields.h"
#include "job/PDFConverterImp.h"

// ---- Restacking ----------------------------------------------------------------------------------

namespace {

// Handles labels and buttons only; any other widget is left untouched.
void SetControlText(QWidget* control, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(control))
    label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->setText(text);
}

// A widget that is neither a label nor a button gives an empty string.
QString ControlText(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return QString();
}

}  // namespace

// Works upward from the bottom edge: an item's distance from the bottom rises by the growth of the
// items listed before it, and the sheet grows by the total. Seen from the top, a listed control
// moves down by the growth of the items listed after it, so the last one keeps its place. If the
// lowest text gains 32 pixels and the next one 16, the second is raised by 32 and the sheet gets
// 48 taller. Listed controls must be direct children of the sheet, or they have no recorded
// position to start from.
void RestackControls(QWidget* sheet, const std::vector<CRestackItem>& lowestFirst) {
  const int sheetHeight = sheet->height();
  // Every child's distance from the sheet's bottom edge (the positions the algorithm works on).
  std::map<QWidget*, int> fromBottom;
  // Only child widgets count; the cast drops other children such as button groups. Unlisted
  // widgets are recorded too and keep their distance from the bottom, which is how OK and Cancel
  // stay at the lower edge of a sheet that has grown.
  for (QObject* child : sheet->children())
    if (auto* w = qobject_cast<QWidget*>(child)) fromBottom[w] = sheetHeight - w->y() - w->height();

  float growth = 0;
  for (size_t i = 0; i < lowestFirst.size(); ++i) {
    const CRestackItem& item = lowestFirst[i];
    QWidget* c = item.m_control;
    // Taken before the text and size change, since the growth is the difference between the two
    // heights.
    const int h0 = c->height();
    // MoveOnly items keep their content. This matters for picture labels, because setting a text
    // on a QLabel would drop its pixmap.
    if (item.m_sizing != ERestackSizing::MoveOnly) SetControlText(c, item.m_text);
    if (item.m_sizing == ERestackSizing::Wrap) {
      // Measures the text broken at the control's present width; the 1000 is just a tall box to
      // measure in. The text must already be set, as it is read back from the control.
      const QRect need = QFontMetrics(c->font()).boundingRect(QRect(0, 0, c->width(), 1000),
                                                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                                              ControlText(c));
      // The width may shrink to the longest line, but the left edge stays where it was.
      c->resize(need.width(), need.height());
    } else if (item.m_sizing == ERestackSizing::Fit) {
      c->resize(c->sizeHint());
    }
    // Must come before this item's own growth is added: its own extra height extends it upward
    // from its bottom edge, and only the items above have to make room for it.
    if (i > 0) fromBottom[c] = static_cast<int>(fromBottom[c] + growth);
    growth += static_cast<float>(c->height() - h0);
  }
  const int newHeight = static_cast<int>(sheetHeight + growth);
  sheet->resize(sheet->width(), newHeight);
  // Turns the bottom distances back into top positions with the new sheet height and each
  // control's new height.
  for (const auto& [w, bottom] : fromBottom) w->move(w->x(), newHeight - bottom - w->height());
}

// ---- Common shape ----------------------------------------------------------------------------------

ConverterOptionView::ConverterOptionView(QWidget* parent) : QWidget(parent) {
  // OK and Cancel are shared by the sheets; what they read and whom they notify comes from the
  // derived class through readControls and notifyClosed.
  m_btnOK = new QPushButton(LoadQString("IDS_OK"), this);
  m_btnCancel = new QPushButton(LoadQString("IDS_CANCEL"), this);
  m_btnOK->setDefault(true);
  connect(m_btnOK, &QPushButton::clicked, this, [this] { clickBtnOK(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { clickBtnCancel(); });
}

// The controls are read first because notifyClosed passes on only the flag and the window, not the
// choices; the stored option has to be up to date by then.
void ConverterOptionView::clickBtnOK() {
  readControls();
  notifyClosed(true);
}

// The controls are not read, so the stored option keeps its values, though the controls still show
// what the user picked until the setter runs again.
void ConverterOptionView::clickBtnCancel() { notifyClosed(false); }

void ConverterOptionView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

// Uses the current width, so the sheet must be resized before this call. On a sheet 360 wide, OK
// starts at 250 and Cancel at 150: a margin of 20 on the right and a gap of 10 between them.
void ConverterOptionView::placeButtons(int y) {
  m_btnOK->setGeometry(width() - 20 - 90, y, 90, 28);
  m_btnCancel->setGeometry(width() - 20 - 90 - 10 - 90, y, 90, 28);
}

// A positive width makes a wrapping grey tip whose height the restack settles later; otherwise the
// label is a plain one that gets its size once its text is set.
QLabel* ConverterOptionView::makeLabel(int x, int y, int width) {
  auto* label = new QLabel(this);
  label->move(x, y);
  if (width > 0) {
    label->setWordWrap(true);
    label->resize(width, 18);
    label->setStyleSheet("color: rgb(110,110,110);");
  }
  return label;
}

// Without a group the id is unused, and the caller has to keep the button exclusive with its
// partner itself.
QRadioButton* ConverterOptionView::makeRadio(QButtonGroup* group, int id, int x, int y) {
  auto* radio = new QRadioButton(this);
  radio->move(x, y);
  if (group) group->addButton(radio, id);
  return radio;
}

namespace {
// A radio matrix of one column: its rows are the group's buttons with ids 0, 1, ...
QButtonGroup* MakeMatrix(QWidget* owner) {
  auto* group = new QButtonGroup(owner);
  group->setExclusive(true);
  return group;
}

// For texts that stay on one line: nothing else is moved, so the fixed positions must leave enough
// room. Fonts have to be set beforehand, as the size hint depends on them.
void FitTexts(std::initializer_list<std::pair<QWidget*, const char*>> items) {
  for (const auto& [control, key] : items) {
    SetControlText(control, LoadQString(key));
    control->resize(control->sizeHint());
  }
}

// The sheet as laid out for its texts before they are given: controls that fit their text are at
// their natural size and labels that wrap are one line high, so the restack grows the sheet by
// exactly the extra lines that the texts need.
void LayOutNib(const std::vector<CRestackItem>& items) {
  for (const CRestackItem& item : items) {
    if (item.m_sizing == ERestackSizing::MoveOnly) continue;
    SetControlText(item.m_control, item.m_text);
    if (item.m_sizing == ERestackSizing::Fit)
      item.m_control->resize(item.m_control->sizeHint());
    else
      item.m_control->resize(item.m_control->width(), QFontMetrics(item.m_control->font()).height());
  }
}

// Lays out the nib, then restacks the controls for their texts.
void Restack(QWidget* sheet, const std::vector<CRestackItem>& lowestFirst) {
  LayOutNib(lowestFirst);
  RestackControls(sheet, lowestFirst);
}

// Checking a row unchecks the others through the exclusive group. A row without a button leaves
// the selection as it is.
void SelectRow(QButtonGroup* matrix, int row) {
  if (QAbstractButton* b = matrix->button(row)) b->setChecked(true);
}
}  // namespace

// ---- Word ------------------------------------------------------------------------------------------

WordOptionView::WordOptionView(QWidget* parent) : ConverterOptionView(parent) {
  resize(360, 160);
  _lbTitle = makeLabel(20, 18);
  _lbTitle->setFont(SystemFont(13, true));
  _mtxType = MakeMatrix(this);
  makeRadio(_mtxType, 0, 36, 48);
  makeRadio(_mtxType, 1, 36, 76);
  FitTexts({{_lbTitle, "IDS_OUTPUT_FORMAT"}, {typeRow(0), "IDS_WORDFORMAT_DOC"}, {typeRow(1), "IDS_WORDFORMAT_DOCX"}});
  placeButtons(116);
  // Runs once the radio buttons exist, so that a row is checked before OK can read the group.
  setFileType(m_fileType);
}

QRadioButton* WordOptionView::typeRow(int row) const { return qobject_cast<QRadioButton*>(_mtxType->button(row)); }

// Only 1 selects the second row; any other value shows as the first.
void WordOptionView::setFileType(int fileType) {
  m_fileType = fileType;
  SelectRow(_mtxType, fileType == 1 ? 1 : 0);
}

// Row 0 is stored as 10 and row 1 as 1. A type that was neither, say 5, shows as row 0 and
// therefore becomes 10 on OK, while Cancel leaves it at 5.
void WordOptionView::readControls() { m_fileType = _mtxType->checkedId() == 0 ? 10 : 1; }

// Without a delegate the click has no further effect: the sheet does not close its window itself.
void WordOptionView::notifyClosed(bool ok) {
  if (m_delegate) m_delegate->closeWordOption(ok, window());
}

// ---- Pages -----------------------------------------------------------------------------------------

PagesOptionView::PagesOptionView(QWidget* parent) : ConverterOptionView(parent) {
  resize(420, 196);
  _lbTitle = makeLabel(20, 16);
  _lbTitle->setFont(SystemFont(13, true));
  _btnOption1 = makeRadio(nullptr, 0, 30, 44);
  _lbOption1 = makeLabel(50, 68, 350);
  _btnOption2 = makeRadio(nullptr, 0, 30, 98);
  _lbOption2 = makeLabel(50, 122, 350);
  // Two separate buttons that act as a pair.
  _btnOption1->setAutoExclusive(false);
  // Qt would otherwise group radio buttons of the same parent on its own; the two click handlers
  // keep the pair opposite instead.
  _btnOption2->setAutoExclusive(false);
  connect(_btnOption1, &QRadioButton::clicked, this, [this] { clickBtnOption1(); });
  connect(_btnOption2, &QRadioButton::clicked, this, [this] { clickBtnOption2(); });
  placeButtons(152);
  // Comes after placeButtons so that the buttons' bottom distance is known: 196 - 152 - 28 = 16
  // pixels, which they keep however much the tips grow. The list runs from the lowest control to
  // the title.
  Restack(this, {{_lbOption2, LoadQString("IDS_PAGES_OPTION_UNSELECTABLE"), ERestackSizing::Wrap},
                         {_btnOption2, LoadQString("IDC_RADIO_UNSELECTABLE"), ERestackSizing::Fit},
                         {_lbOption1, LoadQString("IDS_PAGES_OPTION_SELECTABLE"), ERestackSizing::Wrap},
                         {_btnOption1, LoadQString("IDC_RADIO_SELECTABLE"), ERestackSizing::Fit},
                         {_lbTitle, LoadQString("IDS_PAGES_OUTPUT_OPTION"), ERestackSizing::Fit}});
  setUseTextbox(m_useTextbox);
}

void PagesOptionView::setUseTextbox(bool useTextbox) {
  m_useTextbox = useTextbox;
  _btnOption1->setChecked(useTextbox);
  _btnOption2->setChecked(!useTextbox);
}

// A click on a radio button that is not auto-exclusive toggles it, so clicking the checked one
// would clear it; setting it again keeps exactly one of the two on. setChecked does not emit
// clicked, so the handlers do not call themselves.
void PagesOptionView::clickBtnOption1() {
  _btnOption1->setChecked(true);
  _btnOption2->setChecked(false);
}

void PagesOptionView::clickBtnOption2() {
  _btnOption2->setChecked(true);
  _btnOption1->setChecked(false);
}

// One button is enough to read, since the setter and the handlers keep the two opposite.
void PagesOptionView::readControls() { m_useTextbox = _btnOption1->isChecked(); }

void PagesOptionView::notifyClosed(bool ok) {
  if (m_delegate) m_delegate->closePagesOption(ok, window());
}

// ---- Numbers ---------------------------------------------------------------------------------------

NumbersOptionView::NumbersOptionView(QWidget* parent) : ConverterOptionView(parent) {
  resize(360, 330);
  _lbContent = makeLabel(20, 16);
  _mtxContent = MakeMatrix(this);
  makeRadio(_mtxContent, 0, 36, 40);
  makeRadio(_mtxContent, 1, 36, 64);
  makeRadio(_mtxContent, 2, 36, 88);
  _lbSheet = makeLabel(20, 122);
  _mtxSheet = MakeMatrix(this);
  makeRadio(_mtxSheet, 0, 36, 146);
  makeRadio(_mtxSheet, 1, 36, 170);
  _lbStyle = makeLabel(20, 204);
  _mtxStyle = MakeMatrix(this);
  makeRadio(_mtxStyle, 0, 36, 228);
  makeRadio(_mtxStyle, 1, 36, 252);
  // No label wraps on this sheet, so the texts are fitted in place and no restack is needed.
  FitTexts({{_lbContent, "IDS_LABEL_OUTPUT"},
            {contentRow(0), "IDS_RADIO_CONVERT_TABLEONLY"},
            {contentRow(1), "IDS_NUMBERS_TABLEANDTEXT"},
            {contentRow(2), "IDS_NUMBERS_ALLCONTENT"},
            {_lbSheet, "IDS_LABEL_SHEET"},
            {sheetRow(0), "IDS_RADIO_ALLPAGEINONESHEET"},
            {sheetRow(1), "IDS_RADIO_ONEPAGEONESHEET"},
            {_lbStyle, "IDS_LABEL_FORMAT"},
            {styleRow(0), "IDS_RADIO_KEEPFORMAT"},
            {styleRow(1), "IDS_RADIO_WITHOUTFORMAT"}});
  placeButtons(288);
  setNumbersOption(m_option);
}

QRadioButton* NumbersOptionView::contentRow(int row) const { return qobject_cast<QRadioButton*>(_mtxContent->button(row)); }
QRadioButton* NumbersOptionView::sheetRow(int row) const { return qobject_cast<QRadioButton*>(_mtxSheet->button(row)); }
QRadioButton* NumbersOptionView::styleRow(int row) const { return qobject_cast<QRadioButton*>(_mtxStyle->button(row)); }

void NumbersOptionView::setNumbersOption(const NumbersOption& option) {
  m_option = option;
  // Row 0 tables only (0), row 1 tables and text (2), row 2 all content (1); other values leave
  // the rows as they are.
  if (option.tableOption == 0)
    SelectRow(_mtxContent, 0);
  else if (option.tableOption == 1)
    SelectRow(_mtxContent, 2);
  else if (option.tableOption == 2)
    SelectRow(_mtxContent, 1);
  // The row order is the same as on the Excel sheet, but the flag has the opposite sense: here
  // true means the second row.
  SelectRow(_mtxSheet, option.bOnePageOneSheet ? 1 : 0);
  SelectRow(_mtxStyle, option.bReserveTextAttr ? 0 : 1);
}

// Reverses the mapping of setNumbersOption: rows 0, 1 and 2 are stored as 0, 2 and 1. A table
// option outside that range is replaced on OK by the value of whichever row is checked.
void NumbersOptionView::readControls() {
  const int content = _mtxContent->checkedId();
  m_option.tableOption = content == 0 ? 0 : content == 1 ? 2 : 1;
  m_option.bOnePageOneSheet = _mtxSheet->checkedId() != 0;
  m_option.bReserveTextAttr = _mtxStyle->checkedId() == 0;
  // bConvertCellToNumber has no control and keeps its value.
}

void NumbersOptionView::notifyClosed(bool ok) {
  if (m_delegate) m_delegate->closeNumbersOption(ok, window());
}

// ---- EPUB ------------------------------------------------------------------------------------------

EPUBOptionView::EPUBOptionView(QWidget* parent) : ConverterOptionView(parent) {
  resize(420, 200);
  _btnAddBlackline = new QCheckBox(this);
  _btnAddBlackline->move(20, 18);
  _btnKeepImage = new QCheckBox(this);
  _btnKeepImage->move(20, 48);
  _lbKeepImage = makeLabel(40, 72, 360);
  _btnTableAsImage = new QCheckBox(this);
  _btnTableAsImage->move(20, 102);
  _lbTableAsImage = makeLabel(40, 126, 360);
  placeButtons(156);
  // The table box has its own text (the keep-images text would give two boxes the same label).
  Restack(this, {{_lbTableAsImage, LoadQString("IDS_TABLEASIMAGE_TIPS"), ERestackSizing::Wrap},
                         {_btnTableAsImage, LoadQString("IDS_CHECK_TABLEASIMAGE"), ERestackSizing::Fit},
                         {_lbKeepImage, LoadQString("IDS_KEEPIMAGE_TIPS"), ERestackSizing::Wrap},
                         {_btnKeepImage, LoadQString("IDS_CHECK_KEEPIMAGE"), ERestackSizing::Fit},
                         {_btnAddBlackline, LoadQString("IDS_CHECK_ADDBLANK"), ERestackSizing::Fit}});
  setEPUBOption(m_option);
}

void EPUBOptionView::setEPUBOption(const EPUBConvertOption& option) {
  // The whole option is kept, and readControls later overwrites just the three fields that have a
  // check box.
  m_option = option;
  _btnAddBlackline->setChecked(option.m_bAddWhiteLine);
  _btnKeepImage->setChecked(option.m_bNeedImage);
  _btnTableAsImage->setChecked(option.m_bTableToImage);
}

void EPUBOptionView::readControls() {
  m_option.m_bAddWhiteLine = _btnAddBlackline->isChecked();
  m_option.m_bNeedImage = _btnKeepImage->isChecked();
  m_option.m_bTableToImage = _btnTableAsImage->isChecked();
}

void EPUBOptionView::notifyClosed(bool ok) {
  if (m_delegate) m_delegate->closeEPUBOption(ok, window());
}

// ---- Excel -----------------------------------------------------------------------------------------

ExcelOptionView::ExcelOptionView(QWidget* parent) : ConverterOptionView(parent) {
  // Output choices on the left, table detection on the right.
  resize(660, 312);
  _lbContent = makeLabel(20, 16);
  m_mtxOutputContent = MakeMatrix(this);
  makeRadio(m_mtxOutputContent, 0, 30, 40);
  makeRadio(m_mtxOutputContent, 1, 30, 64);
  _lbSheet = makeLabel(20, 100);
  m_mtxSheet = MakeMatrix(this);
  makeRadio(m_mtxSheet, 0, 30, 124);
  makeRadio(m_mtxSheet, 1, 30, 148);
  _lbStyle = makeLabel(20, 184);
  m_mtxFormat = MakeMatrix(this);
  makeRadio(m_mtxFormat, 0, 30, 208);
  makeRadio(m_mtxFormat, 1, 30, 232);
  FitTexts({{_lbContent, "IDS_LABEL_OUTPUT"},
            {_lbSheet, "IDS_LABEL_SHEET"},
            {_lbStyle, "IDS_LABEL_FORMAT"}});
  // The matrices keep their own size; their rows get their texts.
  const std::pair<QRadioButton*, const char*> rows[] = {{outputContentRow(0), "IDS_RADIO_CONVERT_ALLCONTENT"},
                                                        {outputContentRow(1), "IDS_RADIO_CONVERT_TABLEONLY"},
                                                        {sheetRow(0), "IDS_RADIO_ALLPAGEINONESHEET"},
                                                        {sheetRow(1), "IDS_RADIO_ONEPAGEONESHEET"},
                                                        {formatRow(0), "IDS_RADIO_KEEPFORMAT"},
                                                        {formatRow(1), "IDS_RADIO_WITHOUTFORMAT"}};
  for (const auto& [row, key] : rows) {
    row->setText(LoadQString(key));
    // A fixed size rather than a fitted one: the rows start at 30 and end at 300, clear of the
    // detection column that begins at 320.
    row->resize(270, 22);
  }

  _lbDetectionTitle = makeLabel(320, 16);
  _lbDetectionTitle->setFont(SystemFont(13, true));
  m_btnBaseOnTable = makeRadio(nullptr, 0, 330, 42);
  _lbBaseOnTableTips = makeLabel(350, 66, 290);
  m_btnBaseOnData = makeRadio(nullptr, 0, 330, 96);
  _lbBaseOnDataTips = makeLabel(350, 120, 290);
  _lbDetectionTips = makeLabel(320, 152, 320);
  // As on the pages sheet, the pair is kept exclusive by its click handlers and not by Qt.
  m_btnBaseOnTable->setAutoExclusive(false);
  m_btnBaseOnData->setAutoExclusive(false);
  connect(m_btnBaseOnTable, &QRadioButton::clicked, this, [this] { clickBtnBaseOnTable(); });
  connect(m_btnBaseOnData, &QRadioButton::clicked, this, [this] { clickBtnBaseOnData(); });
  placeButtons(268);
  // Only the detection column holds wrapping tips, so it alone is listed; it sets how much the
  // sheet grows.
  Restack(this, {{_lbDetectionTips, LoadQString("IDS_TIPS_TABLE_MANUALLY"), ERestackSizing::Wrap},
                         {_lbBaseOnDataTips, LoadQString("IDS_LABEL_BASEONDATA"), ERestackSizing::Wrap},
                         {m_btnBaseOnData, LoadQString("IDS_RADIO_BASEONDATA"), ERestackSizing::Fit},
                         {_lbBaseOnTableTips, LoadQString("IDS_LABEL_BASEONBORDER"), ERestackSizing::Wrap},
                         {m_btnBaseOnTable, LoadQString("IDS_RADIO_BASEONBORDER"), ERestackSizing::Fit},
                         {_lbDetectionTitle, LoadQString("IDS_LABEL_TABLE_AUTO_DETECTION"), ERestackSizing::Fit}});
  setExcelOption(m_option);
}

QRadioButton* ExcelOptionView::outputContentRow(int row) const {
  return qobject_cast<QRadioButton*>(m_mtxOutputContent->button(row));
}
QRadioButton* ExcelOptionView::sheetRow(int row) const { return qobject_cast<QRadioButton*>(m_mtxSheet->button(row)); }
QRadioButton* ExcelOptionView::formatRow(int row) const { return qobject_cast<QRadioButton*>(m_mtxFormat->button(row)); }

void ExcelOptionView::setExcelOption(const ExcelConvertOption& option) {
  m_option = option;
  SelectRow(m_mtxOutputContent, option.m_bWriteTableOnly ? 1 : 0);
  // True means the first row here, so this flag and the two around it do not all map to rows the
  // same way; check each against readControls before changing the row order.
  SelectRow(m_mtxSheet, option.m_bAllInOneSheet ? 0 : 1);
  SelectRow(m_mtxFormat, option.m_bRetainAttr ? 0 : 1);
  // Method 1 selects the border button and any other value the data button, so exactly one is on.
  // A stored 0 shows as data and is written back as 2 on OK.
  m_btnBaseOnTable->setChecked(option.m_detectMethod == 1);
  m_btnBaseOnData->setChecked(option.m_detectMethod != 1);
}

void ExcelOptionView::clickBtnBaseOnTable() {
  m_btnBaseOnTable->setChecked(true);
  m_btnBaseOnData->setChecked(false);
}

void ExcelOptionView::clickBtnBaseOnData() {
  m_btnBaseOnData->setChecked(true);
  m_btnBaseOnTable->setChecked(false);
}

void ExcelOptionView::readControls() {
  m_option.m_bWriteTableOnly = m_mtxOutputContent->checkedId() != 0;
  m_option.m_bAllInOneSheet = m_mtxSheet->checkedId() == 0;
  m_option.m_bRetainAttr = m_mtxFormat->checkedId() == 0;
  m_option.m_detectMethod = m_btnBaseOnTable->isChecked() ? 1 : 2;
}

void ExcelOptionView::notifyClosed(bool ok) {
  if (m_delegate) m_delegate->closeExcelOption(ok, window());
}

// ---- Page images -----------------------------------------------------------------------------------

ImageOptionView::ImageOptionView(QWidget* parent) : ConverterOptionView(parent) {
  resize(320, 176);
  _lbOutputFormat = makeLabel(20, 20);
  _lbImageResolution = makeLabel(20, 56);
  _lbImageQuality = makeLabel(20, 92);
  _popupImageFormat = new QComboBox(this);
  _popupImageFormat->setGeometry(160, 16, 140, 24);
  _tfImageResolution = new BriskPDFNumberField(this);
  _tfImageResolution->setGeometry(160, 52, 140, 24);
  // Limits the field itself; the range that is stored is enforced separately in readControls.
  _tfImageResolution->setMax(99999);
  _popupImageQuality = new QComboBox(this);
  _popupImageQuality->setGeometry(160, 88, 140, 24);
  FitTexts({{_lbOutputFormat, "IDS_IMAGE_FORMAT"},
            {_lbImageResolution, "IDS_IMAGE_RESOLUTION"},
            {_lbImageQuality, "IDS_IMAGE_QUALITY"}});
  _popupImageFormat->clear();
  // The order is part of the stored value: the format number is the position plus one, so PNG is
  // 1, JPG is 2 and TIFF is 5.
  _popupImageFormat->addItems({"PNG", "JPG", "GIF", "BMP", "TIFF"});
  _popupImageQuality->clear();
  // The positions stand for qualities 80, 100 and 50, as mapped in setImageOption and
  // readControls; reordering the entries means changing both.
  _popupImageQuality->addItems({LoadQString("IDS_IMAGE_QUALITY_NORMAL"), LoadQString("IDS_IMAGE_QUALITY_BEST"),
                                LoadQString("IDS_IMAGE_QUALITY_LOW")});
  // The signal comes only from a choice by the user, not from setCurrentIndex, which is why
  // setImageOption sets the visibility of the quality row itself.
  connect(_popupImageFormat, &QComboBox::activated, this, [this](int index) { clickImageFormat(index); });
  placeButtons(132);
  setImageOption(m_option);
}

void ImageOptionView::setImageOption(const ImageConvertOption& option) {
  m_option = option;
  _popupImageFormat->setCurrentIndex(option.m_imageFormat - 1);
  // Qualities other than 100 and 80 show as the third entry, so a stored 60 turns into 50 when the
  // sheet is closed with OK.
  _popupImageQuality->setCurrentIndex(option.m_imageQuality == 100 ? 1 : option.m_imageQuality == 80 ? 0 : 2);
  _tfImageResolution->setText(QString::number(option.m_dpi));
  const bool jpeg = option.m_imageFormat == 2;
  _lbImageQuality->setVisible(jpeg);
  _popupImageQuality->setVisible(jpeg);
}

// The quality row is shown for JPG only: position 1 in the list, which is format 2 in the option.
void ImageOptionView::clickImageFormat(int index) {
  _lbImageQuality->setVisible(index == 1);
  _popupImageQuality->setVisible(index == 1);
}

void ImageOptionView::readControls() {
  m_option.m_imageFormat = _popupImageFormat->currentIndex() + 1;
  // Read even while the quality list is hidden, so a quality chosen for JPG is kept when another
  // format is selected.
  const int quality = _popupImageQuality->currentIndex();
  m_option.m_imageQuality = quality == 0 ? 80 : quality == 1 ? 100 : 50;
  bool ok = false;
  const qulonglong dpi = _tfImageResolution->text().toULongLong(&ok);
  // An empty field or text that is not a number, or is too large to parse, falls back to the
  // minimum resolution.
  if (!ok) {
    m_option.m_dpi = kImageSheetMinDpi;
  } else {
    // The upper limit is applied before the cast, because an entry such as 5000000000 does not fit
    // in an int; the lower limit follows.
    m_option.m_dpi = static_cast<int>(std::min<qulonglong>(dpi, kMaxImageDpi));
    if (m_option.m_dpi < kImageSheetMinDpi) m_option.m_dpi = kImageSheetMinDpi;
  }
  // Writes the corrected number back, so the field shows what was stored.
  _tfImageResolution->setText(QString::number(m_option.m_dpi));
}

void ImageOptionView::notifyClosed(bool ok) {
  if (m_delegate) m_delegate->closeImageOption(ok, window());
}

// ---- Help sheet ------------------------------------------------------------------------------------

DrawGridTipsView::DrawGridTipsView(QWidget* parent) : ConverterOptionView(parent) {
  resize(540, 374);
  // There is nothing to cancel on this sheet. The hidden button remains a child and is still moved
  // along by the restack.
  m_btnCancel->hide();
  _lbTitle = makeLabel(20, 16, 500);
  _lbTitle->setFont(SystemFont(13, true));
  // Removes the grey that makeLabel gives to wrapping labels, so the title has the normal text
  // colour.
  _lbTitle->setStyleSheet(QString());
  _tfVideoURL = new BriskPDFURLLabel(this);
  _tfVideoURL->setFont(SystemFont(13));
  _tfVideoURL->move(20, 46);
  // The tutorial address: none in this version, so the link opens nothing.
  _tfVideoURL->setURL(QString());
  _lbTableAreasTitle = makeLabel(20, 80);
  _lbTableAreasTitle->setFont(SystemFont(13, true));
  _lbTableAreasContent = makeLabel(20, 104, 360);
  _tableAreasImageView = new QLabel(this);
  _tableAreasImageView->setGeometry(400, 80, 120, 84);
  _lbImageAreasTitle = makeLabel(20, 178);
  _lbImageAreasTitle->setFont(SystemFont(13, true));
  _lbImageAreasContent = makeLabel(20, 202);
  _imageAreasImageView = new QLabel(this);
  _imageAreasImageView->setGeometry(400, 178, 120, 84);
  const QImage tablePicture = NamedImage("table-areas-help");
  // A picture that cannot be loaded leaves its label empty, but the label keeps its size and place
  // in the layout.
  if (!tablePicture.isNull()) _tableAreasImageView->setPixmap(QPixmap::fromImage(tablePicture));
  const QImage imagePicture = NamedImage("image-areas-help");
  if (!imagePicture.isNull()) _imageAreasImageView->setPixmap(QPixmap::fromImage(imagePicture));
  // What the preview does beyond drawing: its context menu, its keys and its analyses.
  _lbCommandsTitle = makeLabel(20, 270);
  _lbCommandsTitle->setFont(SystemFont(13, true));
  _lbCommandsContent = makeLabel(20, 294, 500);
  _lbCommandsContent->setObjectName("AreaCommandsHelp");
  // Keeps QLabel from taking the text for rich text, so it is shown literally and matches the
  // plain-text measurement of the restack.
  _lbCommandsContent->setTextFormat(Qt::PlainText);
  placeButtons(330);
  // A picture adds no growth of its own but is raised with the entries around it. If the table
  // tips gain 48 pixels, the table picture and the whole image section move down by 48, while the
  // top of the tips stays level with the titles above.
  Restack(this, {{_lbCommandsContent, LoadQString("IDS_AREA_COMMANDS_TIPS"), ERestackSizing::Wrap},
                 {_lbCommandsTitle, LoadQString("IDS_LABEL_AREA_COMMANDS"), ERestackSizing::Fit},
                 {_lbImageAreasContent, LoadQString("IDS_IMAGEAREA_TIPS"), ERestackSizing::Fit},
                 // The picture goes with its section, clear of the lines below it.
                 {_imageAreasImageView, QString(), ERestackSizing::MoveOnly},
                 {_lbImageAreasTitle, LoadQString("IDS_LABEL_IMAGE_AREAS"), ERestackSizing::Fit},
                 {_tableAreasImageView, QString(), ERestackSizing::MoveOnly},
                 {_lbTableAreasContent, LoadQString("IDS_TABLEAREA_TIPS"), ERestackSizing::Wrap},
                 {_lbTableAreasTitle, LoadQString("IDS_LABEL_TABLE_AREAS"), ERestackSizing::Fit},
                 {_tfVideoURL, LoadQString("IDS_LABEL_VIDEO_TUTORIAL"), ERestackSizing::Fit},
                 {_lbTitle, LoadQString("IDS_TABLEANDIMAGE_TIPS"), ERestackSizing::Wrap}});
}

// The result flag is ignored: the sheet has no choices, so the delegate is told true whichever way
// it closes.
void DrawGridTipsView::notifyClosed(bool) {
  if (m_delegate) m_delegate->closeDrawGridTipsView(true, window());
}
