// The PowerPoint (PPTX) writer: one PresentationML package per PDF, one slide per converted page.
//
// The conversion job drives one CPptxWriter per file: StartDocument, then WritePage for every
// converted page in order, then Finish. The package is assembled in a work folder
// ("BriskPDFTempDir" inside the process's private work folder unless the caller names another
// temporary root): the fixed parts (slide master, eleven slide layouts, theme, document
// properties, printer settings, package relationships) are copied from "Resource/PptxRes" of the
// resources folder; every page becomes "ppt/slides/slide<n>.xml" with its vector shapes and
// pictures in paint order, one text box per block of its text flows and its floating objects
// (rotated blocks and tables); Finish writes the content types, the presentation part and its
// relationships and the slides' relationships, and packs the folder. The archive appears under
// its final name only when it was written whole.
//
// Slides refer to pictures and links through a relationship list of their own (CPptxRelList):
// entry e is the relationship "rId" + (e + 2), "rId1" being the slide layout. Page links name the
// target page by its number in the PDF; they are resolved to the slide of that page when the
// package is finished, and dropped when that page was not converted.
//
// All XML is built as wide text and written as UTF-8. Lengths are EMU (1 point = 12700 EMU).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "Common/MeasureFuncs.h"

class COoxmlHelper;

// The relationships a slide refers to, in order: {kind, target}. Kinds below.
using CPptxRelList = std::vector<std::pair<uint64_t, std::wstring>>;
inline constexpr uint64_t kPptxRelImage = 0;  // target: the media file's base name ("3image")
inline constexpr uint64_t kPptxRelWeb = 1;    // target: the web address
inline constexpr uint64_t kPptxRelMail = 2;   // target: the mail address, with or without "mailto:"
inline constexpr uint64_t kPptxRelSlide = 3;  // target: the PDF page number as decimal text

// Slide sizes DrawingML accepts (1 to 56 inches), in EMU.
inline constexpr int64_t kPptxMinSlideEmu = 914400;
inline constexpr int64_t kPptxMaxSlideEmu = 51206400;

// Points to EMU: points x 12700 computed in single precision, truncated toward zero (1.5 gives
// 19050, -0.5 gives -6350, 612 gives 7772400). Not-a-number gives 0; values beyond the
// coordinate range of DrawingML are clamped to it.
int64_t PointsToEmu(float points);
// PointsToEmu as decimal text, "-" before a negative value.
std::wstring PointsToEmuText(float points);

// The relationship id of list entry `index` (from 0): "rId" + (index + 2).
std::wstring PptxRelId(size_t index);

// The index of the entry {kind, target} in the list, appending it when it is not there yet.
size_t FindOrAddRel(CPptxRelList& rels, uint64_t kind, const std::wstring& target);

// The target written for a web link: "http://" is put in front of an address that does not start
// with "http://" or "https://" (in any case) or is shorter than 8 characters.
std::wstring WebLinkTarget(const std::wstring& address);
// The target written for a mail link: "mailto:" in front unless the address starts with it.
std::wstring MailLinkTarget(const std::wstring& address);

// Angle snapping of a floating object: within one degree of 90, 180 or 270 gives that angle,
// within one of 0 or 360 gives 0, anything else stays.
int SnapPptxAngle(int angle);

class CPptxWriter {
 public:
  // Starts a package for `pageCount` slides to be written to `destinationPath`. `resourcesFolder`
  // holds "Resource/PptxRes"; `tempRoot` is the folder in which the work folder is made (the
  // process's private work folder when empty). The callback is published in CConvertContext for
  // the paragraph code. Returns false when the work folder or a template part cannot be made;
  // WritePage and Finish then fail too.
  bool StartDocument(int pageCount, const std::wstring& destinationPath, const std::wstring& resourcesFolder,
                     const std::wstring& tempRoot, GetWidthFunc measure);

  // Writes slide `slideNumber` (1 .. pageCount, the page's position among the converted pages)
  // from the page, which stays the caller's. A null page gives an empty slide. False when the
  // number is out of range, the writer is not started or has failed, or the slide part could not
  // be written.
  bool WritePage(nsPDFData::CTextPage* page, int slideNumber);

  // Writes the package parts (slides never written become empty slides), packs the work folder
  // into the destination and removes the work folder. `folder` (the destination's folder) is not
  // needed. True only when the archive was written whole; on failure nothing is left under the
  // destination name.
  bool Finish(const std::wstring& folder);

  // ---- package (inner steps) -------------------------------------------------------------------
  // The first page's picture (a TIFF render) re-encoded as the package thumbnail; without one
  // the template's thumbnail stays. Returns whether a thumbnail was made from the page.
  bool WriteThumbnail(const nsPDFData::CTextPage& page);
  // "[Content_Types].xml", "ppt/presentation.xml" and "ppt/_rels/presentation.xml.rels".
  bool WritePackageParts();
  std::wstring ContentTypesXml() const;
  std::wstring PresentationXml() const;
  std::wstring PresentationRelsXml() const;
  // Copies the tree below `source` into `target` ("temp.rels" is copied as ".rels"). False when
  // the source folder cannot be read or anything fails to copy.
  static bool CopyTemplateDirectory(const std::wstring& source, const std::wstring& target);
  // Removes every ".DS_Store" file below the folder.
  static void RemoveDsStoreFiles(const std::wstring& folder);

  // ---- slides --------------------------------------------------------------------------------
  // Builds and writes the slide part of slide n; its relationships are kept for Finish.
  bool WriteSlide(const nsPDFData::CTextPage* page, int slideNumber);
  // The slide part's XML around the shape-tree content.
  static std::wstring SlideXml(const std::wstring& content);
  // The slide relationship part: the layout, then the list entries ("rId2" ...). Page links use
  // `slideOfPage` (PDF page number to slide number) and are left out when their page has no slide.
  static std::wstring SlideRelsXml(const CPptxRelList& rels, const std::map<int, int>& slideOfPage);

  // ---- objects of a slide (each returns the element's XML) -------------------------------------
  // A vector path as a freeform shape; empty for a path without segments.
  std::wstring WriteShape(const nsPDFData::CPathObject& path, int64_t id, CPptxRelList& rels) const;
  // A picture; writes its JPEG bytes as "ppt/media/<pictureNumber>image.jpeg". Empty, with nothing
  // written or appended, when the picture holds no JPEG data or its media file cannot be written.
  std::wstring WritePicture(const nsPDFData::CImageObject& image, int64_t id, int64_t pictureNumber,
                            CPptxRelList& rels);
  // A text box for a block at `box` (points), or a table frame when the block holds a table;
  // `angle` in degrees counter-clockwise.
  std::wstring WriteTextBox(const nsPDFData::CLayout& box, const nsPDFData::CTextBase* block, int64_t id,
                            CPptxRelList& rels, bool floating, int angle) const;
  // A floating object of the page (a rotated block or a table) with its snapped angle.
  std::wstring WriteFloatingObject(const nsPDFData::CTextBoxItem& item, int64_t id, CPptxRelList& rels) const;

  // ---- paragraphs and runs -------------------------------------------------------------------
  // The a:p elements of a block or a cell's content. Outside cell mode the spacer paragraphs before
  // the first real paragraph are dropped and that paragraph counts as the first.
  std::wstring WriteParagraphs(const nsPDFData::CTextLine& block, CPptxRelList& rels, bool cellMode) const;
  // One a:p of paragraph `paragraph` inside the text frame `frame`.
  std::wstring WriteParagraph(bool firstParagraph, const nsPDFData::CLayout& frame,
                              const nsPDFData::CTextLine& paragraph, CPptxRelList& rels) const;
  // The text of a table inside a block, a paragraph or a cell: tables of DrawingML do not nest, so
  // its cells' paragraphs follow one another, row by row.
  std::wstring WriteNestedTable(const nsPDFData::CLogicTable& table, CPptxRelList& rels) const;
  static std::wstring WriteSpacerParagraph(float spacing);
  // The width (points) of the line's leading word, measured with the callback; 0 without words or
  // without a callback.
  static float MeasureFirstWord(const nsPDFData::CTextLine& line, GetWidthFunc measure);
  // The share (at most 1) to which a cell's text is shrunk so that each of its lines fits the width
  // of the cell's columns and the lines together fit the height of its rows: a table row must keep
  // the page's height, since a row that grows pushes the rest of the slide off it.
  static float CellFitScale(const nsPDFData::CLogicUnitCell& cell, const std::vector<float>& colPos,
                            const std::vector<float>& rowPos, GetWidthFunc measure);
  // The text with every run's size ("sz") and letter spacing ("spc") multiplied by the scale.
  static std::wstring ScaleRunSizes(const std::wstring& text, float scale);
  // The paragraphs of a table cell (links go into the slide's list); a 1-point paragraph holding
  // one space for a cell without content, so that a low row keeps its height.
  std::wstring WriteCellParagraphs(const nsPDFData::CLogicUnitCell& cell, CPptxRelList& rels) const;
  std::wstring WriteRun(const nsPDFData::CTextWord& word, CPptxRelList& rels, bool appendTab, bool& cjk) const;
  std::wstring WriteRunProperties(const nsPDFData::CTextWord& word, CPptxRelList& rels, bool& cjk) const;
  std::wstring WriteSpaceRun(const nsPDFData::CTextWord& word, bool cjk, bool decorate) const;
  std::wstring WriteSpaceRunProperties(const nsPDFData::CTextWord& word, bool cjk, bool decorate) const;
  // Whether the font name is one of the Chinese fonts that switch a run's language to zh-CN.
  static bool IsCjkFontName(const std::wstring& name);

  // ---- state ---------------------------------------------------------------------------------
  std::wstring m_PptxDir;       // the work folder
  std::wstring m_CurrentDir;    // the resources folder
  std::wstring m_PptxFilePath;  // the destination archive
  int m_pagesCount = 0;         // slides announced at the start; the package lists exactly these
  int64_t m_imageIndex = 0;     // pictures written so far in the document (media names count on)
  int64_t m_ObjectIndex = 0;    // the last object id given on the current slide (ids start at 2)
  nsPDFData::CSize m_SlideSize;  // the largest page width and height seen so far (points)
  std::vector<CPptxRelList> m_vecSlideRels;  // per slide (index n - 1), written by Finish
  std::vector<int> m_vecSlidePages;          // PDF page number of each slide (0 for none yet)
  std::vector<bool> m_vecSlideWritten;       // whether slide n's part exists
  bool m_bStarted = false;
  bool m_bFailed = false;

 private:
  void Reset();
  // Drops the page-link references with the given ids from the written slide part.
  bool DropSlideLinks(int slideNumber, const std::vector<std::wstring>& relIds) const;
};

// The DrawingML table of a floating table: table properties with a built-in table style, the
// column grid, one row per row position pair, and one a:tc for every grid position, merged cells
// spelled out with span and merge attributes, each cell with zero margins, its borders and fill.
class CPptxTableWriter {
 public:
  CPptxTableWriter(int rows, int columns);
  ~CPptxTableWriter();
  CPptxTableWriter(const CPptxTableWriter&) = delete;
  CPptxTableWriter& operator=(const CPptxTableWriter&) = delete;

  // Places the cell's a:tc elements at the grid positions it covers (the first cell to claim a
  // position keeps it). A cell whose range lies outside the grid or is reversed is ignored and the
  // result is false.
  bool AddCell(const nsPDFData::CLogicUnitCell& cell, const std::wstring& text, unsigned columns,
               const std::vector<float>& rowPos);
  // The a:tbl element. Every row has a cell at every column (positions no cell covers get an
  // empty cell); row heights come from `rowPos` as given to the constructor's caller. When a cell
  // with text starts in the first row and runs over several rows, an empty lead row of
  // `kLeadRowHeight` points goes first (see m_bLeadRow); the frame then starts that much higher.
  std::wstring WriteTable(const std::vector<float>& colPos, const std::vector<float>& rowPos) const;
  // AddCell at the written rows r1..r2 and columns c1..c2.
  bool AddCellAt(const nsPDFData::CLogicUnitCell& cell, const std::wstring& text, const std::vector<float>& rowPos,
                 int r1, int r2, int c1, int c2);

  std::wstring WriteTableProperties() const;
  std::wstring WriteGrid(const std::vector<float>& colPos) const;
  void SetRow(int row, float height);
  std::wstring WriteCellBody(bool hasText, const std::wstring& text, const nsPDFData::CLogicUnitCell& cell) const;
  std::wstring WriteBorderLine(const std::wstring& name, int style, float width, const nsPDFData::CColor& color) const;
  std::wstring WriteCellFill(const nsPDFData::CColor& color) const;

  // Height (points) of the lead row: the height of its 1-point empty paragraphs.
  static constexpr float kLeadRowHeight = 1.2f;

  int m_nRows = 0;
  int m_nColumns = 0;
  // A right-to-left table (a:tblPr rtl): its columns written from the page's right, its cells in
  // reading order. Set before the cells are added.
  bool m_bRightToLeft = false;
  // Whether a cell with text starts in the first row and spans more rows. LibreOffice sizes the
  // last row of such a cell to hold all of its text (the rows above it are not counted when the
  // cell starts in the table's first row), so that row grows and the table runs off the slide;
  // an empty lead row makes every such cell start in the second row.
  bool m_bLeadRow = false;
  std::vector<std::wstring> m_vecCells;  // rows x columns a:tc elements, row-major
  std::vector<std::wstring> m_vecRows;   // each row's a:tr start, empty until set
  COoxmlHelper* m_pXmlHelper = nullptr;  // owned
};
