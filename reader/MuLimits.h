// Bounds on the work MuPDF does for one file, so that a hostile or broken PDF costs bounded time and
// memory and a cancel always stops it:
//
// - NewBoundedContext makes a context whose allocator refuses single allocations and process-wide
//   totals above fixed limits: MuPDF then reports a memory error for the object in hand (an image
//   declaring 100000 x 100000 pixels), which the page leaves out, instead of the machine swapping.
// - CountDocumentPages takes the page count from a walk of the page tree (loops and shared subtrees
//   bounded), never from the /Count the file claims, and makes MuPDF's page numbers those pages.
// - CRunBudget carries MuPDF's cookie into every run of page content (interpretation and every
//   replay of a display list). A watchdog thread sets the cookie's abort when the owner's cancel
//   flag is raised, the run's time is up, or the run has gone through too many operations, so that
//   MuPDF stops at its next operation. A run cut short by its time or operations has read part of
//   the page only: the page fails with the reason (Failure), never converted in part. The count of
//   operations is the bound that holds run after run; the time is a safety net set well above what
//   a real page takes on a busy machine.
// - A run of page content that is given the context (BeginRun(ctx)) is also bounded in what MuPDF's
//   interpreter nests and raises, by counts that do not depend on time: the run stops at the
//   first overflow of MuPDF's error stack and when it has raised kRunErrors errors, and the page
//   fails with the reason (StopReason). MuPDF's cookie does not reach there: MuPDF runs a tiling
//   pattern's content and a Type 3 font's glyphs without it, and near the top of its error stack
//   it reads the rest of each content stream as ended, so a page whose pattern paints with itself
//   beside a self-drawing form and a Type 3 glyph that shows itself raises errors for minutes.
//   Such a run is stopped by refusing MuPDF's allocations on the running thread until the run
//   ends: every operation then fails at once, wherever MuPDF is.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace nsMuLimits {

// Largest single allocation MuPDF may make, and the most it may hold in the whole process.
inline constexpr size_t kMaxSingleAllocation = 512u << 20;
inline constexpr size_t kMaxTotalAllocation = size_t{1536} << 20;
// The most pages a document is taken to have; the page-tree walk stops there.
inline constexpr int kMaxPages = 1'000'000;
// Budget of one run of page content.
inline constexpr double kRunSeconds = 60.0;
inline constexpr int kRunOperations = 1'000'000;
// The most errors MuPDF may raise in one run of page content (a content stream gives up after 100
// syntax errors of its own).
inline constexpr int kRunErrors = 10'000;
// The largest page side a PDF can express: 200 inches, times the page's /UserUnit.
inline constexpr float kMaxPageSidePts = 14400.0f;

// Bytes that bounded contexts hold at present, process-wide (for tests and benchmarks).
size_t BoundedBytesInUse();

// A context (with the document handlers registered) whose allocations are bounded as above; null
// when it cannot be made. Dropped with fz_drop_context as usual.
fz_context* NewBoundedContext(size_t storeLimit);

// What the page-tree walk of CountDocumentPages found.
struct CPageTreeNote {
  // MuPDF numbers exactly the pages found, in their order (else the tree was written again; a
  // sound tree that was written again only to be balanced stays regular).
  bool regular = true;
  // Kids of the tree that are no page (a missing object, a number, null, a dictionary of another
  // kind) and were left out.
  int leftOut = 0;
  // Pages found by the objects their /Parent chain names, below a node that cannot be read.
  int recovered = 0;
  // Both for the user ("the page tree lists a missing object (6 0 R) after page 1, which is left
  // out"); empty when nothing was left out or found that way.
  char text[320] = {0};
};

// The number of pages of the document: for a PDF the pages its page tree really holds (a loop in
// the tree is walked once, the walk stops at kMaxPages; a kid that is no page is left out; the
// pages below a node that cannot be read are found by the node their /Parent chain names); for
// other documents MuPDF's count. The walk goes as deep as the tree does. When MuPDF would number
// the pages otherwise (a kid that is no page, a node whose /Count is wrong, a page found by its
// parent), or would read many kids for every page it looks up (a node of more than 128 kids, a tree
// more than 32 levels deep), the page tree of the open document is replaced, in memory, by a
// balanced one that lists exactly these pages (their inherited attributes copied into them), so that
// fz_count_pages, fz_load_page and pdf_lookup_page_obj number pages as this count does, at little
// cost per page, and a document written from it is sound. -1 when MuPDF fails. `note`, when given, says
// what was found. Call inside no fz_try.
int CountDocumentPages(fz_context* ctx, fz_document* doc, CPageTreeNote* note = nullptr);

// Makes `pages` (`count` page dictionaries of `doc`, each with its own inheritable attributes, such
// as resources and boxes, already in it) the document's page tree, in that order: a balanced tree
// of nodes of at most 64 kids, each page's /Parent set to its node. The nodes of the tree it
// replaces are left unreferenced. MuPDF finds every page of it reading a few small kids arrays,
// where inserting pages one by one into one node costs the whole node for each. Throws as MuPDF does.
void SetBalancedPageTree(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count);

// How deep form XObjects may nest inside one another; MuPDF's own walks over a page's resources
// recurse once per level, so deeper chains cost quadratic time before a page has even run.
inline constexpr int kMaxFormNesting = 64;

// Cuts, in the open document in memory only, the forms nested deeper than kMaxFormNesting below
// any page and below its patterns, Type 3 fonts and soft masks (the deepest kept form loses its
// /XObject resources): what lies deeper is left out of the page, the rest stays. For documents that are read, not written back. Call inside no fz_try.
void CapFormNesting(fz_context* ctx, fz_document* doc);

// The largest image side MuPDF loads: an image XObject beyond it (or one whose soft mask or mask is
// beyond it) makes MuPDF give up on the rest of the content stream that draws it.
inline constexpr float kMaxLoadableImageSide = 65536.0f;

// CapFormNesting, and in the same walk replaces, in the open document in memory only, every image
// XObject that MuPDF would refuse to load or that is refused before decoding (ImageDecodeRefused)
// by an empty form: the image alone is left out and the text and drawings after it on the page are
// kept. The walk covers the forms below each page's resources and below those of the page's
// patterns, Type 3 fonts and soft masks, and the same below the appearance streams of the page's
// annotations in every state (/N, /R and /D, and each of their sub-states). The same walk completes
// the /Widths of the simple fonts there whose array gives codes no width or no sane width (a range
// MuPDF ignores, missing entries, negative or huge ones): those codes take the font program's
// widths, so their glyphs stand one after another as in a font with its widths, not on top of one
// another, off the page or backwards. For documents that are read, not written back. Call inside
// no fz_try.
void CapPageResources(fz_context* ctx, fz_document* doc);

// Whether decoding the image XObject (or its soft mask or mask) is refused: a side MuPDF does not
// load (kMaxLoadableImageSide), a JPEG 2000 image whose decoding would take more than
// kMaxImageDecodeBytes (Common/ImageBudget.h; a JP2 file's boxes are followed to its codestream),
// or a header that cannot be read or found. Every reader and tool checks an image with it before
// MuPDF loads it: MuPDF decodes JPEG 2000 when it loads the image, with allocations the bounded
// context does not see.
bool ImageDecodeRefused(fz_context* ctx, pdf_obj* image);

// After MuPDF gave up on the rest of a page's content at an object it could not read: replaces, in
// the open document in memory only, every image XObject below the page's resources and its
// annotations' appearances (as CapPageResources walks them) that is refused or that MuPDF cannot
// load by an empty form, every shading there that MuPDF cannot load (as a shading resource or in a
// shading pattern) by a shading that paints nothing, and every Type 3 font there whose glyphs can
// draw text in the font itself by a copy whose glyphs draw nothing (its text stays). Running the
// page again then leaves out only those objects. The number of objects replaced. For documents
// that are read, not written back. Call inside no fz_try.
int LeaveOutUnreadableObjects(fz_context* ctx, fz_page* page);

// Whether the page's own content streams hold a text object (BT); false when they cannot be read.
// Call inside no fz_try.
bool PageContentShowsText(fz_context* ctx, fz_page* page);

// The page's /UserUnit (1 when it has none or it is not a positive number).
float PageUserUnit(fz_context* ctx, fz_page* page);

class CRunBudget;

// Runs the page into dev under ctm through a display list, each reading of the page and the drawing
// a run of the budget (which may be null): an object that cannot be drawn (an image too large to
// decode) is left out and the rest is drawn; when MuPDF gave up on the page's content at an object
// it could not read, that object is left out (LeaveOutUnreadableObjects) and the page is read again.
// Throws as MuPDF does when not even the list can be made, and draws nothing when memory ran out
// part way through the page (a memory error) or its content went beyond what the interpreter may
// nest or raise (an error with StopReason's text; budget->Bounded() says which); for use inside
// fz_try.
void RunPageThroughList(fz_context* ctx, fz_page* page, fz_device* dev, fz_matrix ctm, CRunBudget* budget);

// The page drawn on white into a new RGB pixmap under ctm, with RunPageThroughList: as
// fz_new_pixmap_from_page with a budget. Throws as MuPDF does; for use inside fz_try.
fz_pixmap* NewPixmapFromPage(fz_context* ctx, fz_page* page, fz_matrix ctm, CRunBudget* budget);

// Why a run stopped early. OutOfTime: the run's time was up; TooLarge: it went through more
// operations than a run may; TooDeep: MuPDF's error stack overflowed (content nested deeper than
// MuPDF can run it: a pattern, form or Type 3 glyph that draws itself); TooManyErrors: MuPDF raised
// kRunErrors errors.
enum class EStop : int { None = 0, Cancelled = 1, OutOfTime = 2, TooLarge = 3, TooDeep = 4, TooManyErrors = 5 };

// What fails a page whose content stopped for `why`, for the user; empty for None and Cancelled.
const char* StopReason(EStop why);

class CRunBudget {
 public:
  // cancel may be null; when it turns true the run is aborted. seconds and operations bound each
  // run started with BeginRun (time counts from BeginRun).
  explicit CRunBudget(const std::atomic<bool>* cancel = nullptr, double seconds = kRunSeconds,
                      int operations = kRunOperations);
  ~CRunBudget();
  CRunBudget(const CRunBudget&) = delete;
  CRunBudget& operator=(const CRunBudget&) = delete;

  // Starts a run: fresh progress and deadline; the cookie to hand to MuPDF. A budget that was
  // cancelled stays aborted. A run that interprets page content (a page run, a Type 3 font loaded)
  // passes the context it runs in: until EndRun, the errors MuPDF raises in it are counted and
  // bound the run as above (the context's error callback is still called).
  fz_cookie* BeginRun(fz_context* ctx = nullptr);
  // Ends the run; why it was stopped (None when it ran to its end within its bounds; a run that went
  // past them is stopped at its end if the watchdog has not stopped it before).
  EStop EndRun();
  fz_cookie* Cookie() { return &m_cookie; }
  // Why the last run was stopped (None when it ran to its end).
  EStop Stopped() const { return static_cast<EStop>(m_stop.load()); }
  bool Cancelled() const { return Stopped() == EStop::Cancelled || (m_pCancel && m_pCancel->load()); }
  // Why the last run given a context (the last that interpreted page content) went beyond what
  // MuPDF's interpreter may nest or raise (TooDeep, TooManyErrors); None when it did not. Runs
  // without a context (replays of a display list) leave it as it is.
  EStop Bounded() const { return static_cast<EStop>(m_bound.load()); }
  // Why a run of this budget read only part of what it ran, for as long as the budget lives: the
  // first run cut by its time or operations (OutOfTime, TooLarge), else the last bound above; None
  // when every run went to its end or was cancelled. What it names fails the page (StopReason).
  EStop Failure() const {
    const EStop bound = Bounded();
    return bound != EStop::None ? bound : static_cast<EStop>(m_cut.load());
  }

  // Called by the watchdog, under its lock: aborts the run when its owner cancelled or its bounds are passed.
  void Check(std::chrono::steady_clock::time_point now);

 private:
  static void OnError(void* user, const char* message);
  void Bound(EStop why);
  void ReleaseContext();

  fz_cookie m_cookie{};
  const std::atomic<bool>* m_pCancel;
  std::chrono::duration<double> m_limit;
  int m_nOperations;
  std::atomic<int64_t> m_deadline{0};  // steady-clock ticks
  std::atomic<int> m_stop{0};
  bool m_bRunning = false;  // guarded by the watchdog's lock
  // The run's context while its errors are counted, and the error callback it had before.
  fz_context* m_pCtx = nullptr;
  fz_error_cb* m_pfnPrevError = nullptr;
  void* m_pPrevErrorUser = nullptr;
  int m_nErrors = 0;
  std::atomic<int> m_bound{0};
  std::atomic<int> m_cut{0};  // the first run cut by its time or operations; kept
  // MuPDF's allocations on the running thread are refused while this is true (see above).
  std::atomic<bool> m_bRefuse{false};
  const std::atomic<bool>* m_pPrevRefuse = nullptr;
};

}  // namespace nsMuLimits
