#include "pdftools/LeftOutPages.h"

#include <cstring>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

// Every function here may throw MuPDF errors and holds no C++ object with a destructor.
namespace {

// What an object is to the rearranged document.
enum : unsigned char {
  kNothing = 0,
  kKeptPage = 1,
  kKeptAnnot = 2,     // an annotation of a page kept
  kLeftOutPage = 3,
  kOldNode = 4,       // a node of the page tree that was replaced
  kGone = 5,          // an annotation, field or outline item of a page left out
};

// Nesting followed into direct values, levels of the page tree climbed, of fields, of outline items
// and of name-tree nodes.
constexpr int kMaxDepth = 64;

bool IsCut(unsigned char mark) { return mark >= kLeftOutPage; }

unsigned char MarkOf(fz_context* ctx, const CLeftOutPages* n, pdf_obj* obj) {
  if (!pdf_is_indirect(ctx, obj)) return kNothing;
  const int num = pdf_to_num(ctx, obj);
  return num > 0 && num < n->length ? n->mark[num] : static_cast<unsigned char>(kNothing);
}

// Sets the mark of `obj` (an indirect object); `over` the marks it may replace besides kNothing.
void SetMark(fz_context* ctx, const CLeftOutPages* n, pdf_obj* obj, unsigned char mark, unsigned char over = kNothing) {
  if (!pdf_is_indirect(ctx, obj)) return;
  const int num = pdf_to_num(ctx, obj);
  if (num > 0 && num < n->length && (n->mark[num] == kNothing || n->mark[num] == over)) n->mark[num] = mark;
}

bool IsName(fz_context* ctx, pdf_obj* dict, pdf_obj* key, pdf_obj* name) {
  return pdf_name_eq(ctx, pdf_dict_get(ctx, dict, key), name);
}

// ---- Destinations and actions ----------------------------------------------------------------------

// Whether the destination (explicit, by name, or a dictionary with /D) leads to a page left out.
// One that cannot be read leads nowhere it could be cut from.
bool DestLeadsOut(fz_context* ctx, pdf_document* doc, const CLeftOutPages* n, pdf_obj* dest) {
  volatile bool out = false;
  fz_try(ctx) {
    pdf_obj* to = dest;
    if (pdf_is_name(ctx, to) || pdf_is_string(ctx, to)) to = pdf_lookup_dest(ctx, doc, to);
    if (pdf_is_dict(ctx, to)) to = pdf_dict_get(ctx, to, PDF_NAME(D));
    out = pdf_is_array(ctx, to) && MarkOf(ctx, n, pdf_array_get(ctx, to, 0)) == kLeftOutPage;
  }
  fz_catch(ctx) {
    if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
    out = false;
  }
  return out;
}

bool ActionLeadsOut(fz_context* ctx, pdf_document* doc, const CLeftOutPages* n, pdf_obj* action) {
  return pdf_is_dict(ctx, action) && IsName(ctx, action, PDF_NAME(S), PDF_NAME(GoTo)) &&
         DestLeadsOut(ctx, doc, n, pdf_dict_get(ctx, action, PDF_NAME(D)));
}

// Whether the link or outline item `obj` (its /Dest, else its go-to action) leads to a page left out.
bool LeadsOut(fz_context* ctx, pdf_document* doc, const CLeftOutPages* n, pdf_obj* obj) {
  pdf_obj* dest = pdf_dict_get(ctx, obj, PDF_NAME(Dest));
  return dest ? DestLeadsOut(ctx, doc, n, dest) : ActionLeadsOut(ctx, doc, n, pdf_dict_get(ctx, obj, PDF_NAME(A)));
}

// ---- Annotations of the pages kept -----------------------------------------------------------------

// Takes the links that lead to a page left out off the page `page`; other annotations lose a
// destination or action that goes there, and name this page when their /P names a page left out.
void CutAnnotsOfPage(fz_context* ctx, pdf_document* doc, CLeftOutPages* n, pdf_obj* page) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  if (!pdf_is_array(ctx, annots)) return;
  for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i) {
    pdf_obj* annot = pdf_array_get(ctx, annots, i);
    if (!pdf_is_dict(ctx, annot)) continue;
    const bool link = IsName(ctx, annot, PDF_NAME(Subtype), PDF_NAME(Link));
    if (MarkOf(ctx, n, annot) == kGone || (link && LeadsOut(ctx, doc, n, annot))) {
      SetMark(ctx, n, annot, kGone, kKeptAnnot);
      pdf_array_delete(ctx, annots, i);
      continue;
    }
    if (LeadsOut(ctx, doc, n, annot)) {
      pdf_dict_del(ctx, annot, PDF_NAME(Dest));
      pdf_dict_del(ctx, annot, PDF_NAME(A));
    }
    if (IsCut(MarkOf(ctx, n, pdf_dict_get(ctx, annot, PDF_NAME(P))))) pdf_dict_put(ctx, annot, PDF_NAME(P), page);
  }
}

// ---- Outlines ----------------------------------------------------------------------------------------

struct COutlineWalk {
  pdf_document* doc;
  CLeftOutPages* noted;
  unsigned char* seen;  // by object number: items met
  int length;
  pdf_obj** stack;      // the items of the lists being walked (kept references)
  int top;
  int capacity;
};

// Whether the outline item shows its items (a positive /Count).
bool IsOpen(fz_context* ctx, pdf_obj* item) { return pdf_dict_get_int(ctx, item, PDF_NAME(Count)) > 0; }

// Walks the items below `parent`: an item that leads to a page left out goes when no item is left
// below it, else loses its destination. Returns how many items show below `parent` when it is open;
// *changed is set when anything below it changed (its count is then made anew).
int CutOutlineItems(fz_context* ctx, COutlineWalk* w, pdf_obj* parent, int depth, bool* changed) {
  const int start = w->top;
  for (pdf_obj* item = pdf_dict_get(ctx, parent, PDF_NAME(First)); pdf_is_dict(ctx, item) && w->top < w->capacity;
       item = pdf_dict_get(ctx, item, PDF_NAME(Next))) {
    if (pdf_is_indirect(ctx, item)) {
      const int num = pdf_to_num(ctx, item);
      if (num <= 0 || num >= w->length || w->seen[num]) break;  // a list that comes back on itself ends there
      w->seen[num] = 1;
    }
    w->stack[w->top++] = pdf_keep_obj(ctx, item);
  }
  const int end = w->top;
  int shown = 0;
  bool dropped = false;
  for (int i = start; i < end; ++i) {
    pdf_obj* item = w->stack[i];
    bool below = false;
    const int under = depth < kMaxDepth ? CutOutlineItems(ctx, w, item, depth + 1, &below) : 0;
    const bool hasItems = pdf_is_dict(ctx, pdf_dict_get(ctx, item, PDF_NAME(First)));
    if (LeadsOut(ctx, w->doc, w->noted, item)) {
      if (!hasItems) {
        SetMark(ctx, w->noted, item, kGone);
        w->stack[i] = nullptr;
        pdf_drop_obj(ctx, item);
        dropped = true;
        continue;
      }
      pdf_dict_del(ctx, item, PDF_NAME(Dest));
      pdf_dict_del(ctx, item, PDF_NAME(A));
      *changed = true;
    }
    if (below) {
      *changed = true;
      const int count = pdf_dict_get_int(ctx, item, PDF_NAME(Count));
      if (!hasItems)
        pdf_dict_del(ctx, item, PDF_NAME(Count));
      else if (count != 0)
        pdf_dict_put_int(ctx, item, PDF_NAME(Count), count > 0 ? under : -under);
    }
    shown += 1 + (IsOpen(ctx, item) ? under : 0);
  }
  if (dropped) {
    *changed = true;
    pdf_obj* first = nullptr;
    pdf_obj* prev = nullptr;
    for (int i = start; i < end; ++i) {
      pdf_obj* item = w->stack[i];
      if (!item) continue;
      if (prev) {
        pdf_dict_put(ctx, prev, PDF_NAME(Next), item);
        pdf_dict_put(ctx, item, PDF_NAME(Prev), prev);
      } else {
        pdf_dict_del(ctx, item, PDF_NAME(Prev));
        first = item;
      }
      prev = item;
    }
    if (prev) {
      pdf_dict_del(ctx, prev, PDF_NAME(Next));
      pdf_dict_put(ctx, parent, PDF_NAME(First), first);
      pdf_dict_put(ctx, parent, PDF_NAME(Last), prev);
    } else {
      pdf_dict_del(ctx, parent, PDF_NAME(First));
      pdf_dict_del(ctx, parent, PDF_NAME(Last));
    }
  }
  for (int i = start; i < end; ++i) {
    pdf_drop_obj(ctx, w->stack[i]);
    w->stack[i] = nullptr;
  }
  w->top = start;
  return shown;
}

void CutOutlines(fz_context* ctx, pdf_document* doc, CLeftOutPages* n, pdf_obj* root) {
  pdf_obj* outlines = pdf_dict_get(ctx, root, PDF_NAME(Outlines));
  if (!pdf_is_dict(ctx, outlines)) return;
  COutlineWalk w{};
  w.doc = doc;
  w.noted = n;
  fz_var(w.seen);
  fz_var(w.stack);
  fz_try(ctx) {
    w.length = pdf_xref_len(ctx, doc);
    w.capacity = w.length + 1;
    w.seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(w.length) + 1, 1));
    w.stack = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(w.capacity), sizeof(pdf_obj*)));
    bool changed = false;
    const int shown = CutOutlineItems(ctx, &w, outlines, 0, &changed);
    if (changed) {
      if (shown > 0 || pdf_dict_get(ctx, outlines, PDF_NAME(First)))
        pdf_dict_put_int(ctx, outlines, PDF_NAME(Count), shown);
      else
        pdf_dict_del(ctx, outlines, PDF_NAME(Count));
    }
  }
  fz_always(ctx) {
    if (w.stack)
      for (int i = 0; i < w.top; ++i) pdf_drop_obj(ctx, w.stack[i]);
    fz_free(ctx, w.stack);
    fz_free(ctx, w.seen);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// ---- Form fields -------------------------------------------------------------------------------------

// Whether the field or widget `field` belongs to a page left out: an annotation of such a page, or
// a widget of no page kept whose /P names one.
bool WidgetLeftOut(fz_context* ctx, const CLeftOutPages* n, pdf_obj* field) {
  const unsigned char mark = MarkOf(ctx, n, field);
  if (mark == kGone) return true;
  return mark == kNothing && IsName(ctx, field, PDF_NAME(Subtype), PDF_NAME(Widget)) &&
         MarkOf(ctx, n, pdf_dict_get(ctx, field, PDF_NAME(P))) == kLeftOutPage;
}

// Takes out of the field list `kids` the widgets of pages left out and the fields left without
// widgets by that.
void CutFieldKids(fz_context* ctx, CLeftOutPages* n, unsigned char* seen, int length, pdf_obj* kids, int depth) {
  for (int i = pdf_array_len(ctx, kids) - 1; i >= 0; --i) {
    pdf_obj* field = pdf_array_get(ctx, kids, i);
    if (!pdf_is_dict(ctx, field)) continue;
    if (WidgetLeftOut(ctx, n, field)) {
      SetMark(ctx, n, field, kGone);
      pdf_array_delete(ctx, kids, i);
      continue;
    }
    pdf_obj* below = pdf_dict_get(ctx, field, PDF_NAME(Kids));
    const int num = pdf_to_num(ctx, field);
    if (!pdf_is_array(ctx, below) || pdf_array_len(ctx, below) == 0 || depth >= kMaxDepth) continue;
    if (pdf_is_indirect(ctx, field)) {
      if (num <= 0 || num >= length || seen[num]) continue;
      seen[num] = 1;
    }
    CutFieldKids(ctx, n, seen, length, below, depth + 1);
    if (pdf_array_len(ctx, below) == 0) {
      SetMark(ctx, n, field, kGone);
      pdf_array_delete(ctx, kids, i);
    }
  }
}

void CutFields(fz_context* ctx, pdf_document* doc, CLeftOutPages* n, pdf_obj* root) {
  pdf_obj* form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
  pdf_obj* fields = pdf_dict_get(ctx, form, PDF_NAME(Fields));
  if (!pdf_is_array(ctx, fields)) return;
  unsigned char* volatile seen = nullptr;
  fz_try(ctx) {
    const int length = pdf_xref_len(ctx, doc);
    seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
    CutFieldKids(ctx, n, seen, length, fields, 0);
    // The calculation order lists only fields that stay.
    pdf_obj* order = pdf_dict_gets(ctx, form, "CO");
    for (int i = pdf_array_len(ctx, order) - 1; i >= 0; --i)
      if (IsCut(MarkOf(ctx, n, pdf_array_get(ctx, order, i)))) pdf_array_delete(ctx, order, i);
  }
  fz_always(ctx) fz_free(ctx, seen);
  fz_catch(ctx) fz_rethrow(ctx);
}

// ---- Named destinations ------------------------------------------------------------------------------

void CutDestsDict(fz_context* ctx, pdf_document* doc, const CLeftOutPages* n, pdf_obj* dests) {
  if (!pdf_is_dict(ctx, dests)) return;
  for (int i = pdf_dict_len(ctx, dests) - 1; i >= 0; --i)
    if (DestLeadsOut(ctx, doc, n, pdf_dict_get_val(ctx, dests, i))) pdf_dict_del(ctx, dests, pdf_dict_get_key(ctx, dests, i));
}

// Removes from the name-tree node `node` (and the nodes below it) the destinations that lead to a
// page left out, and the nodes emptied by that; the /Limits of what changed are made to fit. True
// when the node was emptied.
bool CutNameTree(fz_context* ctx, pdf_document* doc, const CLeftOutPages* n, unsigned char* seen, int length,
                 pdf_obj* node, int depth) {
  bool changed = false;
  pdf_obj* names = pdf_dict_get(ctx, node, PDF_NAME(Names));
  if (pdf_is_array(ctx, names)) {
    for (int i = (pdf_array_len(ctx, names) / 2 - 1) * 2; i >= 0; i -= 2) {
      if (!DestLeadsOut(ctx, doc, n, pdf_array_get(ctx, names, i + 1))) continue;
      pdf_array_delete(ctx, names, i + 1);
      pdf_array_delete(ctx, names, i);
      changed = true;
    }
  }
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  if (pdf_is_array(ctx, kids) && depth < kMaxDepth) {
    for (int i = pdf_array_len(ctx, kids) - 1; i >= 0; --i) {
      pdf_obj* kid = pdf_array_get(ctx, kids, i);
      if (!pdf_is_dict(ctx, kid)) continue;
      if (pdf_is_indirect(ctx, kid)) {
        const int num = pdf_to_num(ctx, kid);
        if (num <= 0 || num >= length || seen[num]) continue;
        seen[num] = 1;
      }
      if (CutNameTree(ctx, doc, n, seen, length, kid, depth + 1)) {
        pdf_array_delete(ctx, kids, i);
        changed = true;
      }
    }
  }
  if (!changed) return false;
  const int leaves = pdf_array_len(ctx, names) / 2, under = pdf_array_len(ctx, kids);
  if (leaves == 0 && under == 0) return true;
  pdf_obj* limits = pdf_dict_get(ctx, node, PDF_NAME(Limits));
  if (pdf_is_array(ctx, limits)) {
    pdf_obj* low = leaves > 0 ? pdf_array_get(ctx, names, 0)
                              : pdf_array_get(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, kids, 0), PDF_NAME(Limits)), 0);
    pdf_obj* high = leaves > 0 ? pdf_array_get(ctx, names, 2 * leaves - 2)
                               : pdf_array_get(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, kids, under - 1), PDF_NAME(Limits)), 1);
    if (low && high) {
      pdf_obj* fitted = pdf_new_array(ctx, doc, 2);
      fz_try(ctx) {
        pdf_array_push(ctx, fitted, low);
        pdf_array_push(ctx, fitted, high);
        pdf_dict_put(ctx, node, PDF_NAME(Limits), fitted);
      }
      fz_always(ctx) pdf_drop_obj(ctx, fitted);
      fz_catch(ctx) fz_rethrow(ctx);
    }
  }
  return false;
}

void CutNamedDests(fz_context* ctx, pdf_document* doc, const CLeftOutPages* n, pdf_obj* root) {
  CutDestsDict(ctx, doc, n, pdf_dict_get(ctx, root, PDF_NAME(Dests)));
  pdf_obj* tree = pdf_dict_get(ctx, pdf_dict_get(ctx, root, PDF_NAME(Names)), PDF_NAME(Dests));
  if (!pdf_is_dict(ctx, tree)) return;
  unsigned char* volatile seen = nullptr;
  fz_try(ctx) {
    const int length = pdf_xref_len(ctx, doc);
    seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
    // An emptied root stays, with no names.
    CutNameTree(ctx, doc, n, seen, length, tree, 0);
  }
  fz_always(ctx) fz_free(ctx, seen);
  fz_catch(ctx) fz_rethrow(ctx);
}

// ---- Whatever else still leads there -----------------------------------------------------------------

struct CReachWalk {
  const CLeftOutPages* noted;
  unsigned char* seen;  // by object number: objects queued
  int length;
  int* stack;           // object numbers to walk
  int top;
};

void Queue(fz_context* ctx, CReachWalk* w, pdf_obj* ref) {
  const int num = pdf_to_num(ctx, ref);
  if (num <= 0 || num >= w->length || w->seen[num]) return;
  w->seen[num] = 1;
  w->stack[w->top++] = num;
}

// Removes from `obj` (and the direct values in it) the references to what is cut: a dictionary loses
// the entry, an array gets null in its place. The other objects it refers to are queued.
void CutReferencesIn(fz_context* ctx, CReachWalk* w, pdf_obj* obj, int depth) {
  if (depth > kMaxDepth) return;
  if (pdf_is_dict(ctx, obj)) {
    for (int i = pdf_dict_len(ctx, obj) - 1; i >= 0; --i) {
      pdf_obj* value = pdf_dict_get_val(ctx, obj, i);
      if (pdf_is_indirect(ctx, value)) {
        if (IsCut(MarkOf(ctx, w->noted, value)))
          pdf_dict_del(ctx, obj, pdf_dict_get_key(ctx, obj, i));
        else
          Queue(ctx, w, value);
      } else if (pdf_is_dict(ctx, value) || pdf_is_array(ctx, value)) {
        CutReferencesIn(ctx, w, value, depth + 1);
      }
    }
  } else if (pdf_is_array(ctx, obj)) {
    for (int i = 0, n = pdf_array_len(ctx, obj); i < n; ++i) {
      pdf_obj* value = pdf_array_get(ctx, obj, i);
      if (pdf_is_indirect(ctx, value)) {
        if (IsCut(MarkOf(ctx, w->noted, value)))
          pdf_array_put(ctx, obj, i, PDF_NULL);
        else
          Queue(ctx, w, value);
      } else if (pdf_is_dict(ctx, value) || pdf_is_array(ctx, value)) {
        CutReferencesIn(ctx, w, value, depth + 1);
      }
    }
  }
}

// The object `num`, or null when it cannot be read.
pdf_obj* LoadOrNull(fz_context* ctx, pdf_document* doc, int num) {
  pdf_obj* volatile obj = nullptr;
  fz_try(ctx) obj = pdf_load_object(ctx, doc, num);
  fz_catch(ctx) {
    if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
    obj = nullptr;
  }
  return obj;
}

// Walks everything the trailer reaches, once each, cutting the references to what is cut.
void CutRemainingReferences(fz_context* ctx, pdf_document* doc, const CLeftOutPages* n) {
  CReachWalk w{};
  w.noted = n;
  fz_var(w.seen);
  fz_var(w.stack);
  fz_try(ctx) {
    w.length = pdf_xref_len(ctx, doc);
    w.seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(w.length) + 1, 1));
    w.stack = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(w.length) + 1, sizeof(int)));
    CutReferencesIn(ctx, &w, pdf_trailer(ctx, doc), 0);
    while (w.top > 0) {
      pdf_obj* obj = LoadOrNull(ctx, doc, w.stack[--w.top]);
      if (!obj) continue;
      fz_try(ctx) CutReferencesIn(ctx, &w, obj, 0);
      fz_always(ctx) pdf_drop_obj(ctx, obj);
      fz_catch(ctx) fz_rethrow(ctx);
    }
  }
  fz_always(ctx) {
    fz_free(ctx, w.stack);
    fz_free(ctx, w.seen);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Marks the annotations of `page` (those not marked yet).
void MarkAnnots(fz_context* ctx, const CLeftOutPages* n, pdf_obj* page, unsigned char mark) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int i = 0, len = pdf_array_len(ctx, annots); i < len; ++i) SetMark(ctx, n, pdf_array_get(ctx, annots, i), mark);
}

}  // namespace

void NoteLeftOutPages(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, const unsigned char* listed,
                      int count, CLeftOutPages* noted) {
  noted->length = pdf_xref_len(ctx, doc);
  noted->mark = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(noted->length) + 1, 1));
  noted->leftOut = 0;
  for (int i = 0; i < count; ++i)
    if (listed[i] && pdf_is_indirect(ctx, pages[i])) {
      const int num = pdf_to_num(ctx, pages[i]);
      if (num > 0 && num < noted->length) noted->mark[num] = kKeptPage;
    }
  for (int i = 0; i < count; ++i) {
    if (listed[i] || MarkOf(ctx, noted, pages[i]) != kNothing) continue;
    SetMark(ctx, noted, pages[i], kLeftOutPage);
    ++noted->leftOut;
  }
  // The nodes above the pages: never the catalogue, and only what is a node (it has kids).
  const int catalogue = pdf_to_num(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)));
  for (int i = 0; i < count; ++i) {
    pdf_obj* node = pdf_dict_get(ctx, pages[i], PDF_NAME(Parent));
    for (int level = 0; level < kMaxDepth && pdf_is_indirect(ctx, node); ++level) {
      if (MarkOf(ctx, noted, node) != kNothing || pdf_to_num(ctx, node) == catalogue ||
          !pdf_is_array(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids))))
        break;
      SetMark(ctx, noted, node, kOldNode);
      node = pdf_dict_get(ctx, node, PDF_NAME(Parent));
    }
  }
  // An annotation on a page kept and on one left out stays.
  for (int i = 0; i < count; ++i)
    if (listed[i]) MarkAnnots(ctx, noted, pages[i], kKeptAnnot);
  for (int i = 0; i < count; ++i)
    if (!listed[i]) MarkAnnots(ctx, noted, pages[i], kGone);
}

void CutLeftOutPages(fz_context* ctx, pdf_document* doc, CLeftOutPages* n, pdf_obj* const* kept, int keptCount) {
  if (!n || n->leftOut == 0 || !n->mark) return;
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  // What is reached by name is judged while the names are all there.
  for (int i = 0; i < keptCount; ++i) CutAnnotsOfPage(ctx, doc, n, kept[i]);
  CutOutlines(ctx, doc, n, root);
  pdf_obj* open = pdf_dict_gets(ctx, root, "OpenAction");
  if (pdf_is_array(ctx, open) ? DestLeadsOut(ctx, doc, n, open) : ActionLeadsOut(ctx, doc, n, open))
    pdf_dict_dels(ctx, root, "OpenAction");
  CutFields(ctx, doc, n, root);
  CutNamedDests(ctx, doc, n, root);
  CutRemainingReferences(ctx, doc, n);
}
