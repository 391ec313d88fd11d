#include "reader/MuLimits.h"

#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "Common/ImageBudget.h"

extern "C" {
#include <mupdf/pdf.h>
}

namespace nsMuLimits {

namespace {

// ---- the bounded allocator -----------------------------------------------------------------------

std::atomic<size_t> g_bytesInUse{0};

// Set while a run on this thread is being stopped (CRunBudget): every allocation is refused.
thread_local const std::atomic<bool>* t_pRefuse = nullptr;

bool Refused() { return t_pRefuse && t_pRefuse->load(std::memory_order_relaxed); }

bool Fits(size_t more) {
  if (Refused() || more > kMaxSingleAllocation) return false;
  return g_bytesInUse.load(std::memory_order_relaxed) + more <= kMaxTotalAllocation;
}

void* BoundedMalloc(void*, size_t size) {
  if (!Fits(size)) return nullptr;
  void* p = std::malloc(size);
  if (p) g_bytesInUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
  return p;
}

void BoundedFree(void*, void* p) {
  if (!p) return;
  g_bytesInUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

void* BoundedRealloc(void* user, void* old, size_t size) {
  if (!old) return BoundedMalloc(user, size);
  if (size == 0) {
    BoundedFree(user, old);
    return nullptr;
  }
  const size_t before = malloc_usable_size(old);
  if (Refused() || size > kMaxSingleAllocation || (size > before && !Fits(size - before))) return nullptr;
  void* p = std::realloc(old, size);
  if (!p) return nullptr;  // the old block stays, and stays counted
  g_bytesInUse.fetch_sub(before, std::memory_order_relaxed);
  g_bytesInUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
  return p;
}

const fz_alloc_context kBoundedAlloc = {nullptr, BoundedMalloc, BoundedRealloc, BoundedFree};

// ---- the watchdog --------------------------------------------------------------------------------

class CWatchdog {
 public:
  // A process forked while the watchdog's thread held the lock would find it held for ever: the
  // lock is taken across the fork, and the child, which has no watchdog thread, starts its own when
  // it next needs one.
  CWatchdog() {
    s_pInstance = this;
    pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
  }
  ~CWatchdog() {
    s_pInstance = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bQuit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

  void Add(CRunBudget* b) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_budgets.push_back(b);
    if (!m_thread.joinable()) m_thread = std::thread([this] { Loop(); });
  }
  void Remove(CRunBudget* b) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_budgets.erase(std::remove(m_budgets.begin(), m_budgets.end(), b), m_budgets.end());
  }
  std::mutex& Mutex() { return m_mutex; }

 private:
  static CWatchdog* s_pInstance;
  static void BeforeFork() {
    if (s_pInstance) s_pInstance->m_mutex.lock();
  }
  static void AfterForkInParent() {
    if (s_pInstance) s_pInstance->m_mutex.unlock();
  }
  static void AfterForkInChild() {
    if (!s_pInstance) return;
    // The thread is not in this process: its handle is let go without being joined.
    new (&s_pInstance->m_thread) std::thread();
    s_pInstance->m_mutex.unlock();
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<CRunBudget*> m_budgets;
  std::thread m_thread;
  bool m_bQuit = false;

  void Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bQuit) {
      m_wake.wait_for(lock, std::chrono::milliseconds(20));
      const auto now = std::chrono::steady_clock::now();
      for (CRunBudget* b : m_budgets) b->Check(now);
    }
  }
};

CWatchdog* CWatchdog::s_pInstance = nullptr;

CWatchdog& Watchdog() {
  static CWatchdog watchdog;
  return watchdog;
}

}  // namespace

size_t BoundedBytesInUse() { return g_bytesInUse.load(); }

fz_context* NewBoundedContext(size_t storeLimit) {
  fz_context* ctx = fz_new_context(&kBoundedAlloc, nullptr, storeLimit);
  if (!ctx) return nullptr;
  volatile bool ok = true;
  fz_try(ctx) fz_register_document_handlers(ctx);
  fz_catch(ctx) ok = false;
  if (!ok) {
    fz_drop_context(ctx);
    return nullptr;
  }
  return ctx;
}

namespace {

// The page interpreted into a new display list, in a run of its own under budget (or with the
// cookie own when there is none); what was recorded before MuPDF gave up on the page is kept, and
// *gaveUp tells so (*noMemory when memory ran out). Throws as MuPDF does when not even the list can
// be made.
fz_display_list* RecordPageList(fz_context* ctx, fz_page* page, CRunBudget* budget, fz_cookie* own, bool* gaveUp,
                                bool* noMemory) {
  fz_cookie* const cookie = budget ? budget->BeginRun(ctx) : own;
  fz_display_list* volatile list = nullptr;
  fz_device* volatile listDev = nullptr;
  volatile bool failed = false;
  const int errorsBefore = cookie->errors;
  *gaveUp = false;
  *noMemory = false;
  fz_try(ctx) {
    list = fz_new_display_list(ctx, fz_bound_page(ctx, page));
    listDev = fz_new_list_device(ctx, list);
    fz_try(ctx) fz_run_page(ctx, page, listDev, fz_identity, cookie);
    fz_catch(ctx) {
      *gaveUp = true;  // keep what was recorded
      *noMemory = fz_caught(ctx) == FZ_ERROR_MEMORY;
    }
    if (cookie->errors > errorsBefore) *gaveUp = true;
    fz_close_device(ctx, listDev);
  }
  fz_always(ctx) fz_drop_device(ctx, listDev);
  fz_catch(ctx) {
    fz_drop_display_list(ctx, list);
    failed = true;
  }
  if (budget) budget->EndRun();
  if (failed) fz_rethrow(ctx);
  return list;
}

// Whether the budget's last run was stopped from outside the page (cancelled, out of time, too
// large), not by what its content nests or raises.
bool StoppedFromOutside(const CRunBudget* budget, const fz_cookie* own) {
  if (!budget) return own->abort != 0;
  return budget->Stopped() != EStop::None && budget->Bounded() == EStop::None;
}

}  // namespace

void RunPageThroughList(fz_context* ctx, fz_page* page, fz_device* dev, fz_matrix ctm, CRunBudget* budget) {
  fz_cookie own{};
  bool gaveUp = false, noMemory = false;
  fz_display_list* volatile list = RecordPageList(ctx, page, budget, &own, &gaveUp, &noMemory);
  volatile bool replaying = false;
  fz_try(ctx) {
    // MuPDF gave up on the rest of the content at an object it could not read (a Type 3 glyph that
    // shows itself overflows its error stack): that object is left out and the page is read again.
    if (gaveUp && !StoppedFromOutside(budget, &own) && LeaveOutUnreadableObjects(ctx, page) > 0) {
      fz_drop_display_list(ctx, list);
      list = nullptr;
      list = RecordPageList(ctx, page, budget, &own, &gaveUp, &noMemory);
    }
    // Content beyond what the interpreter may nest or raise, or memory that ran out, cut the rest of
    // the page, not one object: the page is not drawn in part.
    if (budget && budget->Failure() != EStop::None) fz_throw(ctx, FZ_ERROR_GENERIC, "%s", StopReason(budget->Failure()));
    if (noMemory) fz_throw(ctx, FZ_ERROR_MEMORY, "memory ran out while the page was read");
    fz_cookie* const cookie = budget ? budget->BeginRun() : &own;
    replaying = true;
    fz_run_display_list(ctx, list, dev, ctm, fz_infinite_rect, cookie);
    // A drawing cut by its time or operations is not a drawing of the page.
    if (budget && budget->Failure() != EStop::None) fz_throw(ctx, FZ_ERROR_GENERIC, "%s", StopReason(budget->Failure()));
  }
  fz_always(ctx) {
    if (replaying && budget) budget->EndRun();
    fz_drop_display_list(ctx, list);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

fz_pixmap* NewPixmapFromPage(fz_context* ctx, fz_page* page, fz_matrix ctm, CRunBudget* budget) {
  const fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), ctm));
  fz_pixmap* pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 0);
  fz_device* volatile dev = nullptr;
  fz_try(ctx) {
    fz_clear_pixmap_with_value(ctx, pix, 255);
    dev = fz_new_draw_device(ctx, ctm, pix);
    RunPageThroughList(ctx, page, dev, fz_identity, budget);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) fz_drop_device(ctx, dev);
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, pix);
    fz_rethrow(ctx);
  }
  return pix;
}

namespace {

struct FormWalk {
  // The /XObject dictionary of each level, kept: cutting a chain deletes an /XObject entry, and the
  // dictionary it held may be one of these (resources shared by the forms of the chain).
  pdf_obj* dicts[kMaxFormNesting + 1];
  int next[kMaxFormNesting + 1];
  int depth = 0;
  unsigned char* seen = nullptr;  // by object number
  int seenLength = 0;
  long long visits = 0;
  bool replaceImages = false;      // images MuPDF refuses become emptyForm
  pdf_obj* emptyForm = nullptr;    // made on first need, dropped at the walk's end
  pdf_document* doc = nullptr;
  bool testLoad = false;           // images and shadings MuPDF cannot load and self-drawing Type 3
                                   // fonts are left out too
  bool mendWidths = false;         // simple fonts' /Widths that give codes no width are completed
  pdf_obj* blankShading = nullptr; // made on first need, dropped at the walk's end
  int leftOut = 0;                 // objects replaced
};

bool SideRefused(fz_context* ctx, pdf_obj* image, pdf_obj* key) {
  const float side = pdf_to_real(ctx, pdf_dict_get(ctx, image, key));
  return !(side > 0) || side > kMaxLoadableImageSide;
}

bool IsJpxImage(fz_context* ctx, pdf_obj* image) {
  pdf_obj* filter = pdf_dict_get(ctx, image, PDF_NAME(Filter));
  if (pdf_name_eq(ctx, filter, PDF_NAME(JPXDecode))) return true;
  const int n = pdf_array_len(ctx, filter);
  return n > 0 && pdf_name_eq(ctx, pdf_array_get(ctx, filter, n - 1), PDF_NAME(JPXDecode));
}

struct CStreamSource {
  fz_context* ctx;
  fz_stream* stm;
};

// The next bytes of the stream (ImageByteReader); 0 at its end or when it cannot be read.
size_t ReadStreamBytes(void* source, unsigned char* out, size_t size) {
  auto* s = static_cast<CStreamSource*>(source);
  volatile size_t got = 0;
  fz_try(s->ctx) got = fz_read(s->ctx, s->stm, out, size);
  fz_catch(s->ctx) got = 0;
  return got;
}

// A JPEG 2000 image's bytes (MuPDF's stream filters pass JPXDecode data through) checked against
// the decoding budget, read up to the codestream's header. Throws as MuPDF does.
bool JpxBeyondBudget(fz_context* ctx, pdf_obj* image) {
  CStreamSource source{ctx, pdf_open_stream(ctx, image)};
  const bool fits = ImageDecodeFits(ReadStreamBytes, &source, EImageBytes::Jpeg2000);
  fz_drop_stream(ctx, source.stm);
  return !fits;
}

bool OneImageRefused(fz_context* ctx, pdf_obj* image) {
  if (SideRefused(ctx, image, PDF_NAME(Width)) || SideRefused(ctx, image, PDF_NAME(Height))) return true;
  return IsJpxImage(ctx, image) && JpxBeyondBudget(ctx, image);
}

// An image whose own or whose masks' header cannot be read is refused too: MuPDF would fail on it.
bool ImageRefused(fz_context* ctx, pdf_obj* image) {
  volatile bool refused = false;
  fz_try(ctx) {
    refused = OneImageRefused(ctx, image);
    for (pdf_obj* key : {PDF_NAME(SMask), PDF_NAME(Mask)}) {
      pdf_obj* mask = pdf_dict_get(ctx, image, key);
      if (!refused && pdf_is_stream(ctx, mask) && OneImageRefused(ctx, mask)) refused = true;
    }
  }
  fz_catch(ctx) refused = true;
  return refused;
}

// A form XObject that draws nothing, added to the document.
pdf_obj* NewEmptyForm(fz_context* ctx, pdf_document* doc) {
  pdf_obj* dict = pdf_new_dict(ctx, doc, 3);
  fz_buffer* volatile content = nullptr;
  pdf_obj* volatile form = nullptr;
  fz_try(ctx) {
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Form));
    pdf_dict_put_rect(ctx, dict, PDF_NAME(BBox), fz_empty_rect);
    content = fz_new_buffer(ctx, 1);
    form = pdf_add_stream(ctx, doc, content, dict, 0);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, content);
    pdf_drop_obj(ctx, dict);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return form;
}

bool ImageLoads(fz_context* ctx, pdf_document* doc, pdf_obj* image) {
  volatile bool ok = true;
  fz_try(ctx) fz_drop_image(ctx, pdf_load_image(ctx, doc, image));
  fz_catch(ctx) ok = false;
  return ok;
}

bool SameObject(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
  if (a == b) return true;
  const int n = pdf_to_num(ctx, a);
  return n > 0 && n == pdf_to_num(ctx, b);
}

bool GlyphSetsFont(fz_context* ctx, pdf_obj* font) {
  pdf_obj* procs = pdf_dict_get(ctx, font, PDF_NAME(CharProcs));
  const int n = pdf_dict_len(ctx, procs);
  for (int i = 0; i < n; ++i) {
    fz_buffer* buf = pdf_load_stream(ctx, pdf_dict_get_val(ctx, procs, i));
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, buf, &data);
    bool found = false;
    for (size_t k = 0; k + 1 < len && !found; ++k) found = data[k] == 'T' && data[k + 1] == 'f';
    fz_drop_buffer(ctx, buf);
    if (found) return true;
  }
  return false;
}

// A Type 3 font whose glyphs can show text in the font itself: MuPDF draws such a glyph inside
// itself until its error stack overflows, and gives up on the page. A font without resources of its
// own draws with the resources that list it, so any glyph that sets a font counts.
bool Type3DrawsItself(fz_context* ctx, pdf_obj* font) {
  if (!pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3))) return false;
  pdf_obj* own = pdf_dict_get(ctx, font, PDF_NAME(Resources));
  if (!pdf_is_dict(ctx, own)) return GlyphSetsFont(ctx, font);
  constexpr int kMaxFonts = 64;
  pdf_obj* pending[kMaxFonts];
  int count = 0, visits = 0;
  pending[count++] = own;
  while (count > 0 && visits < 4 * kMaxFonts) {
    pdf_obj* fonts = pdf_dict_get(ctx, pending[--count], PDF_NAME(Font));
    const int n = pdf_dict_len(ctx, fonts);
    for (int i = 0; i < n; ++i, ++visits) {
      pdf_obj* f = pdf_dict_get_val(ctx, fonts, i);
      if (SameObject(ctx, f, font)) return true;
      pdf_obj* res = pdf_dict_get(ctx, f, PDF_NAME(Resources));
      if (count < kMaxFonts && pdf_is_dict(ctx, res) &&
          pdf_name_eq(ctx, pdf_dict_get(ctx, f, PDF_NAME(Subtype)), PDF_NAME(Type3)))
        pending[count++] = res;
    }
  }
  return false;
}

// A copy of the Type 3 font, added to the document, whose glyphs draw nothing: its text keeps its
// codes, widths and Unicode values.
pdf_obj* BlankType3Copy(fz_context* ctx, pdf_document* doc, pdf_obj* font, pdf_obj* emptyStream) {
  pdf_obj* copy = pdf_copy_dict(ctx, font);
  pdf_obj* volatile ref = nullptr;
  fz_try(ctx) {
    pdf_obj* procs = pdf_dict_get(ctx, font, PDF_NAME(CharProcs));
    const int n = pdf_dict_len(ctx, procs);
    pdf_obj* blank = pdf_dict_put_dict(ctx, copy, PDF_NAME(CharProcs), n > 0 ? n : 1);
    for (int i = 0; i < n; ++i) pdf_dict_put(ctx, blank, pdf_dict_get_key(ctx, procs, i), emptyStream);
    pdf_dict_del(ctx, copy, PDF_NAME(Resources));
    ref = pdf_add_object(ctx, doc, copy);
  }
  fz_always(ctx) pdf_drop_obj(ctx, copy);
  fz_catch(ctx) fz_rethrow(ctx);
  return ref;
}

void LeaveOutSelfDrawingFonts(fz_context* ctx, pdf_obj* resources, FormWalk* w) {
  pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
  const int n = pdf_dict_len(ctx, fonts);
  for (int i = 0; i < n; ++i) {
    pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
    if (!Type3DrawsItself(ctx, font)) continue;
    if (!w->emptyForm) w->emptyForm = NewEmptyForm(ctx, w->doc);
    pdf_obj* blank = BlankType3Copy(ctx, w->doc, font, w->emptyForm);
    pdf_dict_put_drop(ctx, fonts, pdf_dict_get_key(ctx, fonts, i), blank);
    ++w->leftOut;
  }
}

bool ShadingLoads(fz_context* ctx, pdf_document* doc, pdf_obj* shading) {
  volatile bool ok = true;
  fz_try(ctx) fz_drop_shade(ctx, pdf_load_shading(ctx, doc, shading));
  fz_catch(ctx) ok = false;
  return ok;
}

// A shading, added to the document, that paints nothing: a free-form mesh without a triangle. Its
// area (the range its coordinates decode to) covers any page, so text filled with it as a pattern
// stays text to every device that reads the page.
pdf_obj* NewBlankShading(fz_context* ctx, pdf_document* doc) {
  pdf_obj* dict = pdf_new_dict(ctx, doc, 6);
  fz_buffer* volatile data = nullptr;
  pdf_obj* volatile ref = nullptr;
  fz_try(ctx) {
    pdf_dict_put_int(ctx, dict, PDF_NAME(ShadingType), 4);
    pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), PDF_NAME(DeviceGray));
    pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerCoordinate), 32);
    pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerFlag), 8);
    pdf_obj* decode = pdf_dict_put_array(ctx, dict, PDF_NAME(Decode), 6);
    for (float v : {-1e8f, 1e8f, -1e8f, 1e8f, 0.0f, 1.0f}) pdf_array_push_real(ctx, decode, v);
    data = fz_new_buffer(ctx, 1);
    ref = pdf_add_stream(ctx, doc, data, dict, 0);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, data);
    pdf_drop_obj(ctx, dict);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return ref;
}

// Shadings of the resources that MuPDF cannot load (a function it cannot read): MuPDF gives up on
// the rest of the content at the first that is drawn, directly (sh) or as a shading pattern. Each
// is replaced by the blank shading.
void LeaveOutUnloadableShadings(fz_context* ctx, pdf_obj* resources, FormWalk* w) {
  pdf_obj* shadings = pdf_dict_get(ctx, resources, PDF_NAME(Shading));
  for (int i = 0, n = pdf_dict_len(ctx, shadings); i < n; ++i) {
    if (ShadingLoads(ctx, w->doc, pdf_dict_get_val(ctx, shadings, i))) continue;
    if (!w->blankShading) w->blankShading = NewBlankShading(ctx, w->doc);
    pdf_dict_put(ctx, shadings, pdf_dict_get_key(ctx, shadings, i), w->blankShading);
    ++w->leftOut;
  }
  pdf_obj* patterns = pdf_dict_get(ctx, resources, PDF_NAME(Pattern));
  for (int i = 0, n = pdf_dict_len(ctx, patterns); i < n; ++i) {
    pdf_obj* pattern = pdf_dict_get_val(ctx, patterns, i);
    if (pdf_dict_get_int(ctx, pattern, PDF_NAME(PatternType)) != 2 || ShadingLoads(ctx, w->doc, pattern)) continue;
    if (!w->blankShading) w->blankShading = NewBlankShading(ctx, w->doc);
    pdf_dict_put(ctx, pattern, PDF_NAME(Shading), w->blankShading);
    ++w->leftOut;
  }
}

bool FirstVisit(fz_context* ctx, FormWalk* w, pdf_obj* obj) {
  const int num = pdf_to_num(ctx, obj);
  if (num <= 0 || num >= w->seenLength) return true;  // direct objects are walked every time
  if (w->seen[num]) return false;
  w->seen[num] = 1;
  return true;
}

// The widest glyph of a simple font, in thousandths of an em: a /Widths entry beyond it (or below
// 0) puts the glyphs after it off the page or back over those before it.
constexpr float kMaxGlyphWidth = 10000.0f;

bool SaneWidth(fz_context* ctx, pdf_obj* width) {
  if (!pdf_is_number(ctx, width)) return false;
  const float w = pdf_to_real(ctx, width);
  return w >= 0 && w <= kMaxGlyphWidth;
}

// A font MuPDF loads as a simple font whose glyphs it places by /Widths: not Type 3 (its widths
// are in glyph space), not composite.
bool IsSimpleFont(fz_context* ctx, pdf_obj* font) {
  pdf_obj* subtype = pdf_dict_get(ctx, font, PDF_NAME(Subtype));
  return pdf_is_dict(ctx, font) && !pdf_name_eq(ctx, subtype, PDF_NAME(Type3)) &&
         !pdf_name_eq(ctx, subtype, PDF_NAME(Type0)) && !pdf_name_eq(ctx, subtype, PDF_NAME(CIDFontType0)) &&
         !pdf_name_eq(ctx, subtype, PDF_NAME(CIDFontType2));
}

// Whether MuPDF would place codes of the simple font by no width its /Widths array gives: a range
// it ignores (FirstChar below 0, LastChar above 255 or before FirstChar: every code gets the
// missing width), codes of the range without an entry (they get 0), or an entry that is no number
// (0) or no sane width (negative or huge). A /Widths that is no array needs nothing: MuPDF then
// takes the font program's widths.
bool WidthsGiveCodesNoWidth(fz_context* ctx, pdf_obj* font) {
  pdf_obj* widths = pdf_dict_get(ctx, font, PDF_NAME(Widths));
  if (!pdf_is_array(ctx, widths)) return false;
  const int first = pdf_dict_get_int(ctx, font, PDF_NAME(FirstChar));
  const int last = pdf_dict_get_int(ctx, font, PDF_NAME(LastChar));
  if (first < 0 || last > 255 || first > last) return true;
  if (pdf_array_len(ctx, widths) < last - first + 1) return true;
  for (int i = 0; i <= last - first; ++i)
    if (!SaneWidth(ctx, pdf_array_get(ctx, widths, i))) return true;
  return false;
}

// The font program's width of every code (256), as MuPDF takes them for the font without /Widths:
// the font loaded from a copy of its dictionary without /Widths, /FirstChar and /LastChar. *drop
// gets the function MuPDF's store drops a loaded font with. False when the font cannot be loaded.
bool FontProgramWidths(fz_context* ctx, pdf_document* doc, pdf_obj* font, int* out, fz_store_drop_fn** drop) {
  pdf_obj* volatile copy = nullptr;
  pdf_font_desc* volatile desc = nullptr;
  volatile bool ok = true;
  fz_try(ctx) {
    copy = pdf_copy_dict(ctx, font);
    pdf_dict_del(ctx, copy, PDF_NAME(Widths));
    pdf_dict_del(ctx, copy, PDF_NAME(FirstChar));
    pdf_dict_del(ctx, copy, PDF_NAME(LastChar));
    desc = pdf_load_font(ctx, doc, nullptr, copy);
    for (int code = 0; code < 256; ++code) out[code] = pdf_lookup_hmtx(ctx, desc, code).w;
    *drop = desc->storable.drop;
    pdf_remove_item(ctx, desc->storable.drop, copy);  // the copy is no longer needed
  }
  fz_always(ctx) {
    pdf_drop_font(ctx, desc);
    pdf_drop_obj(ctx, copy);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// Completes, in the open document in memory, the /Widths of a simple font that gives codes no width
// (WidthsGiveCodesNoWidth): every code from 0 to 255 gets the width the array gives it where that is
// a sane number, else, outside the array's range, the font descriptor's /MissingWidth when that is
// a sane width above 0, else the font program's own width. A range MuPDF ignores gives no code a
// width: every code then takes the font program's. MuPDF would draw those glyphs on top of
// one another (a width of 0), off the page (a huge one) or backwards (a negative one); every reader
// of the page then reads them one after another as the font spaces them. `ref` is the resource
// entry naming the font: a font MuPDF loaded before is dropped from its store.
void MendFontWidths(fz_context* ctx, pdf_document* doc, pdf_obj* ref) {
  pdf_obj* font = pdf_resolve_indirect(ctx, ref);
  int program[256];
  fz_store_drop_fn* drop = nullptr;
  if (!FontProgramWidths(ctx, doc, font, program, &drop)) return;
  pdf_obj* widths = pdf_dict_get(ctx, font, PDF_NAME(Widths));
  const int first = pdf_dict_get_int(ctx, font, PDF_NAME(FirstChar));
  const int last = pdf_dict_get_int(ctx, font, PDF_NAME(LastChar));
  // A range MuPDF ignores gives no code a width; it is left out as MuPDF leaves it out.
  const bool rangeKept = first >= 0 && last <= 255 && first <= last;
  const int count = rangeKept ? pdf_array_len(ctx, widths) : 0;
  pdf_obj* missing = pdf_dict_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor)), PDF_NAME(MissingWidth));
  const bool missingSane = SaneWidth(ctx, missing) && pdf_to_real(ctx, missing) > 0;
  pdf_obj* mended = pdf_new_array(ctx, doc, 256);
  fz_try(ctx) {
    for (int code = 0; code < 256; ++code) {
      // The entry the array gives the code, counted from FirstChar up to LastChar.
      const long long at = static_cast<long long>(code) - first;
      pdf_obj* given = at >= 0 && at < count && code <= last ? pdf_array_get(ctx, widths, static_cast<int>(at)) : nullptr;
      if (given && SaneWidth(ctx, given))
        pdf_array_push_real(ctx, mended, pdf_to_real(ctx, given));
      else if (!given && rangeKept && (code < first || code > last) && missingSane)
        pdf_array_push_real(ctx, mended, pdf_to_real(ctx, missing));
      else
        pdf_array_push_int(ctx, mended, program[code]);
    }
    pdf_dict_put_int(ctx, font, PDF_NAME(FirstChar), 0);
    pdf_dict_put_int(ctx, font, PDF_NAME(LastChar), 255);
    pdf_dict_put(ctx, font, PDF_NAME(Widths), mended);
    pdf_remove_item(ctx, drop, ref);
  }
  fz_always(ctx) pdf_drop_obj(ctx, mended);
  fz_catch(ctx) {}  // the font stays as it was
}

void MendFontsWidths(fz_context* ctx, pdf_obj* resources, FormWalk* w) {
  pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
  for (int i = 0, n = pdf_dict_len(ctx, fonts); i < n; ++i) {
    pdf_obj* ref = pdf_dict_get_val(ctx, fonts, i);
    if (!IsSimpleFont(ctx, ref) || !FirstVisit(ctx, w, ref)) continue;
    if (WidthsGiveCodesNoWidth(ctx, ref)) MendFontWidths(ctx, w->doc, ref);
  }
}

// What a walk mends in one resource dictionary (fonts' widths), and what one that tests loading
// leaves out of it besides its images.
void MendResources(fz_context* ctx, pdf_obj* resources, FormWalk* w) {
  if (w->mendWidths) MendFontsWidths(ctx, resources, w);
  if (!w->testLoad) return;
  LeaveOutSelfDrawingFonts(ctx, resources, w);
  LeaveOutUnloadableShadings(ctx, resources, w);
}

void DropFormLevels(fz_context* ctx, FormWalk* w) {
  for (int d = 0; d < w->depth; ++d) pdf_drop_obj(ctx, w->dicts[d]);
  w->depth = 0;
}

// Walks the forms below one page's resources and cuts the chains that nest too deep.
void WalkPageForms(fz_context* ctx, pdf_obj* resources, FormWalk* w) {
  MendResources(ctx, resources, w);
  pdf_obj* top = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
  if (!pdf_is_dict(ctx, top)) return;
  w->dicts[0] = pdf_keep_obj(ctx, top);
  w->next[0] = 0;
  w->depth = 1;
  while (w->depth > 0 && w->visits < 4LL * kMaxPages) {
    pdf_obj* dict = w->dicts[w->depth - 1];
    const int i = w->next[w->depth - 1]++;
    if (i >= pdf_dict_len(ctx, dict)) {
      pdf_drop_obj(ctx, dict);
      --w->depth;
      continue;
    }
    ++w->visits;
    pdf_obj* form = pdf_dict_get_val(ctx, dict, i);
    if (w->replaceImages && pdf_is_stream(ctx, form) &&
        pdf_name_eq(ctx, pdf_dict_get(ctx, form, PDF_NAME(Subtype)), PDF_NAME(Image))) {
      if (ImageRefused(ctx, form) || (w->testLoad && !ImageLoads(ctx, w->doc, form))) {
        if (!w->emptyForm) w->emptyForm = NewEmptyForm(ctx, w->doc);
        pdf_dict_put(ctx, dict, pdf_dict_get_key(ctx, dict, i), w->emptyForm);
        ++w->leftOut;
      }
      continue;
    }
    if (!pdf_is_stream(ctx, form) || !pdf_name_eq(ctx, pdf_dict_get(ctx, form, PDF_NAME(Subtype)), PDF_NAME(Form)))
      continue;
    if (!FirstVisit(ctx, w, form)) continue;
    pdf_obj* res = pdf_dict_get(ctx, form, PDF_NAME(Resources));
    MendResources(ctx, res, w);
    pdf_obj* inner = pdf_dict_get(ctx, res, PDF_NAME(XObject));
    if (!pdf_is_dict(ctx, inner) || pdf_dict_len(ctx, inner) == 0) continue;
    if (w->depth >= kMaxFormNesting) {
      pdf_dict_del(ctx, res, PDF_NAME(XObject));
      continue;
    }
    w->dicts[w->depth] = pdf_keep_obj(ctx, inner);
    w->next[w->depth] = 0;
    ++w->depth;
  }
  DropFormLevels(ctx, w);
}

// Walks the forms below the resources that the patterns, Type 3 fonts and soft masks of a page's
// resources draw with (each once in the walk): their images are drawn with the page's.
void WalkInnerResources(fz_context* ctx, pdf_obj* resources, FormWalk* w) {
  auto walk = [&](pdf_obj* holder, pdf_obj* res) {
    if (pdf_is_dict(ctx, res) && FirstVisit(ctx, w, holder)) WalkPageForms(ctx, res, w);
  };
  pdf_obj* patterns = pdf_dict_get(ctx, resources, PDF_NAME(Pattern));
  for (int i = 0, n = pdf_dict_len(ctx, patterns); i < n; ++i) {
    pdf_obj* pattern = pdf_dict_get_val(ctx, patterns, i);
    walk(pattern, pdf_dict_get(ctx, pattern, PDF_NAME(Resources)));
  }
  pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
  for (int i = 0, n = pdf_dict_len(ctx, fonts); i < n; ++i) {
    pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3)))
      walk(font, pdf_dict_get(ctx, font, PDF_NAME(Resources)));
  }
  pdf_obj* states = pdf_dict_get(ctx, resources, PDF_NAME(ExtGState));
  for (int i = 0, n = pdf_dict_len(ctx, states); i < n; ++i) {
    pdf_obj* group = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_dict_get_val(ctx, states, i), PDF_NAME(SMask)), PDF_NAME(G));
    walk(group, pdf_dict_get(ctx, group, PDF_NAME(Resources)));
  }
}

// Walks the resources of an annotation's appearance stream like a page's.
void WalkAppearance(fz_context* ctx, pdf_obj* stream, FormWalk* w) {
  if (!pdf_is_stream(ctx, stream) || !FirstVisit(ctx, w, stream)) return;
  ++w->visits;
  pdf_obj* res = pdf_dict_get(ctx, stream, PDF_NAME(Resources));
  if (!pdf_is_dict(ctx, res)) return;
  WalkPageForms(ctx, res, w);
  WalkInnerResources(ctx, res, w);
}

// Walks the appearance streams of the page's annotations (widgets included) in every state: normal,
// rollover and down, each one stream or a dictionary of streams by appearance state.
void WalkAnnotations(fz_context* ctx, pdf_obj* page, FormWalk* w) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int i = 0, n = pdf_array_len(ctx, annots); i < n && w->visits < 4LL * kMaxPages; ++i) {
    pdf_obj* ap = pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(AP));
    for (pdf_obj* key : {PDF_NAME(N), PDF_NAME(R), PDF_NAME(D)}) {
      pdf_obj* state = pdf_dict_get(ctx, ap, key);
      if (pdf_is_stream(ctx, state)) {
        WalkAppearance(ctx, state, w);
        continue;
      }
      for (int k = 0, m = pdf_dict_len(ctx, state); k < m && w->visits < 4LL * kMaxPages; ++k)
        WalkAppearance(ctx, pdf_dict_get_val(ctx, state, k), w);
    }
  }
}

// Walks the pages first..last-1; pageObj, when given, stands for the one page to walk. The
// appearance streams of their annotations are walked too when images are replaced.
void CapForms(fz_context* ctx, pdf_document* doc, int first, int last, FormWalk* w, pdf_obj* pageObj = nullptr) {
  w->doc = doc;
  fz_try(ctx) {
    w->seenLength = pdf_xref_len(ctx, doc);
    w->seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(w->seenLength) + 1, 1));
    for (int p = first; p < last; ++p) {
      pdf_obj* page = pageObj ? pageObj : pdf_lookup_page_obj(ctx, doc, p);
      pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
      WalkPageForms(ctx, resources, w);
      WalkInnerResources(ctx, resources, w);
      if (w->replaceImages) WalkAnnotations(ctx, page, w);
    }
  }
  fz_always(ctx) {
    DropFormLevels(ctx, w);
    fz_free(ctx, w->seen);
    w->seen = nullptr;
    pdf_drop_obj(ctx, w->emptyForm);
    w->emptyForm = nullptr;
    pdf_drop_obj(ctx, w->blankShading);
    w->blankShading = nullptr;
  }
  fz_catch(ctx) {}  // a page whose resources cannot be read fails when it is loaded
}

}  // namespace

void CapFormNesting(fz_context* ctx, fz_document* doc) {
  pdf_document* pdf = ctx && doc ? pdf_document_from_fz_document(ctx, doc) : nullptr;
  if (!pdf) return;
  const int pages = CountDocumentPages(ctx, doc);
  if (pages <= 0) return;
  FormWalk walk;
  CapForms(ctx, pdf, 0, pages, &walk);
}

void CapPageResources(fz_context* ctx, fz_document* doc) {
  pdf_document* pdf = ctx && doc ? pdf_document_from_fz_document(ctx, doc) : nullptr;
  if (!pdf) return;
  const int pages = CountDocumentPages(ctx, doc);
  if (pages <= 0) return;
  FormWalk walk;
  walk.replaceImages = true;
  walk.mendWidths = true;
  CapForms(ctx, pdf, 0, pages, &walk);
}

bool ImageDecodeRefused(fz_context* ctx, pdf_obj* image) { return ctx && image && ImageRefused(ctx, image); }

int LeaveOutUnreadableObjects(fz_context* ctx, fz_page* page) {
  pdf_page* pdfPage = ctx && page ? pdf_page_from_fz_page(ctx, page) : nullptr;
  if (!pdfPage || !pdfPage->doc || !pdfPage->obj) return 0;
  FormWalk walk;
  walk.replaceImages = true;
  walk.testLoad = true;
  CapForms(ctx, pdfPage->doc, 0, 1, &walk, pdfPage->obj);
  return walk.leftOut;
}

namespace {

bool StreamHasBT(fz_context* ctx, pdf_obj* stream) {
  fz_buffer* buf = pdf_load_stream(ctx, stream);
  unsigned char* data = nullptr;
  const size_t len = fz_buffer_storage(ctx, buf, &data);
  bool found = false;
  for (size_t k = 0; k + 1 < len && !found; ++k) found = data[k] == 'B' && data[k + 1] == 'T';
  fz_drop_buffer(ctx, buf);
  return found;
}

}  // namespace

bool PageContentShowsText(fz_context* ctx, fz_page* page) {
  pdf_page* pdf = ctx && page ? pdf_page_from_fz_page(ctx, page) : nullptr;
  if (!pdf) return false;
  volatile bool found = false;
  fz_try(ctx) {
    pdf_obj* contents = pdf_dict_get(ctx, pdf->obj, PDF_NAME(Contents));
    if (pdf_is_stream(ctx, contents)) found = StreamHasBT(ctx, contents);
    for (int i = 0; !found && i < pdf_array_len(ctx, contents); ++i) {
      pdf_obj* part = pdf_array_get(ctx, contents, i);
      if (pdf_is_stream(ctx, part)) found = StreamHasBT(ctx, part);
    }
  }
  fz_catch(ctx) found = false;
  return found;
}

float PageUserUnit(fz_context* ctx, fz_page* page) {
  pdf_page* pdf = ctx && page ? pdf_page_from_fz_page(ctx, page) : nullptr;
  if (!pdf) return 1.0f;
  volatile float unit = 1.0f;
  fz_try(ctx) unit = pdf_dict_get_real(ctx, pdf->obj, PDF_NAME(UserUnit));
  fz_catch(ctx) unit = 1.0f;
  return unit > 0 && std::isfinite(unit) ? unit : 1.0f;
}

const char* StopReason(EStop why) {
  switch (why) {
    case EStop::TooDeep:
      return "the page's content nests deeper than it can be read (a pattern, form or Type 3 glyph that draws "
             "itself)";
    case EStop::TooManyErrors:
      return "the page's content raised too many errors to be read";
    case EStop::OutOfTime:
      return "the page took longer to read than a page may";
    case EStop::TooLarge:
      return "the page's content has more operations than a page may";
    default:
      return "";
  }
}

CRunBudget::CRunBudget(const std::atomic<bool>* cancel, double seconds, int operations)
    : m_pCancel(cancel), m_limit(seconds), m_nOperations(operations) {
  Watchdog().Add(this);
}

CRunBudget::~CRunBudget() {
  ReleaseContext();  // a run left by a C++ exception
  Watchdog().Remove(this);
}

// MuPDF calls it for every error it raises (not for aborts), and when its error stack would
// overflow, in the thread that runs: it counts, and passes the message on.
void CRunBudget::OnError(void* user, const char* message) {
  auto* b = static_cast<CRunBudget*>(user);
  // fz_push_try's message when a try would go beyond the error stack: from here on MuPDF reads the
  // rest of every content stream it opens as ended and goes on with the next operation.
  if (std::strcmp(message, "exception stack overflow!") == 0)
    b->Bound(EStop::TooDeep);
  else if (++b->m_nErrors >= kRunErrors)
    b->Bound(EStop::TooManyErrors);
  if (b->m_pfnPrevError) b->m_pfnPrevError(b->m_pPrevErrorUser, message);
}

void CRunBudget::Bound(EStop why) {
  int none = 0;
  m_bound.compare_exchange_strong(none, static_cast<int>(why));
  none = 0;
  m_stop.compare_exchange_strong(none, static_cast<int>(why));
  m_bRefuse.store(true);
  __atomic_store_n(&m_cookie.abort, 1, __ATOMIC_RELAXED);
}

void CRunBudget::ReleaseContext() {
  if (!m_pCtx) return;
  fz_set_error_callback(m_pCtx, m_pfnPrevError, m_pPrevErrorUser);
  m_pCtx = nullptr;
  t_pRefuse = m_pPrevRefuse;
  m_pPrevRefuse = nullptr;
  m_bRefuse.store(false);
}

fz_cookie* CRunBudget::BeginRun(fz_context* ctx) {
  ReleaseContext();  // a run begun again without its end
  if (ctx) {
    m_pCtx = ctx;
    m_pfnPrevError = fz_error_callback(ctx, &m_pPrevErrorUser);
    fz_set_error_callback(ctx, OnError, this);
    m_nErrors = 0;
    m_bound.store(0);
    m_pPrevRefuse = t_pRefuse;
    t_pRefuse = &m_bRefuse;
  }
  std::lock_guard<std::mutex> lock(Watchdog().Mutex());
  const auto now = std::chrono::steady_clock::now();
  const auto deadline = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(m_limit);
  m_deadline.store(deadline.time_since_epoch().count());
  if (Cancelled()) {
    m_stop.store(static_cast<int>(EStop::Cancelled));
    __atomic_store_n(&m_cookie.abort, 1, __ATOMIC_RELAXED);
    return &m_cookie;
  }
  m_stop.store(0);
  m_bRunning = true;
  __atomic_store_n(&m_cookie.progress, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&m_cookie.abort, 0, __ATOMIC_RELAXED);
  return &m_cookie;
}

EStop CRunBudget::EndRun() {
  ReleaseContext();
  std::lock_guard<std::mutex> lock(Watchdog().Mutex());
  // A run that went past its operations or its time is cut whether or not the watchdog came by
  // before it ended: which runs are cut does not depend on when the watchdog looks.
  if (m_bRunning) Check(std::chrono::steady_clock::now());
  m_bRunning = false;
  return Stopped();
}

void CRunBudget::Check(std::chrono::steady_clock::time_point now) {
  if (!m_bRunning) return;
  EStop why = EStop::None;
  if (m_pCancel && m_pCancel->load())
    why = EStop::Cancelled;
  else if (const int64_t d = m_deadline.load(); d != 0 && now.time_since_epoch().count() > d)
    why = EStop::OutOfTime;
  else if (__atomic_load_n(&m_cookie.progress, __ATOMIC_RELAXED) > m_nOperations)
    why = EStop::TooLarge;
  if (why == EStop::None) return;
  int none = 0;
  m_stop.compare_exchange_strong(none, static_cast<int>(why));
  if (why != EStop::Cancelled) {
    none = 0;
    m_cut.compare_exchange_strong(none, static_cast<int>(why));
  }
  if (why == EStop::Cancelled) m_stop.store(static_cast<int>(EStop::Cancelled));
  __atomic_store_n(&m_cookie.abort, 1, __ATOMIC_RELAXED);
}

}  // namespace nsMuLimits
