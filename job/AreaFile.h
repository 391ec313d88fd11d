// Area files: the table and image areas of a file's pages saved as XML and loaded onto the same or
// another document. A one-page file (extension "mwsp") holds the areas of one page, an all-pages
// file ("mwap") those of every page. PDFFileInfo::SaveArea and PDFFileInfo::LoadArea turn areas
// into a document and back; the functions here read and write the files.
//
// The document: "root" holds one element "Page<n>" per page with areas (n from 1, in page order);
// each holds one element "Grid<k>" per area (k from 1, in list order) with, in this order, "Type"
// (0 table area, 1 image area), "Layout" ("x,y,width,height"), and for table areas "Horilize" and
// "Vertical" with one "Line" ("x,y,width,height") per row or column line and "Cells" with one
// "Cell" ("startRow,startColumn,endRow,endColumn") per cell of the area's table. Numbers are written
// with six decimals, locale-independently; coordinates are page points, origin top-left, y down.
//
// Loading is defensive: a grid element without "Type" or "Layout", with a number that is missing,
// not finite or far outside any page, or with more lines or cells than any real table has, is
// dropped as a whole; cells that lie outside the rows and columns of the area's lines, or that end
// before they start, are dropped alone. A document whose root is not "root" changes nothing.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseData/TableData.h"

namespace pugi {
class xml_document;
}

inline constexpr const char* kAreaFileAllPagesExtension = "mwap";
inline constexpr const char* kAreaFileOnePageExtension = "mwsp";

// Limits of one area in a loaded file; an area beyond them is dropped.
inline constexpr size_t kMaxAreaLines = 10'000;   // row and column lines together
inline constexpr size_t kMaxAreaCells = 250'000;
inline constexpr size_t kMaxAreasPerPage = 1'000;  // further areas of a page are passed over
inline constexpr size_t kMaxAreaFileBytes = 32u << 20;

// The areas an area file document gives a document's pages, built apart from its file record so
// that the work can run off the thread that owns the record's areas. Each entry is a page (in page
// order) and the areas it receives, ready to be filed; pages that receive none are not listed.
struct CAreaFileAreas {
  bool isAreaFile = false;  // the document's root is an area file's
  std::vector<std::pair<int, std::vector<std::unique_ptr<nsPDFData::CGrid>>>> pages;
};

// Builds the areas of `document` for page `page` (-1: every page) of a document of `pageCount`
// pages, as PDFFileInfo::LoadArea files them. Reads nothing but the document. `cancel`, when given,
// is looked at before each area: false (and `out` emptied) once it is set.
bool BuildAreaFileAreas(const pugi::xml_document& document, int page, int pageCount, const std::atomic<bool>* cancel,
                        CAreaFileAreas& out);

// Parses the file at `path` into `document`. False (document emptied) when the file cannot be
// read, is larger than kMaxAreaFileBytes, or is not well-formed XML.
bool ReadAreaFile(const std::string& path, pugi::xml_document& document);

// Writes the document as UTF-8 XML to `path`, replacing a file there; written under a temporary
// name and renamed into place, so a failure leaves no partial file.
bool WriteAreaFile(const std::string& path, const pugi::xml_document& document);
