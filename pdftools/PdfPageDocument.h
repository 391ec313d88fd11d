// The page-document layer of the PDF page tools, on MuPDF's PDF interface: open a PDF with its
// password, page count and page rotations, the page order, the document's Creator, and writing the
// result - plain or with encryption and permissions - under a temporary name in the destination's
// folder that becomes the destination only when the whole file is written. A destination that
// exists by then is never replaced (the write fails instead).
//
// A locked source is opened with its password in memory: no unprotected copy is ever written to
// disk, and what is written is unprotected unless encryption is asked for.
//
// One document per object, with a MuPDF context of its own: use it on one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
}

// Opens the PDF file at `path` (UTF-8) with MuPDF, as pdf_open_document does, from its bytes read
// whole when it holds at most kPdfReadWhole of them: every seek MuPDF makes in it is then no call to
// the system (a split into single pages opens and reads back thousands of small files). For a
// document read through and closed, not one kept open while the user works. Throws MuPDF errors.
inline constexpr int64_t kPdfReadWhole = 64 << 20;
pdf_document* OpenPdfFile(fz_context* ctx, const char* path);

// Results of CPdfPageDocument::Open.
inline constexpr int kPdfOpenOk = 0;
inline constexpr int kPdfOpenNoContext = -1;
inline constexpr int kPdfOpenWrongPassword = -4;
inline constexpr int kPdfOpenFailed = -5;
inline constexpr int kPdfOpenNoPages = -6;  // opens, but has no page (damaged, no catalogue)
inline constexpr int kPdfOpenCancelled = -7;  // the cancel flag was raised while it was read

// Encryption of a written document: the open (user) password, the owner password and the two
// permissions the encrypt tool offers. AES-256 (revision 6); every other permission is granted.
struct CPdfEncryption {
  std::string m_strUserPassword;
  std::string m_strOwnerPassword;
  bool m_bAllowPrinting = true;
  bool m_bAllowCopying = true;
};

// The permission bits (the /P value) written for the two choices: every bit allowed but printing
// (bits 3 and 12) and copying (bit 5) when they are forbidden.
int PdfPermissionBits(bool allowPrinting, bool allowCopying);

// The longest password the writer keeps (bytes of UTF-8).
inline constexpr size_t kMaxPdfWritePassword = 127;

class CPdfPageDocument {
 public:
  CPdfPageDocument();
  ~CPdfPageDocument();
  CPdfPageDocument(const CPdfPageDocument&) = delete;
  CPdfPageDocument& operator=(const CPdfPageDocument&) = delete;

  // Opens the PDF at `path` (UTF-8), unlocking it with `password` (user or owner password) when it
  // needs one, and has MuPDF rebuild a damaged cross-reference table (RepairBeforeEditing) before
  // the pages are counted, as every tool edits and writes what it opens: kPdfOpenOk,
  // kPdfOpenWrongPassword, kPdfOpenNoPages, kPdfOpenFailed, kPdfOpenCancelled (the cancel flag,
  // set before, was raised) or kPdfOpenNoContext.
  int Open(const std::string& path, const std::string& password);
  bool IsOpen() const { return m_pDoc != nullptr; }
  // Whether the file carries encryption (whether or not a password was needed to open it).
  bool IsEncrypted() const { return m_bEncrypted; }
  // Number of pages; -1 when the page tree cannot be read.
  int PageCount();

  // The page's rotation (index from 0), inherited values included, as 0, 90, 180 or 270;
  // -1 for a page that does not exist.
  int PageRotation(int index);
  // Sets the page's own /Rotate to `degrees` reduced to 0..359 (a multiple of 90 is expected).
  bool SetPageRotation(int index, int degrees);
  // Adds `degrees` to every page's rotation (modulo 360).
  bool RotateAllPages(int degrees);

  // Makes the page sequence the listed source pages (numbers from 1, in the order listed), each
  // with the absolute rotation given (0, 90, 180, 270); pages not listed are left out, with every
  // way to them (LeftOutPages.h) and the layers only they name, each page keeps its label
  // (KeptParts.h), and the document is then written without the objects nothing reaches. False, with the document unchanged, when the list is empty or names a page the
  // document does not have.
  bool Rearrange(const std::vector<std::pair<int, int>>& pagesAndRotations);

  // Sets the Creator of the document information (the other entries are kept).
  bool SetCreator(const std::string& creator);
  // The document information's Creator ("" when none).
  std::string Creator();

  // Writes the document to `destination` (UTF-8): first under a temporary name in the same folder,
  // checked by reopening it (CheckPdfOutput: page count and every page sound), then moved into place
  // only when nothing exists at `destination` (RenameNoReplace). Unencrypted unless
  // `encryption` is given. `garbage` collects unused objects and compresses streams (the compress
  // tool). False, with nothing left behind, on any failure.
  bool Save(const std::string& destination, const CPdfEncryption* encryption = nullptr, bool garbage = false);

  // Writes and checks the document under a temporary name beside `destination` and returns that
  // name (empty on failure, with nothing left behind); the caller places it (RenameNoReplace) or
  // removes it.
  std::string SaveTemporary(const std::string& destination, bool garbage = false,
                            const CPdfEncryption* encryption = nullptr);

  // The flag of the job that works on the document (may be null): once it is raised, turning the
  // pages, writing the document and checking what was written stop at the next page or block of
  // output and fail with the reason "cancelled" (nothing is left behind).
  void SetCancelFlag(const std::atomic<bool>* cancel) { m_pCancel = cancel; }
  const std::atomic<bool>* CancelFlag() const { return m_pCancel; }

  // Why the last operation failed (for the record's failure reason).
  const std::string& LastError() const { return m_strError; }

  // For the stamping and image passes of this library.
  fz_context* Context() const { return m_ctx; }
  pdf_document* Document() const { return m_pDoc; }
  void SetError(const std::string& error) { m_strError = error; }

 private:
  void Close();
  fz_context* m_ctx = nullptr;
  pdf_document* m_pDoc = nullptr;
  bool m_bEncrypted = false;
  bool m_bDropUnused = false;  // write without the objects nothing reaches
  const std::atomic<bool>* m_pCancel = nullptr;
  std::string m_strError;
  std::string m_strSource;    // the file opened and its password: judged when an output fails
  std::string m_strPassword;
};

// Makes equal objects of the open document one object, as the compress tool does before writing
// with garbage collection: dictionaries and arrays equal as written, streams equal in dictionary and
// stored bytes; never page objects or other nodes of a tree (anything with a /Parent or /Kids,
// annotations, the catalogue). Objects are sorted by digests of `digestBits` bits of what they hold
// (fewer bits make unequal objects share digests, as a test of the whole comparison needs) and
// become one only when equal compared whole. False when MuPDF failed to change the document.
bool MergeEqualObjects(fz_context* ctx, pdf_document* doc, int digestBits = 128);

// Makes MuPDF rebuild now the cross-reference table of the open, unlocked document that it would
// rebuild later. MuPDF rebuilds the table of a damaged file when it first reads an object that does
// not begin where the table says ("num gen obj"), and the rebuilt table holds the objects as the
// file stores them: a rebuild met after the document was edited - while it is written, say - loses
// the edits, and the objects added since. Every object's beginning is looked at (its position in
// the file and the few bytes there, not the object itself: cheap for a file of any size), and the
// first that does not match is read, which rebuilds the table before anything is edited. Nothing
// is done for a file MuPDF rebuilt as it opened it (it rebuilds once); objects in object streams
// make MuPDF fail rather than rebuild, and are left alone. 1 done, 0 the cancel flag (may be null)
// was raised, -1 MuPDF ran out of memory. Call inside no fz_try.
int RepairBeforeEditing(fz_context* ctx, pdf_document* doc, const std::atomic<bool>* cancel = nullptr);

// Empty when each of the open document's pages is an object of its own, else the problem ("page 3
// is the object of page 1 again"). A page tree that lists one page object twice is damaged: readers
// refuse it once written, and a tool that edits every page would edit that object once for each
// listing (a file listing one page 100,000 times took hours to stamp). Cheap: one look-up a page.
// Call inside no fz_try.
std::string RepeatedPageObject(fz_context* ctx, pdf_document* doc, const std::atomic<bool>* cancel = nullptr);

// The page count of the PDF at `path` opened with `password`; -1 when it cannot be opened.
int CountPdfPages(const std::string& path, const std::string& password);

// Replaces, in the open document, every object that MuPDF cannot read (one in a damaged object
// stream, say) by null: MuPDF's writer stops at such an object, which no reader can use either. The
// number replaced. For a document whose writing failed.
int NullUnreadableObjects(fz_context* ctx, pdf_document* doc);

// What the tools leave out of the page tree of the PDF at `path` opened with `password`, or find
// through it (a kid that is no page, pages below a node that cannot be read), for the user; empty
// when nothing or when it cannot be opened.
std::string PdfPageTreeNote(const std::string& path, const std::string& password);

// Whether the written PDF at `path` is sound: it reopens with MuPDF (with `password`), has exactly
// `expectedPages` pages (at least one), and every page holds what a reader needs to draw it - the
// page loads, its content streams resolve and decode, and its resources (and those of the forms,
// patterns and Type 3 fonts below them) resolve to objects of the right kind, with form contents
// and font programs decoding and image streams opening (images are not decoded whole). Objects
// shared between pages are checked once. `reason` says what is wrong when not. Every tool checks
// its output this way before it reports success.
// Every page must be an object of its own: a page tree that lists one object twice is refused.
// A raised `cancel` (may be null) stops the check between pages: false with the reason "cancelled".
bool CheckPdfOutput(const std::string& path, int expectedPages, const std::string& password, std::string& reason,
                    const std::atomic<bool>* cancel = nullptr);

// What is wrong with a source PDF, judged as CheckPdfOutput judges an output (every page): the file
// is gone or cannot be read (InputFileFault), cannot be opened as a PDF, or "the file is damaged:
// page 1: the resource /Font /F1 is missing". Empty when the source is sound.
std::string SourcePdfFault(const std::string& sourcePath, const std::string& password);

// The reason for an output that could not be written or failed CheckPdfOutput: the source's fault
// when it has one (what the tool wrote only carried it over), else `outputReason`.
std::string BlameSourceOrOutput(const std::string& sourcePath, const std::string& password,
                                const std::string& outputReason);
