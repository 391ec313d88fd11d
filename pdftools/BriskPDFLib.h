// The PDF work of the document assembly tools, on MuPDF's PDF interface: merging PDFs, splitting
// them, removing their passwords, extracting their images and building a PDF from images.
//
// Paths are wide strings (one character per element, converted to UTF-8 explicitly for every
// file-system call); passwords and page lists are UTF-8, empty when there is none.
//
// Two builders keep their document in progress inside the library, without a handle: the merge
// (StartMergeFile, AddPDFFile..., then EndMergeFile or CancelCreate) and the PDF made of images
// (StartCreateFromImage, AddImageFile..., then EndCreateFromImage or CancelCreate). At most one of
// them is open at a time; a Start while a document is in progress drops that document first. The
// functions are safe to call from any thread (one process-wide lock guards the builder), but a
// builder's calls are meant to come from one job at a time.
//
// Every PDF and image the library writes is made under a temporary name beside its destination
// and moved into place only when complete (and, for a PDF, read back with all its pages): a failure
// never leaves a partial file under the final name, and an existing file there is never replaced. Broken or hostile input
// fails the call (false), never the process.
#pragma once

#include <atomic>
#include <string>
#include <vector>

// Why the last call of this thread failed ("" when it did not say): a wrong password, no such
// pages, an unreadable file, an output that cannot be written or read back.
const std::string& BriskPDFLastError();

// ---- Merging -------------------------------------------------------------------------------------

// Begins a new merged document (dropping one in progress). False when MuPDF cannot start.
bool StartMergeFile();

// Appends the listed pages of the PDF at `path` ("1-N" for every page; the syntax is that of
// SplitFile's page list) to the merged document. The PDF must open without a password (a file
// protected by an owner password alone does). False, with nothing of that file added, when there
// is no merge in progress, the file cannot be read, needs a password, or no page is selected; the
// merge then remembers the failure and EndMergeFile refuses to write a document that lacks a file.
// `cancel` (may be null) is looked at between pages: once it is raised the call fails with the
// reason "cancelled".
bool AddPDFFile(const std::wstring& path, const std::string& pages, const std::atomic<bool>* cancel = nullptr);

// Writes the merged document to `outputPath` and closes it. False, writing nothing, when there is
// no merge, a file could not be added, the document has no page, or writing fails. `cancel` (may
// be null) is looked at while the document is written and checked: once it is raised the call
// fails with the reason "cancelled", leaving nothing.
bool EndMergeFile(const std::wstring& outputPath, const std::atomic<bool>* cancel = nullptr);

// Drops the merged or image document in progress without writing anything.
void CancelCreate();

// ---- A PDF made of images ------------------------------------------------------------------------

// Begins a PDF made of images (dropping a document in progress). With 0 and 0 every page takes
// the size of its image plus the offsets of AddImageFile on both sides; otherwise every page is
// pageWidth x pageHeight points.
bool StartCreateFromImage(unsigned pageWidth, unsigned pageHeight);

// Adds one page showing the image file at `imagePath` at its size in points (pixels x 72 / the
// resolution the file records, 72 when none), with its top-left corner x points from the left and
// y points from the top of the page. On a page of fixed size an
// image larger than the room left inside the offsets on both sides is scaled down (keeping its
// proportions) to fit. The file has been read completely when the call returns. False, adding no
// page, when there is no image document, the file cannot be decoded or no room is left on the page.
bool AddImageFile(const std::wstring& imagePath, unsigned x, unsigned y);

// Writes the image document to `outputPath` and closes it. False, writing nothing, when there is no
// image document, it has no page, or writing fails. `cancel` as for EndMergeFile.
bool EndCreateFromImage(const std::wstring& outputPath, const std::atomic<bool>* cancel = nullptr);

// ---- One-call operations -------------------------------------------------------------------------

// Writes a copy of `source` without encryption to `destination`. `password` is the user or the
// owner password (empty for an unprotected file, or one protected by an owner password alone).
// True when the copy was written; false, leaving nothing at `destination`, for a wrong password, an
// unreadable source or a failed write. `cancel` (may be null) is looked at while the copy is written
// and checked: once it is raised the call fails with the reason "cancelled".
bool RemovePassword(const std::wstring& source, const std::wstring& destination, const std::string& password,
                    const std::atomic<bool>* cancel = nullptr);

// Split methods.
enum {
  kSplitOddPages = 1,
  kSplitEvenPages = 2,
  kSplitEveryPage = 3,
  kSplitListedPages = 5,
};

// Splits `source` (opened with `password`). Methods 1 (odd pages), 2 (even pages) and 5 (the pages
// of `pageList`) write one PDF at `destination`; method 3 writes every page as a PDF of its own
// into the existing folder `destination`, named "<source name>-<page>.pdf". `rangeFlag` is kept for
// the callers and has no effect. True when every output was written; false when the source cannot
// be opened, the selection holds no page (odd or even pages of too short a file, a list entirely
// beyond the last page), or writing fails; a failed single output leaves nothing at `destination`.
// `cancel` (may be null) is looked at between pages, output files and blocks of output written: once
// it is raised the call fails with the reason "cancelled" (the files of method 3 already written
// stay for the caller to remove with its folder).
bool SplitFile(const std::wstring& source, const std::wstring& destination, const std::string& password,
               unsigned method, int rangeFlag, const std::string& pageList, const std::atomic<bool>* cancel = nullptr);

// Writes every image of `source` (opened with `password`) into the existing folder `destFolder`:
// each image object once (images used on several pages, or inside forms, are written once), named
// "image-<page>-<n>.<ext>" after the first page that uses it and its order there (from 1). JPEG
// images in gray or RGB are written as they are stored (".jpg"), JPEG 2000 images likewise
// (".jp2"), every other image is decoded and written as PNG (in gray or RGB). True when every image
// was written (a PDF without images gives true and an empty folder); false when the source cannot
// be opened or an image could not be written. `cancel` (may be null) is looked at before each image:
// once it is raised the call fails with the reason "cancelled" (the images already written stay for
// the caller to remove with its folder).
bool ExtractImages(const std::wstring& source, const std::wstring& destFolder, const std::string& password,
                   const std::atomic<bool>* cancel = nullptr);

// ---- Page lists ----------------------------------------------------------------------------------

// The pages a page list selects in a document of `pageCount` pages, in the order written: items
// separated by ',', each a page "a" or a range "a-b" (b may be "N" or "n" for the last page; a
// range with a > b runs downwards). An empty list and "all" in any case select every page. Pages
// beyond the document are passed over, blanks are ignored and items that are not numbers select
// nothing; repeated pages are kept.
std::vector<int> ParsePageList(const std::string& pageList, int pageCount);

// The pages a split method selects (1 odd, 2 even, 5 the list); empty for any other method.
std::vector<int> SplitMethodPages(unsigned method, const std::string& pageList, int pageCount);
