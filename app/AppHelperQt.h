// The application's Qt-side helpers: string and path conversions between QString and the core's
// narrow (UTF-8) and wide (UTF-32) strings, string-table lookups as QString, the system font, text
// measuring in it, named images, and opening the output folder.
//
// None of the conversions goes through the C library's locale: they give the same result under
// LC_ALL=C and under any UTF-8 locale.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <string>

class QWidget;

// ---- Strings -------------------------------------------------------------------------------------

// Text: the wide text as UTF-8, read as a QString. A character without a UTF-8 form (a surrogate,
// a value above U+10FFFF) makes the whole result the empty string.
QString WStringToQString(const std::wstring& text);

// Paths for the reader, the writers and the job: the wide form holds the path's characters (UTF-32),
// exactly as Utf8 paths decode in the core (LocaleMbsToWString).
void QStringToWString(const QString& text, std::wstring& out);
std::wstring QStringToWString(const QString& text);

// Reverses QStringToWString: the wide path back as a QString (characters without a UTF-8 form
// become U+FFFD, so a path never turns into NULs).
QString WStringToQStringLocale(const std::wstring& path);

// The UTF-8 bytes of the string (passwords go to the reader in this form). A null string gives "".
std::string QStringToString(const QString& text);

// The string table's text for the key as a QString (the key itself when the table has no text).
QString LoadQString(const char* key);
QString LoadQString(const QString& key);

// The whole number an option field holds: its leading decimal number (leading blanks skipped, an
// optional sign, digits up to the first other character; "12.9" reads 12), 0 when the text does not
// begin with one; saturated at the int limits.
int FieldInteger(const QString& text);

// ---- Fonts and sizes -----------------------------------------------------------------------------

// The application's system font at a size in pixels (one macOS point is one pixel here).
QFont SystemFont(double pixelSize, bool bold = false);

// Width and height of the text laid out in the system font of that size (bold or regular) from the
// origin within maxSize (word-wrapped at its width). A null or empty text gives 0 x 0.
QSizeF GetSystemFontTextSize(const QString& text, bool bold, double fontSize, QSizeF maxSize);

// Gives a radio button's or check box's title the colour while it is enabled; a disabled one keeps
// the style's disabled look (a style sheet colour would hide that it is disabled).
void SetOptionTextColor(QWidget* control, const QColor& color);

// ---- Images --------------------------------------------------------------------------------------

// The application's image of that name (":/images/<name>.svg" or ".png") at its natural size; a null
// image when there is none.
QImage NamedImage(const QString& name);

// ---- Output folder -------------------------------------------------------------------------------

// Shows the output folder in the file browser when it exists; otherwise a window-modal notice on
// `window` ("IDS_NOTICE", "IDS_FOLDERNOTEXIST", one "IDS_OK" button), shown with open().
void OpenOutputDirectory(QWidget* window);

// A notice made the screens' way: title "IDS_NOTICE", one "IDS_OK" button and `text` as the
// informative text (never interpreted as a format). Window-modal on `parent`, shown with open()
// and deleted when closed; returned so that callers can connect to finished(). With
// `withCancel`, an "IDS_BTN_CANCEL" button follows OK and answers Escape; OK is the default and
// finished() gives QMessageBox::Ok or QMessageBox::Cancel.
class QMessageBox;
// The busy pointer over the whole application while it lives (when `on`); nests.
class CBusyCursor {
 public:
  explicit CBusyCursor(bool on = true);
  ~CBusyCursor();
  CBusyCursor(const CBusyCursor&) = delete;
  CBusyCursor& operator=(const CBusyCursor&) = delete;

 private:
  bool m_on;
};

QMessageBox* ShowNotice(QWidget* parent, const QString& text, bool withCancel = false);
