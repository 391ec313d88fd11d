// The EPUB writer: one EPUB 2 package per PDF, holding the OCF container file, the OPF package
// document, an NCX table of contents, the pages as XHTML files and the pictures the reader wrote.
//
// The conversion job drives one writer object for a whole run, once per PDF:
//   StartDocument  prepares the package folder (inside the private work folder) and returns the
//                  folder where the reader writes the page pictures ("<n>.jpg") and the cover
//                  ("cover.jpg"); empty when the folder cannot be made;
//   SetAddWhiteLine  the user's option: an extra "<br/>" line after every paragraph;
//   WritePage      for every selected page in order (after the e-book layout pass);
//   Finish         writes the XHTML files and the package document and packs the folder into the
//                  destination file (under a temporary name, renamed when complete);
//   Abort          drops what a cancelled or failed conversion left in the work folder.
//
// Pages are grouped into XHTML files "Text/<k>.html" of 50 pages, except that when the last group
// would hold 20 pages or fewer they join the previous file (so a file holds up to 70 pages).
//
// Links to pages of the book. A page's model lists the page links that lead to it (m_lstLinks);
// the writer anchors each one as an empty element <a id="C<n>"/> before the first paragraph that
// reaches below the link's target position, or at the end of the page when none does. Every page
// is wrapped in <div id="page<k>">, k being its position in the book. A word with a page link
// becomes <a href="[<file>.html]#C<n>"> when the link's anchor was written anywhere in the book,
// else a link to the top of the target page when that page is part of the book, else plain text.
// Because an anchor may be written after the link that leads to it, the XHTML files are written by
// Finish, when every anchor is known.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"

// Copies UTF-8 text with '"', '&', '<' and '>' written as "&quot;", "&amp;", "&lt;" and "&gt;"
// (the apostrophe is kept). Control bytes that XML does not allow (below 0x20 other than tab, line
// feed and carriage return) are dropped.
std::string EscapeHtml(const std::string& text);

// A model text as escaped UTF-8 for XHTML: characters without a UTF-8 form become U+FFFD, characters
// XML does not allow are dropped, then EscapeHtml.
std::string HtmlText(const std::wstring& text);

// A link address as escaped UTF-8 for an href attribute: as HtmlText, and bytes that a URI cannot
// hold as they are (blanks, controls, non-ASCII, '"', '<', '>', '\', '^', '`', '{', '|', '}') are
// percent-encoded.
std::string HtmlHref(const std::wstring& address);

// The picture to place next: walks `images` in order up to the first image whose top lies below the
// rectangle's bottom; candidates are the images whose bottom lies above the rectangle's top or whose
// left edge lies left of the rectangle's left edge. The candidate with the smallest x (the earlier
// one on a tie) is removed from the list and returned; null when there is none.
nsPDFData::CImageObject* PickNextImage(const nsPDFData::CLayout& rect, std::list<nsPDFData::CImageObject*>& images);

// The XHTML head of a page file, up to and including "</head>" and its line feed.
std::string MakeXhtmlHead();

// Grouping of N pages into XHTML files: the number of files (at least 1), and the file (from 1)
// that holds page n (from 1).
int HtmlFileCount(int pageCount);
int HtmlFileOfPage(int page, int pageCount);

class CHtmlWriter {
 public:
  CHtmlWriter() = default;
  ~CHtmlWriter();
  CHtmlWriter(const CHtmlWriter&) = delete;
  CHtmlWriter& operator=(const CHtmlWriter&) = delete;

  // pageCount: pages that will be written; destination: path of the ".epub" file; tempFolder: where
  // the "EPubDir" package folder goes (empty: the private work folder); title: the book's title.
  // Returns the picture folder, or an empty string when the package folder cannot be prepared.
  std::wstring StartDocument(int pageCount, const std::wstring& destination, const std::wstring& tempFolder,
                             const std::wstring& title);
  void SetAddWhiteLine(bool b) { m_bAddWhiteLine = b; }
  // Adds page n (its position in the book, from 1). A null page counts as an empty page. False when
  // the document was not started.
  bool WritePage(nsPDFData::CTextPage* page, int n);
  // Writes the remaining parts and packs the package. `folder` (the destination's folder) is not
  // needed: the destination was given at the start. False, with nothing at the destination path,
  // when a part or the archive cannot be written. The package folder is removed either way.
  bool Finish(const std::wstring& folder = std::wstring());
  // Removes the package folder of a document that will not be finished.
  void Abort();

  // The XHTML text of one page: its paragraphs, pictures and link anchors inside
  // <div id="page<k>">. `start` puts the XHTML head and the body start tag in front, `end` the body
  // end tag and the document end after it. imageCount receives the number of every picture placed.
  // Page links appear as placeholders that Finish resolves (see ResolvePageLinks).
  std::string WritePageBody(nsPDFData::CTextPage* page, int& imageCount, bool start, bool end, bool addWhiteLine);

  // Replaces the page-link placeholders of the text of the page at position `position` (from 1):
  // see the class comment.
  std::string ResolvePageLinks(const std::string& text, int position) const;

  bool m_bAddWhiteLine = true;
  bool m_bAllInOne = true;        // pages are grouped into files of 50 (the only mode)
  bool m_bNeedStartPage = true;   // the next page opens a new XHTML file
  bool m_bRemovePageIndex = false;
  std::wstring m_currPath;        // destination path
  std::wstring m_fileDirPath;     // the package folder ".../EPubDir"
  std::wstring m_fileName;        // the book title
  std::wstring m_imageFilePath;   // "<package folder>/OEBPS/Images"
  std::wstring m_htmlFilePath;    // "<package folder>/OEBPS/Text"
  int m_pagesCount = 0;
  int m_imageCount = 0;           // number of the last picture placed
  std::wstring m_uuid;
  std::vector<std::string> m_vecPageStr;  // XHTML text of every page written, in order

 private:
  bool m_bStarted = false;
  bool m_bFailed = false;
  // Position in the book of every anchor written ("C<n>" -> k).
  std::map<int, int> m_mapAnchorPosition;
  // First position of every PDF page of the book.
  std::map<int, int> m_mapPdfPagePosition;

  void Reset();
  bool WriteHtmlFiles();
  bool WritePackageDocument();
};
