#include "pdftools/PageResources.h"

#include <cstdint>
#include <cstring>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

// Every function here may throw MuPDF errors and holds no C++ object with a destructor.
namespace {

// The kinds of resources content names.
enum : int { kXObject, kFont, kExtGState, kColorSpace, kPattern, kShading, kProperties, kKinds };

pdf_obj* KindName(int kind) {
  switch (kind) {
    case kXObject: return PDF_NAME(XObject);
    case kFont: return PDF_NAME(Font);
    case kExtGState: return PDF_NAME(ExtGState);
    case kColorSpace: return PDF_NAME(ColorSpace);
    case kPattern: return PDF_NAME(Pattern);
    case kShading: return PDF_NAME(Shading);
    default: return PDF_NAME(Properties);
  }
}

int KindOf(fz_context* ctx, pdf_obj* key) {
  for (int kind = 0; kind < kKinds; ++kind)
    if (pdf_name_eq(ctx, key, KindName(kind))) return kind;
  return -1;
}

// A pruned dictionary made already, found again by a digest of what it holds.
struct CMade {
  uint64_t digest;
  pdf_obj* ref;  // kept
};

// What keeping every entry of one dictionary of a kind drew with the resources it was kept in:
// the content without resources of its own (forms, glyphs, mask groups) its entries draw. Found by
// the dictionary's key (WalkKey), it is walked once however many owners keep all of it.
struct CWalked {
  uint64_t key;      // 0: a free slot
  pdf_obj* drawn;    // kept array
};

struct CPruner {
  pdf_document* doc;
  int length;               // object numbers below this have entries in the arrays below
  unsigned char* queued;    // by object number: queued as something whose resources are pruned
  int* scanned;             // by object number: the serial of the owner whose scan read this content
  pdf_obj** owners;         // kept references, to be pruned
  int ownerTop;
  int ownerCapacity;
  CMade* made;
  size_t madeCapacity;      // a power of two (or 0)
  size_t madeCount;
  CWalked* walked;
  size_t walkedCapacity;    // a power of two (or 0)
  size_t walkedCount;
  pdf_lexbuf lex;
  // The owner in hand: the object whose resources are pruned, and what its content names.
  int serial;
  pdf_obj* resources;       // the owner's resources (borrowed)
  pdf_obj* used;            // kind name -> dictionary of the names used
  unsigned allOf;           // bit per kind: every entry of the kind stays
  pdf_obj* fresh;           // [kind, name, ...] names found used and not looked at yet
  pdf_obj* pending;         // content to read with these resources
  bool unreadable;          // content could not be read: every entry stays
};

int NumberOf(fz_context* ctx, const CPruner* p, pdf_obj* obj) {
  if (!pdf_is_indirect(ctx, obj)) return 0;
  const int num = pdf_to_num(ctx, obj);
  return num > 0 && num < p->length ? num : 0;
}

// Queues `obj` (a page, form, tiling pattern or Type 3 font with resources of its own) once.
void QueueOwner(fz_context* ctx, CPruner* p, pdf_obj* obj) {
  const int num = NumberOf(ctx, p, obj);
  if (pdf_is_indirect(ctx, obj) && num == 0) return;  // an object made here, or none
  if (num) {
    if (p->queued[num]) return;
    p->queued[num] = 1;
  }
  if (p->ownerTop == p->ownerCapacity) {
    const int capacity = p->ownerCapacity ? p->ownerCapacity * 2 : 64;
    p->owners = static_cast<pdf_obj**>(fz_realloc_array(ctx, p->owners, capacity, pdf_obj*));
    p->ownerCapacity = capacity;
  }
  p->owners[p->ownerTop++] = pdf_keep_obj(ctx, obj);
}

bool HasOwnResources(fz_context* ctx, pdf_obj* obj) { return pdf_is_dict(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Resources))); }

// Content drawn: with resources of its own it is pruned by itself, else it is read with the
// resources of the owner in hand.
void Drawn(fz_context* ctx, CPruner* p, pdf_obj* content) {
  if (!pdf_is_stream(ctx, content)) return;
  if (HasOwnResources(ctx, content))
    QueueOwner(ctx, p, content);
  else
    pdf_array_push(ctx, p->pending, content);
}

// The font `font`, used: a Type 3 font draws its glyphs' content.
void FontUsed(fz_context* ctx, CPruner* p, pdf_obj* font) {
  if (!pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3))) return;
  if (HasOwnResources(ctx, font)) {
    QueueOwner(ctx, p, font);
    return;
  }
  pdf_obj* procs = pdf_dict_get(ctx, font, PDF_NAME(CharProcs));
  for (int i = 0, n = pdf_dict_len(ctx, procs); i < n; ++i) {
    pdf_obj* proc = pdf_dict_get_val(ctx, procs, i);
    if (pdf_is_stream(ctx, proc)) pdf_array_push(ctx, p->pending, proc);
  }
}

// The resource `obj` of the kind `kind`, named by the content: what it draws in turn.
void ResourceUsed(fz_context* ctx, CPruner* p, int kind, pdf_obj* obj) {
  switch (kind) {
    case kXObject:
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Form))) Drawn(ctx, p, obj);
      break;
    case kPattern:
      if (pdf_is_stream(ctx, obj)) Drawn(ctx, p, obj);  // a tiling pattern
      break;
    case kFont:
      FontUsed(ctx, p, obj);
      break;
    case kExtGState: {
      pdf_obj* mask = pdf_dict_get(ctx, obj, PDF_NAME(SMask));
      if (pdf_is_dict(ctx, mask)) Drawn(ctx, p, pdf_dict_get(ctx, mask, PDF_NAME(G)));
      pdf_obj* font = pdf_dict_get(ctx, obj, PDF_NAME(Font));
      if (pdf_is_array(ctx, font)) FontUsed(ctx, p, pdf_array_get(ctx, font, 0));
      break;
    }
    default:
      break;
  }
}

// Names of colour space families, which cs, CS and an inline image's /CS give without naming a
// resource (an inline image's abbreviations included).
bool IsColorSpaceFamily(const char* name) {
  static const char* const kFamilies[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "Pattern", "Indexed",
                                          "G",          "RGB",       "CMYK",       "I"};
  for (const char* family : kFamilies)
    if (!std::strcmp(name, family)) return true;
  return false;
}

// The key under which what keeping all of `all` (the dictionary of the kind `kind` of the owner's
// resources) drew is remembered: the dictionary's own object, or the resources' object and the
// kind when it lies in them; 0 when neither is an object of the file.
uint64_t WalkKey(fz_context* ctx, const CPruner* p, pdf_obj* all, int kind) {
  if (pdf_is_indirect(ctx, all)) {
    const int num = NumberOf(ctx, p, all);
    return num ? (static_cast<uint64_t>(num) << 3) | kKinds : 0;
  }
  const int num = NumberOf(ctx, p, p->resources);
  return num ? (static_cast<uint64_t>(num) << 3) | static_cast<uint64_t>(kind) : 0;
}

CWalked* FindWalked(CPruner* p, uint64_t key) {
  if (!p->walkedCapacity) return nullptr;
  for (size_t i = (key * 0x9e3779b97f4a7c15ULL >> 20) & (p->walkedCapacity - 1);; i = (i + 1) & (p->walkedCapacity - 1)) {
    if (p->walked[i].key == key) return &p->walked[i];
    if (!p->walked[i].key) return nullptr;
  }
}

// Remembers `drawn` (kept here) under `key`.
void RememberWalked(fz_context* ctx, CPruner* p, uint64_t key, pdf_obj* drawn) {
  if (2 * (p->walkedCount + 1) > p->walkedCapacity) {
    const size_t capacity = p->walkedCapacity ? p->walkedCapacity * 2 : 16;
    CWalked* table = static_cast<CWalked*>(fz_calloc(ctx, capacity, sizeof(CWalked)));
    for (size_t k = 0; k < p->walkedCapacity; ++k) {
      if (!p->walked[k].key) continue;
      size_t i = (p->walked[k].key * 0x9e3779b97f4a7c15ULL >> 20) & (capacity - 1);
      while (table[i].key) i = (i + 1) & (capacity - 1);
      table[i] = p->walked[k];
    }
    fz_free(ctx, p->walked);
    p->walked = table;
    p->walkedCapacity = capacity;
  }
  size_t i = (key * 0x9e3779b97f4a7c15ULL >> 20) & (p->walkedCapacity - 1);
  while (p->walked[i].key) i = (i + 1) & (p->walkedCapacity - 1);
  p->walked[i].key = key;
  p->walked[i].drawn = pdf_keep_obj(ctx, drawn);
  ++p->walkedCount;
}

// Every entry of the kind `kind` of the owner's resources stays, with what it draws. The entries
// of a dictionary are looked at once: an owner that keeps all of a dictionary kept whole before
// reads again only the content it drew without resources of its own.
void UseAllOf(fz_context* ctx, CPruner* p, int kind) {
  const unsigned bit = 1u << kind;
  if (p->allOf & bit) return;
  p->allOf |= bit;
  pdf_obj* all = pdf_dict_get(ctx, p->resources, KindName(kind));
  if (!pdf_is_dict(ctx, all)) return;
  const uint64_t key = WalkKey(ctx, p, all, kind);
  if (CWalked* seen = key ? FindWalked(p, key) : nullptr) {
    for (int i = 0, n = pdf_array_len(ctx, seen->drawn); i < n; ++i) pdf_array_push(ctx, p->pending, pdf_array_get(ctx, seen->drawn, i));
    return;
  }
  const int before = pdf_array_len(ctx, p->pending);
  for (int i = 0, n = pdf_dict_len(ctx, all); i < n; ++i) ResourceUsed(ctx, p, kind, pdf_dict_get_val(ctx, all, i));
  if (!key) return;
  const int after = pdf_array_len(ctx, p->pending);
  pdf_obj* drawn = pdf_new_array(ctx, p->doc, after - before);
  fz_try(ctx) {
    for (int i = before; i < after; ++i) pdf_array_push(ctx, drawn, pdf_array_get(ctx, p->pending, i));
    RememberWalked(ctx, p, key, drawn);
  }
  fz_always(ctx) pdf_drop_obj(ctx, drawn);
  fz_catch(ctx) fz_rethrow(ctx);
}

// Notes that the content names the resource `name` of the kind `kind`. A name the resources do
// not hold as a key, exactly, keeps every entry of the kind: a reader that reads names otherwise
// (an escape, a long name) may find one of them under it. A colour space family is no resource.
void NoteUse(fz_context* ctx, CPruner* p, int kind, const char* name) {
  if (!name[0] || (p->allOf & (1u << kind))) return;
  pdf_obj* all = pdf_dict_get(ctx, p->resources, KindName(kind));
  if (!pdf_is_dict(ctx, all)) return;
  if (!pdf_dict_gets(ctx, all, name)) {
    if (kind != kColorSpace || !IsColorSpaceFamily(name)) UseAllOf(ctx, p, kind);
    return;
  }
  pdf_obj* set = pdf_dict_get(ctx, p->used, KindName(kind));
  if (!set) {
    set = pdf_dict_put_dict(ctx, p->used, KindName(kind), 4);
    pdf_sort_dict(ctx, set);  // kept in the order of its names as they come
  }
  if (pdf_dict_gets(ctx, set, name)) return;
  pdf_dict_puts(ctx, set, name, PDF_TRUE);
  pdf_array_push_int(ctx, p->fresh, kind);
  pdf_array_push_drop(ctx, p->fresh, pdf_new_name(ctx, name));
}

// The colour spaces an inline image names: /CS /Name, or the base of [/Indexed /Name ...].
void NoteInlineColorSpace(fz_context* ctx, CPruner* p, pdf_obj* cs) {
  if (pdf_is_name(ctx, cs)) {
    NoteUse(ctx, p, kColorSpace, pdf_to_name(ctx, cs));
  } else if (pdf_is_array(ctx, cs) && pdf_is_name(ctx, pdf_array_get(ctx, cs, 1))) {
    pdf_obj* family = pdf_array_get(ctx, cs, 0);
    if (pdf_name_eq(ctx, family, PDF_NAME(Indexed)) || pdf_name_eq(ctx, family, PDF_NAME(I)))
      NoteUse(ctx, p, kColorSpace, pdf_to_name(ctx, pdf_array_get(ctx, cs, 1)));
  }
}

// Reads an inline image after its BI as the interpreter reads it: its dictionary up to ID, its data
// through its filters, then up to EI.
void SkipInlineImage(fz_context* ctx, CPruner* p, fz_stream* stm) {
  pdf_obj* volatile dict = nullptr;
  fz_image* volatile image = nullptr;
  fz_try(ctx) {
    dict = pdf_parse_dict(ctx, p->doc, stm, &p->lex);
    pdf_obj* cs = pdf_dict_get(ctx, dict, PDF_NAME(CS));
    if (!cs) cs = pdf_dict_get(ctx, dict, PDF_NAME(ColorSpace));
    NoteInlineColorSpace(ctx, p, cs);
    int ch = fz_read_byte(ctx, stm);
    if (ch == '\r' && fz_peek_byte(ctx, stm) == '\n') fz_read_byte(ctx, stm);
    image = pdf_load_inline_image(ctx, p->doc, p->resources, dict, stm);
    bool found = false;
    ch = fz_read_byte(ctx, stm);
    while (ch != EOF && !found) {
      if (ch != 'E') {
        ch = fz_read_byte(ctx, stm);
        continue;
      }
      ch = fz_read_byte(ctx, stm);
      if (ch != 'I') continue;
      ch = fz_peek_byte(ctx, stm);
      found = ch <= 32 || ch == EOF || ch == '<' || ch == '/';
    }
    if (!found) fz_throw(ctx, FZ_ERROR_SYNTAX, "an inline image does not end");
  }
  fz_always(ctx) {
    fz_drop_image(ctx, image);
    pdf_drop_obj(ctx, dict);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// The operator `op`, after the names `first` and `second` (empty when not given).
void NoteOperator(fz_context* ctx, CPruner* p, const char* op, const char* first, const char* second) {
  switch (op[0]) {
    case 'D':
      if (!std::strcmp(op, "Do")) NoteUse(ctx, p, kXObject, first);
      else if (!std::strcmp(op, "DP")) NoteUse(ctx, p, kProperties, second);
      break;
    case 'T':
      if (!std::strcmp(op, "Tf")) NoteUse(ctx, p, kFont, first);
      break;
    case 'g':
      if (!std::strcmp(op, "gs")) NoteUse(ctx, p, kExtGState, first);
      break;
    case 's':
      if (!std::strcmp(op, "sh")) NoteUse(ctx, p, kShading, first);
      else if (!std::strcmp(op, "scn")) NoteUse(ctx, p, kPattern, first);
      break;
    case 'S':
      if (!std::strcmp(op, "SCN")) NoteUse(ctx, p, kPattern, first);
      break;
    case 'c':
    case 'C':
      if (!std::strcmp(op + 1, "S") || !std::strcmp(op + 1, "s")) NoteUse(ctx, p, kColorSpace, first);
      break;
    case 'B':
      if (!std::strcmp(op, "BDC")) NoteUse(ctx, p, kProperties, second);
      break;
    default:
      break;
  }
}

// Reads the content `stm` for the names of resources it uses, token by token with MuPDF's lexer
// (names as the interpreter and the dictionaries' reader get them: cut at 127 bytes, a malformed
// #-escape kept as it is written), skipping what operators do not name (strings, numbers, arrays
// and dictionaries, inline image data). As in MuPDF's interpreter, an operator's first name
// operand is `first` and its last other name `second`. An operator inside an array or a dictionary
// (content damaged in a way readers repair differently) leaves the content unread.
void ScanTokens(fz_context* ctx, CPruner* p, fz_stream* stm) {
  char first[256] = "", second[256] = "";
  int names = 0, depth = 0;
  for (;;) {
    switch (pdf_lex(ctx, stm, &p->lex)) {
      case PDF_TOK_EOF:
        return;
      case PDF_TOK_OPEN_ARRAY:
      case PDF_TOK_OPEN_DICT:
        ++depth;
        continue;
      case PDF_TOK_CLOSE_ARRAY:
      case PDF_TOK_CLOSE_DICT:
        if (depth > 0) --depth;
        continue;
      case PDF_TOK_NAME:
        if (depth > 0) continue;
        fz_strlcpy(names == 0 ? first : second, p->lex.scratch, sizeof first);
        ++names;
        continue;
      case PDF_TOK_KEYWORD:
        break;
      default:  // numbers, strings, booleans, null, braces, stray delimiters
        continue;
    }
    if (depth > 0) fz_throw(ctx, FZ_ERROR_SYNTAX, "an operator inside an array");
    if (!std::strcmp(p->lex.scratch, "BI"))
      SkipInlineImage(ctx, p, stm);
    else
      NoteOperator(ctx, p, p->lex.scratch, names > 0 ? first : "", names > 1 ? second : "");
    names = 0;
    first[0] = second[0] = 0;
  }
}

// Reads one content (a stream, or a page's array of them) with the owner's resources.
void ScanContent(fz_context* ctx, CPruner* p, pdf_obj* content) {
  const int num = NumberOf(ctx, p, content);
  if (num) {
    if (p->scanned[num] == p->serial) return;
    p->scanned[num] = p->serial;
  }
  fz_stream* volatile stm = nullptr;
  fz_try(ctx) {
    stm = pdf_open_contents_stream(ctx, p->doc, content);
    ScanTokens(ctx, p, stm);
  }
  fz_always(ctx) fz_drop_stream(ctx, stm);
  fz_catch(ctx) {
    const int code = fz_caught(ctx);
    if (code == FZ_ERROR_MEMORY || code == FZ_ERROR_ABORT) fz_rethrow(ctx);
    p->unreadable = true;
  }
}

// Reads what is pending and looks at what it names, until nothing new is named.
void Drain(fz_context* ctx, CPruner* p) {
  for (;;) {
    int n = pdf_array_len(ctx, p->pending);
    if (n > 0) {
      pdf_obj* content = pdf_keep_obj(ctx, pdf_array_get(ctx, p->pending, n - 1));
      pdf_array_delete(ctx, p->pending, n - 1);
      fz_try(ctx) ScanContent(ctx, p, content);
      fz_always(ctx) pdf_drop_obj(ctx, content);
      fz_catch(ctx) fz_rethrow(ctx);
      continue;
    }
    n = pdf_array_len(ctx, p->fresh);
    if (n == 0) return;
    const int kind = pdf_array_get_int(ctx, p->fresh, n - 2);
    pdf_obj* name = pdf_keep_obj(ctx, pdf_array_get(ctx, p->fresh, n - 1));
    fz_try(ctx) {
      pdf_array_delete(ctx, p->fresh, n - 1);
      pdf_array_delete(ctx, p->fresh, n - 2);
      ResourceUsed(ctx, p, kind, pdf_dict_get(ctx, pdf_dict_get(ctx, p->resources, KindName(kind)), name));
    }
    fz_always(ctx) pdf_drop_obj(ctx, name);
    fz_catch(ctx) fz_rethrow(ctx);
  }
}

// The appearances of the page's annotations (their states, and a widget's icons).
void AnnotationAppearances(fz_context* ctx, CPruner* p, pdf_obj* page) {
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i) {
    pdf_obj* annot = pdf_array_get(ctx, annots, i);
    if (!pdf_is_dict(ctx, annot)) continue;
    pdf_obj* ap = pdf_dict_get(ctx, annot, PDF_NAME(AP));
    pdf_obj* const kinds[] = {PDF_NAME(N), PDF_NAME(R), PDF_NAME(D)};
    for (pdf_obj* key : kinds) {
      pdf_obj* look = pdf_dict_get(ctx, ap, key);
      if (pdf_is_stream(ctx, look)) {
        Drawn(ctx, p, look);
      } else if (pdf_is_dict(ctx, look)) {
        for (int k = 0, states = pdf_dict_len(ctx, look); k < states; ++k) Drawn(ctx, p, pdf_dict_get_val(ctx, look, k));
      }
    }
    pdf_obj* mk = pdf_dict_get(ctx, annot, PDF_NAME(MK));
    if (pdf_is_dict(ctx, mk)) {
      Drawn(ctx, p, pdf_dict_get(ctx, mk, PDF_NAME(I)));
      Drawn(ctx, p, pdf_dict_get(ctx, mk, PDF_NAME(RI)));
      Drawn(ctx, p, pdf_dict_gets(ctx, mk, "IX"));
    }
  }
}

// ---- Pruned dictionaries ----------------------------------------------------------------------------

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0x100000001b3ULL;
}

uint64_t NameDigest(fz_context* ctx, uint64_t h, pdf_obj* name) {
  for (const char* s = pdf_to_name(ctx, name); *s; ++s) h = Mix(h, static_cast<unsigned char>(*s));
  return h;
}

// A digest of the entries of a pruned dictionary: its values by object number, or by identity
// where they are those of the resources it was made from (`from`: the pruned dictionaries of one
// dictionary share its direct values); the dictionaries of the kinds made here by what they hold.
uint64_t Digest(fz_context* ctx, pdf_obj* dict, pdf_obj* from) {
  uint64_t h = 1469598103934665603ULL;
  for (int i = 0, n = pdf_dict_len(ctx, dict); i < n; ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, dict, i);
    h = NameDigest(ctx, h, key);
    pdf_obj* value = pdf_dict_get_val(ctx, dict, i);
    if (pdf_is_indirect(ctx, value))
      h = Mix(h, static_cast<uint64_t>(pdf_to_num(ctx, value)));
    else if (from && pdf_is_dict(ctx, value) && value != pdf_dict_get(ctx, from, key))
      h = Mix(h, Digest(ctx, value, nullptr));
    else
      h = Mix(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value)));
  }
  return h;
}

// The object that holds `pruned` (an equal one made before, or a new one).
pdf_obj* MadeObject(fz_context* ctx, CPruner* p, pdf_obj* pruned) {
  const uint64_t digest = Digest(ctx, pruned, p->resources);
  if (p->madeCapacity) {
    for (size_t i = digest & (p->madeCapacity - 1);; i = (i + 1) & (p->madeCapacity - 1)) {
      const CMade& m = p->made[i];
      if (!m.ref) break;
      if (m.digest == digest && pdf_objcmp(ctx, pdf_resolve_indirect(ctx, m.ref), pruned) == 0) return pdf_keep_obj(ctx, m.ref);
    }
  }
  if (2 * (p->madeCount + 1) > p->madeCapacity) {
    const size_t capacity = p->madeCapacity ? p->madeCapacity * 2 : 64;
    CMade* table = static_cast<CMade*>(fz_calloc(ctx, capacity, sizeof(CMade)));
    for (size_t k = 0; k < p->madeCapacity; ++k) {
      if (!p->made[k].ref) continue;
      size_t i = p->made[k].digest & (capacity - 1);
      while (table[i].ref) i = (i + 1) & (capacity - 1);
      table[i] = p->made[k];
    }
    fz_free(ctx, p->made);
    p->made = table;
    p->madeCapacity = capacity;
  }
  pdf_obj* ref = pdf_add_object(ctx, p->doc, pruned);
  size_t i = digest & (p->madeCapacity - 1);
  while (p->made[i].ref) i = (i + 1) & (p->madeCapacity - 1);
  p->made[i].digest = digest;
  p->made[i].ref = pdf_keep_obj(ctx, ref);
  ++p->madeCount;
  return ref;
}

// Whether the owner keeps every entry of the kind `kind` of its resources (`all`, a dictionary).
bool KeepsAll(fz_context* ctx, const CPruner* p, int kind, pdf_obj* all) {
  return (p->allOf & (1u << kind)) || pdf_dict_len(ctx, pdf_dict_get(ctx, p->used, KindName(kind))) >= pdf_dict_len(ctx, all);
}

// Gives the owner resources without the entries its content does not use, when it has such
// entries. The pruned dictionaries are made from the names used (the entries of a large shared
// dictionary are not walked again for each owner), in the order of their names.
void PruneOwner(fz_context* ctx, CPruner* p, pdf_obj* owner) {
  pdf_obj* resources = p->resources;
  bool unused = false;
  for (int kind = 0; kind < kKinds && !unused; ++kind) {
    pdf_obj* all = pdf_dict_get(ctx, resources, KindName(kind));
    unused = pdf_is_dict(ctx, all) && !KeepsAll(ctx, p, kind, all);
  }
  if (!unused) return;
  pdf_obj* pruned = pdf_new_dict(ctx, p->doc, pdf_dict_len(ctx, resources));
  pdf_obj* volatile ref = nullptr;
  fz_try(ctx) {
    for (int i = 0, n = pdf_dict_len(ctx, resources); i < n; ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, resources, i);
      pdf_obj* value = pdf_dict_get_val(ctx, resources, i);
      const int kind = KindOf(ctx, key);
      if (kind < 0 || !pdf_is_dict(ctx, value) || KeepsAll(ctx, p, kind, value)) {
        pdf_dict_put(ctx, pruned, key, value);
        continue;
      }
      pdf_obj* set = pdf_dict_get(ctx, p->used, key);
      const int keep = pdf_dict_len(ctx, set);
      if (keep == 0) continue;
      pdf_obj* kept = pdf_dict_put_dict(ctx, pruned, key, keep);
      for (int k = 0; k < keep; ++k) {
        pdf_obj* name = pdf_dict_get_key(ctx, set, k);
        pdf_dict_put(ctx, kept, name, pdf_dict_get(ctx, value, name));
      }
    }
    if (pdf_is_indirect(ctx, resources)) {
      ref = MadeObject(ctx, p, pruned);
      pdf_dict_put(ctx, owner, PDF_NAME(Resources), ref);
    } else {
      pdf_dict_put(ctx, owner, PDF_NAME(Resources), pruned);
    }
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, pruned);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void PruneOne(fz_context* ctx, CPruner* p, pdf_obj* owner) {
  p->serial++;
  p->resources = pdf_dict_get(ctx, owner, PDF_NAME(Resources));
  if (!pdf_is_dict(ctx, p->resources)) p->resources = nullptr;
  p->unreadable = false;
  p->allOf = 0;
  p->used = pdf_new_dict(ctx, p->doc, kKinds);
  fz_try(ctx) {
    p->fresh = pdf_new_array(ctx, p->doc, 16);
    p->pending = pdf_new_array(ctx, p->doc, 4);
    if (pdf_is_stream(ctx, owner)) {
      pdf_array_push(ctx, p->pending, owner);  // a form or tiling pattern
    } else if (pdf_name_eq(ctx, pdf_dict_get(ctx, owner, PDF_NAME(Subtype)), PDF_NAME(Type3))) {
      pdf_obj* procs = pdf_dict_get(ctx, owner, PDF_NAME(CharProcs));
      for (int i = 0, n = pdf_dict_len(ctx, procs); i < n; ++i)
        if (pdf_is_stream(ctx, pdf_dict_get_val(ctx, procs, i))) pdf_array_push(ctx, p->pending, pdf_dict_get_val(ctx, procs, i));
    } else {
      pdf_obj* contents = pdf_dict_get(ctx, owner, PDF_NAME(Contents));
      if (pdf_is_stream(ctx, contents) || pdf_is_array(ctx, contents)) pdf_array_push(ctx, p->pending, contents);
      AnnotationAppearances(ctx, p, owner);
    }
    Drain(ctx, p);
    if (p->unreadable) {
      for (int kind = 0; kind < kKinds; ++kind) UseAllOf(ctx, p, kind);
      Drain(ctx, p);
    }
    if (p->resources) PruneOwner(ctx, p, owner);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, p->pending);
    pdf_drop_obj(ctx, p->fresh);
    pdf_drop_obj(ctx, p->used);
    p->pending = p->fresh = p->used = nullptr;
    p->resources = nullptr;
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

void PruneUnusedResources(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count,
                          const std::atomic<bool>* cancel) {
  CPruner p{};
  p.doc = doc;
  fz_var(p);
  pdf_lexbuf_init(ctx, &p.lex, PDF_LEXBUF_LARGE);
  fz_try(ctx) {
    p.length = pdf_xref_len(ctx, doc);
    p.queued = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(p.length) + 1, 1));
    p.scanned = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(p.length) + 1, sizeof(int)));
    for (int i = 0; i < count; ++i) {
      if (!pdf_is_dict(ctx, pages[i])) continue;
      pdf_flatten_inheritable_page_items(ctx, pages[i]);
      QueueOwner(ctx, &p, pages[i]);
    }
    // Each owner's content is read once; what it draws with resources of its own joins the queue.
    for (int at = 0; at < p.ownerTop; ++at) {
      if (cancel && cancel->load()) fz_throw(ctx, FZ_ERROR_ABORT, "cancelled");
      PruneOne(ctx, &p, p.owners[at]);
    }
  }
  fz_always(ctx) {
    for (int i = 0; i < p.ownerTop; ++i) pdf_drop_obj(ctx, p.owners[i]);
    for (size_t i = 0; i < p.madeCapacity; ++i) pdf_drop_obj(ctx, p.made[i].ref);
    for (size_t i = 0; i < p.walkedCapacity; ++i) pdf_drop_obj(ctx, p.walked[i].drawn);
    fz_free(ctx, p.owners);
    fz_free(ctx, p.made);
    fz_free(ctx, p.walked);
    fz_free(ctx, p.scanned);
    fz_free(ctx, p.queued);
    pdf_lexbuf_fin(ctx, &p.lex);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}
