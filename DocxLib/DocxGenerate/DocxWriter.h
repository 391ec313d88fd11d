// The Word (DOCX) package writer.
//
// One CDocxWriter turns the analysed pages of one PDF file into one WordprocessingML package,
// and can be reused for the next file: startDocument once, writePage for every page in order,
// endDocument once. The package is built in a work folder ("BriskPDFTempDir" inside the
// temporary folder handed in): the template parts are copied from the resources folder, the body
// of every page is collected (and spilled to chunk files every 50 pages so that a long document is
// never held in memory whole), and at the end the main document part and its relationships are
// generated and the folder is packed into the destination archive, which appears under its final
// name only when the whole package was written.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "DocxLib/DocxGenerate/DocxText.h"

class CDocxWriter {
 public:
  // Starts a package for `pageCount` pages. `mode` is the output kind (1, a DOCX package) and
  // `layoutOption` the page layout (1, flowing text; 2 also writes every run in black).
  // `resourcesFolder` holds "Resource/DocxRes/"; `tempFolder` is the folder in which the work
  // folder is made (the process's private work folder when empty). Returns false when the work
  // folder or a template part cannot be made; endDocument then fails too.
  bool startDocument(int pageCount, int mode, int layoutOption, const std::wstring& destinationPath,
                     const std::wstring& resourcesFolder, const std::wstring& tempFolder);

  // Writes one page; `pageNumber` counts the pages handed in, from 1 to pageCount. The page stays
  // the caller's. Returns false (and writes nothing) for a null page, before startDocument, or
  // after the writer has failed.
  bool writePage(nsPDFData::CTextPage* page, int pageNumber);

  // Generates the main document part and its relationships, packs the package into the
  // destination archive and removes the work folder. True only when the archive was written
  // whole; on failure nothing is left under the destination name.
  bool endDocument();

  // ---- inner steps ----------------------------------------------------------------------------
  bool createPackageFolders();
  bool makePackageDir(const std::wstring& relativePath);
  bool copyTemplateFiles();
  void copyThumbnail(const nsPDFData::CTextPage& page);
  bool writeDocumentXml();
  std::wstring relationshipsXml() const;

  // ---- state ----------------------------------------------------------------------------------
  std::wstring m_docStr;            // body XML of the pages written since the last spill
  std::wstring m_docxPath;          // the work folder of the package
  std::wstring m_currPath;          // the resources folder
  std::wstring m_docxFilePathName;  // the destination archive
  int m_pagesCount = 0;
  int m_fileType = 0;
  int m_option = 0;
  int m_imageIndex = 0;             // pictures written for this file
  CDocxLinkList m_linkList;         // entry i has the relationship id "rId" + (i + 7)

  int m_spillPageCount = 50;        // pages kept in m_docStr before a spill; 0 never spills
  int m_pagesInBuffer = 0;          // pages in m_docStr
  std::vector<std::wstring> m_chunkFiles;  // spilled chunks, in page order
  std::set<int> m_markedPages;      // bookmarks already written ("PageMark" + number)
  std::wstring m_lastSection;       // section properties of the last page's last section
  bool m_bBodySection = false;      // the body already ends with its own section properties
  bool m_bStarted = false;
  bool m_bFailed = false;           // a part could not be written: the file fails

 private:
  bool spillBody();
  void closeBody();
  void reset();
};

// Deletes stray ".DS_Store" files from the package folder and its part folders.
void removeDsStoreFiles(const std::wstring& packageFolder);
