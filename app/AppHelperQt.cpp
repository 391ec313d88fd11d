/*
 * Helpers shared by the Qt interface: text passes between QString and standard strings as UTF-8
 * bytes, and interface strings are looked up by key through LoadString. GetSystemFontTextSize
 * measures with the font SystemFont builds, so text drawn in that font matches its measured size.
 * NamedImage loads built-in pictures, and OpenOutputDirectory reports its failures through
 * ShowNotice, which does not wait for an answer.
 */
#include "app/AppHelperQt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <QSvgRenderer>
#include <QUrl>
#include <QWidget>

#include "Common/TextHelper.h"
#include "app/PlatformServices.h"
#include "shell/AppHelper.h"
#include "shell/StringTable.h"

// ---- Strings -----------------------------------------------------------------------------------------

QString WStringToQString(const std::wstring& text) {
  std::string utf8;
  // A failed conversion gives an empty string that is not null, so test it with isEmpty().
  if (!WStringToUtf8(text, utf8)) return QString("");
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void QStringToWString(const QString& text, std::wstring& out) {
  QByteArray utf8 = text.toUtf8();
  LocaleMbsToWString(std::string(utf8.constData(), static_cast<size_t>(utf8.size())), out);
}

std::wstring QStringToWString(const QString& text) {
  std::wstring out;
  QStringToWString(text, out);
  return out;
}

QString WStringToQStringLocale(const std::wstring& path) {
  std::string utf8;
  WStringToLocaleMbs(path, utf8);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string QStringToString(const QString& text) {
  if (text.isNull()) return std::string();
  QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString LoadQString(const char* key) { return QString::fromStdString(LoadString(key)); }

QString LoadQString(const QString& key) { return QString::fromStdString(LoadString(key.toStdString())); }

// The disabled group is left alone, so a disabled control keeps its greyed colour. Widget kinds
// draw text with different roles, hence three.
void SetOptionTextColor(QWidget* control, const QColor& color) {
  QPalette palette = control->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, color);
    palette.setColor(group, QPalette::ButtonText, color);
    palette.setColor(group, QPalette::Text, color);
  }
  control->setPalette(palette);
}

int FieldInteger(const QString& text) {
  const std::string s = QStringToString(text);
  // The end passed is the index of the last character: "150" gives 0 to 2, an empty field 0 to -1.
  return SubstringToInt(s, 0, static_cast<int>(s.size()) - 1);
}

// ---- Fonts and sizes ---------------------------------------------------------------------------------

QFont SystemFont(double pixelSize, bool bold) {
  QFont font;
  font.setFamilies({"Liberation Sans", "Arimo", "DejaVu Sans", "Noto Sans CJK SC"});
  // Rounds to the nearest pixel but stays at 1 or more, as Qt rejects sizes of zero or less: 12.5
  // becomes 13, 0.4 becomes 1.
  font.setPixelSize(pixelSize > 1 ? static_cast<int>(pixelSize + 0.5) : 1);
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QSizeF GetSystemFontTextSize(const QString& text, bool bold, double fontSize, QSizeF maxSize) {
  if (text.isEmpty()) return QSizeF(0, 0);
  QFontMetricsF fm(SystemFont(fontSize, bold));
  QRectF r = fm.boundingRect(QRectF(0, 0, maxSize.width(), maxSize.height()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  // A long unbreakable word or too many wrapped lines can exceed the box, so the result is cut to
  // it: three lines of 15 pixels in a height of 40 report 40, not 45.
  return QSizeF(std::min(r.width(), maxSize.width()), std::min(r.height(), maxSize.height()));
}

// ---- Images ------------------------------------------------------------------------------------------

// The images are compiled into this static library; their registration must be asked for once.
static void InitBriskResources() { Q_INIT_RESOURCE(resources); }

QImage NamedImage(const QString& name) {
  // The static initialiser runs once, on the first call, and must come before the exists() lookups
  // that depend on it.
  static const bool registered = (InitBriskResources(), true);
  (void)registered;
  QString svg = ":/images/" + name + ".svg";
  // The SVG wins when both forms exist, and a broken one yields a null image without trying the
  // PNG.
  if (QFile::exists(svg)) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return QImage();
    QSize size = renderer.defaultSize();
    if (size.isEmpty()) return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
  }
  QString png = ":/images/" + name + ".png";
  if (QFile::exists(png)) return QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return QImage();
}

// ---- Notices and the output folder ---------------------------------------------------------------------

CBusyCursor::CBusyCursor(bool on) : m_on(on) {
  // Override cursors stack, so each one set needs its own restore; m_on keeps the two paired.
  if (m_on) QApplication::setOverrideCursor(Qt::WaitCursor);
}

CBusyCursor::~CBusyCursor() {
  if (m_on) QApplication::restoreOverrideCursor();
}

// Returns while the box is still open. The box deletes itself on closing, so callers react through
// its signals and must not use the pointer afterwards.
QMessageBox* ShowNotice(QWidget* parent, const QString& text, bool withCancel) {
  constexpr int kNoticeTextWidth = 360;
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(QMessageBox::Information);
  box->setWindowTitle(LoadQString("IDS_NOTICE"));
  box->setText(LoadQString("IDS_NOTICE"));
  // Must precede the label lookup below, since Qt creates that label only for non-empty
  // informative text.
  box->setInformativeText(text);
  box->setTextFormat(Qt::PlainText);
  // A path in the text must never be read as markup.
  if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel")) {
    label->setTextFormat(Qt::PlainText);
    // Wide enough for a sentence or a path on one line, instead of a narrow column.
    label->setMinimumWidth(kNoticeTextWidth);
  }
  QPushButton* ok = box->addButton(LoadQString("IDS_OK"), QMessageBox::AcceptRole);
  if (withCancel) {
    // Escape is decided when the box is shown: both buttons are in place before.
    box->setDefaultButton(ok);
    box->setEscapeButton(box->addButton(LoadQString("IDS_BTN_CANCEL"), QMessageBox::RejectRole));
  }
  box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  box->open();
  return box;
}

void OpenOutputDirectory(QWidget* window) {
  QString folder = QString::fromStdString(GetOutputDirectory());
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    // Without a file manager nothing opens: say so.
    if (!PlatformServices().openUrl(QUrl::fromLocalFile(folder)))
      ShowNotice(window, LoadQString("IDS_OPEN_FOLDER_FAILED") + "\r\n    " + folder);
    // Also reached when opening failed, so that case does not show the missing-folder notice as
    // well.
    return;
  }
  ShowNotice(window, LoadQString("IDS_FOLDERNOTEXIST"));
}
