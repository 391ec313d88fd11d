// The pages of a PDF's page tree, and MuPDF's page numbering made to agree with them.
//
// MuPDF numbers pages by descending the tree with each node's /Count, and counts every kid that is
// not a node as a page: a missing object, a number or null among the kids is a page to it (a blank
// one, or one that cannot be loaded), and a wrong /Count shifts every page after it. The walk here
// lists the pages the tree really holds; when MuPDF would number them otherwise, the tree of the
// open document is replaced by one that lists exactly those pages.
//
// A node that cannot be read (its object lies in a damaged object stream, say) loses the pages
// below it; the pages whose /Parent chain leads to such a node are found among the document's
// objects and take its place.
//
// The walk goes as deep as the tree does (its path lives on the heap, and loops are cut where a node
// comes back on the path). MuPDF finds page n by reading the kids of every node on the way to it: a
// tree with very many kids in one node (all pages in the root's, as some writers make) or very many
// levels costs that for every page, so such a tree is replaced too, by a balanced one.
#include <cstdio>
#include <cstring>

#include "reader/MuLimits.h"

namespace nsMuLimits {

namespace {

constexpr long long kMaxTreeVisits = 4LL * kMaxPages;
// Steps taken up a page's /Parent chain to find a node that cannot be read.
constexpr int kMaxParentSteps = 64;
// A sound tree with a node of more kids than this, or deeper than this, is rebuilt all the same.
constexpr int kMaxKeptKids = 128;
constexpr int kMaxKeptDepth = 32;
// Places noted for the pages found through their parents (and for the note); more are counted only.
constexpr int kMaxAnchors = 4096;
// Kids per node of a rebuilt tree: MuPDF's lookup of a page reads the kids of each node it passes.
constexpr int kFanOut = 64;

// A place in the page list where a kid that is no page stood: the pages whose /Parent chain leads
// to `num` (a node that cannot be read) are put there.
struct Anchor {
  int num;           // the object number of the kid (0 for a direct object)
  int position;      // pages listed before it
  bool unreadable;   // the root of the page tree itself
  int recovered;     // pages put there
  char what[96];     // what the kid is, for the note
};

// A node on the walk's path: kept and marked while its kids are read.
struct Level {
  pdf_obj* node;
  int nextKid;
  int firstPage;  // pages listed before it
};

// All of it lives in the caller's frame: a MuPDF error leaves it as far as it got.
struct PageList {
  pdf_obj** pages = nullptr;  // kept: the kids' indirect references (or direct page dictionaries)
  int count = 0;
  int capacity = 0;
  Anchor* anchors = nullptr;
  int anchorCount = 0;
  int anchorCapacity = 0;
  int badKids = 0;      // kids that are no page (the root among them), also those beyond kMaxAnchors
  bool regular = true;  // MuPDF numbers exactly these pages in this order
  bool costly = false;  // a node of more than kMaxKeptKids kids, or a path deeper than kMaxKeptDepth
  // The walk's path from the root.
  Level* path = nullptr;
  int depth = 0;
  int pathCapacity = 0;
  long long visits = 0;
};

void FreeList(fz_context* ctx, PageList* l) {
  for (int i = 0; i < l->count; ++i) pdf_drop_obj(ctx, l->pages[i]);
  fz_free(ctx, l->pages);
  fz_free(ctx, l->anchors);
  fz_free(ctx, l->path);
  l->pages = nullptr;
  l->anchors = nullptr;
  l->path = nullptr;
  l->count = l->capacity = l->anchorCount = l->anchorCapacity = l->badKids = l->pathCapacity = 0;
  l->regular = true;
  l->costly = false;
  l->visits = 0;
}

void AddPage(fz_context* ctx, PageList* l, pdf_obj* page) {
  if (l->count == l->capacity) {
    const int capacity = l->capacity ? 2 * l->capacity : 64;
    l->pages = static_cast<pdf_obj**>(fz_realloc(ctx, l->pages, sizeof(pdf_obj*) * static_cast<size_t>(capacity)));
    l->capacity = capacity;
  }
  l->pages[l->count++] = pdf_keep_obj(ctx, page);
}

Anchor* AddAnchor(fz_context* ctx, PageList* l, int num) {
  ++l->badKids;
  if (l->anchorCount >= kMaxAnchors) return nullptr;
  if (l->anchorCount == l->anchorCapacity) {
    const int capacity = l->anchorCapacity ? 2 * l->anchorCapacity : 8;
    l->anchors = static_cast<Anchor*>(fz_realloc(ctx, l->anchors, sizeof(Anchor) * static_cast<size_t>(capacity)));
    l->anchorCapacity = capacity;
  }
  Anchor* a = &l->anchors[l->anchorCount++];
  *a = Anchor{num, l->count, false, 0, {0}};
  return a;
}

const char* KindOf(fz_context* ctx, pdf_obj* obj) {
  if (!obj || pdf_is_null(ctx, obj)) return "null";
  if (pdf_is_int(ctx, obj) || pdf_is_real(ctx, obj)) return "a number";
  if (pdf_is_name(ctx, obj)) return "a name";
  if (pdf_is_string(ctx, obj)) return "a string";
  if (pdf_is_bool(ctx, obj)) return "a boolean";
  if (pdf_is_array(ctx, obj)) return "an array";
  if (pdf_is_stream(ctx, obj)) return "a stream";
  return "a dictionary that is not a page";
}

// What a kid that is no page is, into `out`.
void DescribeKid(fz_context* ctx, pdf_obj* kid, char* out, size_t size) {
  if (!pdf_is_indirect(ctx, kid)) {
    std::snprintf(out, size, "%s", KindOf(ctx, kid));
    return;
  }
  const int num = pdf_to_num(ctx, kid);
  pdf_obj* obj = pdf_resolve_indirect_chain(ctx, kid);
  if (!obj || pdf_is_null(ctx, obj))
    std::snprintf(out, size, "a missing object (%d 0 R)", num);
  else
    std::snprintf(out, size, "object %d 0 R, %s", num, KindOf(ctx, obj));
}

bool TypeIs(fz_context* ctx, pdf_obj* dict, pdf_obj* name) {
  return pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Type)), name);
}

// A dictionary typed as a node that has no kids and carries a page's contents or box: a page.
bool IsMislabelledPage(fz_context* ctx, pdf_obj* dict) {
  return TypeIs(ctx, dict, PDF_NAME(Pages)) && !pdf_is_array(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Kids))) &&
         (pdf_dict_get(ctx, dict, PDF_NAME(Contents)) || pdf_dict_get(ctx, dict, PDF_NAME(MediaBox)));
}

// A node of the tree, as this walk takes it.
bool IsNode(fz_context* ctx, pdf_obj* dict) {
  if (IsMislabelledPage(ctx, dict)) return false;
  return TypeIs(ctx, dict, PDF_NAME(Pages)) ||
         (!TypeIs(ctx, dict, PDF_NAME(Page)) && pdf_is_array(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Kids))));
}

// A page: a dictionary of type /Page, one without a type that carries what a page carries, or one
// typed as a node that is a page (IsMislabelledPage).
bool IsPage(fz_context* ctx, pdf_obj* dict) {
  if (TypeIs(ctx, dict, PDF_NAME(Page)) || IsMislabelledPage(ctx, dict)) return true;
  if (pdf_dict_get(ctx, dict, PDF_NAME(Type))) return false;
  return pdf_dict_get(ctx, dict, PDF_NAME(Contents)) || pdf_dict_get(ctx, dict, PDF_NAME(MediaBox)) ||
         pdf_dict_get(ctx, dict, PDF_NAME(Resources));
}

// A node as MuPDF's page lookup takes it.
bool MuPdfTakesAsNode(fz_context* ctx, pdf_obj* dict) {
  pdf_obj* type = pdf_dict_get(ctx, dict, PDF_NAME(Type));
  if (type) return pdf_name_eq(ctx, type, PDF_NAME(Pages));
  return pdf_dict_get(ctx, dict, PDF_NAME(Kids)) && !pdf_dict_get(ctx, dict, PDF_NAME(MediaBox));
}

void PushNode(fz_context* ctx, PageList* l, pdf_obj* node) {
  if (l->depth == l->pathCapacity) {
    const int capacity = l->pathCapacity ? 2 * l->pathCapacity : 16;
    l->path = static_cast<Level*>(fz_realloc(ctx, l->path, sizeof(Level) * static_cast<size_t>(capacity)));
    l->pathCapacity = capacity;
  }
  if (l->depth >= kMaxKeptDepth) l->costly = true;
  if (pdf_array_len(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids))) > kMaxKeptKids) l->costly = true;
  pdf_mark_obj(ctx, node);
  l->path[l->depth] = Level{pdf_keep_obj(ctx, node), 0, l->count};
  ++l->depth;
}

void PopNode(fz_context* ctx, PageList* l) {
  --l->depth;
  pdf_unmark_obj(ctx, l->path[l->depth].node);
  pdf_drop_obj(ctx, l->path[l->depth].node);
  l->path[l->depth].node = nullptr;
}

// A node whose kids are all seen: its /Count must be the pages below it.
void EndNode(fz_context* ctx, PageList* l) {
  pdf_obj* node = l->path[l->depth - 1].node;
  const int held = l->count - l->path[l->depth - 1].firstPage;
  pdf_obj* count = pdf_dict_get(ctx, node, PDF_NAME(Count));
  if (!pdf_is_int(ctx, count) || pdf_to_int(ctx, count) != held) l->regular = false;
  PopNode(ctx, l);
}

void WalkKid(fz_context* ctx, PageList* l, pdf_obj* kid) {
  if (!pdf_is_indirect(ctx, kid)) l->regular = false;  // a rebuilt tree gives it an object of its own
  pdf_obj* dict = pdf_resolve_indirect_chain(ctx, kid);
  if (pdf_is_dict(ctx, dict) && IsNode(ctx, dict)) {
    if (!MuPdfTakesAsNode(ctx, dict)) l->regular = false;
    // A node on the path to itself (a loop) is not entered again: its pages are listed already.
    if (pdf_obj_marked(ctx, dict)) {
      l->regular = false;
      return;
    }
    PushNode(ctx, l, dict);
    return;
  }
  if (pdf_is_dict(ctx, dict) && IsPage(ctx, dict)) {
    if (MuPdfTakesAsNode(ctx, dict)) l->regular = false;
    AddPage(ctx, l, pdf_is_indirect(ctx, kid) ? kid : dict);
    return;
  }
  l->regular = false;
  Anchor* a = AddAnchor(ctx, l, pdf_is_indirect(ctx, kid) ? pdf_to_num(ctx, kid) : 0);
  if (a) DescribeKid(ctx, kid, a->what, sizeof(a->what));
}

void WalkTree(fz_context* ctx, pdf_document* doc, PageList* l) {
  pdf_obj* rootRef = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Pages));
  pdf_obj* root = pdf_resolve_indirect_chain(ctx, rootRef);
  if (!pdf_is_dict(ctx, root)) {
    l->regular = false;
    const int num = pdf_to_num(ctx, rootRef);
    Anchor* a = num > 0 ? AddAnchor(ctx, l, num) : nullptr;
    if (a) a->unreadable = true;
    return;
  }
  PushNode(ctx, l, root);
  while (l->depth > 0) {
    if (l->count >= kMaxPages || l->visits >= kMaxTreeVisits) {
      l->regular = false;
      return;
    }
    pdf_obj* kids = pdf_dict_get(ctx, l->path[l->depth - 1].node, PDF_NAME(Kids));
    const int i = l->path[l->depth - 1].nextKid++;
    if (i >= pdf_array_len(ctx, kids)) {
      EndNode(ctx, l);
      continue;
    }
    ++l->visits;
    WalkKid(ctx, l, pdf_array_get(ctx, kids, i));
  }
}

// Walks the tree into `l`; false when MuPDF failed (l holds what was found so far).
bool ReadTree(fz_context* ctx, pdf_document* doc, PageList* l) {
  volatile bool ok = true;
  fz_try(ctx) WalkTree(ctx, doc, l);
  fz_always(ctx) {
    while (l->depth > 0) PopNode(ctx, l);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// ---- Pages found through their parents --------------------------------------------------------

// The anchor whose object the /Parent chain of page object `num` reaches (-1 when none, or when it
// is no page); anchorAt[k] is 1 for the object numbers of anchors.
int AnchorOfPage(fz_context* ctx, pdf_document* doc, int num, const unsigned char* anchorAt, int length,
                 const PageList* l) {
  pdf_obj* volatile obj = nullptr;
  volatile int found = -1;
  fz_try(ctx) {
    obj = pdf_load_object(ctx, doc, num);
    if (pdf_is_dict(ctx, obj) && TypeIs(ctx, obj, PDF_NAME(Page))) {
      pdf_obj* parent = pdf_dict_get(ctx, obj, PDF_NAME(Parent));
      for (int step = 0; parent && step < kMaxParentSteps && found < 0; ++step) {
        const int p = pdf_to_num(ctx, parent);
        if (p <= 0 || p >= length) break;
        if (anchorAt[p]) {
          for (int k = 0; k < l->anchorCount && found < 0; ++k)
            if (l->anchors[k].num == p) found = k;
          break;
        }
        parent = pdf_dict_get(ctx, parent, PDF_NAME(Parent));
      }
    }
  }
  fz_always(ctx) pdf_drop_obj(ctx, obj);
  fz_catch(ctx) found = -1;
  return found;
}

// Pages found for the anchors, in object order: (anchor, object number) pairs.
struct Recovered {
  int* anchor = nullptr;
  int* num = nullptr;
  int count = 0;
};

// Finds, among the document's objects, the pages not in the list whose /Parent chain reaches an
// anchor. False when MuPDF failed.
bool FindPagesByParent(fz_context* ctx, pdf_document* doc, PageList* l, Recovered* r) {
  unsigned char* volatile listed = nullptr;
  unsigned char* volatile anchorAt = nullptr;
  volatile bool ok = true;
  fz_try(ctx) {
    const int length = pdf_xref_len(ctx, doc);
    listed = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
    anchorAt = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
    for (int i = 0; i < l->count; ++i) {
      const int num = pdf_to_num(ctx, l->pages[i]);
      if (num > 0 && num < length) listed[num] = 1;
    }
    bool any = false;
    for (int k = 0; k < l->anchorCount; ++k) {
      const int num = l->anchors[k].num;
      if (num <= 0 || num >= length) continue;
      anchorAt[num] = 1;
      any = true;
    }
    if (any) {
      r->anchor = static_cast<int*>(fz_malloc(ctx, sizeof(int) * 64));
      r->num = static_cast<int*>(fz_malloc(ctx, sizeof(int) * 64));
      int capacity = 64;
      for (int num = 1; num < length && l->count + r->count < kMaxPages; ++num) {
        if (listed[num] || anchorAt[num]) continue;
        const int k = AnchorOfPage(ctx, doc, num, anchorAt, length, l);
        if (k < 0) continue;
        if (r->count == capacity) {
          capacity *= 2;
          r->anchor = static_cast<int*>(fz_realloc(ctx, r->anchor, sizeof(int) * static_cast<size_t>(capacity)));
          r->num = static_cast<int*>(fz_realloc(ctx, r->num, sizeof(int) * static_cast<size_t>(capacity)));
        }
        r->anchor[r->count] = k;
        r->num[r->count] = num;
        ++r->count;
      }
    }
  }
  fz_always(ctx) {
    fz_free(ctx, listed);
    fz_free(ctx, anchorAt);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// Puts the recovered pages into the list at their anchors (each anchor's in object order).
bool InsertRecovered(fz_context* ctx, pdf_document* doc, PageList* l, const Recovered* r) {
  const int total = l->count + r->count;
  pdf_obj** volatile merged = nullptr;
  volatile bool ok = true;
  int n = 0;
  fz_try(ctx) {
    merged = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(total), sizeof(pdf_obj*)));
    int next = 0;  // the next page of the list
    for (int k = 0; k <= l->anchorCount; ++k) {
      const int until = k < l->anchorCount ? l->anchors[k].position : l->count;
      while (next < until) merged[n++] = pdf_keep_obj(ctx, l->pages[next++]);
      if (k == l->anchorCount) break;
      for (int j = 0; j < r->count; ++j)
        if (r->anchor[j] == k) {
          merged[n++] = pdf_new_indirect(ctx, doc, r->num[j], 0);
          ++l->anchors[k].recovered;
        }
    }
  }
  fz_catch(ctx) ok = false;
  if (!ok) {
    if (merged)
      for (int i = 0; i < total; ++i) pdf_drop_obj(ctx, merged[i]);
    fz_free(ctx, merged);
    for (int k = 0; k < l->anchorCount; ++k) l->anchors[k].recovered = 0;
    return false;
  }
  for (int i = 0; i < l->count; ++i) pdf_drop_obj(ctx, l->pages[i]);
  fz_free(ctx, l->pages);
  l->pages = merged;
  l->count = l->capacity = n;
  return true;
}

// ---- Writing the tree again ------------------------------------------------------------------------

// The attributes a page takes from the nodes above it when it has none of its own.
constexpr int kInheritedKeys = 4;
pdf_obj* InheritedKey(int k) {
  switch (k) {
    case 0: return PDF_NAME(MediaBox);
    case 1: return PDF_NAME(CropBox);
    case 2: return PDF_NAME(Rotate);
    default: return PDF_NAME(Resources);
  }
}

// What a node passes down to the pages below it (borrowed from the nodes).
struct Inherited {
  pdf_obj* value[kInheritedKeys];
  bool found;  // false while the node's own parents are looked at
};

// The nodes met on one climb up a /Parent chain.
struct Climb {
  pdf_obj** node = nullptr;
  Inherited** entry = nullptr;
  int count = 0;
  int capacity = 0;
};

void FreeInherited(fz_context* ctx, void* entry) { fz_free(ctx, entry); }

// Puts `entry` into `memo` under `num`; frees it and throws when that fails.
void InsertOrFree(fz_context* ctx, fz_hash_table* memo, int num, Inherited* entry) {
  fz_try(ctx) fz_hash_insert(ctx, memo, &num, entry);
  fz_catch(ctx) {
    fz_free(ctx, entry);
    fz_rethrow(ctx);
  }
}

// What `node` (a page's parent) passes down, looking at every node of the document once: the
// answers are kept in `memo` by object number. A /Parent chain that comes back to itself ends
// there. Throws as MuPDF does.
const Inherited* NodeInheritance(fz_context* ctx, fz_hash_table* memo, Climb* climb, pdf_obj* node) {
  climb->count = 0;
  const Inherited* base = nullptr;
  for (pdf_obj* obj = node; pdf_is_dict(ctx, obj); obj = pdf_dict_get(ctx, obj, PDF_NAME(Parent))) {
    const int num = pdf_to_num(ctx, obj);
    if (num <= 0) break;  // a node that is no object of its own passes nothing down
    Inherited* known = static_cast<Inherited*>(fz_hash_find(ctx, memo, &num));
    if (known) {
      if (known->found) base = known;
      break;
    }
    if (climb->count == climb->capacity) {
      const int capacity = climb->capacity ? 2 * climb->capacity : 16;
      climb->node = static_cast<pdf_obj**>(fz_realloc(ctx, climb->node, sizeof(pdf_obj*) * static_cast<size_t>(capacity)));
      climb->entry = static_cast<Inherited**>(fz_realloc(ctx, climb->entry, sizeof(Inherited*) * static_cast<size_t>(capacity)));
      climb->capacity = capacity;
    }
    Inherited* entry = static_cast<Inherited*>(fz_calloc(ctx, 1, sizeof(Inherited)));
    InsertOrFree(ctx, memo, num, entry);
    climb->node[climb->count] = obj;
    climb->entry[climb->count++] = entry;
  }
  for (int i = climb->count - 1; i >= 0; --i) {
    Inherited* entry = climb->entry[i];
    for (int k = 0; k < kInheritedKeys; ++k) {
      pdf_obj* own = pdf_dict_get(ctx, climb->node[i], InheritedKey(k));
      entry->value[k] = own ? own : (base ? base->value[k] : nullptr);
    }
    entry->found = true;
    base = entry;
  }
  return base;
}

// Copies into each page the attributes it inherits from the nodes above it (what
// pdf_flatten_inheritable_page_items does, at the cost of one look at each node however deep the
// tree), and gives each page its type. Throws as MuPDF does.
void FlattenPages(fz_context* ctx, PageList* l) {
  fz_hash_table* memo = fz_new_hash_table(ctx, 256, sizeof(int), -1, FreeInherited);
  Climb climb;
  fz_try(ctx) {
    for (int i = 0; i < l->count; ++i) {
      pdf_obj* page = l->pages[i];
      // A page typed as a node (or not typed) is a page to every reader once it says so.
      if (!TypeIs(ctx, page, PDF_NAME(Page))) pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
      const Inherited* inherited = NodeInheritance(ctx, memo, &climb, pdf_dict_get(ctx, page, PDF_NAME(Parent)));
      for (int k = 0; inherited && k < kInheritedKeys; ++k)
        if (inherited->value[k] && !pdf_dict_get(ctx, page, InheritedKey(k)))
          pdf_dict_put(ctx, page, InheritedKey(k), inherited->value[k]);
    }
  }
  fz_always(ctx) {
    fz_drop_hash_table(ctx, memo);
    fz_free(ctx, climb.node);
    fz_free(ctx, climb.entry);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Replaces the page tree by a balanced one over l's pages (their inherited attributes copied into
// them first, while they still have their old parents). Throws as MuPDF does.
void RebuildTree(fz_context* ctx, pdf_document* doc, PageList* l) {
  FlattenPages(ctx, l);
  SetBalancedPageTree(ctx, doc, l->pages, l->count);
}

bool Rebuild(fz_context* ctx, pdf_document* doc, PageList* l) {
  volatile bool ok = true;
  fz_try(ctx) RebuildTree(ctx, doc, l);
  fz_catch(ctx) ok = false;
  return ok;
}

bool WasRepaired(fz_context* ctx, pdf_document* doc) {
  volatile bool repaired = false;
  fz_try(ctx) repaired = pdf_was_repaired(ctx, doc) != 0;
  fz_catch(ctx) repaired = false;
  return repaired;
}

// The pages of the tree, with those found through their parents; false when MuPDF failed.
bool ListPages(fz_context* ctx, pdf_document* doc, PageList* l) {
  // Reading an object can make MuPDF repair the file's cross-reference table, which changes what
  // the objects are: a walk during which that happened is made again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    FreeList(ctx, l);
    const bool repairedBefore = WasRepaired(ctx, doc);
    bool ok = ReadTree(ctx, doc, l);
    Recovered found;
    if (ok && l->anchorCount > 0) {
      ok = FindPagesByParent(ctx, doc, l, &found);
      if (ok && found.count > 0) {
        l->regular = false;
        ok = InsertRecovered(ctx, doc, l, &found);
      }
    }
    fz_free(ctx, found.anchor);
    fz_free(ctx, found.num);
    if (WasRepaired(ctx, doc) == repairedBefore) return ok;
  }
  return false;
}

// The note on the tree as read: kids left out and pages found through their parents.
void WriteNote(const PageList* l, CPageTreeNote* note) {
  note->regular = l->regular;
  note->leftOut = 0;
  note->recovered = 0;
  note->text[0] = 0;
  const Anchor* first = nullptr;
  int firstPosition = 0, shift = 0;
  bool unreadable = false;
  for (int k = 0; k < l->anchorCount; ++k) {
    const Anchor& a = l->anchors[k];
    note->recovered += a.recovered;
    if (a.unreadable && a.recovered == 0) unreadable = true;
    if (a.recovered == 0 && !a.unreadable) {
      ++note->leftOut;
      if (!first) {
        first = &a;
        firstPosition = a.position + shift;
      }
    }
    shift += a.recovered;
  }
  // Kids beyond the noted places are counted only.
  if (l->badKids > l->anchorCount) note->leftOut += l->badKids - l->anchorCount;
  size_t used = 0;
  auto add = [&](const char* text) {
    if (used < sizeof(note->text)) used += std::snprintf(note->text + used, sizeof(note->text) - used, "%s%s",
                                                         used ? "; " : "", text);
  };
  char part[200];
  if (unreadable) add("the page tree cannot be read");
  if (first) {
    if (firstPosition > 0)
      std::snprintf(part, sizeof(part), "the page tree lists %s after page %d, which is left out", first->what,
                    firstPosition);
    else
      std::snprintf(part, sizeof(part), "the page tree lists %s before its first page, which is left out",
                    first->what);
    add(part);
    if (note->leftOut == 2) add("1 more entry of the page tree is not a page and is left out");
    if (note->leftOut > 2) {
      std::snprintf(part, sizeof(part), "%d more entries of the page tree are not pages and are left out",
                    note->leftOut - 1);
      add(part);
    }
  }
  if (note->recovered > 0) {
    if (note->recovered == 1)
      std::snprintf(part, sizeof(part), "1 page was found by its parent, a node of the page tree that cannot be read");
    else
      std::snprintf(part, sizeof(part),
                    "%d pages were found by their parents, nodes of the page tree that cannot be read", note->recovered);
    add(part);
  }
}

int ClaimedPageCount(fz_context* ctx, fz_document* doc) {
  volatile int count = -1;
  fz_try(ctx) count = fz_count_pages(ctx, doc);
  fz_catch(ctx) count = -1;
  return count;
}

}  // namespace

void SetBalancedPageTree(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count) {
  const int n = count > 0 ? count : 0;
  pdf_obj** level = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(n + 1), sizeof(pdf_obj*)));
  int* counts = nullptr;
  fz_var(counts);
  fz_try(ctx) {
    counts = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(n + 1), sizeof(int)));
    int width = 0;
    for (int i = 0; i < n; ++i) {
      pdf_obj* page = pages[i];
      level[width] = pdf_is_indirect(ctx, page) ? pdf_keep_obj(ctx, page) : pdf_add_object(ctx, doc, page);
      counts[width++] = 1;
    }
    // Groups of kFanOut kids under new nodes, level by level up to one root (an empty root when
    // there are no pages).
    do {
      int made = 0;
      for (int start = 0; start < width || made == 0; start += kFanOut) {
        const int end = start + kFanOut < width ? start + kFanOut : width;
        pdf_obj* node = pdf_add_new_dict(ctx, doc, 4);
        pdf_obj* kids = pdf_dict_put_array(ctx, node, PDF_NAME(Kids), end - start);
        int total = 0;
        for (int i = start; i < end; ++i) {
          pdf_array_push(ctx, kids, level[i]);
          pdf_dict_put(ctx, level[i], PDF_NAME(Parent), node);
          total += counts[i];
          pdf_drop_obj(ctx, level[i]);
          level[i] = nullptr;
        }
        pdf_dict_put(ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
        pdf_dict_put_int(ctx, node, PDF_NAME(Count), total);
        level[made] = node;
        counts[made++] = total;
      }
      width = made;
    } while (width > 1);
    pdf_dict_del(ctx, level[0], PDF_NAME(Parent));
    pdf_dict_put(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Pages), level[0]);
  }
  fz_always(ctx) {
    for (int i = 0; i <= n; ++i) pdf_drop_obj(ctx, level[i]);
    fz_free(ctx, level);
    fz_free(ctx, counts);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

int CountDocumentPages(fz_context* ctx, fz_document* doc, CPageTreeNote* note) {
  if (note) *note = CPageTreeNote{};
  if (!ctx || !doc) return -1;
  pdf_document* pdf = pdf_document_from_fz_document(ctx, doc);
  if (!pdf) {
    const int claimed = ClaimedPageCount(ctx, doc);
    return claimed < 0 ? -1 : (claimed < kMaxPages ? claimed : kMaxPages);
  }
  PageList list;
  int result = ListPages(ctx, pdf, &list) ? list.count : -1;
  if (note) WriteNote(&list, note);
  if (result > 0 && (!list.regular || list.costly) && !Rebuild(ctx, pdf, &list)) result = -1;
  FreeList(ctx, &list);
  return result;
}

}  // namespace nsMuLimits
