#include "pdftools/KeptParts.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

// Every function here may throw MuPDF errors and holds no C++ object with a destructor.
namespace {

// Levels of nested /Order lists followed, and list entries looked at in all (lists may name one
// list many times over).
constexpr int kMaxOrderDepth = 32;
constexpr long kMaxOrderEntries = 1'000'000;

// Makes room for one more element in the fz_malloc'd array `*items` of `*capacity` elements.
template <class T>
void Grow(fz_context* ctx, T** items, int top, int* capacity) {
  if (top < *capacity) return;
  const int grown = *capacity ? *capacity * 2 : 32;
  *items = static_cast<T*>(fz_realloc(ctx, *items, sizeof(T) * static_cast<size_t>(grown)));
  *capacity = grown;
}

bool IsTyped(fz_context* ctx, pdf_obj* dict, pdf_obj* type) {
  return pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Type)), type);
}

bool IsTyped(fz_context* ctx, pdf_obj* dict, const char* type) {
  pdf_obj* name = pdf_dict_get(ctx, dict, PDF_NAME(Type));
  return pdf_is_name(ctx, name) && strcmp(pdf_to_name(ctx, name), type) == 0;
}

// ---- Which groups the pages name ------------------------------------------------------------------

// By object number of the document: 0 nothing, 1 a group its /OCGs lists, 2 such a group the pages
// name.
enum : unsigned char { kNoGroup = 0, kListed = 1, kNamed = 2 };

struct CGroups {
  unsigned char* mark;
  int length;
};

unsigned char GroupMark(fz_context* ctx, const CGroups* g, pdf_obj* obj) {
  if (!pdf_is_indirect(ctx, obj)) return kNoGroup;
  const int num = pdf_to_num(ctx, obj);
  return num > 0 && num < g->length ? g->mark[num] : static_cast<unsigned char>(kNoGroup);
}

bool IsNamedGroup(fz_context* ctx, const CGroups* g, pdf_obj* obj) { return GroupMark(ctx, g, obj) == kNamed; }

// A node of the document that leads to other pages: the walk from a page ends there.
bool EndsWalk(fz_context* ctx, pdf_obj* obj) {
  return IsTyped(ctx, obj, PDF_NAME(Page)) || IsTyped(ctx, obj, PDF_NAME(Pages)) ||
         IsTyped(ctx, obj, PDF_NAME(Catalog)) || IsTyped(ctx, obj, PDF_NAME(Outlines)) ||
         IsTyped(ctx, obj, "StructElem") || IsTyped(ctx, obj, "StructTreeRoot");
}

// Keys that lead up or across to other pages, annotations or fields.
bool Skipped(fz_context* ctx, pdf_obj* key) {
  return pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(P)) ||
         pdf_name_eq(ctx, key, PDF_NAME(Kids)) || pdf_name_eq(ctx, key, PDF_NAME(IRT));
}

struct CGroupWalk {
  unsigned char* seen;  // by object number
  pdf_obj** stack;      // values still to look at (kept)
  int top;
  int capacity;
};

void Push(fz_context* ctx, CGroupWalk* w, pdf_obj* value) {
  if (!pdf_is_indirect(ctx, value) && !pdf_is_dict(ctx, value) && !pdf_is_array(ctx, value)) return;
  Grow(ctx, &w->stack, w->top, &w->capacity);
  w->stack[w->top++] = pdf_keep_obj(ctx, value);
}

// Pushes the values of the dictionary or array `obj` that the walk follows.
void PushValues(fz_context* ctx, CGroupWalk* w, pdf_obj* obj) {
  if (pdf_is_dict(ctx, obj)) {
    for (int i = 0, n = pdf_dict_len(ctx, obj); i < n; ++i)
      if (!Skipped(ctx, pdf_dict_get_key(ctx, obj, i))) Push(ctx, w, pdf_dict_get_val(ctx, obj, i));
  } else if (pdf_is_array(ctx, obj)) {
    for (int i = 0, n = pdf_array_len(ctx, obj); i < n; ++i) Push(ctx, w, pdf_array_get(ctx, obj, i));
  }
}

// Marks the listed groups that anything the pages hold or draw leads to (their content's
// properties, forms, pictures, patterns, fonts, annotations and their appearances, membership
// dictionaries), each object looked at once.
void MarkNamedGroups(fz_context* ctx, CGroups* g, pdf_obj* const* pages, int count) {
  CGroupWalk w{};
  fz_var(w);
  fz_try(ctx) {
    w.seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(g->length) + 1, 1));
    for (int i = 0; i < count; ++i) {
      pdf_obj* page = pages[i];
      if (pdf_is_indirect(ctx, page)) {
        const int num = pdf_to_num(ctx, page);
        if (num <= 0 || num >= g->length || w.seen[num]) continue;
        w.seen[num] = 1;
      }
      PushValues(ctx, &w, page);
      while (w.top > 0) {
        pdf_obj* obj = w.stack[--w.top];
        fz_try(ctx) {
          bool look = true;
          if (pdf_is_indirect(ctx, obj)) {
            const int num = pdf_to_num(ctx, obj);
            look = num > 0 && num < g->length && !w.seen[num];
            if (look) {
              w.seen[num] = 1;
              if (g->mark[num] != kNoGroup) {
                g->mark[num] = kNamed;
                look = false;
              }
            }
          }
          if (look && !EndsWalk(ctx, obj)) PushValues(ctx, &w, obj);
        }
        fz_always(ctx) pdf_drop_obj(ctx, obj);
        fz_catch(ctx) fz_rethrow(ctx);
      }
    }
  }
  fz_always(ctx) {
    for (int i = 0; i < w.top; ++i) pdf_drop_obj(ctx, w.stack[i]);
    fz_free(ctx, w.stack);
    fz_free(ctx, w.seen);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// ---- The restricted properties ----------------------------------------------------------------------

// A new array of the named groups of `in` (an array of groups, or one group).
pdf_obj* NamedGroups(fz_context* ctx, pdf_document* doc, const CGroups* g, pdf_obj* in) {
  pdf_obj* out = pdf_new_array(ctx, doc, std::max(pdf_array_len(ctx, in), 1));
  fz_try(ctx) {
    if (pdf_is_array(ctx, in)) {
      for (int i = 0, n = pdf_array_len(ctx, in); i < n; ++i)
        if (IsNamedGroup(ctx, g, pdf_array_get(ctx, in, i))) pdf_array_push(ctx, out, pdf_array_get(ctx, in, i));
    } else if (IsNamedGroup(ctx, g, in)) {
      pdf_array_push(ctx, out, in);
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

struct COrderBudget {
  long left;
};

// Appends to `out` what stays of the /Order list `in`: the named groups, the lists below them and
// labelled lists with what stays of them. The list below a group that goes takes the group's place
// (its entries join the list the group was in); a list left empty or holding only its label goes.
void KeepOrder(fz_context* ctx, pdf_document* doc, const CGroups* g, pdf_obj* out, pdf_obj* in, int depth,
               COrderBudget* budget) {
  bool groupGone = false;  // the entry before was a group that went
  for (int i = 0, n = pdf_array_len(ctx, in); i < n && budget->left > 0; ++i, --budget->left) {
    pdf_obj* item = pdf_array_get(ctx, in, i);
    const bool afterGone = groupGone;
    groupGone = false;
    if (pdf_is_array(ctx, item)) {
      if (depth >= kMaxOrderDepth) continue;
      const bool labelled = pdf_is_string(ctx, pdf_array_get(ctx, item, 0));
      if (afterGone && !labelled) {
        KeepOrder(ctx, doc, g, out, item, depth + 1, budget);
        continue;
      }
      pdf_obj* sub = pdf_new_array(ctx, doc, pdf_array_len(ctx, item));
      fz_try(ctx) {
        KeepOrder(ctx, doc, g, sub, item, depth + 1, budget);
        const int len = pdf_array_len(ctx, sub);
        if (len > 1 || (len == 1 && !pdf_is_string(ctx, pdf_array_get(ctx, sub, 0)))) pdf_array_push(ctx, out, sub);
      }
      fz_always(ctx) pdf_drop_obj(ctx, sub);
      fz_catch(ctx) fz_rethrow(ctx);
    } else if (pdf_is_string(ctx, item)) {
      pdf_array_push(ctx, out, item);
    } else if (GroupMark(ctx, g, item) == kNamed) {
      pdf_array_push(ctx, out, item);
    } else {
      groupGone = true;
    }
  }
}

// A new array of the lists of groups in `in` (radio-button groups) with their named groups; empty
// lists go.
pdf_obj* NamedGroupLists(fz_context* ctx, pdf_document* doc, const CGroups* g, pdf_obj* in) {
  pdf_obj* out = pdf_new_array(ctx, doc, pdf_array_len(ctx, in));
  fz_try(ctx) {
    for (int i = 0, n = pdf_array_len(ctx, in); i < n; ++i) {
      pdf_obj* list = NamedGroups(ctx, doc, g, pdf_array_get(ctx, in, i));
      if (pdf_array_len(ctx, list) > 0)
        pdf_array_push_drop(ctx, out, list);
      else
        pdf_drop_obj(ctx, list);
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

// A new array of the usage application dictionaries of `in` (/AS) with their named groups; those
// left without groups go.
pdf_obj* NamedUsages(fz_context* ctx, pdf_document* doc, const CGroups* g, pdf_obj* in) {
  pdf_obj* out = pdf_new_array(ctx, doc, pdf_array_len(ctx, in));
  fz_try(ctx) {
    for (int i = 0, n = pdf_array_len(ctx, in); i < n; ++i) {
      pdf_obj* usage = pdf_array_get(ctx, in, i);
      if (!pdf_is_dict(ctx, usage)) continue;
      pdf_obj* groups = NamedGroups(ctx, doc, g, pdf_dict_get(ctx, usage, PDF_NAME(OCGs)));
      if (pdf_array_len(ctx, groups) == 0) {
        pdf_drop_obj(ctx, groups);
        continue;
      }
      pdf_obj* copy = pdf_array_push_dict(ctx, out, pdf_dict_len(ctx, usage));
      for (int k = 0, len = pdf_dict_len(ctx, usage); k < len; ++k)
        if (!pdf_name_eq(ctx, pdf_dict_get_key(ctx, usage, k), PDF_NAME(OCGs)))
          pdf_dict_put(ctx, copy, pdf_dict_get_key(ctx, usage, k), pdf_dict_get_val(ctx, usage, k));
      pdf_dict_put_drop(ctx, copy, PDF_NAME(OCGs), groups);
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

// A new configuration dictionary: `config` with only the named groups.
pdf_obj* KeptConfig(fz_context* ctx, pdf_document* doc, const CGroups* g, pdf_obj* config) {
  pdf_obj* out = pdf_new_dict(ctx, doc, pdf_dict_len(ctx, config));
  fz_try(ctx) {
    for (int i = 0, n = pdf_dict_len(ctx, config); i < n; ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, config, i);
      pdf_obj* value = pdf_dict_get_val(ctx, config, i);
      if (pdf_name_eq(ctx, key, PDF_NAME(ON)) || pdf_name_eq(ctx, key, PDF_NAME(OFF)) ||
          pdf_name_eq(ctx, key, PDF_NAME(Locked))) {
        pdf_dict_put_drop(ctx, out, key, NamedGroups(ctx, doc, g, value));
      } else if (pdf_name_eq(ctx, key, PDF_NAME(Order))) {
        pdf_obj* order = pdf_dict_put_array(ctx, out, key, pdf_array_len(ctx, value));
        COrderBudget budget{kMaxOrderEntries};
        KeepOrder(ctx, doc, g, order, value, 0, &budget);
      } else if (pdf_name_eq(ctx, key, PDF_NAME(RBGroups))) {
        pdf_dict_put_drop(ctx, out, key, NamedGroupLists(ctx, doc, g, value));
      } else if (pdf_name_eq(ctx, key, PDF_NAME(AS))) {
        pdf_dict_put_drop(ctx, out, key, NamedUsages(ctx, doc, g, value));
      } else {
        pdf_dict_put(ctx, out, key, value);
      }
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

pdf_obj* KeptProperties(fz_context* ctx, pdf_document* doc, const CGroups* g, pdf_obj* properties) {
  pdf_obj* out = pdf_new_dict(ctx, doc, 3);
  fz_try(ctx) {
    for (int i = 0, n = pdf_dict_len(ctx, properties); i < n; ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, properties, i);
      pdf_obj* value = pdf_dict_get_val(ctx, properties, i);
      if (pdf_name_eq(ctx, key, PDF_NAME(OCGs))) {
        pdf_dict_put_drop(ctx, out, key, NamedGroups(ctx, doc, g, value));
      } else if (pdf_name_eq(ctx, key, PDF_NAME(D))) {
        if (pdf_is_dict(ctx, value)) pdf_dict_put_drop(ctx, out, key, KeptConfig(ctx, doc, g, value));
      } else if (pdf_name_eq(ctx, key, PDF_NAME(Configs))) {
        pdf_obj* configs = pdf_dict_put_array(ctx, out, key, pdf_array_len(ctx, value));
        for (int k = 0, len = pdf_array_len(ctx, value); k < len; ++k)
          if (pdf_is_dict(ctx, pdf_array_get(ctx, value, k)))
            pdf_array_push_drop(ctx, configs, KeptConfig(ctx, doc, g, pdf_array_get(ctx, value, k)));
      } else {
        pdf_dict_put(ctx, out, key, value);
      }
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

// ---- Merging two documents' layers ------------------------------------------------------------------

// A new array of the entries of `a` followed by those of `b` (either may be no array).
pdf_obj* Joined(fz_context* ctx, pdf_document* doc, pdf_obj* a, pdf_obj* b) {
  pdf_obj* out = pdf_new_array(ctx, doc, pdf_array_len(ctx, a) + pdf_array_len(ctx, b) + 1);
  fz_try(ctx) {
    for (pdf_obj* list : {a, b})
      for (int i = 0, n = pdf_array_len(ctx, list); i < n; ++i) pdf_array_push(ctx, out, pdf_array_get(ctx, list, i));
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

// Marks (`value`) in `marks` the object numbers of the groups in the array `list`.
void MarkList(fz_context* ctx, unsigned char* marks, int length, pdf_obj* list, unsigned char value) {
  for (int i = 0, n = pdf_array_len(ctx, list); i < n; ++i) {
    pdf_obj* item = pdf_array_get(ctx, list, i);
    const int num = pdf_is_indirect(ctx, item) ? pdf_to_num(ctx, item) : 0;
    if (num > 0 && num < length) marks[num] = value;
  }
}

// The default configuration of `own` (groups `ownGroups`) followed by that of `added` (groups
// `addedGroups`): each added group is put in /ON or /OFF where its state in `added` is not the one
// `own`'s base state gives it.
pdf_obj* MergedConfig(fz_context* ctx, pdf_document* doc, pdf_obj* own, pdf_obj* ownGroups, pdf_obj* added,
                      pdf_obj* addedGroups) {
  const int length = pdf_xref_len(ctx, doc);
  unsigned char* volatile state = nullptr;
  pdf_obj* volatile out = nullptr;
  fz_try(ctx) {
    out = pdf_new_dict(ctx, doc, pdf_dict_len(ctx, own) + 2);
    pdf_obj* const joined[] = {PDF_NAME(RBGroups), PDF_NAME(Locked), PDF_NAME(AS)};
    for (int i = 0, n = pdf_dict_len(ctx, own); i < n; ++i) pdf_dict_put(ctx, out, pdf_dict_get_key(ctx, own, i), pdf_dict_get_val(ctx, own, i));
    for (pdf_obj* key : joined)
      if (pdf_dict_get(ctx, own, key) || pdf_dict_get(ctx, added, key))
        pdf_dict_put_drop(ctx, out, key, Joined(ctx, doc, pdf_dict_get(ctx, own, key), pdf_dict_get(ctx, added, key)));
    pdf_obj* ownOrder = pdf_dict_get(ctx, own, PDF_NAME(Order));
    pdf_obj* addedOrder = pdf_dict_get(ctx, added, PDF_NAME(Order));
    if (ownOrder || addedOrder)
      pdf_dict_put_drop(ctx, out, PDF_NAME(Order),
                        Joined(ctx, doc, ownOrder ? ownOrder : ownGroups, addedOrder ? addedOrder : addedGroups));
    // The added groups' states: the base state, then /ON, then /OFF (1 shown, 2 hidden).
    state = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
    const bool addedOff = pdf_name_eq(ctx, pdf_dict_get(ctx, added, PDF_NAME(BaseState)), PDF_NAME(OFF));
    MarkList(ctx, state, length, addedGroups, addedOff ? 2 : 1);
    MarkList(ctx, state, length, pdf_dict_get(ctx, added, PDF_NAME(ON)), 1);
    MarkList(ctx, state, length, pdf_dict_get(ctx, added, PDF_NAME(OFF)), 2);
    const bool ownOff = pdf_name_eq(ctx, pdf_dict_get(ctx, own, PDF_NAME(BaseState)), PDF_NAME(OFF));
    pdf_dict_put_drop(ctx, out, PDF_NAME(ON), Joined(ctx, doc, pdf_dict_get(ctx, own, PDF_NAME(ON)), nullptr));
    pdf_dict_put_drop(ctx, out, PDF_NAME(OFF), Joined(ctx, doc, pdf_dict_get(ctx, own, PDF_NAME(OFF)), nullptr));
    pdf_obj* on = pdf_dict_get(ctx, out, PDF_NAME(ON));
    pdf_obj* off = pdf_dict_get(ctx, out, PDF_NAME(OFF));
    for (int i = 0, n = pdf_array_len(ctx, addedGroups); i < n; ++i) {
      pdf_obj* group = pdf_array_get(ctx, addedGroups, i);
      const int num = pdf_is_indirect(ctx, group) ? pdf_to_num(ctx, group) : 0;
      if (num <= 0 || num >= length) continue;
      if (state[num] == 1 && ownOff) pdf_array_push(ctx, on, group);
      if (state[num] == 2 && !ownOff) pdf_array_push(ctx, off, group);
    }
  }
  fz_always(ctx) fz_free(ctx, state);
  fz_catch(ctx) {
    pdf_drop_obj(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

// ---- Page labels ----------------------------------------------------------------------------------

// One range of a page-label number tree: its first page, its place among the leaves as given, and
// its label dictionary (borrowed).
struct CLabelRange {
  int first;
  int given;
  pdf_obj* label;
};

struct CLabelRanges {
  CLabelRange* items;
  int count;
  int capacity;
};

// Collects the leaves of the number tree below `root`, every level, each node once.
void CollectLabelRanges(fz_context* ctx, pdf_document* doc, pdf_obj* root, CLabelRanges* r) {
  const int length = pdf_xref_len(ctx, doc);
  unsigned char* volatile seen = nullptr;
  pdf_obj** volatile nodes = nullptr;
  volatile int top = 0;
  int capacity = 0;
  fz_try(ctx) {
    seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
    pdf_obj** grown = nodes;
    Grow(ctx, &grown, top, &capacity);
    nodes = grown;
    nodes[top] = root;
    top = top + 1;
    while (top > 0) {
      top = top - 1;
      pdf_obj* node = nodes[top];
      if (pdf_is_indirect(ctx, node)) {
        const int num = pdf_to_num(ctx, node);
        if (num <= 0 || num >= length || seen[num]) continue;
        seen[num] = 1;
      }
      pdf_obj* nums = pdf_dict_get(ctx, node, PDF_NAME(Nums));
      for (int i = 0, n = pdf_array_len(ctx, nums) / 2; i < n; ++i) {
        pdf_obj* key = pdf_array_get(ctx, nums, 2 * i);
        pdf_obj* label = pdf_array_get(ctx, nums, 2 * i + 1);
        if (!pdf_is_int(ctx, key) || pdf_to_int(ctx, key) < 0 || !pdf_is_dict(ctx, label)) continue;
        Grow(ctx, &r->items, r->count, &r->capacity);
        r->items[r->count] = CLabelRange{pdf_to_int(ctx, key), r->count, pdf_resolve_indirect_chain(ctx, label)};
        r->count++;
      }
      pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
      for (int i = pdf_array_len(ctx, kids) - 1; i >= 0; --i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (!pdf_is_dict(ctx, kid)) continue;
        grown = nodes;
        Grow(ctx, &grown, top, &capacity);
        nodes = grown;
        nodes[top] = kid;
        top = top + 1;
      }
    }
  }
  fz_always(ctx) {
    fz_free(ctx, nodes);
    fz_free(ctx, seen);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Sorts the ranges by their first page; of ranges with one first page, the last given stays.
void SortRanges(CLabelRanges* r) {
  std::sort(r->items, r->items + r->count, [](const CLabelRange& a, const CLabelRange& b) {
    return a.first != b.first ? a.first < b.first : a.given < b.given;
  });
  int kept = 0;
  for (int i = 0; i < r->count; ++i) {
    if (kept > 0 && r->items[kept - 1].first == r->items[i].first) --kept;
    r->items[kept++] = r->items[i];
  }
  r->count = kept;
}

// One page's label: style (a name, or null for none), prefix (a string, or null) and number.
struct CPageLabel {
  pdf_obj* style;
  pdf_obj* prefix;
  int64_t number;
};

// The label of the source page `index`: from the last range that begins at or before it; a page
// before every range shows its page number, as a viewer shows a page without a label.
CPageLabel LabelOf(fz_context* ctx, const CLabelRanges* r, int index) {
  const CLabelRange* begin = r->items;
  const CLabelRange* at = std::upper_bound(begin, begin + r->count, index,
                                           [](int page, const CLabelRange& range) { return page < range.first; });
  if (at == begin) return CPageLabel{PDF_NAME(D), nullptr, static_cast<int64_t>(index) + 1};
  const CLabelRange& range = at[-1];
  pdf_obj* style = pdf_dict_get(ctx, range.label, PDF_NAME(S));
  pdf_obj* prefix = pdf_dict_get(ctx, range.label, PDF_NAME(P));
  pdf_obj* start = pdf_dict_gets(ctx, range.label, "St");
  const int64_t first = pdf_is_int(ctx, start) ? pdf_to_int64(ctx, start) : 1;
  return CPageLabel{pdf_is_name(ctx, style) ? style : nullptr, pdf_is_string(ctx, prefix) ? prefix : nullptr,
                    first + (index - range.first)};
}

bool SameObject(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
  if (!a || !b) return a == b;
  return pdf_objcmp(ctx, a, b) == 0;
}

}  // namespace

pdf_obj* KeptOptionalContent(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count, bool everyPage) {
  pdf_obj* properties = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(OCProperties));
  pdf_obj* listed = pdf_dict_get(ctx, properties, PDF_NAME(OCGs));
  if (!pdf_is_dict(ctx, properties) || pdf_array_len(ctx, listed) == 0) return nullptr;
  CGroups g{nullptr, 0};
  pdf_obj* volatile out = nullptr;
  fz_var(g);
  fz_try(ctx) {
    g.length = pdf_xref_len(ctx, doc);
    g.mark = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(g.length) + 1, 1));
    MarkList(ctx, g.mark, g.length, listed, everyPage ? kNamed : kListed);
    if (!everyPage) MarkNamedGroups(ctx, &g, pages, count);
    bool any = false;
    for (int i = 0, n = pdf_array_len(ctx, listed); i < n && !any; ++i) any = IsNamedGroup(ctx, &g, pdf_array_get(ctx, listed, i));
    if (any) out = KeptProperties(ctx, doc, &g, properties);
  }
  fz_always(ctx) fz_free(ctx, g.mark);
  fz_catch(ctx) fz_rethrow(ctx);
  return out;
}

pdf_obj* MergedOptionalContent(fz_context* ctx, pdf_document* doc, pdf_obj* added) {
  pdf_obj* own = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(OCProperties));
  if (!pdf_is_dict(ctx, own)) return pdf_keep_obj(ctx, added);
  pdf_obj* out = pdf_new_dict(ctx, doc, pdf_dict_len(ctx, own) + 1);
  fz_try(ctx) {
    for (int i = 0, n = pdf_dict_len(ctx, own); i < n; ++i) pdf_dict_put(ctx, out, pdf_dict_get_key(ctx, own, i), pdf_dict_get_val(ctx, own, i));
    pdf_obj* ownGroups = pdf_dict_get(ctx, own, PDF_NAME(OCGs));
    pdf_obj* addedGroups = pdf_dict_get(ctx, added, PDF_NAME(OCGs));
    pdf_dict_put_drop(ctx, out, PDF_NAME(OCGs), Joined(ctx, doc, ownGroups, addedGroups));
    pdf_obj* ownDefault = pdf_dict_get(ctx, own, PDF_NAME(D));
    pdf_obj* addedDefault = pdf_dict_get(ctx, added, PDF_NAME(D));
    pdf_dict_put_drop(ctx, out, PDF_NAME(D), MergedConfig(ctx, doc, ownDefault, ownGroups, addedDefault, addedGroups));
    // The other configurations one by one (a reader may show the first of them in place of the
    // default one); a document with fewer has its default configuration in place of those it lacks.
    pdf_obj* ownConfigs = pdf_dict_get(ctx, own, PDF_NAME(Configs));
    pdf_obj* addedConfigs = pdf_dict_get(ctx, added, PDF_NAME(Configs));
    const int configs = std::max(pdf_array_len(ctx, ownConfigs), pdf_array_len(ctx, addedConfigs));
    if (configs > 0) {
      pdf_obj* merged = pdf_dict_put_array(ctx, out, PDF_NAME(Configs), configs);
      for (int i = 0; i < configs; ++i) {
        pdf_obj* o = i < pdf_array_len(ctx, ownConfigs) ? pdf_array_get(ctx, ownConfigs, i) : ownDefault;
        pdf_obj* a = i < pdf_array_len(ctx, addedConfigs) ? pdf_array_get(ctx, addedConfigs, i) : addedDefault;
        pdf_array_push_drop(ctx, merged, MergedConfig(ctx, doc, o, ownGroups, a, addedGroups));
      }
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

pdf_obj* KeptPageLabels(fz_context* ctx, pdf_document* doc, const int* indices, int count) {
  pdf_obj* tree = pdf_dict_gets(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), "PageLabels");
  if (!pdf_is_dict(ctx, tree) || count <= 0) return nullptr;
  CLabelRanges r{};
  pdf_obj* volatile out = nullptr;
  fz_var(r);
  fz_try(ctx) {
    CollectLabelRanges(ctx, doc, tree, &r);
    SortRanges(&r);
    if (r.count > 0) {
      out = pdf_new_dict(ctx, doc, 1);
      pdf_obj* nums = pdf_dict_put_array(ctx, out, PDF_NAME(Nums), 2);
      CPageLabel before{};
      for (int i = 0; i < count && out; ++i) {
        const CPageLabel label = LabelOf(ctx, &r, indices[i]);
        if (label.style && (label.number < INT_MIN || label.number > INT_MAX)) {
          pdf_drop_obj(ctx, out);
          out = nullptr;
          break;
        }
        const bool goesOn = i > 0 && SameObject(ctx, label.style, before.style) && SameObject(ctx, label.prefix, before.prefix) &&
                            (!label.style || label.number == before.number + 1);
        before = label;
        if (goesOn) continue;
        pdf_array_push_int(ctx, nums, i);
        pdf_obj* range = pdf_array_push_dict(ctx, nums, 3);
        if (label.style) pdf_dict_put(ctx, range, PDF_NAME(S), label.style);
        if (label.prefix) pdf_dict_put(ctx, range, PDF_NAME(P), label.prefix);
        if (label.style && label.number != 1) pdf_dict_puts_drop(ctx, range, "St", pdf_new_int(ctx, label.number));
      }
    }
  }
  fz_always(ctx) fz_free(ctx, r.items);
  fz_catch(ctx) {
    pdf_drop_obj(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

bool IsFieldParent(fz_context* ctx, pdf_obj* obj) {
  if (!pdf_is_dict(ctx, obj) || pdf_is_stream(ctx, obj) || pdf_dict_get(ctx, obj, PDF_NAME(Type))) return false;
  return pdf_is_array(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Kids))) || pdf_is_string(ctx, pdf_dict_get(ctx, obj, PDF_NAME(T))) ||
         pdf_is_name(ctx, pdf_dict_get(ctx, obj, PDF_NAME(FT)));
}
