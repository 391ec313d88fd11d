#include "pdftools/PageCopy.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdftools/KeptParts.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

// Every function here may throw MuPDF errors and holds no C++ object with a destructor.
namespace {

// Nesting followed into the values of an annotation, and levels of parent fields above a widget.
constexpr int kMaxCopyDepth = 32;

// What has been made in the output of each source object (by source object number; 0 for nothing).
struct CObjCopies {
  int page;        // the first output page made of this source page
  int annot;       // the output annotation made of this source annotation for the output page in hand
  int annotPage;   // that output page (its position from 1)
  int placed;      // the output page (from 1) whose /Annots lists the copy already
  int field;       // the output field made of this source field (-1 while its parents are made)
  int object;      // the output object made of this dictionary or array
  int leadsOut;    // a link to a page that is not in the output: left out
};

struct CCopy {
  pdf_document* src;
  pdf_document* dst;
  pdf_graft_map* map;
  int length;            // source object numbers below this have an entry in `copies`
  CObjCopies* copies;
  pdf_obj* fields;       // the output's /AcroForm /Fields once a field is copied (borrowed)
};

CObjCopies* Entry(fz_context* ctx, CCopy* c, pdf_obj* obj) {
  if (!pdf_is_indirect(ctx, obj)) return nullptr;
  const int num = pdf_to_num(ctx, obj);
  return num > 0 && num < c->length ? &c->copies[num] : nullptr;
}

pdf_obj* OutputRef(fz_context* ctx, CCopy* c, int num) { return pdf_new_indirect(ctx, c->dst, num, 0); }

// The object `num` of the output (borrowed).
pdf_obj* OutputObject(fz_context* ctx, CCopy* c, int num) {
  pdf_obj* ref = OutputRef(ctx, c, num);
  pdf_obj* obj = pdf_resolve_indirect(ctx, ref);
  pdf_drop_obj(ctx, ref);
  return obj;
}

bool IsType(fz_context* ctx, pdf_obj* dict, pdf_obj* key, pdf_obj* name) {
  return pdf_name_eq(ctx, pdf_dict_get(ctx, dict, key), name);
}

// A node of the source's document structure - a page or page-tree node, the catalogue, outlines,
// an annotation or a field - which is copied only through the maps, never as a plain value.
bool IsStructural(fz_context* ctx, pdf_obj* obj) {
  if (!pdf_is_dict(ctx, obj)) return false;
  pdf_obj* type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
  if (pdf_name_eq(ctx, type, PDF_NAME(Page)) || pdf_name_eq(ctx, type, PDF_NAME(Pages)) ||
      pdf_name_eq(ctx, type, PDF_NAME(Catalog)) || pdf_name_eq(ctx, type, PDF_NAME(Outlines)) ||
      pdf_name_eq(ctx, type, PDF_NAME(Annot)))
    return true;
  return pdf_is_dict(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Parent))) || pdf_is_array(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Kids))) ||
         pdf_is_dict(ctx, pdf_dict_get(ctx, obj, PDF_NAME(P))) ||
         (pdf_dict_get(ctx, obj, PDF_NAME(Subtype)) && pdf_dict_get(ctx, obj, PDF_NAME(Rect)));
}

// An optional-content group or membership dictionary: shared with the pages' copies through the
// graft map, so that an annotation's /OC names the group the output's /OCProperties lists.
bool IsLayer(fz_context* ctx, pdf_obj* obj) {
  return IsType(ctx, obj, PDF_NAME(Type), PDF_NAME(OCG)) || IsType(ctx, obj, PDF_NAME(Type), PDF_NAME(OCMD));
}

// ---- Destinations ----------------------------------------------------------------------------------

// The explicit destination (an array) of a destination given as it is, by name, or as a dictionary.
pdf_obj* ExplicitDest(fz_context* ctx, CCopy* c, pdf_obj* dest) {
  if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest)) dest = pdf_lookup_dest(ctx, c->src, dest);
  if (pdf_is_dict(ctx, dest)) dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
  return pdf_is_array(ctx, dest) ? dest : nullptr;
}

// The output page a destination leads to: 0 when it leads to none or to a page left out.
int DestOutputPage(fz_context* ctx, CCopy* c, pdf_obj* dest) {
  pdf_obj* target = pdf_array_get(ctx, ExplicitDest(ctx, c, dest), 0);
  if (!pdf_is_indirect(ctx, target) && pdf_is_int(ctx, target)) {
    // A page number, as remote destinations give it.
    const int index = pdf_to_int(ctx, target);
    if (index < 0 || index >= pdf_count_pages(ctx, c->src)) return 0;
    target = pdf_lookup_page_obj(ctx, c->src, index);
  }
  const CObjCopies* e = Entry(ctx, c, target);
  return e ? e->page : 0;
}

bool IsGoTo(fz_context* ctx, pdf_obj* action) { return IsType(ctx, action, PDF_NAME(S), PDF_NAME(GoTo)); }

// Whether the link annotation leads to a page that is not in the output (or to none at all).
bool LinkLeadsOut(fz_context* ctx, CCopy* c, pdf_obj* annot) {
  if (!IsType(ctx, annot, PDF_NAME(Subtype), PDF_NAME(Link))) return false;
  pdf_obj* dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
  if (!dest) {
    pdf_obj* action = pdf_dict_get(ctx, annot, PDF_NAME(A));
    if (!IsGoTo(ctx, action)) return false;
    dest = pdf_dict_get(ctx, action, PDF_NAME(D));
  }
  return DestOutputPage(ctx, c, dest) == 0;
}

// ---- Values ----------------------------------------------------------------------------------------

void PutCopy(fz_context* ctx, CCopy* c, pdf_obj* parent, pdf_obj* key, pdf_obj* value, int depth);
void FillDict(fz_context* ctx, CCopy* c, pdf_obj* out, pdf_obj* in, int depth);
void FillArray(fz_context* ctx, CCopy* c, pdf_obj* out, pdf_obj* in, int depth);

// Puts `value` (owned; null for nothing) into the dictionary `parent` under `key`, or appends it to
// the array `parent` when `key` is null (a null in the array for nothing, so that places keep).
void Put(fz_context* ctx, pdf_obj* parent, pdf_obj* key, pdf_obj* value) {
  if (key) {
    if (value) pdf_dict_put_drop(ctx, parent, key, value);
  } else {
    pdf_array_push_drop(ctx, parent, value ? value : PDF_NULL);
  }
}

// Puts the destination `dest` of the source, made explicit and leading to the output's page; nothing
// when it leads to a page that is not in the output.
void PutDest(fz_context* ctx, CCopy* c, pdf_obj* parent, pdf_obj* key, pdf_obj* dest) {
  const int page = DestOutputPage(ctx, c, dest);
  if (page == 0) {
    Put(ctx, parent, key, nullptr);
    return;
  }
  pdf_obj* in = ExplicitDest(ctx, c, dest);
  const int n = pdf_array_len(ctx, in);
  pdf_obj* out = key ? pdf_dict_put_array(ctx, parent, key, n) : pdf_array_push_array(ctx, parent, n);
  pdf_array_push_drop(ctx, out, OutputRef(ctx, c, page));
  for (int i = 1; i < n; ++i) PutCopy(ctx, c, out, nullptr, pdf_array_get(ctx, in, i), 1);  // numbers, names, null
}

// The fully qualified name of a source field ("parent.child"), appended to the array `out`.
void PushFieldName(fz_context* ctx, pdf_obj* out, pdf_obj* field) {
  const char* parts[kMaxCopyDepth];
  int n = 0;
  for (int level = 0; field && level < kMaxCopyDepth; ++level, field = pdf_dict_get(ctx, field, PDF_NAME(Parent))) {
    const char* name = pdf_dict_get_text_string(ctx, field, PDF_NAME(T));
    if (name && *name) parts[n++] = name;
  }
  fz_buffer* volatile text = nullptr;
  fz_try(ctx) {
    text = fz_new_buffer(ctx, 64);
    for (int i = n - 1; i >= 0; --i) {
      fz_append_string(ctx, text, parts[i]);
      if (i > 0) fz_append_byte(ctx, text, '.');
    }
    pdf_array_push_text_string(ctx, out, fz_string_from_buffer(ctx, text));
  }
  fz_always(ctx) fz_drop_buffer(ctx, text);
  fz_catch(ctx) fz_rethrow(ctx);
}

// The /Fields of a form action: fields copied into the output are referred to, the others by name
// (which the action accepts in their place).
void PutFieldList(fz_context* ctx, CCopy* c, pdf_obj* parent, pdf_obj* key, pdf_obj* in) {
  const int n = pdf_array_len(ctx, in);
  pdf_obj* out = pdf_dict_put_array(ctx, parent, key, n);
  for (int i = 0; i < n; ++i) {
    pdf_obj* item = pdf_array_get(ctx, in, i);
    const CObjCopies* e = Entry(ctx, c, item);
    if (e && e->annot > 0)
      pdf_array_push_drop(ctx, out, OutputRef(ctx, c, e->annot));
    else if (e && e->field > 0)
      pdf_array_push_drop(ctx, out, OutputRef(ctx, c, e->field));
    else if (pdf_is_dict(ctx, item))
      PushFieldName(ctx, out, item);
    else if (pdf_is_string(ctx, item))
      pdf_array_push(ctx, out, pdf_resolve_indirect_chain(ctx, item));
  }
}

// Puts the copy of the source value `value` into `parent` (see Put). Pages, annotations and fields
// that have copies become references to them; any other node of the document structure is not
// copied; streams and layers go through the graft map (shared with the pages); dictionaries and arrays are
// copied here, an indirect one once, so that what they hold is judged the same way; a go-to action
// to a page left out is not copied.
void PutCopy(fz_context* ctx, CCopy* c, pdf_obj* parent, pdf_obj* key, pdf_obj* value, int depth) {
  if (!value) {
    Put(ctx, parent, key, nullptr);
    return;
  }
  CObjCopies* e = Entry(ctx, c, value);
  if (e && (e->page || e->annot || e->field > 0 || e->object)) {
    const int num = e->page ? e->page : e->annot ? e->annot : e->field > 0 ? e->field : e->object;
    Put(ctx, parent, key, OutputRef(ctx, c, num));
    return;
  }
  if (pdf_is_indirect(ctx, value) && (pdf_is_stream(ctx, value) || IsLayer(ctx, value))) {
    Put(ctx, parent, key, pdf_graft_mapped_object(ctx, c->map, value));
    return;
  }
  pdf_obj* body = pdf_resolve_indirect_chain(ctx, value);
  const bool dict = pdf_is_dict(ctx, body), array = pdf_is_array(ctx, body);
  if (!dict && !array) {
    Put(ctx, parent, key, body ? pdf_keep_obj(ctx, body) : nullptr);  // a number, name, string or null
    return;
  }
  if (depth > kMaxCopyDepth || IsStructural(ctx, body) ||
      (dict && IsGoTo(ctx, body) && DestOutputPage(ctx, c, pdf_dict_get(ctx, body, PDF_NAME(D))) == 0)) {
    Put(ctx, parent, key, nullptr);
    return;
  }
  if (!e) {
    // A direct value: made in its place.
    pdf_obj* out = dict ? (key ? pdf_dict_put_dict(ctx, parent, key, pdf_dict_len(ctx, body))
                               : pdf_array_push_dict(ctx, parent, pdf_dict_len(ctx, body)))
                        : (key ? pdf_dict_put_array(ctx, parent, key, pdf_array_len(ctx, body))
                               : pdf_array_push_array(ctx, parent, pdf_array_len(ctx, body)));
    if (dict)
      FillDict(ctx, c, out, body, depth + 1);
    else
      FillArray(ctx, c, out, body, depth + 1);
    return;
  }
  // An indirect one: a new object of the output, known before it is filled (it may refer to itself).
  pdf_obj* ref = dict ? pdf_add_new_dict(ctx, c->dst, pdf_dict_len(ctx, body))
                      : pdf_add_new_array(ctx, c->dst, pdf_array_len(ctx, body));
  e->object = pdf_to_num(ctx, ref);
  pdf_obj* out = pdf_resolve_indirect(ctx, ref);
  Put(ctx, parent, key, ref);
  if (dict)
    FillDict(ctx, c, out, body, depth + 1);
  else
    FillArray(ctx, c, out, body, depth + 1);
}

// Copies the entries of the source dictionary `in` into `out`: destinations made to fit the output,
// the /Fields of a form action kept by name where the field is not copied.
void FillDict(fz_context* ctx, CCopy* c, pdf_obj* out, pdf_obj* in, int depth) {
  const bool goTo = IsGoTo(ctx, in);
  for (int i = 0, n = pdf_dict_len(ctx, in); i < n; ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, in, i);
    pdf_obj* value = pdf_dict_get_val(ctx, in, i);
    if (pdf_name_eq(ctx, key, PDF_NAME(Dest)) || (goTo && pdf_name_eq(ctx, key, PDF_NAME(D))))
      PutDest(ctx, c, out, key, value);
    else if (pdf_name_eq(ctx, key, PDF_NAME(Fields)) && pdf_dict_get(ctx, in, PDF_NAME(S)) && pdf_is_array(ctx, value))
      PutFieldList(ctx, c, out, key, value);
    else
      PutCopy(ctx, c, out, key, value, depth);
  }
}

void FillArray(fz_context* ctx, CCopy* c, pdf_obj* out, pdf_obj* in, int depth) {
  for (int i = 0, n = pdf_array_len(ctx, in); i < n; ++i) PutCopy(ctx, c, out, nullptr, pdf_array_get(ctx, in, i), depth);
}

// ---- Forms -----------------------------------------------------------------------------------------

// Puts into the output dictionary `out` the entries of the source dictionary `in` that it lacks.
void AddMissing(fz_context* ctx, CCopy* c, pdf_obj* out, pdf_obj* in) {
  for (int i = 0, n = pdf_dict_len(ctx, in); i < n; ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, in, i);
    if (!pdf_dict_get(ctx, out, key)) PutCopy(ctx, c, out, key, pdf_dict_get_val(ctx, in, i), 1);
  }
}

// The output's /AcroForm /Fields, made when needed, with the source form's default appearance,
// alignment, appearance flag and signature flags where the output has none yet, and its default
// resources added to the output's (a name the output has already keeps its resource).
pdf_obj* OutputFields(fz_context* ctx, CCopy* c) {
  if (c->fields) return c->fields;
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, c->dst), PDF_NAME(Root));
  pdf_obj* form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
  if (!pdf_is_dict(ctx, form)) form = pdf_dict_put_dict(ctx, root, PDF_NAME(AcroForm), 4);
  pdf_obj* fields = pdf_dict_get(ctx, form, PDF_NAME(Fields));
  if (!pdf_is_array(ctx, fields)) fields = pdf_dict_put_array(ctx, form, PDF_NAME(Fields), 8);
  c->fields = fields;

  pdf_obj* source = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, c->src), PDF_NAME(Root)), PDF_NAME(AcroForm));
  if (!pdf_is_dict(ctx, source)) return fields;
  pdf_obj* const settings[] = {PDF_NAME(DA), PDF_NAME(Q), PDF_NAME(SigFlags)};
  for (pdf_obj* key : settings)
    if (!pdf_dict_get(ctx, form, key)) PutCopy(ctx, c, form, key, pdf_dict_get(ctx, source, key), 1);
  if (!pdf_dict_gets(ctx, form, "NeedAppearances") && pdf_dict_gets(ctx, source, "NeedAppearances"))
    pdf_dict_puts(ctx, form, "NeedAppearances",
                  pdf_to_bool(ctx, pdf_dict_gets(ctx, source, "NeedAppearances")) ? PDF_TRUE : PDF_FALSE);
  pdf_obj* inResources = pdf_dict_get(ctx, source, PDF_NAME(DR));
  if (!pdf_is_dict(ctx, inResources)) return fields;
  pdf_obj* outResources = pdf_dict_get(ctx, form, PDF_NAME(DR));
  if (!pdf_is_dict(ctx, outResources)) {
    PutCopy(ctx, c, form, PDF_NAME(DR), inResources, 1);
    return fields;
  }
  for (int i = 0, n = pdf_dict_len(ctx, inResources); i < n; ++i) {
    pdf_obj* kind = pdf_dict_get_key(ctx, inResources, i);
    pdf_obj* in = pdf_dict_get_val(ctx, inResources, i);
    pdf_obj* out = pdf_dict_get(ctx, outResources, kind);
    if (!pdf_is_dict(ctx, in))
      continue;
    if (!pdf_is_dict(ctx, out)) out = pdf_dict_put_dict(ctx, outResources, kind, pdf_dict_len(ctx, in));
    AddMissing(ctx, c, out, in);
  }
  return fields;
}

// The output copy of the source field `field` (a parent of a widget) and of the fields above it, as
// far as they were not copied yet; each new one is added to its parent's kids or, at the top, to the
// output's fields. 0 when the field is not an object of its own, is no field dictionary at all
// (IsFieldParent), is met again above itself or lies too deep: the child then takes the top place
// itself.
int OutputField(fz_context* ctx, CCopy* c, pdf_obj* field, int depth) {
  CObjCopies* e = Entry(ctx, c, field);
  if (!e || !IsFieldParent(ctx, field) || depth > kMaxCopyDepth) return 0;
  if (e->field) return e->field > 0 ? e->field : 0;
  e->field = -1;
  pdf_obj* ref = pdf_add_new_dict(ctx, c->dst, pdf_dict_len(ctx, field) + 1);
  const int num = pdf_to_num(ctx, ref);
  pdf_drop_obj(ctx, ref);
  pdf_obj* out = OutputObject(ctx, c, num);
  for (int i = 0, n = pdf_dict_len(ctx, field); i < n; ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, field, i);
    if (!pdf_name_eq(ctx, key, PDF_NAME(Parent)) && !pdf_name_eq(ctx, key, PDF_NAME(Kids)))
      PutCopy(ctx, c, out, key, pdf_dict_get_val(ctx, field, i), 1);
  }
  pdf_dict_put_array(ctx, out, PDF_NAME(Kids), 1);
  const int parent = OutputField(ctx, c, pdf_dict_get(ctx, field, PDF_NAME(Parent)), depth + 1);
  if (parent) {
    pdf_dict_put_drop(ctx, out, PDF_NAME(Parent), OutputRef(ctx, c, parent));
    pdf_array_push_drop(ctx, pdf_dict_get(ctx, OutputObject(ctx, c, parent), PDF_NAME(Kids)), OutputRef(ctx, c, num));
  } else {
    pdf_array_push_drop(ctx, OutputFields(ctx, c), OutputRef(ctx, c, num));
  }
  e->field = num;
  return num;
}

// ---- Annotations -----------------------------------------------------------------------------------

// Fills the output annotation `num` as a copy of the source annotation `annot` on the output page
// `pageNum`. A widget is then hung into the output's field tree.
void CopyAnnotation(fz_context* ctx, CCopy* c, pdf_obj* annot, int num, int pageNum) {
  const bool widget = IsType(ctx, annot, PDF_NAME(Subtype), PDF_NAME(Widget));
  pdf_obj* out = pdf_new_dict(ctx, c->dst, pdf_dict_len(ctx, annot) + 1);
  fz_try(ctx) {
    for (int i = 0, n = pdf_dict_len(ctx, annot); i < n; ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, annot, i);
      pdf_obj* value = pdf_dict_get_val(ctx, annot, i);
      if (pdf_name_eq(ctx, key, PDF_NAME(P)) || pdf_name_eq(ctx, key, PDF_NAME(Kids)) ||
          (widget && pdf_name_eq(ctx, key, PDF_NAME(Parent))))
        continue;
      if (pdf_name_eq(ctx, key, PDF_NAME(Dest)))
        PutDest(ctx, c, out, key, value);
      else
        PutCopy(ctx, c, out, key, value, 1);
    }
    pdf_dict_put_drop(ctx, out, PDF_NAME(P), OutputRef(ctx, c, pageNum));
    pdf_update_object(ctx, c->dst, num, out);
  }
  fz_always(ctx) pdf_drop_obj(ctx, out);
  fz_catch(ctx) fz_rethrow(ctx);
  if (!widget) return;
  const int parent = OutputField(ctx, c, pdf_dict_get(ctx, annot, PDF_NAME(Parent)), 1);
  if (parent) {
    pdf_dict_put_drop(ctx, OutputObject(ctx, c, num), PDF_NAME(Parent), OutputRef(ctx, c, parent));
    pdf_array_push_drop(ctx, pdf_dict_get(ctx, OutputObject(ctx, c, parent), PDF_NAME(Kids)), OutputRef(ctx, c, num));
  } else {
    pdf_array_push_drop(ctx, OutputFields(ctx, c), OutputRef(ctx, c, num));
  }
}

// Whether any of the source pages has annotations.
bool AnyAnnotations(fz_context* ctx, pdf_obj* const* pages, int count) {
  for (int i = 0; i < count; ++i)
    if (pdf_array_len(ctx, pdf_dict_get(ctx, pages[i], PDF_NAME(Annots))) > 0) return true;
  return false;
}

// The annotations of the output page `position` (from 1, object `pageNum`) from the source page
// `page`; how many could not be copied.
int CopyAnnotationsOfPage(fz_context* ctx, CCopy* c, pdf_obj* page, int pageNum, int position) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  const int n = pdf_array_len(ctx, annots);
  if (n == 0) return 0;
  // The copies this page refers to among its own annotations are those of this output page: a page
  // copied again gets annotations of its own.
  for (int i = 0; i < n; ++i) {
    CObjCopies* e = Entry(ctx, c, pdf_array_get(ctx, annots, i));
    if (e && !e->leadsOut && e->annotPage != position) {
      e->annot = pdf_create_object(ctx, c->dst);
      e->annotPage = position;
    }
  }
  pdf_obj* list = pdf_new_array(ctx, c->dst, n);
  volatile int lost = 0;
  fz_try(ctx) {
    for (int i = 0; i < n; ++i) {
      pdf_obj* annot = pdf_array_get(ctx, annots, i);
      CObjCopies* e = Entry(ctx, c, annot);
      if (!pdf_is_dict(ctx, annot) || (e && (e->leadsOut || e->placed == position))) continue;
      fz_try(ctx) {
        const int num = e ? e->annot : pdf_create_object(ctx, c->dst);
        CopyAnnotation(ctx, c, annot, num, pageNum);
        pdf_array_push_drop(ctx, list, OutputRef(ctx, c, num));
        if (e) e->placed = position;
      }
      fz_catch(ctx) {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
        lost = lost + 1;
      }
    }
    if (pdf_array_len(ctx, list) > 0) pdf_dict_put(ctx, OutputObject(ctx, c, pageNum), PDF_NAME(Annots), list);
  }
  fz_always(ctx) pdf_drop_obj(ctx, list);
  fz_catch(ctx) fz_rethrow(ctx);
  return lost;
}

}  // namespace

pdf_obj* CopyPageObject(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_document* src, int index,
                        int* dstNum) {
  // What the page needs to be drawn; nothing that leads to other pages.
  static pdf_obj* const kCopied[] = {PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox),
                                     PDF_NAME(CropBox),  PDF_NAME(BleedBox),  PDF_NAME(TrimBox),
                                     PDF_NAME(ArtBox),   PDF_NAME(Rotate),    PDF_NAME(UserUnit),
                                     PDF_NAME(Group)};
  pdf_obj* page = pdf_lookup_page_obj(ctx, src, index);
  pdf_flatten_inheritable_page_items(ctx, page);
  pdf_obj* ref = pdf_add_new_dict(ctx, dst, 8);
  fz_try(ctx) {
    pdf_obj* out = pdf_resolve_indirect(ctx, ref);
    pdf_dict_put(ctx, out, PDF_NAME(Type), PDF_NAME(Page));
    for (pdf_obj* key : kCopied) {
      pdf_obj* value = pdf_dict_get(ctx, page, key);
      if (value) pdf_dict_put_drop(ctx, out, key, pdf_graft_mapped_object(ctx, map, value));
    }
    *dstNum = pdf_to_num(ctx, ref);
  }
  fz_always(ctx) pdf_drop_obj(ctx, ref);
  fz_catch(ctx) fz_rethrow(ctx);
  return page;
}

int CopyPageAnnotations(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_document* src,
                        pdf_obj* const* srcPages, const int* dstNums, int count) {
  if (count <= 0 || !AnyAnnotations(ctx, srcPages, count)) return 0;
  CCopy c{};
  c.src = src;
  c.dst = dst;
  c.map = map;
  c.length = pdf_xref_len(ctx, src);
  // The output's fields as they were, for a copy that fails (its pages are then taken out again).
  const int fieldsBefore = pdf_array_len(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, dst), "Root/AcroForm/Fields"));
  c.copies = static_cast<CObjCopies*>(fz_calloc(ctx, static_cast<size_t>(c.length), sizeof(CObjCopies)));
  volatile int lost = 0;
  fz_try(ctx) {
    for (int i = 0; i < count; ++i) {
      CObjCopies* e = Entry(ctx, &c, srcPages[i]);
      if (e && !e->page) e->page = dstNums[i];
    }
    // Every annotation that is copied gets its output object first, so that references between
    // annotations of different pages find their copies.
    for (int i = 0; i < count; ++i) {
      pdf_obj* annots = pdf_dict_get(ctx, srcPages[i], PDF_NAME(Annots));
      for (int k = 0, n = pdf_array_len(ctx, annots); k < n; ++k) {
        pdf_obj* annot = pdf_array_get(ctx, annots, k);
        CObjCopies* e = Entry(ctx, &c, annot);
        if (!e || e->annotPage || e->leadsOut || !pdf_is_dict(ctx, annot)) continue;
        fz_try(ctx) e->leadsOut = LinkLeadsOut(ctx, &c, annot);
        fz_catch(ctx) e->leadsOut = 1;  // a link whose destination cannot be read leads nowhere
        if (e->leadsOut) continue;
        e->annot = pdf_create_object(ctx, dst);
        e->annotPage = i + 1;
      }
    }
    for (int i = 0; i < count; ++i) lost = lost + CopyAnnotationsOfPage(ctx, &c, srcPages[i], dstNums[i], i + 1);
  }
  fz_always(ctx) fz_free(ctx, c.copies);
  fz_catch(ctx) {
    if (c.fields) {
      fz_try(ctx) {
        while (pdf_array_len(ctx, c.fields) > fieldsBefore) pdf_array_delete(ctx, c.fields, pdf_array_len(ctx, c.fields) - 1);
      }
      fz_catch(ctx) {}
    }
    fz_rethrow(ctx);
  }
  return lost;
}

// ---- Names of the fields of copies -------------------------------------------------------------------

namespace {

pdf_obj* FormFields(fz_context* ctx, pdf_document* doc) {
  return pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
}

// The name (/T) of the field `field` (borrowed: valid while the field keeps it); null when it has
// none or it cannot be read.
const char* FieldName(fz_context* ctx, pdf_obj* field) {
  const char* volatile name = nullptr;
  fz_try(ctx) {
    if (pdf_is_string(ctx, pdf_dict_get(ctx, field, PDF_NAME(T)))) name = pdf_dict_get_text_string(ctx, field, PDF_NAME(T));
  }
  fz_catch(ctx) name = nullptr;
  return name && *name ? name : nullptr;
}

bool PutFieldName(fz_context* ctx, pdf_obj* field, const char* name) {
  volatile bool ok = false;
  fz_try(ctx) {
    pdf_dict_put_text_string(ctx, field, PDF_NAME(T), name);
    ok = true;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// Entry `index` of the form's /Fields (index -1), or of the field's /Kids (borrowed); null when
// there is none or it cannot be read. `count` gets how many entries there are.
pdf_obj* FieldEntry(fz_context* ctx, pdf_document* doc, pdf_obj* field, int index, int* count) {
  pdf_obj* volatile entry = nullptr;
  volatile int n = 0;
  fz_try(ctx) {
    pdf_obj* list = field ? pdf_dict_get(ctx, field, PDF_NAME(Kids)) : FormFields(ctx, doc);
    n = pdf_array_len(ctx, list);
    if (index >= 0 && index < n && pdf_is_dict(ctx, pdf_array_get(ctx, list, index))) entry = pdf_array_get(ctx, list, index);
  }
  fz_catch(ctx) {
    entry = nullptr;
    n = 0;
  }
  *count = n;
  return entry;
}

// The fields whose names begin the fully qualified names of the fields from entry `from` of the
// form's /Fields on: each named top-level field, and below an unnamed one its first named fields
// (through unnamed ones, at any depth), in order, with their names.
std::vector<std::pair<pdf_obj*, std::string>> NameHeads(fz_context* ctx, pdf_document* dst, int from) {
  std::vector<std::pair<pdf_obj*, std::string>> heads;
  std::vector<pdf_obj*> stack;
  std::unordered_set<int> seen;
  int count = 0;
  FieldEntry(ctx, dst, nullptr, -1, &count);
  for (int i = count - 1; i >= std::max(from, 0); --i) {
    int n = 0;
    if (pdf_obj* field = FieldEntry(ctx, dst, nullptr, i, &n)) stack.push_back(field);
  }
  while (!stack.empty()) {
    pdf_obj* field = stack.back();
    stack.pop_back();
    if (pdf_is_indirect(ctx, field) && !seen.insert(pdf_to_num(ctx, field)).second) continue;
    if (const char* name = FieldName(ctx, field)) {
      heads.emplace_back(field, name);
      continue;
    }
    int kids = 0;
    FieldEntry(ctx, dst, field, -1, &kids);
    for (int k = kids - 1; k >= 0; --k) {
      int n = 0;
      if (pdf_obj* kid = FieldEntry(ctx, dst, field, k, &n)) stack.push_back(kid);
    }
  }
  return heads;
}

}  // namespace

int FormFieldCount(fz_context* ctx, pdf_document* doc) {
  volatile int count = -1;
  fz_try(ctx) count = pdf_array_len(ctx, FormFields(ctx, doc));
  fz_catch(ctx) count = -1;
  return count;
}

void RenameCopiedFields(fz_context* ctx, pdf_document* dst, int fieldsBefore, std::unordered_set<std::string>& names) {
  // Fully qualified names clash when their first parts do: the fields that give those parts are
  // renamed (a top-level field, or the first named field below an unnamed one).
  std::vector<std::pair<pdf_obj*, std::string>> copied = NameHeads(ctx, dst, fieldsBefore);
  std::unordered_set<std::string> own;
  for (const auto& head : copied) own.insert(head.second);
  std::unordered_map<std::string, std::string> renamed;
  std::unordered_set<std::string> given;
  for (auto& [field, name] : copied) {
    if (names.count(name) == 0) continue;
    auto it = renamed.find(name);
    if (it == renamed.end()) {
      std::string fresh;
      for (long k = 1;; ++k) {
        fresh = name + "+" + std::to_string(k);
        if (!names.count(fresh) && !own.count(fresh) && !given.count(fresh)) break;
      }
      given.insert(fresh);
      it = renamed.emplace(name, fresh).first;
    }
    if (PutFieldName(ctx, field, it->second.c_str())) name = it->second;
  }
  for (auto& entry : copied) names.insert(entry.second);
}
