// The package of a workbook: the work folder in which it is built (with the template parts of
// "Resource/XlsxRes"), and the workbook-level parts of the table-based writer. The finished folder
// is packed into the destination file, which appears under its final name only when complete.
#pragma once

#include <memory>
#include <string>

#include "xlsx/XlsxXmlBuilder.h"

class CXlsxPackageDir {
 public:
  // Makes a fresh package folder "TempCreateDir" inside `tempBase` (the process's private work
  // folder when empty), with its sub-folders, and copies the template parts from
  // `resourcesFolder` + "/Resource/XlsxRes". False when a folder or a template part cannot be made:
  // a package without them would be incomplete.
  bool Create(const std::wstring& tempBase, const std::wstring& resourcesFolder);
  // Packs the folder into the destination file, then removes the folder. False when the archive
  // could not be written (nothing is then left under the destination name).
  bool ZipAndRemove(const std::wstring& destination);
  // Removes the package folder (a conversion that does not finish).
  void Remove();

  std::wstring m_strPackageDir;   // the package folder
  std::wstring m_strTemplateDir;  // the template folder
};

// A part that grows with the pages (the shared strings), kept in a file beside the package folder
// rather than in memory: pieces are appended as pages are written, and the part is assembled from
// its head, the file and its tail at the end. The file goes when the spool does.
class CXlsxSpool {
 public:
  CXlsxSpool() = default;
  ~CXlsxSpool();
  CXlsxSpool(const CXlsxSpool&) = delete;
  CXlsxSpool& operator=(const CXlsxSpool&) = delete;

  // Starts an empty spool file at `path` (an earlier one there is replaced). False when it cannot
  // be made; the spool then fails every later call.
  bool Open(const std::wstring& path);
  // Appends the text as UTF-8. False (and every later call false) when the text has a character
  // without a UTF-8 form or the file cannot be written.
  bool Append(const std::wstring& text);
  // Moves `text` to the end of the spool, starting the spool file at `path` when none is open yet;
  // `text` is emptied and its memory released either way. False once the spool has failed.
  bool Take(std::wstring& text, const std::wstring& path);
  // Writes head + everything appended + tail as UTF-8 to `path` (under a temporary name renamed
  // into place when complete), then removes the spool file.
  bool WriteInto(const std::wstring& path, const std::wstring& head, const std::wstring& tail);
  // Removes the spool file; the spool is then empty and not failed.
  void Remove();
  // Bytes appended so far.
  size_t Size() const { return m_nSize; }
  // A step failed since the spool was opened.
  bool Failed() const { return m_bFailed; }

 private:
  int m_fd = -1;
  std::string m_strPath;
  size_t m_nSize = 0;
  bool m_bFailed = false;
};

class CXlsxPartsWriter {
 public:
  // The sheet count is 1 in the all-in-one mode, else the page count (at least 1); sheet k is named
  // "Sheet1" or "Page" + k.
  CXlsxPartsWriter(const std::wstring& packageDir, int pageCount, bool allInOneSheet, bool onePagePerSheet);
  ~CXlsxPartsWriter();
  CXlsxPartsWriter(const CXlsxPartsWriter&) = delete;
  CXlsxPartsWriter& operator=(const CXlsxPartsWriter&) = delete;

  // Appends "<si>" + runs + "</si>" to the shared strings; they go to a spool file beside the
  // package folder as they gather, so that memory stays flat in the number of pages.
  void AddSharedString(const std::wstring& runs);
  // Writes "xl/worksheets/sheet" k ".xml" with the body inside the worksheet root.
  bool WriteSheet(const std::wstring& body, int k);
  // Writes "xl/worksheets/_rels/sheet" k ".xml.rels".
  bool WriteSheetRels(const std::wstring& rels, int k);
  // Writes content types, application properties, workbook relationships, workbook, shared
  // strings and styles. `referencedStrings` is the number of cells that show a shared string.
  bool WriteParts(const std::wstring& styleXml, int sharedStringCount, int referencedStrings);

  bool WriteContentTypes();
  bool WriteAppXml();
  bool WriteWorkbookRels();
  bool WriteWorkbook();
  bool WriteSharedStrings(int sharedStringCount, int referencedStrings);
  bool WriteStyles(const std::wstring& styleXml);

  int SheetCount() const;
  std::wstring SheetName(int k) const;

  std::wstring m_strPackageDir;
  std::wstring m_strSharedStrings;  // items not yet spooled
  int m_nPageCount;
  bool m_bAllInOneSheet;
  bool m_bOnePagePerSheet;

 private:
  std::unique_ptr<CXlsxXmlBuilder> m_pBuilder;
  CXlsxSpool m_sharedSpool;
  bool FlushSharedStrings();
};
