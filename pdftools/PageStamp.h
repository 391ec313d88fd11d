// Page stamping: marks drawn on chosen pages of a PDF below or above the page's own content - a
// running page number, or a watermark prepared beforehand as a one-page PDF (text or image).
//
// A stamp is added to a page as a new content stream: the page's own streams are left untouched
// (they may be shared with other pages), wrapped in q ... Q, and the stamp stream goes after them
// (above the content) or before them (below it). The stamp's resources (a font, the watermark as
// a form XObject, an ExtGState with the opacity) are added to a copy of the page's resources under
// names the page does not use yet.
//
// Placement happens in the coordinates of the page as displayed: origin at its lower-left corner,
// PW wide and PH high, where the visible box (the crop box, else the media box) is W x H and
// PW, PH are H, W for pages turned by 90 or 270 degrees. The visible box's origin is honoured, so
// pages whose boxes do not start at (0, 0) get their stamps on the visible page.
//
//   BriskPDFPage           what one page gets: pageType 1 number, 2 image watermark, 3 text
//                          watermark (other values: nothing), needDraw, addedPageNum
//   PageStampDelegate      the stamp's settings the page asks for (position, rotation, frame, ...)
//   BriskPDFDocument       opens the source with its password, stamps every configured page once
//                          and writes the result (CPdfPageDocument underneath)
#pragma once

#include <string>
#include <vector>

#include "pdftools/PdfPageDocument.h"

// ---- Geometry ------------------------------------------------------------------------------------

// An affine matrix (a b c d e f) acting on row vectors, as PDF's cm operator takes it.
struct CStampMatrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // The point (x, y) through the matrix.
  void Apply(double x, double y, double& ox, double& oy) const {
    ox = x * a + y * c + e;
    oy = x * b + y * d + f;
  }
};

// The displayed page: its size and the matrix from displayed coordinates to the page's user space.
struct CDisplayedPage {
  double m_fWidth = 0;   // PW
  double m_fHeight = 0;  // PH
  int m_nRotation = 0;   // 0, 90, 180, 270
  CStampMatrix m_toPage;
};

// For a visible box (x0, y0, x1, y1) and the page's rotation (any multiple of 90, negative too).
CDisplayedPage DisplayedPage(double x0, double y0, double x1, double y1, int rotation);

// The lower-left corner of a page number's box tw x th for place p (0 bottom centre, 1 bottom left,
// 2 bottom right, 3 top centre, 4 top left, 5 top right), the centred and right x and the top y
// truncated toward zero. False for any other place.
bool PageNumberBox(int position, double pw, double ph, double tw, double th, int xMargin, int yMargin, double& x,
                   double& y);

// The matrix that puts a watermark of fw x fh, turned by u degrees (0, 90, 180, 270
// counter-clockwise), into cell p (0 .. 8, rows from the top) of a 3 x 3 grid over the displayed
// page. Another u leaves the stamp unturned at the lower-left corner; another p drops the cell step.
CStampMatrix WatermarkPlacement(int u, int p, double pw, double ph, double fw, double fh);

// The square a 45 or 315 degree watermark is drawn into: S = sqrt(w^2 / 2) + sqrt(h^2 / 2) with the
// terms in single precision; and the matrix that turns the w x h block about its centre inside it.
double RotatedWatermarkSide(double w, double h);
CStampMatrix RotatedWatermarkMatrix(int degrees, double w, double h);

// ---- The stamped document ------------------------------------------------------------------------

struct BriskPDFPage {
  int pageType = 0;        // 1 number, 2 image watermark, 3 text watermark
  bool needDraw = false;   // kind 1: whether this page gets its number
  long long addedPageNum = 0;
};

class PageStampDelegate {
 public:
  virtual ~PageStampDelegate() = default;
  virtual bool aboveContent() const { return true; }
  virtual int rotation() const { return 0; }          // watermark: 0, 90, 180, 270
  virtual double frameWidth() const { return 0; }     // watermark page's width ...
  virtual double frameHeight() const { return 0; }    // ... and height
  virtual int position() const { return 0; }
  virtual float transparency() const { return 1; }    // alpha of an image watermark (kind 2)
  virtual std::string fontName() const { return "Helvetica"; }
  virtual float fontSize() const { return 12; }
  virtual int xMargin() const { return 0; }
  virtual int yMargin() const { return 0; }
  // The watermark: a one-page PDF as bytes (empty: no watermark is drawn).
  virtual const std::string& watermarkPdf() const;
  // Looked at before every page: true stops the stamping with a failure (the job was cancelled).
  virtual bool stampCancelled() const { return false; }
};

class BriskPDFDocument {
 public:
  BriskPDFDocument() = default;
  int Open(const std::string& path, const std::string& password) { return m_doc.Open(path, password); }
  int PageCount() { return m_doc.PageCount(); }
  CPdfPageDocument& Document() { return m_doc; }
  // Stamps the pages configured in `pages` (index = page from 0; a shorter list leaves the later
  // pages alone) as the delegate says, once each. False when a stamp cannot be added.
  bool StampPages(const std::vector<BriskPDFPage>& pages, const PageStampDelegate& delegate);
  const std::string& LastError() const { return m_doc.LastError(); }

 private:
  CPdfPageDocument m_doc;
};

// ---- Fonts and the watermark document -----------------------------------------------------------

// Splits a face name as the screens give it ("Helvetica Bold Oblique", "Times New Roman Italic")
// into its family and the bold and italic flags.
void SplitFaceName(const std::string& face, std::string& family, bool& bold, bool& italic);

// What a watermark is made of.
struct CWatermarkSource {
  std::string m_strText;       // a text watermark when not empty
  std::string m_strImagePath;  // else an image watermark (JPEG or PNG)
  std::string m_strFontName = "Helvetica";
  float m_fFontSize = 42;
  float m_fRed = 0.6588f, m_fGreen = 0.6588f, m_fBlue = 0.6588f;
  float m_fTransparency = 0.5f;  // opacity: the text colour's alpha
  int m_nRealRotation = 45;      // 0, 45, 90, 180, 270, 315
};

// The one-page watermark PDF and what the pages need to place it.
struct CWatermarkData {
  std::string m_strPdf;     // empty when nothing could be made
  double m_fWidth = 0;      // the page box (frame)
  double m_fHeight = 0;
  int m_nRotation = 0;      // what the stamped pages still turn (45 and 315 are drawn in)
};

// Renders the watermark: the text in its font, size and colour (lines wrapped at 1000 points) or
// the image at its size in points, turned into an S x S square for 45 and 315 degrees.
CWatermarkData CreateWatermarkData(const CWatermarkSource& source);
