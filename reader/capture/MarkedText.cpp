#include "reader/capture/MarkedText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

extern "C" {
#include <mupdf/pdf.h>
}

#include "Common/TextHelper.h"
#include "reader/MuLimits.h"
#include "reader/capture/CaptureContext.h"
#include "reader/capture/ListRecorder.h"
#include "reader/capture/TextDevice.h"

namespace nsPDFCapture {

namespace {

// Origins are compared to a 64th of a point: both runs place a glyph with the same arithmetic, so
// its origin is the same to the last bit; the grid only absorbs a different rounding of the
// matrices that take it there.
constexpr float kGrid = 64.0f;

}  // namespace

size_t CActualText::CKeyHash::operator()(const CKey& k) const {
  size_t h = std::hash<std::string>()(k.font);
  for (int64_t v : {static_cast<int64_t>(k.gid), k.x, k.y}) h = h * 1000003u ^ std::hash<int64_t>()(v);
  return h;
}

CActualText::CKey CActualText::KeyOf(fz_context* ctx, fz_font* font, int gid, fz_point origin) {
  CKey k;
  k.font = font ? fz_font_name(ctx, font) : "";
  k.gid = gid;
  k.x = std::isfinite(origin.x) ? std::llround(static_cast<double>(origin.x) * kGrid) : 0;
  k.y = std::isfinite(origin.y) ? std::llround(static_cast<double>(origin.y) * kGrid) : 0;
  return k;
}

const CActualText::CGlyph* CActualText::Find(fz_context* ctx, fz_font* font, int gid, fz_point origin) const {
  if (m_mapGlyphs.empty()) return nullptr;
  const auto it = m_mapGlyphs.find(KeyOf(ctx, font, gid, origin));
  return it != m_mapGlyphs.end() ? &it->second : nullptr;
}

int CActualText::AddRun(std::u32string text) {
  CRun r;
  r.text = std::move(text);
  m_vecRuns.push_back(std::move(r));
  return static_cast<int>(m_vecRuns.size()) - 1;
}

namespace {

// Whether [a0, a1] and [b0, b1] overlap by half of the shorter one at least.
bool Overlap(float a0, float a1, float b0, float b1) {
  const float common = std::min(a1, b1) - std::max(a0, b0);
  return common >= 0.5f * std::min(a1 - a0, b1 - b0);
}

}  // namespace

void CActualText::AddGlyph(fz_context* ctx, int run, fz_font* font, int gid, fz_point origin, fz_rect cell, int ownText,
                           bool upright, bool advances) {
  CRun& r = m_vecRuns[static_cast<size_t>(run)];
  const bool blank = ownText < 0 || MapTextChar(ownText) == 32;
  if (ownText == '-' || ownText == 0x00AD || ownText == 0x2010 || ownText == 0x2011) r.drawsHyphen = true;
  // A glyph drawn twice at one place (a fake-bold twin, text shown again) keeps its first entry.
  if (!m_mapGlyphs.emplace(KeyOf(ctx, font, gid, origin), CGlyph{run, r.glyphs}).second) return;
  if (r.glyphs++ == 0) {
    r.firstCell = cell;
    r.upright = upright;
  }
  const bool sameLine = r.upright ? Overlap(cell.y0, cell.y1, r.firstCell.y0, r.firstCell.y1)
                                  : Overlap(cell.x0, cell.x1, r.firstCell.x0, r.firstCell.x1);
  if (!sameLine) return;
  if (advances && !r.hasLead) {
    r.lead = origin;
    r.hasLead = true;
  }
  r.allBox = fz_union_rect(r.allBox, cell);
  if (!blank) r.inkBox = fz_union_rect(r.inkBox, cell);
}

namespace {

constexpr int kMaxNesting = 256;

// State of the collecting run, reached from the processor's operator hooks (MuPDF passes them no
// data of their own) through a pointer of this thread, set while the run's content is processed.
struct CMarkedRun {
  pdf_processor* proc = nullptr;
  // MuPDF's own operators of the run processor.
  void (*BT)(fz_context*, pdf_processor*) = nullptr;
  void (*ET)(fz_context*, pdf_processor*) = nullptr;
  void (*BMC)(fz_context*, pdf_processor*, const char*) = nullptr;
  void (*BDC)(fz_context*, pdf_processor*, const char*, pdf_obj*, pdf_obj*) = nullptr;
  void (*EMC)(fz_context*, pdf_processor*) = nullptr;
  void (*DoForm)(fz_context*, pdf_processor*, const char*, pdf_obj*, pdf_obj*) = nullptr;
  int textDepth = 0;          // open text objects (BT without its ET)
  int stack[kMaxNesting];     // per open marked-content sequence: its run, -1 for one without text
  int depth = 0;              // open sequences (those beyond kMaxNesting are counted only)
  int active = -1;            // the run of the outermost open /ActualText sequence
  CActualText* out = nullptr;
  const CPageRecording* rec = nullptr;
  bool failed = false;        // memory ran out
  std::u32string text;        // the text of the sequence being opened (kept here, out of MuPDF's error handling)
};

thread_local CMarkedRun* t_run = nullptr;

CMarkedRun* RunOf(pdf_processor* proc) { return t_run && t_run->proc == proc ? t_run : nullptr; }

// Hands over the text shown so far (it belongs to the sequences open until now).
void HandOverText(fz_context* ctx, CMarkedRun* r) {
  if (r->textDepth > 0 && r->ET) r->ET(ctx, r->proc);
}

void Push(CMarkedRun* r, int run) {
  if (r->depth < kMaxNesting) r->stack[r->depth] = run;
  ++r->depth;
}

void Pop(fz_context* ctx, CMarkedRun* r) {
  if (r->depth <= 0) return;
  --r->depth;
  const int run = r->depth < kMaxNesting ? r->stack[r->depth] : -1;
  if (run >= 0 && run == r->active) {
    HandOverText(ctx, r);
    r->active = -1;
  }
}

// The text of a PDF text string: UTF-16 after its byte order mark (big-endian, or little-endian as
// some producers write it; a half of a surrogate pair without its other half is U+FFFD, and the unit
// after it stays what it is), UTF-8 after its mark, else PDFDocEncoding. False, with out empty, for a
// text longer than kMaxActualText characters.
bool TextOf(const unsigned char* data, size_t len, std::u32string& out) {
  out.clear();
  const bool big = len >= 2 && data[0] == 0xFE && data[1] == 0xFF;
  if (big || (len >= 2 && data[0] == 0xFF && data[1] == 0xFE)) {
    if ((len - 2) / 2 > kMaxActualText) return false;
    out = Utf16BytesToUtf32(data + 2, len - 2, big);
    if (len % 2 != 0) out.push_back(U'\xFFFD');  // a byte left over
    return true;
  }
  if (len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    if (len - 3 > 4 * kMaxActualText) return false;
    std::wstring wide;
    LocaleMbsToWString(std::string(reinterpret_cast<const char*>(data) + 3, len - 3), wide);
    if (wide.size() > kMaxActualText) return false;
    out.assign(wide.begin(), wide.end());
    return true;
  }
  if (len > kMaxActualText) return false;
  for (size_t i = 0; i < len; ++i) {
    const unsigned short u = fz_unicode_from_pdf_doc_encoding[data[i]];
    out.push_back(u ? u : U'\xFFFD');
  }
  return true;
}

void HookBT(fz_context* ctx, pdf_processor* proc) {
  CMarkedRun* r = RunOf(proc);
  if (!r) return;
  ++r->textDepth;
  if (r->BT) r->BT(ctx, proc);
}

void HookET(fz_context* ctx, pdf_processor* proc) {
  CMarkedRun* r = RunOf(proc);
  if (!r) return;
  if (r->textDepth > 0) --r->textDepth;
  if (r->ET) r->ET(ctx, proc);
}

void HookBMC(fz_context* ctx, pdf_processor* proc, const char* tag) {
  CMarkedRun* r = RunOf(proc);
  if (!r) return;
  Push(r, -1);
  if (r->BMC) r->BMC(ctx, proc, tag);
}

void HookBDC(fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj* cooked) {
  CMarkedRun* r = RunOf(proc);
  if (!r) return;
  int run = -1;
  pdf_obj* actual = pdf_dict_get(ctx, cooked, PDF_NAME(ActualText));
  if (r->active < 0 && pdf_is_string(ctx, actual) && !r->failed) {
    // A text beyond the bound stands for no real replacement: the glyphs keep their own text.
    bool usable = false;
    try {
      usable = TextOf(reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx, actual)),
                      static_cast<size_t>(pdf_to_str_len(ctx, actual)), r->text);
    } catch (const std::bad_alloc&) {
      r->failed = true;
    }
    if (usable) {
      HandOverText(ctx, r);
      try {
        run = r->out->AddRun(std::move(r->text));
        r->active = run;
      } catch (const std::bad_alloc&) {
        r->failed = true;
      }
    }
  }
  Push(r, run);
  if (r->BDC) r->BDC(ctx, proc, tag, raw, cooked);
}

void HookEMC(fz_context* ctx, pdf_processor* proc) {
  CMarkedRun* r = RunOf(proc);
  if (!r) return;
  Pop(ctx, r);
  if (r->EMC) r->EMC(ctx, proc);
}

// A form's sequences end with the form: those it leaves open are closed after it.
void HookDoForm(fz_context* ctx, pdf_processor* proc, const char* name, pdf_obj* form, pdf_obj* resources) {
  CMarkedRun* r = RunOf(proc);
  if (!r) return;
  const int depth = r->depth;
  if (r->DoForm) r->DoForm(ctx, proc, name, form, resources);
  while (r->depth > depth) Pop(ctx, r);
}

// ---- the device that notes the glyphs of the open sequence ----

struct CCollectDev {
  fz_device base;
  CMarkedRun* run;
};

void NoteGlyphs(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  CMarkedRun* r = reinterpret_cast<CCollectDev*>(dev)->run;
  if (r->active < 0 || r->failed) return;
  const CPageRecording& rec = *r->rec;
  try {
    for (const fz_text_span* span = text->head; span; span = span->next) {
      const fz_matrix trmBase = fz_concat(span->trm, ctm);
      const fz_point along = fz_transform_vector(span->wmode ? fz_make_point(0, -1) : fz_make_point(1, 0), trmBase);
      const bool upright = std::fabs(along.x) >= std::fabs(along.y);
      float asc = 0.8f, desc = -0.2f;
      GlyphCellMetrics(ctx, span->font, rec.IsNamesDecodedFont(span->font), &asc, &desc);
      const bool pdfWidths = rec.HasPdfWidths(span->font);
      const CMissingGlyphWidths* missing = rec.MissingGlyphWidths(span->font);
      const CGivenGlyphWidths* given = rec.GivenGlyphWidths(span->font);
      for (int k = 0; k < span->len; ++k) {
        const fz_text_item& it = span->items[k];
        if (it.gid < 0) continue;
        const fz_point p = fz_transform_point_xy(it.x, it.y, ctm);
        fz_matrix trm = trmBase;
        trm.e = p.x;
        trm.f = p.y;
        const float adv = SpanGlyphAdvance(ctx, span, k, pdfWidths, missing, given);
        r->out->AddGlyph(ctx, r->active, span->font, it.gid, p, GlyphCell(trm, span->wmode, adv, asc, desc), it.ucs,
                         upright, std::fabs(adv) >= 0.01f);
      }
    }
  } catch (const std::bad_alloc&) {
    r->failed = true;
  }
}

void CdFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*,
                float, fz_color_params) {
  NoteGlyphs(ctx, dev, text, ctm);
}

void CdStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                  fz_colorspace*, const float*, float, fz_color_params) {
  NoteGlyphs(ctx, dev, text, ctm);
}

void CdClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  NoteGlyphs(ctx, dev, text, ctm);
}

void CdClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                      fz_rect) {
  NoteGlyphs(ctx, dev, text, ctm);
}

void CdIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  NoteGlyphs(ctx, dev, text, ctm);
}

// Runs the page's content into the collecting device, as pdf_run_page runs it (page matrix,
// default colour spaces, usage "View"). Plain data only across MuPDF's error handling.
bool RunContent(fz_context* ctx, pdf_page* page, fz_matrix ctm, CMarkedRun* r, fz_cookie* cookie) {
  fz_device* volatile dev = nullptr;
  pdf_processor* volatile proc = nullptr;
  fz_default_colorspaces* volatile dcs = nullptr;
  volatile bool ok = true;
  fz_try(ctx) {
    CCollectDev* d = fz_new_derived_device(ctx, CCollectDev);
    d->run = r;
    d->base.fill_text = CdFillText;
    d->base.stroke_text = CdStrokeText;
    d->base.clip_text = CdClipText;
    d->base.clip_stroke_text = CdClipStrokeText;
    d->base.ignore_text = CdIgnoreText;
    dev = &d->base;
    fz_rect mediabox;
    fz_matrix pageCtm;
    pdf_page_transform(ctx, page, &mediabox, &pageCtm);
    dcs = pdf_load_default_colorspaces(ctx, page->doc, page);
    proc = pdf_new_run_processor(ctx, dev, fz_concat(pageCtm, ctm), "View", nullptr, dcs, cookie);
    r->proc = proc;
    r->BT = proc->op_BT, proc->op_BT = HookBT;
    r->ET = proc->op_ET, proc->op_ET = HookET;
    r->BMC = proc->op_BMC, proc->op_BMC = HookBMC;
    r->BDC = proc->op_BDC, proc->op_BDC = HookBDC;
    r->EMC = proc->op_EMC, proc->op_EMC = HookEMC;
    r->DoForm = proc->op_Do_form, proc->op_Do_form = HookDoForm;
    t_run = r;
    pdf_process_contents(ctx, proc, page->doc, pdf_page_resources(ctx, page), pdf_page_contents(ctx, page), cookie);
    pdf_close_processor(ctx, proc);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    t_run = nullptr;
    pdf_drop_processor(ctx, proc);
    fz_drop_device(ctx, dev);
    fz_drop_default_colorspaces(ctx, dcs);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// ---- whether the page's content names /ActualText at all ----

constexpr int kMaxForms = 256;
constexpr int kMaxFormDepth = 16;

// Plain data: it is filled inside MuPDF's error handling.
struct CFormVisit {
  int nums[kMaxForms];
  int count;
};

bool BufferNamesActualText(fz_context* ctx, fz_buffer* buf) {
  unsigned char* data = nullptr;
  const size_t len = fz_buffer_storage(ctx, buf, &data);
  static const char kKey[] = "ActualText";
  return len >= sizeof kKey - 1 && data && memmem(data, len, kKey, sizeof kKey - 1) != nullptr;
}

bool StreamNamesActualText(fz_context* ctx, pdf_obj* stm) {
  fz_buffer* buf = pdf_load_stream(ctx, stm);
  bool found = false;
  fz_try(ctx) found = BufferNamesActualText(ctx, buf);
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) fz_rethrow(ctx);
  return found;
}

bool ContentNamesActualText(fz_context* ctx, pdf_obj* contents, pdf_obj* resources, CFormVisit* v, int depth);

// A property list of the resources, or a form they draw, with /ActualText.
bool ResourcesNameActualText(fz_context* ctx, pdf_obj* resources, CFormVisit* v, int depth) {
  pdf_obj* props = pdf_dict_get(ctx, resources, PDF_NAME(Properties));
  for (int i = 0, n = pdf_dict_len(ctx, props); i < n; ++i)
    if (pdf_dict_get(ctx, pdf_dict_get_val(ctx, props, i), PDF_NAME(ActualText))) return true;
  pdf_obj* xobjs = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
  for (int i = 0, n = pdf_dict_len(ctx, xobjs); i < n; ++i) {
    pdf_obj* x = pdf_dict_get_val(ctx, xobjs, i);
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Form)) || depth >= kMaxFormDepth) continue;
    const int num = pdf_to_num(ctx, x);
    bool seen = false;
    for (int k = 0; k < v->count && !seen; ++k) seen = v->nums[k] == num;
    if (seen || v->count >= kMaxForms) continue;
    v->nums[v->count++] = num;
    pdf_obj* own = pdf_dict_get(ctx, x, PDF_NAME(Resources));
    if (ContentNamesActualText(ctx, x, own ? own : resources, v, depth + 1)) return true;
  }
  return false;
}

bool ContentNamesActualText(fz_context* ctx, pdf_obj* contents, pdf_obj* resources, CFormVisit* v, int depth) {
  if (pdf_is_array(ctx, contents)) {
    for (int i = 0, n = pdf_array_len(ctx, contents); i < n; ++i)
      if (pdf_is_stream(ctx, pdf_array_get(ctx, contents, i)) && StreamNamesActualText(ctx, pdf_array_get(ctx, contents, i)))
        return true;
  } else if (pdf_is_stream(ctx, contents) && StreamNamesActualText(ctx, contents)) {
    return true;
  }
  return ResourcesNameActualText(ctx, resources, v, depth);
}

// Whether the page's content, its property lists or a form it draws name /ActualText: only then is
// the content run again. True when that cannot be told (MuPDF failed).
bool PageNamesActualText(fz_context* ctx, pdf_page* page) {
  auto visit = std::make_unique<CFormVisit>();
  visit->count = 0;
  CFormVisit* v = visit.get();
  volatile bool found = true;
  fz_try(ctx) found = ContentNamesActualText(ctx, pdf_page_contents(ctx, page), pdf_page_resources(ctx, page), v, 0);
  fz_catch(ctx) found = true;
  return found;
}

}  // namespace

bool CollectActualText(fz_context* ctx, fz_page* page, fz_matrix ctm, CCaptureContext& cc, const CPageRecording& rec,
                       CActualText& out) {
  out.Clear();
  pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
  if (!pdfPage || !PageNamesActualText(ctx, pdfPage)) return true;
  auto r = std::make_unique<CMarkedRun>();
  r->out = &out;
  r->rec = &rec;
  fz_cookie* cookie = cc.m_pBudget ? cc.m_pBudget->BeginRun(ctx) : nullptr;
  const bool ran = RunContent(ctx, pdfPage, ctm, r.get(), cookie);
  const bool aborted = cookie && (cookie->abort || cookie->errors > 0);
  if (cc.m_pBudget) cc.m_pBudget->EndRun();
  return ran && !aborted && !r->failed;
}

}  // namespace nsPDFCapture
