#include "pdftools/LeftOutPages.h"

#include <algorithm>
#include <cstring>

#include "pdftools/KeptParts.h"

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

// Levels of parent fields climbed above a widget.
constexpr int kMaxParentLevels = 64;

// Takes from the widgets of the page kept `page`, and from the fields above them, a /Parent that is
// no field dictionary (a broken file's widgets may name any object there): the form does not lead
// there, and the writer keeps nothing for it.
void CutFalseParents(fz_context* ctx, pdf_obj* page) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i) {
    pdf_obj* field = pdf_array_get(ctx, annots, i);
    if (!IsName(ctx, field, PDF_NAME(Subtype), PDF_NAME(Widget))) continue;
    for (int level = 0; level < kMaxParentLevels; ++level) {
      pdf_obj* parent = pdf_dict_get(ctx, field, PDF_NAME(Parent));
      if (!parent) break;
      if (!IsFieldParent(ctx, parent)) {
        pdf_dict_del(ctx, field, PDF_NAME(Parent));
        break;
      }
      field = parent;
    }
  }
}

// ---- Growing stacks ----------------------------------------------------------------------------------

// Makes room for one more element in the fz_malloc'd array `*items` of `*capacity` elements.
template <class T>
void Reserve(fz_context* ctx, T** items, int top, int* capacity) {
  if (top < *capacity) return;
  const int grown = *capacity ? *capacity * 2 : 32;
  *items = static_cast<T*>(fz_realloc(ctx, *items, sizeof(T) * static_cast<size_t>(grown)));
  *capacity = grown;
}

// ---- Outlines ----------------------------------------------------------------------------------------

// One list of outline items being walked: the items below `parent`, kept in the walk's item stack
// from `start` to `end`, `at` the item in hand.
struct COutlineList {
  pdf_obj* parent;
  int start, end, at;
  int shown;          // items shown below `parent` when it is open, so far
  bool dropped;       // an item of the list went
  bool changed;       // anything below `parent` changed
  bool descended;     // the items below the item in hand were walked
  int underShown;     // what they gave: items shown below it, and whether any changed
  bool underChanged;
};

struct COutlineWalk {
  pdf_document* doc;
  CLeftOutPages* noted;
  unsigned char* seen;  // by object number: items met
  int length;
  pdf_obj** stack;      // the items of the lists being walked (kept references)
  int top;
  int capacity;
  COutlineList* lists;  // the lists being walked, outermost first
  int listTop;
  int listCapacity;
};

// Whether the outline item shows its items (a positive /Count).
bool IsOpen(fz_context* ctx, pdf_obj* item) { return pdf_dict_get_int(ctx, item, PDF_NAME(Count)) > 0; }

// Starts walking the items below `parent`.
void OpenOutlineList(fz_context* ctx, COutlineWalk* w, pdf_obj* parent) {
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
  Reserve(ctx, &w->lists, w->listTop, &w->listCapacity);
  COutlineList& list = w->lists[w->listTop++];
  list = COutlineList{};
  list.parent = parent;
  list.start = start;
  list.end = w->top;
  list.at = start;
}

// The item in hand of `list`, the items below it walked: it goes when it leads to a page left out
// and no item is left below it, else loses its destination.
void JudgeOutlineItem(fz_context* ctx, COutlineWalk* w, COutlineList* list) {
  pdf_obj* item = w->stack[list->at];
  const int under = list->underShown;
  const bool below = list->underChanged;
  const bool hasItems = pdf_is_dict(ctx, pdf_dict_get(ctx, item, PDF_NAME(First)));
  if (LeadsOut(ctx, w->doc, w->noted, item)) {
    if (!hasItems) {
      SetMark(ctx, w->noted, item, kGone);
      w->stack[list->at] = nullptr;
      pdf_drop_obj(ctx, item);
      list->dropped = true;
      return;
    }
    pdf_dict_del(ctx, item, PDF_NAME(Dest));
    pdf_dict_del(ctx, item, PDF_NAME(A));
    list->changed = true;
  }
  if (below) {
    list->changed = true;
    const int count = pdf_dict_get_int(ctx, item, PDF_NAME(Count));
    if (!hasItems)
      pdf_dict_del(ctx, item, PDF_NAME(Count));
    else if (count != 0)
      pdf_dict_put_int(ctx, item, PDF_NAME(Count), count > 0 ? under : -under);
  }
  list->shown += 1 + (IsOpen(ctx, item) ? under : 0);
}

// Ends the walk of `list`: the items that stay are linked anew when some went.
void CloseOutlineList(fz_context* ctx, COutlineWalk* w, COutlineList* list) {
  if (list->dropped) {
    list->changed = true;
    pdf_obj* first = nullptr;
    pdf_obj* prev = nullptr;
    for (int i = list->start; i < list->end; ++i) {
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
      pdf_dict_put(ctx, list->parent, PDF_NAME(First), first);
      pdf_dict_put(ctx, list->parent, PDF_NAME(Last), prev);
    } else {
      pdf_dict_del(ctx, list->parent, PDF_NAME(First));
      pdf_dict_del(ctx, list->parent, PDF_NAME(Last));
    }
  }
  for (int i = list->start; i < list->end; ++i) {
    pdf_drop_obj(ctx, w->stack[i]);
    w->stack[i] = nullptr;
  }
  w->top = list->start;
}

// Walks the outline below `outlines`, every level, the items below an item before the item: returns
// how many items show below it; *changed is set when anything below it changed.
int CutOutlineItems(fz_context* ctx, COutlineWalk* w, pdf_obj* outlines, bool* changed) {
  OpenOutlineList(ctx, w, outlines);
  for (;;) {
    COutlineList* list = &w->lists[w->listTop - 1];
    if (list->at < list->end) {
      if (!list->descended) {
        list->descended = true;
        OpenOutlineList(ctx, w, w->stack[list->at]);  // may move the lists
        continue;
      }
      JudgeOutlineItem(ctx, w, list);
      list->at++;
      list->descended = false;
      list->underShown = 0;
      list->underChanged = false;
      continue;
    }
    CloseOutlineList(ctx, w, list);
    const int shown = list->shown;
    const bool listChanged = list->changed;
    if (--w->listTop == 0) {
      *changed = listChanged;
      return shown;
    }
    w->lists[w->listTop - 1].underShown = shown;
    w->lists[w->listTop - 1].underChanged = listChanged;
  }
}

void CutOutlines(fz_context* ctx, pdf_document* doc, CLeftOutPages* n, pdf_obj* root) {
  pdf_obj* outlines = pdf_dict_get(ctx, root, PDF_NAME(Outlines));
  if (!pdf_is_dict(ctx, outlines)) return;
  COutlineWalk w{};
  w.doc = doc;
  w.noted = n;
  fz_var(w);
  fz_try(ctx) {
    w.length = pdf_xref_len(ctx, doc);
    w.capacity = w.length + 1;
    w.seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(w.length) + 1, 1));
    w.stack = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(w.capacity), sizeof(pdf_obj*)));
    bool changed = false;
    const int shown = CutOutlineItems(ctx, &w, outlines, &changed);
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
    fz_free(ctx, w.lists);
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

// One list of fields being walked, from its last entry to its first.
struct CFieldList {
  pdf_obj* kids;  // kept
  int at;
  bool descended;  // the fields below the entry in hand were walked
};

// Takes out of the field list `fields`, at every level, the widgets of pages left out and the fields
// left without widgets by that.
void CutFieldKids(fz_context* ctx, CLeftOutPages* n, unsigned char* seen, int length, pdf_obj* fields) {
  CFieldList* volatile lists = nullptr;
  volatile int top = 0;
  int capacity = 0;
  fz_try(ctx) {
    CFieldList* grown = lists;
    Reserve(ctx, &grown, top, &capacity);
    lists = grown;
    lists[top] = CFieldList{pdf_keep_obj(ctx, fields), pdf_array_len(ctx, fields) - 1, false};
    top = top + 1;
    while (top > 0) {
      CFieldList* list = &lists[top - 1];
      if (list->at < 0) {
        pdf_drop_obj(ctx, list->kids);
        top = top - 1;
        if (top == 0) break;
        // The parent's entry in hand: it goes when its kids all went.
        CFieldList* parent = &lists[top - 1];
        pdf_obj* field = pdf_array_get(ctx, parent->kids, parent->at);
        if (pdf_array_len(ctx, pdf_dict_get(ctx, field, PDF_NAME(Kids))) == 0) {
          SetMark(ctx, n, field, kGone);
          pdf_array_delete(ctx, parent->kids, parent->at);
        }
        parent->at--;
        parent->descended = false;
        continue;
      }
      pdf_obj* field = pdf_array_get(ctx, list->kids, list->at);
      if (!pdf_is_dict(ctx, field)) {
        list->at--;
        continue;
      }
      if (WidgetLeftOut(ctx, n, field)) {
        SetMark(ctx, n, field, kGone);
        pdf_array_delete(ctx, list->kids, list->at);
        list->at--;
        continue;
      }
      pdf_obj* below = pdf_dict_get(ctx, field, PDF_NAME(Kids));
      bool walk = !list->descended && pdf_is_array(ctx, below) && pdf_array_len(ctx, below) > 0;
      if (walk && pdf_is_indirect(ctx, field)) {
        const int num = pdf_to_num(ctx, field);
        walk = num > 0 && num < length && !seen[num];
        if (walk) seen[num] = 1;
      }
      if (!walk) {
        list->at--;
        continue;
      }
      list->descended = true;
      grown = lists;
      Reserve(ctx, &grown, top, &capacity);
      lists = grown;
      lists[top] = CFieldList{pdf_keep_obj(ctx, below), pdf_array_len(ctx, below) - 1, false};
      top = top + 1;
    }
  }
  fz_always(ctx) {
    for (int i = 0; i < top; ++i) pdf_drop_obj(ctx, lists[i].kids);
    fz_free(ctx, lists);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void CutFields(fz_context* ctx, pdf_document* doc, CLeftOutPages* n, pdf_obj* root) {
  pdf_obj* form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
  pdf_obj* fields = pdf_dict_get(ctx, form, PDF_NAME(Fields));
  if (!pdf_is_array(ctx, fields)) return;
  unsigned char* volatile seen = nullptr;
  fz_try(ctx) {
    const int length = pdf_xref_len(ctx, doc);
    seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
    CutFieldKids(ctx, n, seen, length, fields);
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

// Whether a leaf of a name or number tree (its key and value) is to go.
using LeafGoes = bool (*)(fz_context* ctx, void* arg, pdf_obj* key, pdf_obj* value);

// One node of a name or number tree being walked, with its kids from the last to the first.
struct CTreeNode {
  pdf_obj* node;  // kept
  int at;         // the kid in hand
  bool changed;   // a leaf or a kid of the node went, or a kid's /Limits changed
};

// Whether `node` lost all its leaves and kids; else, when it changed, its /Limits are made to fit what
// stays (the first key of its first leaf or kid, the last of its last).
bool FitTreeNode(fz_context* ctx, pdf_document* doc, pdf_obj* node, pdf_obj* leavesKey) {
  pdf_obj* leaves = pdf_dict_get(ctx, node, leavesKey);
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  const int pairs = pdf_array_len(ctx, leaves) / 2, under = pdf_array_len(ctx, kids);
  if (pairs == 0 && under == 0) return true;
  pdf_obj* limits = pdf_dict_get(ctx, node, PDF_NAME(Limits));
  if (!pdf_is_array(ctx, limits)) return false;
  pdf_obj* low = pairs > 0 ? pdf_array_get(ctx, leaves, 0)
                           : pdf_array_get(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, kids, 0), PDF_NAME(Limits)), 0);
  pdf_obj* high = pairs > 0 ? pdf_array_get(ctx, leaves, 2 * pairs - 2)
                            : pdf_array_get(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, kids, under - 1), PDF_NAME(Limits)), 1);
  if (!low || !high) return false;
  pdf_obj* fitted = pdf_new_array(ctx, doc, 2);
  fz_try(ctx) {
    pdf_array_push(ctx, fitted, low);
    pdf_array_push(ctx, fitted, high);
    pdf_dict_put(ctx, node, PDF_NAME(Limits), fitted);
  }
  fz_always(ctx) pdf_drop_obj(ctx, fitted);
  fz_catch(ctx) fz_rethrow(ctx);
  return false;
}

// Removes from the name tree (`leavesKey` /Names) or number tree (/Nums) below `root`, at every
// level, the leaves `goes` says go, and the nodes emptied by that; the /Limits of what changed are
// made to fit. An emptied root stays, with no leaves.
void CutTreeLeaves(fz_context* ctx, pdf_document* doc, pdf_obj* root, pdf_obj* leavesKey, LeafGoes goes, void* arg) {
  CTreeNode* volatile nodes = nullptr;
  unsigned char* volatile seen = nullptr;
  volatile int top = 0;
  int capacity = 0;
  fz_try(ctx) {
    const int length = pdf_xref_len(ctx, doc);
    seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
    pdf_obj* node = root;
    for (;;) {
      if (node) {
        // A node met: its leaves first, then its kids.
        bool changed = false;
        pdf_obj* leaves = pdf_dict_get(ctx, node, leavesKey);
        for (int i = (pdf_array_len(ctx, leaves) / 2 - 1) * 2; i >= 0; i -= 2) {
          if (!goes(ctx, arg, pdf_array_get(ctx, leaves, i), pdf_array_get(ctx, leaves, i + 1))) continue;
          pdf_array_delete(ctx, leaves, i + 1);
          pdf_array_delete(ctx, leaves, i);
          changed = true;
        }
        CTreeNode* grown = nodes;
        Reserve(ctx, &grown, top, &capacity);
        nodes = grown;
        nodes[top] = CTreeNode{pdf_keep_obj(ctx, node), pdf_array_len(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids))) - 1, changed};
        top = top + 1;
        node = nullptr;
      }
      CTreeNode* in = &nodes[top - 1];
      if (in->at >= 0) {
        pdf_obj* kid = pdf_array_get(ctx, pdf_dict_get(ctx, in->node, PDF_NAME(Kids)), in->at);
        bool walk = pdf_is_dict(ctx, kid);
        if (walk && pdf_is_indirect(ctx, kid)) {
          const int num = pdf_to_num(ctx, kid);
          walk = num > 0 && num < length && !seen[num];
          if (walk) seen[num] = 1;
        }
        if (walk)
          node = kid;
        else
          in->at--;
        continue;
      }
      // The node's kids are walked.
      const bool emptied = in->changed && FitTreeNode(ctx, doc, in->node, leavesKey);
      const bool changed = in->changed;
      pdf_drop_obj(ctx, in->node);
      top = top - 1;
      if (top == 0) break;
      CTreeNode* parent = &nodes[top - 1];
      if (emptied) pdf_array_delete(ctx, pdf_dict_get(ctx, parent->node, PDF_NAME(Kids)), parent->at);
      if (emptied || changed) parent->changed = true;
      parent->at--;
    }
  }
  fz_always(ctx) {
    for (int i = 0; i < top; ++i) pdf_drop_obj(ctx, nodes[i].node);
    fz_free(ctx, nodes);
    fz_free(ctx, seen);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

struct CDestLeaves {
  pdf_document* doc;
  const CLeftOutPages* noted;
};

bool DestLeafGoes(fz_context* ctx, void* arg, pdf_obj*, pdf_obj* value) {
  const CDestLeaves* d = static_cast<const CDestLeaves*>(arg);
  return DestLeadsOut(ctx, d->doc, d->noted, value);
}

void CutNamedDests(fz_context* ctx, pdf_document* doc, const CLeftOutPages* n, pdf_obj* root) {
  CutDestsDict(ctx, doc, n, pdf_dict_get(ctx, root, PDF_NAME(Dests)));
  pdf_obj* tree = pdf_dict_get(ctx, pdf_dict_get(ctx, root, PDF_NAME(Names)), PDF_NAME(Dests));
  if (!pdf_is_dict(ctx, tree)) return;
  CDestLeaves leaves{doc, n};
  CutTreeLeaves(ctx, doc, tree, PDF_NAME(Names), DestLeafGoes, &leaves);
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

// ---- The structure tree ------------------------------------------------------------------------------

// The entries of a structure element's /K: one value or an array of them.
int KidCount(fz_context* ctx, pdf_obj* elem) {
  pdf_obj* k = pdf_dict_get(ctx, elem, PDF_NAME(K));
  return pdf_is_array(ctx, k) ? pdf_array_len(ctx, k) : k ? 1 : 0;
}

pdf_obj* KidAt(fz_context* ctx, pdf_obj* elem, int i) {
  pdf_obj* k = pdf_dict_get(ctx, elem, PDF_NAME(K));
  return pdf_is_array(ctx, k) ? pdf_array_get(ctx, k, i) : k;
}

void DeleteKid(fz_context* ctx, pdf_obj* elem, int i) {
  pdf_obj* k = pdf_dict_get(ctx, elem, PDF_NAME(K));
  if (pdf_is_array(ctx, k))
    pdf_array_delete(ctx, k, i);
  else
    pdf_dict_del(ctx, elem, PDF_NAME(K));
}

// Whether the page `pg` (a /Pg) is left out: 1 left out, 0 another page, -1 none given.
int PageLeftOut(fz_context* ctx, const CLeftOutPages* n, pdf_obj* pg) {
  if (!pg) return -1;
  return MarkOf(ctx, n, pg) == kLeftOutPage ? 1 : 0;
}

// Content of a structure element other than elements: a marked-content reference (/MCID) or an
// object reference (/Obj). 1 it lies on a page left out (or is an annotation that goes), 0 it lies
// elsewhere, -1 it is no such reference. `pageOut` is the page the element's content lies on.
int ContentLeftOut(fz_context* ctx, const CLeftOutPages* n, pdf_obj* kid, bool pageOut) {
  if (pdf_is_int(ctx, kid)) return pageOut ? 1 : 0;
  if (!pdf_is_dict(ctx, kid) || pdf_dict_get(ctx, kid, PDF_NAME(S))) return -1;
  pdf_obj* obj = pdf_dict_gets(ctx, kid, "Obj");
  if (!pdf_dict_get(ctx, kid, PDF_NAME(MCID)) && !obj) return -1;
  if (obj) {
    const unsigned char mark = MarkOf(ctx, n, obj);
    if (IsCut(mark)) return 1;
    if (mark == kKeptAnnot || mark == kKeptPage) return 0;
  }
  const int own = PageLeftOut(ctx, n, pdf_dict_gets(ctx, kid, "Pg"));
  return own < 0 ? (pageOut ? 1 : 0) : own;
}

// A structure element being walked.
struct CStructElem {
  pdf_obj* elem;  // kept
  int at;         // the entry of its /K in hand
  bool pageOut;   // the page its content lies on (its /Pg, or its parent's) is left out
  bool content;   // it has content (marked content or objects), at any level
  bool kept;      // some of it lies on a page kept (or on no known page)
  bool dropped;   // an entry of its /K went
};

// Takes out of the structure tree the elements whose content lies only on pages left out (an element
// without content goes when its page is left out), and, from the elements that stay, the content
// that lies on pages left out; what stays keeps its order. The elements that go are marked gone.
void CutStructureElements(fz_context* ctx, pdf_document* doc, CLeftOutPages* n, pdf_obj* tree) {
  CStructElem* volatile elems = nullptr;
  unsigned char* volatile seen = nullptr;
  volatile int top = 0;
  int capacity = 0;
  fz_try(ctx) {
    const int length = pdf_xref_len(ctx, doc);
    seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
    CStructElem* grown = elems;
    Reserve(ctx, &grown, top, &capacity);
    elems = grown;
    elems[top] = CStructElem{pdf_keep_obj(ctx, tree), 0, false, false, false, false};
    top = top + 1;
    while (top > 0) {
      CStructElem* in = &elems[top - 1];
      if (in->at >= KidCount(ctx, in->elem)) {
        // Its entries are walked: it goes when nothing of it stays and it had content, lies on a page
        // left out, or lost every entry. The root always stays.
        const bool goes = !in->kept && (in->content || in->pageOut || (in->dropped && KidCount(ctx, in->elem) == 0));
        const bool content = in->content, kept = in->kept;
        pdf_obj* elem = in->elem;
        top = top - 1;
        fz_try(ctx) {
          if (top > 0) {
            CStructElem* parent = &elems[top - 1];
            if (goes) {
              SetMark(ctx, n, elem, kGone);
              DeleteKid(ctx, parent->elem, parent->at);
              parent->dropped = true;
            } else {
              parent->at++;
            }
            parent->content = parent->content || content;
            parent->kept = parent->kept || (!goes && (kept || !content));
          }
        }
        fz_always(ctx) pdf_drop_obj(ctx, elem);
        fz_catch(ctx) fz_rethrow(ctx);
        continue;
      }
      pdf_obj* kid = KidAt(ctx, in->elem, in->at);
      const int out = ContentLeftOut(ctx, n, kid, in->pageOut);
      if (out >= 0) {
        in->content = true;
        if (out) {
          DeleteKid(ctx, in->elem, in->at);
          in->dropped = true;
        } else {
          in->kept = true;
          in->at++;
        }
        continue;
      }
      bool walk = pdf_is_dict(ctx, kid);
      if (walk && pdf_is_indirect(ctx, kid)) {
        const int num = pdf_to_num(ctx, kid);
        walk = num > 0 && num < length && !seen[num];
        if (walk) seen[num] = 1;
        else in->kept = true;  // met again: it stays where it is
      }
      if (!walk) {
        in->at++;
        continue;
      }
      const int own = PageLeftOut(ctx, n, pdf_dict_gets(ctx, kid, "Pg"));
      const bool pageOut = own < 0 ? in->pageOut : own == 1;
      grown = elems;
      Reserve(ctx, &grown, top, &capacity);
      elems = grown;
      elems[top] = CStructElem{pdf_keep_obj(ctx, kid), 0, pageOut, false, false, false};
      top = top + 1;
    }
  }
  fz_always(ctx) {
    for (int i = 0; i < top; ++i) pdf_drop_obj(ctx, elems[i].elem);
    fz_free(ctx, elems);
    fz_free(ctx, seen);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// The keys of the parent tree that belong to what is left out: the /StructParents of the pages left
// out and the /StructParent of the annotations that go (sorted, fz_malloc'd; their count in *count).
int* LeftOutParentKeys(fz_context* ctx, pdf_document* doc, const CLeftOutPages* n, int* count) {
  int* volatile keys = nullptr;
  volatile int found = 0;
  int capacity = 0;
  fz_try(ctx) {
    for (int num = 1; num < n->length; ++num) {
      if (n->mark[num] != kLeftOutPage && n->mark[num] != kGone) continue;
      pdf_obj* obj = LoadOrNull(ctx, doc, num);
      fz_try(ctx) {
        pdf_obj* key = pdf_dict_get(ctx, obj, n->mark[num] == kLeftOutPage ? PDF_NAME(StructParents) : PDF_NAME(StructParent));
        if (pdf_is_int(ctx, key)) {
          int* grown = keys;
          Reserve(ctx, &grown, found, &capacity);
          keys = grown;
          keys[found] = pdf_to_int(ctx, key);
          found = found + 1;
        }
      }
      fz_always(ctx) pdf_drop_obj(ctx, obj);
      fz_catch(ctx) fz_rethrow(ctx);
    }
  }
  fz_catch(ctx) {
    fz_free(ctx, keys);
    fz_rethrow(ctx);
  }
  std::sort(keys, keys + found);
  *count = found;
  return keys;
}

struct CParentLeaves {
  const CLeftOutPages* noted;
  const int* keys;  // sorted
  int count;
};

// A leaf of the parent tree goes when it belongs to what is left out, or when all the elements it
// names go (those that go become null in an array that keeps others).
bool ParentLeafGoes(fz_context* ctx, void* arg, pdf_obj* key, pdf_obj* value) {
  const CParentLeaves* p = static_cast<const CParentLeaves*>(arg);
  if (pdf_is_int(ctx, key) && std::binary_search(p->keys, p->keys + p->count, pdf_to_int(ctx, key))) return true;
  if (pdf_is_array(ctx, value)) {
    int gone = 0, left = 0;
    for (int i = 0, len = pdf_array_len(ctx, value); i < len; ++i) {
      pdf_obj* elem = pdf_array_get(ctx, value, i);
      if (IsCut(MarkOf(ctx, p->noted, elem))) {
        pdf_array_put(ctx, value, i, PDF_NULL);
        ++gone;
      } else if (elem && !pdf_is_null(ctx, elem)) {
        ++left;
      }
    }
    return gone > 0 && left == 0;
  }
  return IsCut(MarkOf(ctx, p->noted, value));
}

bool IdLeafGoes(fz_context* ctx, void* arg, pdf_obj*, pdf_obj* value) {
  return IsCut(MarkOf(ctx, static_cast<const CLeftOutPages*>(arg), value));
}

void CutStructure(fz_context* ctx, pdf_document* doc, CLeftOutPages* n, pdf_obj* root) {
  pdf_obj* tree = pdf_dict_gets(ctx, root, "StructTreeRoot");
  if (!pdf_is_dict(ctx, tree)) return;
  CutStructureElements(ctx, doc, n, tree);
  pdf_obj* parents = pdf_dict_gets(ctx, tree, "ParentTree");
  if (pdf_is_dict(ctx, parents)) {
    int count = 0;
    int* keys = LeftOutParentKeys(ctx, doc, n, &count);
    fz_try(ctx) {
      CParentLeaves leaves{n, keys, count};
      CutTreeLeaves(ctx, doc, parents, PDF_NAME(Nums), ParentLeafGoes, &leaves);
    }
    fz_always(ctx) fz_free(ctx, keys);
    fz_catch(ctx) fz_rethrow(ctx);
  }
  pdf_obj* ids = pdf_dict_gets(ctx, tree, "IDTree");
  if (pdf_is_dict(ctx, ids)) CutTreeLeaves(ctx, doc, ids, PDF_NAME(Names), IdLeafGoes, n);
}

// ---- Whatever else still leads there -----------------------------------------------------------------

struct CReachWalk {
  const CLeftOutPages* noted;
  unsigned char* seen;  // by object number: objects queued
  int length;
  int* stack;           // object numbers to walk
  int top;
  pdf_obj** direct;     // direct dictionaries and arrays of the object in hand still to look into (kept)
  int directTop;
  int directCapacity;
};

void Queue(fz_context* ctx, CReachWalk* w, pdf_obj* ref) {
  const int num = pdf_to_num(ctx, ref);
  if (num <= 0 || num >= w->length || w->seen[num]) return;
  w->seen[num] = 1;
  w->stack[w->top++] = num;
}

// Looks at one value of a dictionary or array: whether it refers to what is cut (it is then taken
// out); other objects it refers to are queued, and a direct dictionary or array is looked into.
bool ValueCut(fz_context* ctx, CReachWalk* w, pdf_obj* value) {
  if (pdf_is_indirect(ctx, value)) {
    if (IsCut(MarkOf(ctx, w->noted, value))) return true;
    Queue(ctx, w, value);
  } else if (pdf_is_dict(ctx, value) || pdf_is_array(ctx, value)) {
    Reserve(ctx, &w->direct, w->directTop, &w->directCapacity);
    w->direct[w->directTop++] = pdf_keep_obj(ctx, value);
  }
  return false;
}

// Removes from `obj` and the direct values in it, at every level, the references to what is cut: a
// dictionary loses the entry, an array gets null in its place. The other objects it refers to are
// queued.
void CutReferencesIn(fz_context* ctx, CReachWalk* w, pdf_obj* obj) {
  const int bottom = w->directTop;
  Reserve(ctx, &w->direct, w->directTop, &w->directCapacity);
  w->direct[w->directTop++] = pdf_keep_obj(ctx, obj);
  while (w->directTop > bottom) {
    pdf_obj* in = w->direct[--w->directTop];
    fz_try(ctx) {
      if (pdf_is_dict(ctx, in)) {
        for (int i = pdf_dict_len(ctx, in) - 1; i >= 0; --i)
          if (ValueCut(ctx, w, pdf_dict_get_val(ctx, in, i))) pdf_dict_del(ctx, in, pdf_dict_get_key(ctx, in, i));
      } else if (pdf_is_array(ctx, in)) {
        for (int i = 0, n = pdf_array_len(ctx, in); i < n; ++i)
          if (ValueCut(ctx, w, pdf_array_get(ctx, in, i))) pdf_array_put(ctx, in, i, PDF_NULL);
      }
    }
    fz_always(ctx) pdf_drop_obj(ctx, in);
    fz_catch(ctx) fz_rethrow(ctx);
  }
}

// Walks everything the trailer reaches, once each, cutting the references to what is cut.
void CutRemainingReferences(fz_context* ctx, pdf_document* doc, const CLeftOutPages* n) {
  CReachWalk w{};
  w.noted = n;
  fz_var(w);
  fz_try(ctx) {
    w.length = pdf_xref_len(ctx, doc);
    w.seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(w.length) + 1, 1));
    w.stack = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(w.length) + 1, sizeof(int)));
    CutReferencesIn(ctx, &w, pdf_trailer(ctx, doc));
    while (w.top > 0) {
      pdf_obj* obj = LoadOrNull(ctx, doc, w.stack[--w.top]);
      if (!obj) continue;
      fz_try(ctx) CutReferencesIn(ctx, &w, obj);
      fz_always(ctx) pdf_drop_obj(ctx, obj);
      fz_catch(ctx) fz_rethrow(ctx);
    }
  }
  fz_always(ctx) {
    for (int i = 0; i < w.directTop; ++i) pdf_drop_obj(ctx, w.direct[i]);
    fz_free(ctx, w.direct);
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
    // Climbs to the top, however high: a node met already (marked) ends the climb.
    while (pdf_is_indirect(ctx, node)) {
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
  for (int i = 0; i < keptCount; ++i) {
    CutAnnotsOfPage(ctx, doc, n, kept[i]);
    CutFalseParents(ctx, kept[i]);
  }
  CutOutlines(ctx, doc, n, root);
  pdf_obj* open = pdf_dict_gets(ctx, root, "OpenAction");
  if (pdf_is_array(ctx, open) ? DestLeadsOut(ctx, doc, n, open) : ActionLeadsOut(ctx, doc, n, open))
    pdf_dict_dels(ctx, root, "OpenAction");
  CutFields(ctx, doc, n, root);
  CutNamedDests(ctx, doc, n, root);
  CutStructure(ctx, doc, n, root);
  CutRemainingReferences(ctx, doc, n);
}
