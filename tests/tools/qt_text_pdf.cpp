// Test tool (not installed): sets an HTML or plain-text file with Qt's QTextDocument and prints it
// to an A4 PDF with QPdfWriter, as a Qt application prints a document, so that the tests have pages
// of that producer.
//
//   qt_text_pdf [--text] [--rtl] [--justify] [--font FAMILY] [--size PT] [--width MM] IN OUT.pdf
//
//   --text     IN is plain text, one paragraph a line (default: HTML)
//   --rtl      every paragraph is laid out right to left (the document's text option and each block's
//              layout direction); Qt lays a table out from the left whatever its direction, so a
//              right-to-left table's HTML lists its cells from the right
//   --justify  every paragraph is justified
//   --font     the document's default face (default "Noto Sans"), --size its size in points (12)
//   --width    the text width in millimetres, centred on the page (default: A4 less 20 mm margins)
// Runs on Qt's offscreen platform: no display is needed.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qt_text_pdf [--text] [--rtl] [--justify] [--font FAMILY] [--size PT] [--width MM] IN OUT.pdf\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool text = false, rtl = false, justify = false;
  std::string font = "Noto Sans", in, out;
  double size = 12, widthMm = 0;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool more = i + 1 < argc;
    if (!std::strcmp(a, "--text")) text = true;
    else if (!std::strcmp(a, "--rtl")) rtl = true;
    else if (!std::strcmp(a, "--justify")) justify = true;
    else if (!std::strcmp(a, "--font") && more) font = argv[++i];
    else if (!std::strcmp(a, "--size") && more) size = std::atof(argv[++i]);
    else if (!std::strcmp(a, "--width") && more) widthMm = std::atof(argv[++i]);
    else if (a[0] == '-') return Usage();
    else if (in.empty()) in = a;
    else if (out.empty()) out = a;
    else return Usage();
  }
  if (in.empty() || out.empty() || size <= 0) return Usage();

  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QFile file(QString::fromStdString(in));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "qt_text_pdf: cannot read %s\n", in.c_str());
    return 1;
  }
  const QString source = QString::fromUtf8(file.readAll());

  QPdfWriter writer(QString::fromStdString(out));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  const double pageMm = 210, margin = widthMm > 0 && widthMm < pageMm ? (pageMm - widthMm) / 2 : 20;
  writer.setPageMargins(QMarginsF(margin, 20, margin, 20), QPageLayout::Millimeter);
  writer.setCreator("qt_text_pdf");

  // The document is laid out on the writer, in its pixels: printed without scaling, and with no page
  // number (which QTextDocument::print adds to a document without a page size).
  QTextDocument doc;
  doc.documentLayout()->setPaintDevice(&writer);
  QFont face(QString::fromStdString(font));
  face.setPointSizeF(size);
  doc.setDefaultFont(face);
  QTextOption option = doc.defaultTextOption();
  if (rtl) option.setTextDirection(Qt::RightToLeft);
  if (justify) option.setAlignment(Qt::AlignJustify);
  doc.setDefaultTextOption(option);
  if (text) doc.setPlainText(source);
  else doc.setHtml(source);

  // The blocks' own formats carry the direction and alignment in an HTML document.
  QTextCursor cursor(&doc);
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    QTextBlockFormat f = b.blockFormat();
    if (rtl) f.setLayoutDirection(Qt::RightToLeft);
    if (justify && !(f.alignment() & Qt::AlignHCenter)) f.setAlignment(Qt::AlignJustify);
    cursor.setPosition(b.position());
    cursor.setBlockFormat(f);
  }

  doc.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
  doc.print(&writer);
  if (!QFile::exists(QString::fromStdString(out))) {
    std::fprintf(stderr, "qt_text_pdf: %s not written\n", out.c_str());
    return 1;
  }
  return 0;
}
