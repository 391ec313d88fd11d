#include "pdftools/BriskPDFLib.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "reader/MuLimits.h"

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "pdftools/ImageFiles.h"
#include "pdftools/KeptParts.h"
#include "pdftools/PageCopy.h"
#include "pdftools/PageResources.h"
#include "pdftools/PdfPageDocument.h"
#include "pdftools/PdfWriter.h"

namespace {

const char kCreator[] = "BriskPDF 2.1.0";
// Largest page side the image document makes (points); PDF readers handle far less than this.
constexpr double kMaxPageSide = 200000.0;

void QuietMessage(void*, const char*) {}

// A context of its own for one call or one builder; MuPDF's messages are not printed.
fz_context* NewQuietContext() {
  fz_context* ctx = nsMuLimits::NewBoundedContext(FZ_STORE_DEFAULT);
  if (ctx) {
    fz_set_warning_callback(ctx, QuietMessage, nullptr);
    fz_set_error_callback(ctx, QuietMessage, nullptr);
  }
  return ctx;
}

std::string Utf8Path(const std::wstring& path) {
  std::string out;
  if (!WStringToUtf8(path, out)) out.clear();
  return out;
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

thread_local std::string t_lastError;

bool Fail(const std::string& reason) {
  t_lastError = reason;
  return false;
}

// Writes a file through `write(tempPath)`, which must create the file itself (exclusively): the
// temporary name is a fresh hidden name beside `path`; `check(tempPath)` then judges the result, and
// only a good file is moved to `path`, never replacing anything there. A write that failed because
// `cancel` (may be null) was raised fails with the reason "cancelled".
template <class Write, class Check>
bool WriteBeside(const std::string& path, Write&& write, Check&& check, const std::atomic<bool>* cancel = nullptr) {
  if (path.empty() || path.back() == '/') return Fail("no output name");
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  const size_t dot = path.rfind('.');
  const std::string ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? path.substr(dot) : "";
  std::string temp;
  bool begun = false, written = false;
  {
    // The file is written whole before a signal's clean-up (which then removes it), or not begun.
    const COutputWriteScope scope;
    if (scope.open()) {
      begun = true;
      temp = MakeOutputTempPath(folder, ext);
      written = !temp.empty() && write(temp.c_str());
    }
  }
  if (!begun) return Fail(kClosingDownReason);
  if (temp.empty()) return Fail("the output folder cannot be written");
  if (!written) {
    ::unlink(temp.c_str());
    return Fail(CancelRaised(cancel) ? std::string(kCancelledReason) : "the output could not be written in " + folder);
  }
  if (!check(temp)) {
    ::unlink(temp.c_str());
    return false;
  }
  if (!RenameNoReplace(temp, path)) {
    ::unlink(temp.c_str());
    return Fail("the output name is taken or cannot be made: " + path);
  }
  return true;
}

template <class Write>
bool WriteBeside(const std::string& path, Write&& write) {
  return WriteBeside(path, std::forward<Write>(write), [](const std::string&) { return true; });
}

// A check that the written PDF reopens with `pages` pages, every one sound; a PDF made from the
// file `source` that fails it fails with the source's own fault when it has one. A raised `cancel`
// stops the check ("cancelled").
auto PdfHasPages(int pages, const std::string& source = std::string(), const std::string& password = std::string(),
                 const std::atomic<bool>* cancel = nullptr) {
  return [pages, source, password, cancel](const std::string& temp) {
    std::string reason;
    if (CheckPdfOutput(temp, pages, std::string(), reason, cancel)) return true;
    if (CancelRaised(cancel)) return Fail(kCancelledReason);
    return Fail(source.empty() ? reason : BlameSourceOrOutput(source, password, reason));
  };
}

// ---- MuPDF steps (no C++ objects with destructors live across their try blocks) -----------------

// 1 opened (and unlocked), 0 wrong or missing password, -1 unreadable. *out null unless opened.
int OpenUnlocked(fz_context* ctx, const char* path, const char* password, pdf_document** out) {
  pdf_document* volatile doc = nullptr;
  volatile int result = -1;
  fz_try(ctx) {
    doc = OpenPdfFile(ctx, path);
    result = pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, password) ? 0 : 1;
  }
  fz_catch(ctx) result = -1;
  if (result != 1) {
    pdf_drop_document(ctx, doc);
    doc = nullptr;
  }
  *out = doc;
  return result;
}

// The pages of the document (-1 when there is no page tree); `tree` (may be null) gets what the walk
// of the page tree noted.
int CountPages(fz_context* ctx, pdf_document* doc, nsMuLimits::CPageTreeNote* tree = nullptr) {
  volatile int count = -1;
  fz_try(ctx) count = nsMuLimits::CountDocumentPages(ctx, &doc->super, tree);
  fz_catch(ctx) count = -1;
  return count;
}

// 1 opened (and unlocked), 0 wrong or missing password, -1 unreadable (a document without pages,
// as MuPDF's repair makes of most broken files, counts as unreadable), -2 cancelled (`cancel` may
// be null). A damaged cross-reference table is rebuilt before the pages are counted
// (RepairBeforeEditing): what is copied or written from the document never comes from two tables.
// `pageCount` gets the pages, `tree` what the walk of the page tree noted.
int OpenPdf(fz_context* ctx, const char* path, const char* password, pdf_document** out, int* pageCount,
            nsMuLimits::CPageTreeNote* tree, const std::atomic<bool>* cancel) {
  pdf_document* doc = nullptr;
  int count = 0;
  int result = OpenUnlocked(ctx, path, password, &doc);
  if (result == 1) {
    const int read = RepairBeforeEditing(ctx, doc, cancel);
    if (read <= 0) result = read == 0 ? -2 : -1;
  }
  if (result == 1) {
    count = CountPages(ctx, doc, tree);
    if (count <= 0) result = -1;
  }
  if (result != 1) {
    pdf_drop_document(ctx, doc);
    doc = nullptr;
    count = std::max(count, 0);
  }
  *out = doc;
  *pageCount = count;
  return result;
}

// OpenPdf with the reason of a failure in t_lastError.
bool OpenOrFail(fz_context* ctx, const std::string& path, const std::string& password, pdf_document** out,
                int* pageCount, const std::atomic<bool>* cancel = nullptr) {
  nsMuLimits::CPageTreeNote tree;
  const int result = OpenPdf(ctx, path.c_str(), password.c_str(), out, pageCount, &tree, cancel);
  if (result == 1) return true;
  if (result == -2) return Fail(kCancelledReason);
  const std::string fault = InputFileFault(path);
  if (!fault.empty()) return Fail(fault);
  if (result == 0) return Fail(password.empty() ? "the file needs a password" : "the password does not open the file");
  if (tree.text[0]) return Fail(std::string("the file has no page that can be read: ") + tree.text);
  return Fail("the file cannot be read as a PDF or has no page");
}

pdf_document* CreatePdf(fz_context* ctx) {
  pdf_document* volatile doc = nullptr;
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    // A new document has no information dictionary yet.
    pdf_obj* info = pdf_add_new_dict(ctx, doc, 1);
    pdf_dict_put_text_string(ctx, info, PDF_NAME(Creator), kCreator);
    pdf_dict_put_drop(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info), info);
  }
  fz_catch(ctx) {
    pdf_drop_document(ctx, doc);
    doc = nullptr;
  }
  return doc;
}

// Makes the page tree of `dst` its first `before` pages followed by the copies `nums` (object
// numbers), as one balanced tree. Throws as MuPDF does.
void AppendCopies(fz_context* ctx, pdf_document* dst, int before, const int* nums, int count) {
  const int total = before + count;
  pdf_obj** all = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(std::max(total, 1)), sizeof(pdf_obj*)));
  fz_try(ctx) {
    for (int i = 0; i < before; ++i) all[i] = pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, dst, i));
    for (int i = 0; i < count; ++i) all[before + i] = pdf_new_indirect(ctx, dst, nums[i], 0);
    nsMuLimits::SetBalancedPageTree(ctx, dst, all, total);
  }
  fz_always(ctx) {
    for (int i = 0; i < total; ++i) pdf_drop_obj(ctx, all[i]);
    fz_free(ctx, all);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Whether the pages (numbered from 1) are every page of `src`, each at least once.
bool EveryPage(fz_context* ctx, pdf_document* src, const int* pages, int count) {
  unsigned char* volatile listed = nullptr;
  volatile int total = 0, distinct = -1;
  fz_try(ctx) {
    total = pdf_count_pages(ctx, src);
    if (total > 0 && count >= total) {
      listed = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(total), 1));
      distinct = 0;
      for (int i = 0; i < count; ++i)
        if (pages[i] >= 1 && pages[i] <= total && !listed[pages[i] - 1]) {
          listed[pages[i] - 1] = 1;
          distinct = distinct + 1;
        }
    }
  }
  fz_always(ctx) fz_free(ctx, listed);
  fz_catch(ctx) distinct = -1;
  return distinct == total;
}

// Appends the pages (numbered from 1) of `src` to `dst`, with their annotations (PageCopy.h) and
// the layers they name (KeptParts.h: joined to those of `dst`). The copies join the page tree only
// when all of them and their annotations are made, so on failure `dst` lists the pages it had. A
// raised `cancel` (may be null) stops it between pages.
bool GraftOnce(fz_context* ctx, pdf_document* dst, pdf_document* src, const int* pages, int count,
               const std::atomic<bool>* cancel) {
  const int before = CountPages(ctx, dst);
  if (before < 0) return false;
  const bool everyPage = EveryPage(ctx, src, pages, count);
  pdf_graft_map* volatile map = nullptr;
  pdf_obj** volatile srcPages = nullptr;
  int* volatile dstNums = nullptr;
  pdf_obj* volatile layers = nullptr;
  pdf_obj* volatile copied = nullptr;
  pdf_obj* volatile merged = nullptr;
  volatile bool ok = false;
  fz_try(ctx) {
    map = pdf_new_graft_map(ctx, dst);
    srcPages = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(std::max(count, 1)), sizeof(pdf_obj*)));
    dstNums = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(std::max(count, 1)), sizeof(int)));
    for (int i = 0; i < count; ++i) {
      if (CancelRaised(cancel)) fz_throw(ctx, FZ_ERROR_ABORT, "cancelled");
      srcPages[i] = CopyPageObject(ctx, map, dst, src, pages[i] - 1, &dstNums[i]);
    }
    CopyPageAnnotations(ctx, map, dst, src, srcPages, dstNums, count);
    // A hidden layer stays hidden: the groups the pages draw in come with the states they had.
    layers = KeptOptionalContent(ctx, src, srcPages, count, everyPage);
    if (layers) {
      copied = pdf_graft_mapped_object(ctx, map, layers);
      merged = MergedOptionalContent(ctx, dst, copied);
    }
    AppendCopies(ctx, dst, before, dstNums, count);
    if (merged) pdf_dict_put(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, dst), PDF_NAME(Root)), PDF_NAME(OCProperties), merged);
    ok = true;
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, merged);
    pdf_drop_obj(ctx, copied);
    pdf_drop_obj(ctx, layers);
    pdf_drop_graft_map(ctx, map);
    fz_free(ctx, srcPages);
    fz_free(ctx, dstNums);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// ---- References a page cannot copy ---------------------------------------------------------------

constexpr int kMaxCopyDepth = 64;
constexpr long long kMaxCopyVisits = 4'000'000;

struct MissingWalk {
  unsigned char* seen = nullptr;  // by object number
  int length = 0;
  long long visits = 0;
  int replaced = 0;
};

// The object `num`, or null with *unreadable set when MuPDF cannot read it.
pdf_obj* LoadOrNull(fz_context* ctx, pdf_document* doc, int num, bool* unreadable) {
  pdf_obj* volatile obj = nullptr;
  *unreadable = false;
  fz_try(ctx) obj = pdf_load_object(ctx, doc, num);
  fz_catch(ctx) *unreadable = true;
  return obj;
}

void NullMissingIn(fz_context* ctx, pdf_document* doc, pdf_obj* obj, MissingWalk* w, int depth);

// Whether the entry `value` refers to an object that cannot be read (it is then to be made null);
// what it refers to is walked once.
bool RefersToMissing(fz_context* ctx, pdf_document* doc, pdf_obj* value, MissingWalk* w, int depth) {
  if (!pdf_is_indirect(ctx, value)) {
    NullMissingIn(ctx, doc, value, w, depth + 1);
    return false;
  }
  const int num = pdf_to_num(ctx, value);
  if (num <= 0 || num >= w->length) return true;
  if (w->seen[num]) return false;
  w->seen[num] = 1;
  bool unreadable = false;
  pdf_obj* target = LoadOrNull(ctx, doc, num, &unreadable);
  if (unreadable) return true;
  fz_try(ctx) NullMissingIn(ctx, doc, target, w, depth + 1);
  fz_always(ctx) pdf_drop_obj(ctx, target);
  fz_catch(ctx) fz_rethrow(ctx);
  return false;
}

// Makes null, in `obj` and below it, every reference to an object that cannot be read (the page
// tree above it, /Parent and /P, is not walked).
void NullMissingIn(fz_context* ctx, pdf_document* doc, pdf_obj* obj, MissingWalk* w, int depth) {
  if (depth > kMaxCopyDepth || ++w->visits > kMaxCopyVisits) return;
  if (pdf_is_dict(ctx, obj)) {
    for (int i = 0, n = pdf_dict_len(ctx, obj); i < n; ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, obj, i);
      if (pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(P))) continue;
      if (RefersToMissing(ctx, doc, pdf_dict_get_val(ctx, obj, i), w, depth)) {
        pdf_dict_put(ctx, obj, key, PDF_NULL);
        ++w->replaced;
      }
    }
  } else if (pdf_is_array(ctx, obj)) {
    for (int i = 0, n = pdf_array_len(ctx, obj); i < n; ++i)
      if (RefersToMissing(ctx, doc, pdf_array_get(ctx, obj, i), w, depth)) {
        pdf_array_put(ctx, obj, i, PDF_NULL);
        ++w->replaced;
      }
  }
}

// Makes null, in the open document, the references below page `index` (its content, resources,
// boxes) to objects that cannot be read; how many.
int NullMissingBelowPage(fz_context* ctx, pdf_document* doc, int index) {
  MissingWalk w;
  fz_try(ctx) {
    w.length = pdf_xref_len(ctx, doc);
    w.seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(w.length) + 1, 1));
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    pdf_flatten_inheritable_page_items(ctx, page);
    NullMissingIn(ctx, doc, page, &w, 0);
  }
  fz_always(ctx) fz_free(ctx, w.seen);
  fz_catch(ctx) {}
  return w.replaced;
}

// GraftOnce. A reference below a page to an object that cannot be read (beyond the cross-reference
// table, in a damaged object stream) stops MuPDF's copy, while the page tools write such a reference
// as it is and readers take it as null: the pages are then copied once more with those references
// made null in the source (which is only read).
bool GraftPages(fz_context* ctx, pdf_document* dst, pdf_document* src, const int* pages, int count,
                const std::atomic<bool>* cancel = nullptr) {
  if (GraftOnce(ctx, dst, src, pages, count, cancel)) return true;
  if (CancelRaised(cancel)) return false;
  int replaced = 0;
  for (int i = 0; i < count; ++i) replaced += NullMissingBelowPage(ctx, src, pages[i] - 1);
  return replaced > 0 && GraftOnce(ctx, dst, src, pages, count, cancel);
}

// Gives the pages (numbered from 1) of `src` that are about to be copied resources holding only what
// they draw (PageResources.h), so that what they share with pages left out stays behind.
bool PruneResourcesOf(fz_context* ctx, pdf_document* src, const int* pages, int count,
                      const std::atomic<bool>* cancel) {
  pdf_obj** volatile objs = nullptr;
  volatile bool ok = false;
  fz_try(ctx) {
    objs = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(std::max(count, 1)), sizeof(pdf_obj*)));
    for (int i = 0; i < count; ++i) objs[i] = pdf_lookup_page_obj(ctx, src, pages[i] - 1);
    PruneUnusedResources(ctx, src, objs, count, cancel);
    ok = true;
  }
  fz_always(ctx) fz_free(ctx, objs);
  fz_catch(ctx) ok = false;
  return ok;
}

// PruneResourcesOf with the reason of a failure in t_lastError.
bool PruneOrFail(fz_context* ctx, pdf_document* src, const std::vector<int>& pages, const std::string& source,
                 const std::string& password, const std::atomic<bool>* cancel) {
  if (PruneResourcesOf(ctx, src, pages.data(), static_cast<int>(pages.size()), cancel)) return true;
  return Fail(CancelRaised(cancel) ? std::string(kCancelledReason)
                                   : BlameSourceOrOutput(source, password, "the resources of the pages cannot be read"));
}

bool SavePdf(fz_context* ctx, pdf_document* doc, const char* path, const std::atomic<bool>* cancel) {
  pdf_write_options opts = pdf_default_write_options;
  opts.do_garbage = 1;
  opts.do_compress = 1;
  opts.do_encrypt = PDF_ENCRYPT_NONE;
  return WritePdfToPath(ctx, doc, path, opts, cancel);
}

// Saves without encryption, keeping the objects as they are (no garbage collection).
bool SaveUnlocked(fz_context* ctx, pdf_document* doc, const char* path, const std::atomic<bool>* cancel) {
  pdf_write_options opts = pdf_default_write_options;
  opts.do_encrypt = PDF_ENCRYPT_NONE;
  return WritePdfToPath(ctx, doc, path, opts, cancel);
}

// `source` (with its password): the file the pages come from, judged when the output fails.
bool SaveDocumentTo(fz_context* ctx, pdf_document* doc, const std::string& path,
                    const std::string& source = std::string(), const std::string& password = std::string(),
                    const std::atomic<bool>* cancel = nullptr) {
  const int pages = CountPages(ctx, doc);
  if (pages <= 0) return Fail("the document to write has no page");
  return WriteBeside(path, [&](const char* temp) { return SavePdf(ctx, doc, temp, cancel); },
                     PdfHasPages(pages, source, password, cancel), cancel);
}

// 1 loaded with MuPDF's resolution, -1 unreadable. `data` holds the file's bytes as
// ReadImageForDecoding gives them (a GIF cut after its first frame); they are copied.
int LoadImage(fz_context* ctx, const std::string& data, fz_image** out, int* xres, int* yres) {
  fz_image* volatile image = nullptr;
  fz_buffer* volatile buffer = nullptr;
  volatile int result = -1;
  fz_var(buffer);
  fz_try(ctx) {
    buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    image = fz_new_image_from_buffer(ctx, buffer);
    int x = 72, y = 72;
    fz_image_resolution(image, &x, &y);
    *xres = x;
    *yres = y;
    result = 1;
  }
  fz_always(ctx) fz_drop_buffer(ctx, buffer);
  fz_catch(ctx) {
    fz_drop_image(ctx, image);
    image = nullptr;
    result = -1;
  }
  *out = image;
  return result;
}

// Adds one page showing the image, `iw` x `ih` points large. The page is pageW x pageH points,
// or, when both are 0, the image's size with x and y on both sides. 1 added, 0 no room, -1 MuPDF
// failure.
int AddImagePage(fz_context* ctx, pdf_document* doc, fz_image* image, double iw, double ih, unsigned pageW,
                 unsigned pageH, unsigned x, unsigned y) {
  fz_buffer* volatile contents = nullptr;
  pdf_obj* volatile resources = nullptr;
  volatile int result = -1;
  fz_try(ctx) {
    double w, h;
    if (pageW == 0 && pageH == 0) {
      w = iw + 2.0 * x;
      h = ih + 2.0 * y;
    } else {
      w = pageW;
      h = pageH;
    }
    // Room for the image inside the offsets on both sides; a larger image is scaled down to it.
    const double roomW = w - 2.0 * x, roomH = h - 2.0 * y;
    if (iw <= 0 || ih <= 0 || roomW < 1 || roomH < 1 || w > kMaxPageSide || h > kMaxPageSide) {
      result = 0;
    } else {
      const double s = std::min({1.0, roomW / iw, roomH / ih});
      const double dw = iw * s, dh = ih * s;
      pdf_obj* ref = pdf_add_image(ctx, doc, image);
      resources = pdf_new_dict(ctx, doc, 1);
      pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
      pdf_dict_puts_drop(ctx, xobjects, "Im0", ref);
      contents = fz_new_buffer(ctx, 128);
      // PDF space has its origin at the bottom left: the image's top lies y points below the top.
      fz_append_printf(ctx, contents, "q %g 0 0 %g %g %g cm /Im0 Do Q\n", dw, dh, static_cast<double>(x),
                       h - y - dh);
      pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0,
                                   resources, contents);
      pdf_insert_page(ctx, doc, -1, page);
      pdf_drop_obj(ctx, page);
      result = 1;
    }
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, contents);
    pdf_drop_obj(ctx, resources);
  }
  fz_catch(ctx) result = -1;
  return result;
}

// ---- The builder in progress ---------------------------------------------------------------------

enum { kBuildNone = 0, kBuildMerge = 1, kBuildImages = 2 };

struct CBuilder {
  fz_context* ctx = nullptr;
  pdf_document* doc = nullptr;
  int kind = kBuildNone;
  bool failed = false;
  unsigned pageWidth = 0;
  unsigned pageHeight = 0;
  // The merge's form: the top-level field names so far and how many fields they are.
  std::unordered_set<std::string> fieldNames;
  int fieldsNamed = 0;

  void Drop() {
    if (ctx) {
      pdf_drop_document(ctx, doc);
      fz_drop_context(ctx);
    }
    ctx = nullptr;
    doc = nullptr;
    kind = kBuildNone;
    failed = false;
    pageWidth = pageHeight = 0;
    fieldNames.clear();
    fieldsNamed = 0;
  }
  bool Start(int newKind) {
    Drop();
    ctx = NewQuietContext();
    if (!ctx) return false;
    doc = CreatePdf(ctx);
    if (!doc) {
      Drop();
      return false;
    }
    kind = newKind;
    return true;
  }
  // Writes the document when it has pages and nothing failed; closes it in every case.
  bool End(const std::wstring& outputPath, const std::atomic<bool>* cancel) {
    bool ok = !failed && doc && CountPages(ctx, doc) > 0;
    const std::string path = Utf8Path(outputPath);
    ok = ok && !path.empty() && SaveDocumentTo(ctx, doc, path, std::string(), std::string(), cancel);
    Drop();
    return ok;
  }
  ~CBuilder() { Drop(); }
};

std::mutex g_builderLock;
CBuilder g_builder;

// ---- Page lists ----------------------------------------------------------------------------------

// The number of a page-list item: digits only, saturating far above any page count so that a long
// digit string never wraps into range; "N"/"n" is the last page; anything else gives -1.
long ParseItemNumber(const std::string& text, int pageCount) {
  if (text == "N" || text == "n") return pageCount;
  if (text.empty()) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = std::min<long>(value * 10 + (c - '0'), INT_MAX);
  }
  return value;
}

// ---- Image extraction ----------------------------------------------------------------------------

struct CExtractState {
  const std::atomic<bool>* cancel = nullptr;  // looked at before each image
  std::set<int> seen;            // object numbers of images already written
  std::set<int> visitedForms;    // object numbers of forms already walked
  std::string folder;
  int page = 0;
  int orderOnPage = 0;
  bool failed = false;
  std::string reason;            // why the first image that failed was not written
  int written = 0;
};

std::string ImageFileName(const CExtractState& state, const char* ext) {
  return state.folder + "/image-" + std::to_string(state.page) + "-" + std::to_string(state.orderOnPage) + "." + ext;
}

// What one image becomes: 1 the stored JPEG, 2 the stored JPEG 2000, 3 a PNG (in `pix`), 0 nothing
// (too large), -1 nothing (MuPDF cannot load it), -2 nothing (refused before decoding: its header
// cannot be read or its decoding would pass the budget). `data` gets the stored bytes for 1 and 2
// (owned by the caller).
int PrepareImage(fz_context* ctx, pdf_document* doc, pdf_obj* obj, fz_buffer** data, fz_pixmap** pix) {
  fz_image* volatile image = nullptr;
  fz_pixmap* volatile raw = nullptr;
  fz_pixmap* volatile converted = nullptr;
  volatile int result = -1;
  *data = nullptr;
  *pix = nullptr;
  if (nsMuLimits::ImageDecodeRefused(ctx, obj)) return -2;
  fz_try(ctx) {
    image = pdf_load_image(ctx, doc, obj);
    fz_compressed_buffer* cbuf = fz_compressed_image_buffer(ctx, image);
    const int n = image->n;
    const bool plainDecode = !image->imagemask && !image->use_decode;
    if (cbuf && cbuf->buffer && plainDecode && cbuf->params.type == FZ_IMAGE_JPEG && (n == 1 || n == 3)) {
      *data = fz_keep_buffer(ctx, cbuf->buffer);
      result = 1;
    } else if (cbuf && cbuf->buffer && plainDecode && cbuf->params.type == FZ_IMAGE_JPX) {
      *data = fz_keep_buffer(ctx, cbuf->buffer);
      result = 2;
    } else if (static_cast<long long>(image->w) * image->h > kMaxDecodedPixels) {
      result = 0;
    } else {
      raw = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
      fz_colorspace* cs = fz_pixmap_colorspace(ctx, raw);
      if (!cs) {
        // A stencil mask: painted samples (alpha 255) become black on white.
        const int w = fz_pixmap_width(ctx, raw), h = fz_pixmap_height(ctx, raw);
        converted = fz_new_pixmap(ctx, fz_device_gray(ctx), w, h, nullptr, 0);
        const unsigned char* src = fz_pixmap_samples(ctx, raw);
        unsigned char* dst = fz_pixmap_samples(ctx, converted);
        const ptrdiff_t srcStride = fz_pixmap_stride(ctx, raw), dstStride = fz_pixmap_stride(ctx, converted);
        for (int r = 0; r < h; ++r)
          for (int c = 0; c < w; ++c) dst[r * dstStride + c] = static_cast<unsigned char>(255 - src[r * srcStride + c]);
      } else if (fz_colorspace_is_gray(ctx, cs) || fz_colorspace_is_rgb(ctx, cs)) {
        converted = fz_keep_pixmap(ctx, raw);
      } else {
        converted = fz_convert_pixmap(ctx, raw, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
      }
      *pix = fz_keep_pixmap(ctx, converted);
      result = 3;
    }
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, converted);
    fz_drop_pixmap(ctx, raw);
    fz_drop_image(ctx, image);
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, *data);
    *data = nullptr;
    fz_drop_pixmap(ctx, *pix);
    *pix = nullptr;
    result = -1;
  }
  return result;
}

fz_buffer* PngBuffer(fz_context* ctx, fz_pixmap* pix) {
  fz_buffer* volatile png = nullptr;
  fz_try(ctx) png = fz_new_buffer_from_pixmap_as_png(ctx, pix, fz_default_color_params);
  fz_catch(ctx) png = nullptr;
  return png;
}

// The pixmap as a PNG file at `path`, written by the file helpers (a full folder is noted as such).
bool SavePng(fz_context* ctx, fz_pixmap* pix, const char* path) {
  fz_buffer* png = PngBuffer(ctx, pix);
  unsigned char* data = nullptr;
  const size_t size = png ? fz_buffer_storage(ctx, png, &data) : 0;
  const bool ok = png && WriteBytesFile(std::string(path), data, size);
  fz_drop_buffer(ctx, png);
  return ok;
}

bool BufferBytes(fz_context* ctx, fz_buffer* buffer, std::string& out) {
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, buffer, &data);
  try {
    out.assign(reinterpret_cast<const char*>(data), size);
  } catch (...) {
    return false;
  }
  return true;
}

// Writes the image named `name` in the page's resources; a failure is recorded with its reason:
// the image's own fault (it cannot be read, it is too large) or the writing's.
void WriteOneImage(fz_context* ctx, pdf_document* doc, pdf_obj* obj, const std::string& name, CExtractState& state) {
  fz_buffer* data = nullptr;
  fz_pixmap* pix = nullptr;
  const int kind = PrepareImage(ctx, doc, obj, &data, &pix);
  ++state.orderOnPage;
  bool ok = false;
  std::string reason;
  const std::string image = "page " + std::to_string(state.page) + ": the image /" + name;
  if (kind == 1 || kind == 2) {
    std::string bytes;
    const COutputWriteScope scope;  // no file is made once a signal's clean-up has begun
    ok = scope.open() && BufferBytes(ctx, data, bytes) &&
         WriteBytesFile(ImageFileName(state, kind == 1 ? "jpg" : "jp2"), bytes.data(), bytes.size());
    if (!ok) reason = scope.open() ? "the output could not be written in " + state.folder : kClosingDownReason;
  } else if (kind == 3) {
    ok = WriteBeside(ImageFileName(state, "png"), [&](const char* temp) { return SavePng(ctx, pix, temp); });
    if (!ok) reason = t_lastError;
  } else {
    reason = kind == 0    ? image + " is too large"
             : kind == -2 ? image + " cannot be read"
                          : "the file is damaged: " + image + " cannot be read";
  }
  fz_drop_buffer(ctx, data);
  fz_drop_pixmap(ctx, pix);
  if (ok) {
    ++state.written;
  } else if (!state.failed) {
    state.failed = true;
    state.reason = reason;
  }
}

// The entries of a resource dictionary's XObject dictionary: images (with their object numbers;
// direct objects get 0) and forms to walk. False when the dictionary cannot be read.
struct CXObjectRef {
  pdf_obj* obj;
  int num;
  bool isImage;
  const char* name;  // its key in the dictionary (owned by the document)
};

bool ListXObjects(fz_context* ctx, pdf_obj* resources, CXObjectRef* out, int capacity, int* count) {
  volatile bool ok = false;
  volatile int n = 0;
  fz_try(ctx) {
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int len = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < len && n < capacity; ++i) {
      pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
      if (!pdf_is_dict(ctx, x)) continue;
      pdf_obj* subtype = pdf_dict_get(ctx, x, PDF_NAME(Subtype));
      const bool image = pdf_name_eq(ctx, subtype, PDF_NAME(Image));
      const bool form = pdf_name_eq(ctx, subtype, PDF_NAME(Form));
      if (!image && !form) continue;
      out[n].obj = x;
      out[n].num = pdf_to_num(ctx, x);
      out[n].isImage = image;
      out[n].name = pdf_to_name(ctx, pdf_dict_get_key(ctx, xobjects, i));
      n = n + 1;
    }
    ok = true;
  }
  fz_catch(ctx) ok = false;
  *count = n;
  return ok;
}

// False when the page cannot be found; `res` may be null for a page without resources.
bool PageResources(fz_context* ctx, pdf_document* doc, int index, pdf_obj** res) {
  pdf_obj* volatile found = nullptr;
  volatile bool ok = false;
  fz_try(ctx) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    found = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    ok = true;
  }
  fz_catch(ctx) ok = false;
  *res = found;
  return ok;
}

pdf_obj* FormResources(fz_context* ctx, pdf_obj* form) {
  pdf_obj* volatile res = nullptr;
  fz_try(ctx) res = pdf_dict_get(ctx, form, PDF_NAME(Resources));
  fz_catch(ctx) res = nullptr;
  return res;
}

constexpr int kMaxXObjectsPerDict = 100000;
constexpr int kMaxFormDepth = 32;

void WalkResources(fz_context* ctx, pdf_document* doc, pdf_obj* resources, CExtractState& state, int depth) {
  if (!resources || depth > kMaxFormDepth) return;
  std::vector<CXObjectRef> refs(256);
  int count = 0;
  while (true) {
    if (!ListXObjects(ctx, resources, refs.data(), static_cast<int>(refs.size()), &count)) {
      if (!state.failed) state.reason = "the file is damaged: page " + std::to_string(state.page) + ": its images cannot be listed";
      state.failed = true;
      return;
    }
    if (count < static_cast<int>(refs.size()) || refs.size() >= static_cast<size_t>(kMaxXObjectsPerDict)) break;
    refs.resize(refs.size() * 4);
  }
  for (int i = 0; i < count; ++i) {
    if (CancelRaised(state.cancel)) {
      // The images written so far go with the folder; nothing further is read.
      state.failed = true;
      state.reason = kCancelledReason;
      return;
    }
    const CXObjectRef& ref = refs[i];
    if (ref.isImage) {
      if (ref.num > 0 && !state.seen.insert(ref.num).second) continue;
      WriteOneImage(ctx, doc, ref.obj, ref.name, state);
    } else {
      if (ref.num > 0 && !state.visitedForms.insert(ref.num).second) continue;
      WalkResources(ctx, doc, FormResources(ctx, ref.obj), state, depth + 1);
    }
  }
}

// One split output: the pages of `src` (from 1) as a new document written to `path`.
bool WritePagesAsPdf(fz_context* ctx, pdf_document* src, const std::vector<int>& pages, const std::string& path,
                     const std::string& source, const std::string& password, const std::atomic<bool>* cancel) {
  pdf_document* doc = CreatePdf(ctx);
  if (!doc) return Fail("MuPDF could not start");
  bool ok = (GraftPages(ctx, doc, src, pages.data(), static_cast<int>(pages.size()), cancel) ||
             Fail(CancelRaised(cancel) ? std::string(kCancelledReason)
                                       : BlameSourceOrOutput(source, password, "the pages of the file cannot be copied"))) &&
            SaveDocumentTo(ctx, doc, path, source, password, cancel);
  pdf_drop_document(ctx, doc);
  return ok;
}

std::string FileBaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

// ---- Page lists ----------------------------------------------------------------------------------

std::vector<int> ParsePageList(const std::string& pageList, int pageCount) {
  std::vector<int> pages;
  if (pageCount <= 0) return pages;
  std::string text;
  for (char c : pageList)
    if (c != ' ' && c != '\t') text.push_back(c);
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (text.empty() || lower == "all") {
    for (int p = 1; p <= pageCount; ++p) pages.push_back(p);
    return pages;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(start, comma - start);
    start = comma + 1;
    const size_t dash = item.find('-');
    if (dash == std::string::npos) {
      const long p = ParseItemNumber(item, pageCount);
      if (p >= 1 && p <= pageCount) pages.push_back(static_cast<int>(p));
      continue;
    }
    const long a = ParseItemNumber(item.substr(0, dash), pageCount);
    const long b = ParseItemNumber(item.substr(dash + 1), pageCount);
    if (a < 1 || b < 1) continue;
    if (a <= b) {
      for (long p = a; p <= std::min<long>(b, pageCount); ++p) pages.push_back(static_cast<int>(p));
    } else {
      for (long p = std::min<long>(a, pageCount); p >= b; --p) pages.push_back(static_cast<int>(p));
    }
  }
  return pages;
}

std::vector<int> SplitMethodPages(unsigned method, const std::string& pageList, int pageCount) {
  std::vector<int> pages;
  switch (method) {
    case kSplitOddPages:
      for (int p = 1; p <= pageCount; p += 2) pages.push_back(p);
      break;
    case kSplitEvenPages:
      for (int p = 2; p <= pageCount; p += 2) pages.push_back(p);
      break;
    case kSplitListedPages:
      pages = ParsePageList(pageList, pageCount);
      break;
    default:
      break;
  }
  return pages;
}

// ---- Merging -------------------------------------------------------------------------------------

bool StartMergeFile() {
  std::lock_guard<std::mutex> guard(g_builderLock);
  return g_builder.Start(kBuildMerge);
}

bool AddPDFFile(const std::wstring& path, const std::string& pages, const std::atomic<bool>* cancel) {
  t_lastError.clear();
  std::lock_guard<std::mutex> guard(g_builderLock);
  if (g_builder.kind != kBuildMerge) return Fail("no merge was started");
  const std::string file = Utf8Path(path);
  fz_context* ctx = g_builder.ctx;
  pdf_document* src = nullptr;
  int pageCount = 0;
  bool ok = file.empty() ? Fail("the file name is not text") : OpenOrFail(ctx, file, "", &src, &pageCount);
  if (ok) {
    const std::vector<int> selected = ParsePageList(pages, pageCount);
    // Pages left out of the merge leave what they share with the pages taken behind.
    const bool leavesOut = std::set<int>(selected.begin(), selected.end()).size() < static_cast<size_t>(pageCount);
    if (selected.empty())
      ok = Fail("the file has none of the pages asked for");
    else if (leavesOut)
      ok = PruneOrFail(ctx, src, selected, file, "", cancel);
    ok = ok && (GraftPages(ctx, g_builder.doc, src, selected.data(), static_cast<int>(selected.size()), cancel) ||
                Fail(CancelRaised(cancel) ? std::string(kCancelledReason)
                                          : BlameSourceOrOutput(file, "", "the pages of the file cannot be copied")));
  }
  if (ok) {
    // Each file's form keeps fields of its own: a viewer fills fields of one name together.
    RenameCopiedFields(ctx, g_builder.doc, g_builder.fieldsNamed, g_builder.fieldNames);
    g_builder.fieldsNamed = std::max(FormFieldCount(ctx, g_builder.doc), 0);
  }
  pdf_drop_document(ctx, src);
  if (!ok) g_builder.failed = true;
  return ok;
}

bool EndMergeFile(const std::wstring& outputPath, const std::atomic<bool>* cancel) {
  std::lock_guard<std::mutex> guard(g_builderLock);
  if (g_builder.kind != kBuildMerge) return false;
  return g_builder.End(outputPath, cancel);
}

void CancelCreate() {
  std::lock_guard<std::mutex> guard(g_builderLock);
  g_builder.Drop();
}

// ---- A PDF made of images ------------------------------------------------------------------------

bool StartCreateFromImage(unsigned pageWidth, unsigned pageHeight) {
  std::lock_guard<std::mutex> guard(g_builderLock);
  if (!g_builder.Start(kBuildImages)) return false;
  g_builder.pageWidth = pageWidth;
  g_builder.pageHeight = pageHeight;
  return true;
}

bool AddImageFile(const std::wstring& imagePath, unsigned x, unsigned y) {
  std::lock_guard<std::mutex> guard(g_builderLock);
  if (g_builder.kind != kBuildImages) return false;
  const std::string file = Utf8Path(imagePath);
  if (file.empty()) return false;
  fz_context* ctx = g_builder.ctx;
  std::string bytes;
  if (!ReadImageForDecoding(file, bytes)) return Fail("the image cannot be read or is too large");
  fz_image* image = nullptr;
  int xres = 72, yres = 72;
  if (LoadImage(ctx, bytes, &image, &xres, &yres) != 1) return false;
  float xDpi = xres > 0 ? static_cast<float>(xres) : 72.0f, yDpi = yres > 0 ? static_cast<float>(yres) : 72.0f;
  CorrectDefaultResolution(file, xDpi, yDpi);
  const double w = image->w * 72.0 / xDpi, h = image->h * 72.0 / yDpi;
  const bool ok = AddImagePage(ctx, g_builder.doc, image, w, h, g_builder.pageWidth, g_builder.pageHeight, x, y) == 1;
  fz_drop_image(ctx, image);
  return ok;
}

bool EndCreateFromImage(const std::wstring& outputPath, const std::atomic<bool>* cancel) {
  std::lock_guard<std::mutex> guard(g_builderLock);
  if (g_builder.kind != kBuildImages) return false;
  return g_builder.End(outputPath, cancel);
}

// ---- One-call operations -------------------------------------------------------------------------

const std::string& BriskPDFLastError() { return t_lastError; }

bool RemovePassword(const std::wstring& source, const std::wstring& destination, const std::string& password,
                    const std::atomic<bool>* cancel) {
  t_lastError.clear();
  const std::string src = Utf8Path(source), dst = Utf8Path(destination);
  if (src.empty() || dst.empty()) return Fail("the file name is not text");
  fz_context* ctx = NewQuietContext();
  if (!ctx) return Fail("MuPDF could not start");
  pdf_document* doc = nullptr;
  int pageCount = 0;
  bool ok = OpenOrFail(ctx, src, password, &doc, &pageCount, cancel);
  ok = ok && WriteBeside(dst, [&](const char* temp) { return SaveUnlocked(ctx, doc, temp, cancel); },
                         PdfHasPages(pageCount, src, password, cancel), cancel);
  pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return ok;
}

bool SplitFile(const std::wstring& source, const std::wstring& destination, const std::string& password,
               unsigned method, int /*rangeFlag*/, const std::string& pageList, const std::atomic<bool>* cancel) {
  t_lastError.clear();
  const std::string src = Utf8Path(source), dst = StripTrailingSlashes(Utf8Path(destination));
  if (src.empty() || dst.empty()) return Fail("the file name is not text");
  if (method != kSplitOddPages && method != kSplitEvenPages && method != kSplitListedPages &&
      method != kSplitEveryPage)
    return Fail("unknown split method");
  fz_context* ctx = NewQuietContext();
  if (!ctx) return Fail("MuPDF could not start");
  pdf_document* doc = nullptr;
  int pageCount = 0;
  bool ok = OpenOrFail(ctx, src, password, &doc, &pageCount, cancel);
  if (ok && method == kSplitEveryPage) {
    std::vector<int> all;
    for (int p = 1; p <= pageCount; ++p) all.push_back(p);
    // Each file holds only what its page draws.
    ok = PruneOrFail(ctx, doc, all, src, password, cancel);
    const std::string base = FileBaseName(src);
    for (int p = 1; ok && p <= pageCount; ++p) {
      if (CancelRaised(cancel)) {
        ok = Fail(kCancelledReason);
        break;
      }
      ok = WritePagesAsPdf(ctx, doc, {p}, dst + "/" + base + "-" + std::to_string(p) + ".pdf", src, password, cancel);
    }
  } else if (ok) {
    const std::vector<int> pages = SplitMethodPages(method, pageList, pageCount);
    if (pages.empty())
      ok = Fail("the file has no such pages (it has " + std::to_string(pageCount) +
                (pageCount == 1 ? " page)" : " pages)"));
    else
      ok = PruneOrFail(ctx, doc, pages, src, password, cancel) && WritePagesAsPdf(ctx, doc, pages, dst, src, password, cancel);
  }
  pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return ok;
}

bool ExtractImages(const std::wstring& source, const std::wstring& destFolder, const std::string& password,
                   const std::atomic<bool>* cancel) {
  t_lastError.clear();
  const std::string src = Utf8Path(source), folder = StripTrailingSlashes(Utf8Path(destFolder));
  if (src.empty() || folder.empty()) return Fail("the file name is not text");
  fz_context* ctx = NewQuietContext();
  if (!ctx) return Fail("MuPDF could not start");
  pdf_document* doc = nullptr;
  int pageCount = 0;
  bool ok = OpenOrFail(ctx, src, password, &doc, &pageCount, cancel);
  if (ok) {
    CExtractState state;
    state.folder = folder;
    state.cancel = cancel;
    for (int i = 0; i < pageCount && !(state.failed && CancelRaised(cancel)); ++i) {
      state.page = i + 1;
      state.orderOnPage = 0;
      pdf_obj* resources = nullptr;
      if (PageResources(ctx, doc, i, &resources)) {
        WalkResources(ctx, doc, resources, state, 0);
      } else if (!state.failed) {
        state.failed = true;
        state.reason = "the file is damaged: page " + std::to_string(i + 1) + " cannot be read";
      }
    }
    ok = !state.failed || Fail(state.reason);
  }
  pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return ok;
}
