/*
 * Fills the option area of the watermark screen and turns the choices made there into a
 * PDFWatermarkImp. setUpOptionControls has to run first, since it makes the widgets the other
 * methods use; resetOptionControls then gives them their starting values. The text and image
 * controls share the first row, and showMode decides which set is seen. createWorker works from
 * the combo boxes' indexes, so the order of their items carries meaning. It reads the fields
 * without checking them again and relies on checkOptions having passed.
 */
#include "app/tools/PDFWatermarkView.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "app/AppHelperQt.h"
#include "app/FileChooser.h"
#include "shell/AppHelper.h"
#include "shell/Settings.h"
#include "pdftools/PDFWatermarkImp.h"
#include "app/widgets/StateImageButton.h"

namespace {
// Read when the controls are made and written in createWorker, so a colour picked without a start
// is not kept.
const char kStrokeColor[] = "default stroke color";
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 144;
CFileListToolConfig WatermarkConfig() {
  CFileListToolConfig c;
  c.titleKey = "IDS_WATERMARK";
  c.buttonColor = QColor(42, 160, 67);
  c.narrowFrom = 4;
  return c;
}
// Item 0 is the entry that opens the font chooser; items 1 to 12 are face names that changeFontImp
// takes exactly as written here. The count 13 is repeated in setUpOptionControls and changeFontImp
// and has to change with the list.
const char* const kFonts[] = {"IDS_CUSTOMIZE",          "Helvetica",           "Helvetica Bold",
                              "Helvetica Oblique",      "Helvetica Bold Oblique", "Courier",
                              "Courier Bold",           "Courier Oblique",     "Courier Bold Oblique",
                              "Times New Roman",        "Times New Roman Bold", "Times New Roman Italic",
                              "Times New Roman Bold Italic"};
const char* const kRotations[] = {"IDS_DONOTROTATE",       "IDS_ROTATE_45DEGREES",  "IDS_ROTATE_90DEGREES",
                                  "IDS_ROTATE_180DEGREES", "IDS_ROTATE_270DEGREES", "IDS_ROTATE_315DEGREES"};
// Degrees for the items of kRotations, in the same order: item 1 is 45, item 5 is 315. A new angle
// goes into both arrays at the same place, and the 6 in the combo call and in createWorker grows
// with them.
const int kRotationValues[] = {0, 45, 90, 180, 270, 315};
const char* const kTransparencies[] = {"IDS_TRANSPARENCY_0", "IDS_TRANSPARENCY_75", "IDS_TRANSPARENCY_50",
                                       "IDS_TRANSPARENCY_25"};
// Row by row from the top left, item = 3 * row + column: the centre is 4, the bottom centre 7. The
// index itself goes to setPosition, so the order must not change.
const char* const kPositions[] = {"IDS_TOP_LEFT",    "IDS_TOP_CENTER",    "IDS_TOP_RIGHT",
                                  "IDS_LEFT_CENTER", "IDS_CENTER",        "IDS_RIGHT_CENTER",
                                  "IDS_BOTTOM_LEFT", "IDS_BOTTOM_CENTER", "IDS_BOTTOM_RIGHT"};

void ShowColor(QPushButton* well, const QColor& color) {
  well->setStyleSheet(QString("background: %1; border: 1px solid rgb(180,180,180);").arg(color.name()));
}
}  // namespace

// The table follows the order of kTransparencies. Item 1 gives 1 - 0.75 = 0.25; an index outside 0
// to 3, such as -1 for no selection, gives 0.5, the same as item 2.
float PDFWatermarkView::OpacityOfItem(int index) {
  const float transparency[] = {0.0f, 0.75f, 0.5f, 0.25f};
  return index >= 0 && index < 4 ? 1.0f - transparency[index] : 0.5f;
}

PDFWatermarkView::PDFWatermarkView(QWidget* parent) : FileListToolView(WatermarkConfig(), parent) {}

void PDFWatermarkView::setUpOptionControls() {
  const int top = optionAreaTop();
  _btnTextWatermark = new QRadioButton(LoadQString("IDS_TEXT_WATERMARK"), this);
  _btnTextWatermark->adjustSize();
  _btnTextWatermark->move(32, top);
  _btnImageWatermark = new QRadioButton(LoadQString("IDS_IMAGE_WATERMARK"), this);
  _btnImageWatermark->adjustSize();
  _btnImageWatermark->move(32 + _btnTextWatermark->width() + 30, top);
  // The group makes these two buttons exclude each other, apart from any other radio button on the
  // screen.
  auto* modes = new QButtonGroup(this);
  modes->addButton(_btnTextWatermark);
  modes->addButton(_btnImageWatermark);
  connect(_btnTextWatermark, &QRadioButton::clicked, this, [this] { clickTextWatermark(); });
  connect(_btnImageWatermark, &QRadioButton::clicked, this, [this] { clickImageWatermark(); });

  auto label = [this](const char* key, int x, int y) {
    auto* l = new QLabel(LoadQString(key), this);
    l->adjustSize();
    l->move(x, y + 4);
    return l;
  };
  auto combo = [this](const char* const* keys, int n, int x, int y, int w) {
    auto* c = new QComboBox(this);
    for (int i = 0; i < n; ++i) c->addItem(LoadQString(keys[i]));
    c->setGeometry(x, y, w, 26);
    return c;
  };
  const int r1 = top + 28, r2 = top + 62, r3 = top + 96;
  _lbText = label("IDS_LABEL_TEXT", 32, r1);
  QLabel* lbRotation = label("IDS_LABEL_ROTATE", 32, r2);
  QLabel* lbLayer = label("IDS_LABEL_LAYOUT", 32, r3);
  // Each column starts behind the widest caption before it, so long translations do not run into
  // the fields. The 38 is the left margin of 32 and a gap of 6: a widest caption of 60 gives a =
  // 98 and b = 348.
  const int a = std::max({_lbText->width(), lbRotation->width(), lbLayer->width()}) + 38;
  _tfTextString = new QLineEdit(this);
  _tfTextString->setGeometry(a, r1, 220, 26);
  _tfTextString->setPlaceholderText(LoadQString("IDS_LABEL_TEXT_LENGTH"));
  _popupRotation = combo(kRotations, 6, a, r2, 220);
  // With a count of 0 the null key list is not read; the two items are added by hand.
  _popupLayer = combo(nullptr, 0, a, r3, 220);
  _popupLayer->addItem(LoadQString("IDS_LAYOUT_ABOVE_CONTENT"));
  _popupLayer->addItem(LoadQString("IDS_LAYOUT_BELOW_CONTENT"));
  const int b = a + 220 + 30;
  _lbFont = label("IDS_LABEL_FONT", b, r1);
  QLabel* lbTransparency = label("IDS_LABEL_TRANSPARENCY", b, r2);
  QLabel* lbPosition = label("IDS_LABEL_POSITION", b, r3);
  const int c = b + std::max({_lbFont->width(), lbTransparency->width(), lbPosition->width()}) + 6;
  _popupFont = combo(kFonts, 13, c, r1, 190);
  _popupTransparency = combo(kTransparencies, 4, c, r2, 190);
  _popupPosition = combo(kPositions, 9, c, r3, 190);
  _popupPosition->setMaxVisibleItems(9);
  _popupFont->setMaxVisibleItems(13);
  // The activated signal also comes when the current item is picked again, so the font chooser can
  // be reopened from item 0. The queued call lets the combo box finish its own handling before a
  // dialog opens.
  connect(_popupFont, &QComboBox::activated, this,
          [this](int index) { QMetaObject::invokeMethod(this, [this, index] { changeFontImp(index); }, Qt::QueuedConnection); });
  const int d = c + 190 + 12;
  _lbSize = label("IDS_LABEL_FONTSIZE", d, r2);
  _tfSize = new QLineEdit(this);
  _tfSize->setGeometry(d + _lbSize->width() + 6, r2, 50, 26);
  _lbSizeTips = new QLabel(LoadQString("IDS_TIPS_FONTSIZE_RANGE").arg(kMinFontSize).arg(kMaxFontSize), this);
  _lbSizeTips->setStyleSheet("color: rgb(128,128,128);");
  _lbSizeTips->adjustSize();
  _lbSizeTips->move(_tfSize->x() + _tfSize->width() + 6, r2 + (26 - _lbSizeTips->height()) / 2);
  _colorWell = new QPushButton(this);
  _colorWell->setGeometry(d + 2, r1, 40, 26);
  connect(_colorWell, &QPushButton::clicked, this, [this] { clickColor(); });

  _btnSelectFile = new BriskPDFColorButton(this);
  const bool bold = UseBoldFont();
  const QString chooseTitle = LoadQString("IDS_BTN_CHOOSIMAGEEFILE");
  // Measured from the title it shows, so that the title always fits; as high as the font list.
  _btnSelectFile->setGeometry(32, r1, static_cast<int>(GetSystemFontTextSize(chooseTitle, bold, 13,
                                                                           QSizeF(1000, 1000)).width()) + 30,
                              _popupFont->height());
  _btnSelectFile->createImage(chooseTitle, config().buttonColor, 13, bold);
  connect(_btnSelectFile, &QAbstractButton::clicked, this, [this] { clickBtnSelectFile(); });
  _lbImageFileTips = label("IDS_LABEL_SELECT_IMAGE_TYPE", 32 + _btnSelectFile->width() + 6, r1);
  _lbImageFileTips->setStyleSheet("color: rgb(128,128,128);");
  // The chosen image's path: in the column of the font list's caption.
  _lbImagePath = new QLabel(this);
  // A tip that reaches past column b pushes the path to 12 behind its end, so the two do not
  // overlap.
  _lbImagePath->move(std::max(b, _lbImageFileTips->x() + _lbImageFileTips->width() + 12), r1 + 4);
  // Children made after their parent is on screen stay hidden until shown. This shows both modes'
  // controls; showMode then hides one set.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->y() >= top && w->y() < optionAreaBottom()) w->show();

  // The colour: the stored one, else grey 168.
  const std::string stored = AppSettings().GetString(kStrokeColor);
  m_color = QColor(QString::fromStdString(stored));
  // A string that QColor cannot parse gives an invalid colour and ends up here too.
  if (!m_color.isValid()) m_color = QColor(168, 168, 168);
  ShowColor(_colorWell, m_color);
}

// The colour and the chosen image path are left as they are.
void PDFWatermarkView::resetOptionControls() {
  if (!_tfTextString) return;
  _btnTextWatermark->setChecked(true);
  // setChecked does not emit clicked, so the matching controls have to be switched here.
  showMode(true);
  _tfTextString->clear();
  _tfSize->setText("42");
  // setCurrentIndex does not emit activated, so changeFontImp does not run; the name is set by
  // hand and must match item 1 of kFonts.
  _selectedFontName = "Helvetica";
  _popupFont->setCurrentIndex(1);
  // The starting choices by index: 45 degrees, above the content, half opaque, centred.
  _popupRotation->setCurrentIndex(1);
  _popupLayer->setCurrentIndex(0);
  _popupTransparency->setCurrentIndex(2);
  _popupPosition->setCurrentIndex(4);
}

void PDFWatermarkView::showMode(bool text) {
  for (QWidget* w : std::initializer_list<QWidget*>{_lbText, _tfTextString, _lbFont, _popupFont, _lbSize, _tfSize,
                                                   _lbSizeTips, _colorWell})
    w->setVisible(text);
  _btnSelectFile->setVisible(!text);
  _lbImageFileTips->setVisible(!text);
  _lbImagePath->setVisible(!text);
}

void PDFWatermarkView::clickTextWatermark() {
  _btnTextWatermark->setChecked(true);
  showMode(true);
}

void PDFWatermarkView::clickImageWatermark() {
  _btnImageWatermark->setChecked(true);
  showMode(false);
}

void PDFWatermarkView::setOptionControlsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{_btnTextWatermark, _btnImageWatermark, _tfTextString, _tfSize,
                                                   _popupFont, _popupRotation, _popupTransparency, _popupLayer,
                                                   _popupPosition})
    if (w) w->setEnabled(enabled);
}

// Items 1 to 12 set the name at once, and an index outside the list is ignored. For item 0 the
// name changes only when a font is accepted in the dialog; cancelling keeps the former one.
void PDFWatermarkView::changeFontImp(int index) {
  if (index > 0 && index < 13) {
    _selectedFontName = kFonts[index];
    return;
  }
  if (index != 0) return;
  auto* dialog = new QFontDialog(QFont(_selectedFontName, 42), window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOption(QFontDialog::DontUseNativeDialog);
  // Only family, bold and italic are taken; the size comes from the size field. Times New Roman in
  // bold and italic becomes "Times New Roman Bold Italic", the same form as in kFonts.
  connect(dialog, &QFontDialog::fontSelected, this, [this](const QFont& font) {
    QString name = font.family();
    if (font.bold()) name += " Bold";
    if (font.italic()) name += " Italic";
    _selectedFontName = name;
  });
  dialog->open();
}

void PDFWatermarkView::clickColor() {
  auto* dialog = new QColorDialog(m_color, window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& color) {
    m_color = color;
    ShowColor(_colorWell, m_color);
  });
  // open() returns at once, so the dialog lives on the heap and deletes itself when closed.
  dialog->open();
}

// A refused path leaves the former image in place. canRead does not decode the whole picture, so
// an accepted file can still fail later in createData.
bool PDFWatermarkView::setImagePath(const QString& path) {
  QImageReader reader(path);
  if (path.isEmpty() || !reader.canRead()) {
    showAlert(LoadQString("IDS_WATERMARK_INVALID_IMAGE"));
    return false;
  }
  m_imagePath = path;
  // A long path is shortened in the middle to the room left on the screen; the tooltip has it whole.
  const int room = std::max(40, width() - 32 - _lbImagePath->x());
  _lbImagePath->setText(_lbImagePath->fontMetrics().elidedText(path, Qt::ElideMiddle, room));
  _lbImagePath->setToolTip(path);
  _lbImagePath->adjustSize();
  return true;
}

void PDFWatermarkView::clickBtnSelectFile() {
  // The chooser does not move the remembered folder; the first chosen file is the image.
  QPointer<PDFWatermarkView> self(this);
  FileChooser().chooseFilesOfTypes(window(), LoadQString("IDS_BTN_CHOOSIMAGEEFILE"), OpenPanelStartFolder(),
                                   {"jpg", "jpeg", "png"}, [self](QStringList paths) {
                                     // The screen may be gone when the answer comes, hence the
                                     // guarded pointer; an empty list keeps the former image.
                                     if (self && !paths.isEmpty()) self->setImagePath(paths.first());
                                   });
}

bool PDFWatermarkView::checkOptions() {
  if (_btnTextWatermark->isChecked()) {
    // A character outside the basic plane counts as two, so 60 such characters fill the limit.
    const qsizetype length = _tfTextString->text().size();  // UTF-16 code units
    if (length < 1 || length > 120) {
      showAlert(LoadQString("IDS_INVALID_TEXT_WATERMARK_STRING"));
      _tfTextString->setFocus();
      return false;
    }
    const int size = FieldInteger(_tfSize->text());
    if (size < kMinFontSize || size > kMaxFontSize) {
      showAlert(LoadQString("IDS_TIPS_INVALID_FONTSIZE").arg(kMinFontSize).arg(kMaxFontSize));
      _tfSize->setFocus();
      return false;
    }
  } else if (m_imagePath.isEmpty()) {
    // Only setImagePath fills the path, after its own check, so here it is enough that there is
    // one.
    showAlert(LoadQString("IDS_INVALID_IMAGE_WATERMARK_FILE"));
    return false;
  }
  return true;
}

std::unique_ptr<CFileToolWorker> PDFWatermarkView::createWorker() {
  auto worker = std::make_unique<PDFWatermarkImp>();
  if (_btnTextWatermark->isChecked()) {
    worker->setWatermarkText(QStringToString(_tfTextString->text()));
    worker->setFontSize(static_cast<float>(FieldInteger(_tfSize->text())));
    worker->setFontName(QStringToString(_selectedFontName));
  } else {
    worker->setWatermarkImagePath(QStringToString(m_imagePath));
  }
  // Anything but item 1 counts as above, no selection included.
  worker->setAboveContent(_popupLayer->currentIndex() != 1);
  // The setter receives the opacity, not the transparency: the 25 % item passes 0.75.
  worker->setTransparency(OpacityOfItem(_popupTransparency->currentIndex()));
  const int rotation = _popupRotation->currentIndex();
  worker->setRealRotation(rotation >= 0 && rotation < 6 ? kRotationValues[rotation] : 0);
  worker->setPosition(std::max(0, _popupPosition->currentIndex()));
  // The parts run from 0 to 1, so grey 168 becomes about 0.66. They are set for an image watermark
  // too.
  worker->setTextColor(static_cast<float>(m_color.redF()), static_cast<float>(m_color.greenF()),
                       static_cast<float>(m_color.blueF()));
  // Stored before the rendering, so the colour is kept even when the image is then refused. Grey
  // 168 is written as "#a8a8a8".
  AppSettings().SetString(kStrokeColor, m_color.name().toStdString());
  AppSettings().Sync();
  // The watermark is rendered before the job: an image that cannot be read starts nothing.
  if (!worker->createData()) {
    showAlert(LoadQString("IDS_WATERMARK_INVALID_IMAGE"));
    return nullptr;
  }
  return worker;
}
