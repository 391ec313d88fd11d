#include "pdftools/PdfPageDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Common/FileHelper.h"
#include "Common/WorkDir.h"
#include "pdftools/KeptParts.h"
#include "pdftools/LeftOutPages.h"
#include "pdftools/PageResources.h"
#include "pdftools/PdfWriter.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "reader/MuLimits.h"

pdf_document* OpenPdfFile(fz_context* ctx, const char* path) {
  fz_stream* volatile file = nullptr;
  fz_buffer* volatile bytes = nullptr;
  fz_stream* volatile memory = nullptr;
  pdf_document* volatile doc = nullptr;
  fz_var(file);
  fz_var(bytes);
  fz_var(memory);
  fz_try(ctx) {
    file = fz_open_file(ctx, path);
    fz_seek(ctx, file, 0, SEEK_END);
    const int64_t size = fz_tell(ctx, file);
    if (size >= 0 && size <= kPdfReadWhole) {
      fz_seek(ctx, file, 0, SEEK_SET);
      bytes = fz_read_all(ctx, file, static_cast<size_t>(size) + 1);
      memory = fz_open_buffer(ctx, bytes);
      doc = pdf_open_document_with_stream(ctx, memory);
    } else {
      fz_seek(ctx, file, 0, SEEK_SET);
      doc = pdf_open_document_with_stream(ctx, file);
    }
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, memory);
    fz_drop_buffer(ctx, bytes);
    fz_drop_stream(ctx, file);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return doc;
}

namespace {

// ---- MuPDF steps (no C++ objects with destructors across a try) --------------------------------

// Opens and unlocks the file: kPdfOpenOk, kPdfOpenWrongPassword or kPdfOpenFailed (*out null then).
// A file opened only to be read through at once (`readWhole`) is read whole when small
// (OpenPdfFile); one that stays open is read as it is used.
int OpenUnlocked(fz_context* ctx, const char* path, const char* password, pdf_document** out, int* encrypted,
                 bool readWhole) {
  pdf_document* volatile doc = nullptr;
  volatile int result = kPdfOpenFailed;
  fz_try(ctx) {
    doc = readWhole ? OpenPdfFile(ctx, path) : pdf_open_document(ctx, path);
    *encrypted = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)) != nullptr;
    result = pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, password) ? kPdfOpenWrongPassword
                                                                                            : kPdfOpenOk;
  }
  fz_catch(ctx) result = kPdfOpenFailed;
  if (result != kPdfOpenOk) {
    pdf_drop_document(ctx, doc);
    doc = nullptr;
  }
  *out = doc;
  return result;
}

// The pages of the open document as the tools number them (-1 when there is no page tree); `tree`
// (may be null) gets what the walk found.
int CountPages(fz_context* ctx, pdf_document* doc, nsMuLimits::CPageTreeNote* tree = nullptr) {
  volatile int pages = -1;
  // The page tree must be readable and hold a page for any tool to work (MuPDF's repair makes an
  // empty document of most broken files, and of a file without a catalogue); one that MuPDF would
  // number otherwise (a kid that is no page, a wrong count) is rebuilt from the pages it holds, so
  // that what the tools write is sound.
  fz_try(ctx) pages = nsMuLimits::CountDocumentPages(ctx, &doc->super, tree);
  fz_catch(ctx) pages = -1;
  return pages;
}

// 0 opened, -4 wrong password, -5 failed, -6 no pages, -7 cancelled. *encrypted tells whether the
// file carries encryption; `tree` (when given) what the page-tree walk found. For a document that
// is to be edited and written, a damaged cross-reference table is rebuilt first
// (RepairBeforeEditing); `cancel` (may be null) stops that. Such a document stays open while the
// user works on it; any other is read through and closed (and read whole when small).
int OpenPdf(fz_context* ctx, const char* path, const char* password, pdf_document** out, int* encrypted,
            nsMuLimits::CPageTreeNote* tree = nullptr, bool forEditing = false,
            const std::atomic<bool>* cancel = nullptr) {
  pdf_document* doc = nullptr;
  int result = OpenUnlocked(ctx, path, password, &doc, encrypted, !forEditing);
  if (result == kPdfOpenOk && forEditing) {
    const int read = RepairBeforeEditing(ctx, doc, cancel);
    if (read <= 0) result = read == 0 ? kPdfOpenCancelled : kPdfOpenFailed;
  }
  if (result == kPdfOpenOk) {
    const int pages = CountPages(ctx, doc, tree);
    result = pages > 0 ? kPdfOpenOk : pages == 0 ? kPdfOpenNoPages : kPdfOpenFailed;
  }
  if (result != kPdfOpenOk) {
    pdf_drop_document(ctx, doc);
    doc = nullptr;
  }
  *out = doc;
  return result;
}

int NormaliseRotation(int degrees) { return ((degrees % 360) + 360) % 360; }

int GetRotation(fz_context* ctx, pdf_document* doc, int index) {
  volatile int r = -1;
  fz_try(ctx) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    r = NormaliseRotation(pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate))));
  }
  fz_catch(ctx) r = -1;
  return r;
}

bool PutRotation(fz_context* ctx, pdf_document* doc, int index, int degrees, bool relative) {
  volatile bool ok = false;
  fz_try(ctx) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    int r = degrees;
    if (relative) r += pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
    pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), NormaliseRotation(r));
    ok = true;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// The rearranged document's layers: only the groups the pages kept name (KeptParts.h). Throws.
void KeepLayersOfPages(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  if (!pdf_dict_get(ctx, root, PDF_NAME(OCProperties))) return;
  pdf_obj* layers = KeptOptionalContent(ctx, doc, pages, count, false);
  if (layers)
    pdf_dict_put_drop(ctx, root, PDF_NAME(OCProperties), layers);
  else
    pdf_dict_del(ctx, root, PDF_NAME(OCProperties));
}

// The labels of the source pages `pages` (from 1) follow them to their new places (KeptParts.h);
// labels that cannot be read go. Throws.
void KeepLabelsOfPages(fz_context* ctx, pdf_document* doc, const int* pages, int count) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  if (!pdf_dict_gets(ctx, root, "PageLabels")) return;
  int* indices = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(std::max(count, 1)), sizeof(int)));
  pdf_obj* volatile labels = nullptr;
  fz_try(ctx) {
    for (int k = 0; k < count; ++k) indices[k] = pages[k] - 1;
    labels = KeptPageLabels(ctx, doc, indices, count);
  }
  fz_always(ctx) fz_free(ctx, indices);
  fz_catch(ctx) {
    if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
    labels = nullptr;
  }
  if (labels)
    pdf_dict_puts_drop(ctx, root, "PageLabels", labels);
  else
    pdf_dict_dels(ctx, root, "PageLabels");
}

bool RearrangePages(fz_context* ctx, pdf_document* doc, const int* pages, const int* rotations, int count,
                    int pageCount, const std::atomic<bool>* cancel) {
  pdf_obj** kept = nullptr;
  pdf_obj** order = nullptr;
  unsigned char* used = nullptr;
  CLeftOutPages leftOut;
  volatile bool ok = false;
  fz_var(kept);
  fz_var(order);
  fz_var(used);
  fz_var(leftOut);
  fz_try(ctx) {
    kept = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(pageCount), sizeof(pdf_obj*)));
    order = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(count), sizeof(pdf_obj*)));
    used = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(pageCount), 1));
    for (int i = 0; i < pageCount; ++i) {
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
      // Inherited attributes (media box, resources, rotation) travel with the page.
      pdf_flatten_inheritable_page_items(ctx, page);
      kept[i] = pdf_keep_obj(ctx, page);
    }
    for (int k = 0; k < count; ++k) {
      const int index = pages[k] - 1;
      // A page listed twice gets a copy of its dictionary so that it has one parent.
      order[k] = used[index] ? pdf_add_object_drop(ctx, doc, pdf_copy_dict(ctx, kept[index])) : pdf_keep_obj(ctx, kept[index]);
      used[index] = 1;
      pdf_dict_put_int(ctx, order[k], PDF_NAME(Rotate), NormaliseRotation(rotations[k]));
    }
    // The pages not listed are left out of the new tree, and nothing else leads to them any more.
    NoteLeftOutPages(ctx, doc, kept, used, pageCount, &leftOut);
    nsMuLimits::SetBalancedPageTree(ctx, doc, order, count);
    CutLeftOutPages(ctx, doc, &leftOut, order, count);
    // What the pages kept share with those left out (one resource dictionary for all pages) keeps
    // only what the pages kept draw.
    if (leftOut.leftOut > 0) {
      PruneUnusedResources(ctx, doc, order, count, cancel);
      KeepLayersOfPages(ctx, doc, order, count);
    }
    KeepLabelsOfPages(ctx, doc, pages, count);
    ok = true;
  }
  fz_always(ctx) {
    fz_free(ctx, leftOut.mark);
    if (kept)
      for (int i = 0; i < pageCount; ++i) pdf_drop_obj(ctx, kept[i]);
    if (order)
      for (int k = 0; k < count; ++k) pdf_drop_obj(ctx, order[k]);
    fz_free(ctx, kept);
    fz_free(ctx, order);
    fz_free(ctx, used);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

bool PutCreator(fz_context* ctx, pdf_document* doc, const char* creator) {
  volatile bool ok = false;
  fz_try(ctx) {
    pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
    if (!pdf_is_dict(ctx, info)) {
      // Adding the object may start a new xref section: ask for the trailer afterwards.
      info = pdf_add_new_dict(ctx, doc, 4);
      pdf_obj* trailer = pdf_trailer(ctx, doc);
      pdf_dict_put_drop(ctx, trailer, PDF_NAME(Info), info);
    }
    pdf_dict_put_text_string(ctx, info, PDF_NAME(Creator), creator);
    ok = true;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// The Creator into buf (at most size - 1 bytes).
void GetCreator(fz_context* ctx, pdf_document* doc, char* buf, size_t size) {
  buf[0] = 0;
  fz_try(ctx) {
    if (fz_lookup_metadata(ctx, &doc->super, FZ_META_INFO_CREATOR, buf, static_cast<int>(size)) < 0) buf[0] = 0;
  }
  fz_catch(ctx) buf[0] = 0;
}

// The file of a written PDF and the flag that stops the writing (plain data: MuPDF calls the
// functions below inside its error handling).
struct CFileOutput {
  int fd;
  const std::atomic<bool>* cancel;
  int64_t at;  // where the next byte goes (the writer asks at every object)
};

std::atomic<PdfWriteObserver> g_writeObserver{nullptr};

void FileOutputWrite(fz_context* ctx, void* opaque, const void* data, size_t n) {
  CFileOutput* out = static_cast<CFileOutput*>(opaque);
  if (const PdfWriteObserver observer = g_writeObserver.load()) observer(out->cancel);
  if (CancelRaised(out->cancel)) fz_throw(ctx, FZ_ERROR_ABORT, "cancelled");
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t written = ::write(out->fd, p, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written < 0) NoteWriteFailure(out->fd);  // a full folder is told from other faults
      fz_throw(ctx, FZ_ERROR_GENERIC, "the output cannot be written");
    }
    p += written;
    n -= static_cast<size_t>(written);
    out->at += written;
  }
}

void FileOutputSeek(fz_context* ctx, void* opaque, int64_t offset, int whence) {
  CFileOutput* out = static_cast<CFileOutput*>(opaque);
  const off_t at = ::lseek(out->fd, static_cast<off_t>(offset), whence);
  if (at < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "the output cannot be positioned");
  out->at = at;
}

int64_t FileOutputTell(fz_context*, void* opaque) { return static_cast<const CFileOutput*>(opaque)->at; }

bool WriteToOutput(fz_context* ctx, pdf_document* doc, CFileOutput* file, const pdf_write_options* opts) {
  fz_output* volatile out = nullptr;
  volatile bool ok = false;
  fz_try(ctx) {
    out = fz_new_output(ctx, 64 * 1024, file, FileOutputWrite, nullptr, nullptr);
    out->seek = FileOutputSeek;
    out->tell = FileOutputTell;
    pdf_write_options copy = *opts;
    pdf_write_document(ctx, doc, out, &copy);
    fz_close_output(ctx, out);
    ok = true;
  }
  fz_always(ctx) fz_drop_output(ctx, out);
  fz_catch(ctx) ok = false;
  return ok;
}

// 1 the object `num` reads (or is free), 0 it cannot be read, -1 MuPDF failed otherwise.
int ObjectReads(fz_context* ctx, pdf_document* doc, int num) {
  volatile int reads = 1;
  fz_try(ctx) pdf_drop_obj(ctx, pdf_load_object(ctx, doc, num));
  fz_catch(ctx) reads = fz_caught(ctx) == FZ_ERROR_MEMORY ? -1 : 0;
  return reads;
}

// ---- Rebuilding a damaged cross-reference table before editing -----------------------------------

// Where an object that MuPDF reads from the file itself begins, by the cross-reference table.
struct CObjectStart {
  int64_t ofs;
  int num;
};

// The objects in use that are stored in the file itself (not in object streams) and not read yet,
// into *out (fz_malloc'd; null for none): how many, -1 when MuPDF failed.
int ListObjectStarts(fz_context* ctx, pdf_document* doc, CObjectStart** out) {
  CObjectStart* volatile list = nullptr;
  volatile int count = 0;
  fz_try(ctx) {
    const int len = pdf_xref_len(ctx, doc);
    list = static_cast<CObjectStart*>(fz_malloc(ctx, sizeof(CObjectStart) * static_cast<size_t>(len > 0 ? len : 1)));
    for (int num = 1; num < len; ++num) {
      const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
      if (entry && entry->type == 'n' && !entry->obj) {
        list[count].ofs = entry->ofs;
        list[count].num = num;
        count = count + 1;
      }
    }
  }
  fz_catch(ctx) {
    fz_free(ctx, list);
    list = nullptr;
    count = -1;
  }
  *out = list;
  return count;
}

// Up to `size` bytes of the document's file from `at` into `buf`: how many (0 at the end or when
// they cannot be read).
size_t ReadFileAt(fz_context* ctx, pdf_document* doc, int64_t at, unsigned char* buf, size_t size) {
  volatile size_t got = 0;
  fz_try(ctx) {
    fz_seek(ctx, doc->file, at, SEEK_SET);
    got = fz_read(ctx, doc->file, buf, size);
  }
  fz_catch(ctx) got = 0;
  return got;
}

// Whether the `n` bytes at `p` begin with "num gen obj" as MuPDF reads an object's beginning, the
// three tokens ending before the bytes do (a token cut by their end does not count).
bool BeginsObject(fz_context* ctx, const unsigned char* p, size_t n, int num, pdf_lexbuf* buf) {
  fz_stream* volatile stm = nullptr;
  volatile bool begins = false;
  fz_try(ctx) {
    stm = fz_open_memory(ctx, p, n);
    begins = pdf_lex(ctx, stm, buf) == PDF_TOK_INT && buf->i == num && pdf_lex(ctx, stm, buf) == PDF_TOK_INT &&
             pdf_lex(ctx, stm, buf) == PDF_TOK_OBJ && fz_available(ctx, stm, 1) > 0;
  }
  fz_always(ctx) fz_drop_stream(ctx, stm);
  fz_catch(ctx) begins = false;
  return begins;
}

bool PutNull(fz_context* ctx, pdf_document* doc, int num) {
  volatile bool ok = true;
  fz_try(ctx) pdf_update_object(ctx, doc, num, PDF_NULL);
  fz_catch(ctx) ok = false;
  return ok;
}

// ---- Merging equal objects -----------------------------------------------------------------------
//
// Objects that are equal (dictionaries and arrays as written, streams by their dictionary and their
// stored bytes) become one object: the references to the others are turned to the first, and the
// writer's garbage collection then leaves the others out. Page objects and every other node of a
// tree (anything with a /Parent, annotations, the catalogue, the page tree) keep their own objects:
// two equal pages are two pages, and a page tree never lists one object twice.
//
// Each object is known by a digest of what it holds (MD5 of its printed form and of a stream's
// stored bytes, read in pieces) and is compared whole only with the objects of its digest: what is
// kept per object is a digest and a number, and two objects become one only when they are equal
// byte for byte, never for sharing a digest.

constexpr int kMaxRefDepth = 64;
constexpr size_t kStreamPiece = 16384;

bool KeepsOwnObject(fz_context* ctx, pdf_obj* obj) {
  if (!pdf_is_dict(ctx, obj)) return false;
  if (pdf_dict_get(ctx, obj, PDF_NAME(Parent)) || pdf_dict_get(ctx, obj, PDF_NAME(Kids)) ||
      pdf_dict_get(ctx, obj, PDF_NAME(Rect)))
    return true;
  pdf_obj* type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
  return pdf_name_eq(ctx, type, PDF_NAME(Page)) || pdf_name_eq(ctx, type, PDF_NAME(Pages)) ||
         pdf_name_eq(ctx, type, PDF_NAME(Catalog)) || pdf_name_eq(ctx, type, PDF_NAME(ObjStm)) ||
         pdf_name_eq(ctx, type, PDF_NAME(XRef)) || pdf_name_eq(ctx, type, PDF_NAME(Annot));
}

struct CObjectDigest {
  uint64_t high = 0, low = 0;
  bool operator==(const CObjectDigest& o) const { return high == o.high && low == o.low; }
};
struct CObjectDigestHash {
  size_t operator()(const CObjectDigest& d) const { return static_cast<size_t>(d.low ^ (d.high * 31)); }
};

// Feeds the stored bytes of the stream `num` to md5.
void DigestStoredBytes(fz_context* ctx, pdf_document* doc, int num, fz_md5* md5) {
  fz_stream* stm = pdf_open_raw_stream_number(ctx, doc, num);
  fz_try(ctx) {
    unsigned char piece[kStreamPiece];
    for (size_t n; (n = fz_read(ctx, stm, piece, sizeof(piece))) > 0;) fz_md5_update(md5, piece, n);
  }
  fz_always(ctx) fz_drop_stream(ctx, stm);
  fz_catch(ctx) fz_rethrow(ctx);
}

// The digest of the object `num`, its first `bits` bits kept (the others zero); false for an object
// that keeps its own number or cannot be read.
bool DigestObject(fz_context* ctx, pdf_document* doc, int num, int bits, CObjectDigest* out) {
  pdf_obj* obj = nullptr;
  char* printed = nullptr;
  char small[256];
  volatile bool found = false;
  fz_var(obj);
  fz_var(printed);
  fz_try(ctx) {
    obj = pdf_load_object(ctx, doc, num);
    if (obj && !pdf_is_null(ctx, obj) && !KeepsOwnObject(ctx, obj)) {
      size_t len = 0;
      printed = pdf_sprint_obj(ctx, small, sizeof(small), &len, obj, 1, 0);
      const bool stream = pdf_obj_num_is_stream(ctx, doc, num);
      fz_md5 md5;
      fz_md5_init(&md5);
      fz_md5_update(&md5, reinterpret_cast<const unsigned char*>(stream ? "S" : "O"), 1);
      fz_md5_update(&md5, reinterpret_cast<const unsigned char*>(printed), len);
      if (stream) DigestStoredBytes(ctx, doc, num, &md5);
      unsigned char digest[16];
      fz_md5_final(&md5, digest);
      uint64_t high = 0, low = 0;
      for (int i = 0; i < 8; ++i) {
        high = (high << 8) | digest[i];
        low = (low << 8) | digest[8 + i];
      }
      if (bits < 64) {
        high = bits <= 0 ? 0 : high & ~(~uint64_t{0} >> bits);
        low = 0;
      } else if (bits < 128) {
        low &= ~(~uint64_t{0} >> (bits - 64));
      }
      out->high = high;
      out->low = low;
      found = true;
    }
  }
  fz_always(ctx) {
    if (printed != small) fz_free(ctx, printed);
    pdf_drop_obj(ctx, obj);
  }
  fz_catch(ctx) found = false;
  return found;
}

// Whether the stored bytes of the streams `a` and `b` are the same.
bool SameStoredBytes(fz_context* ctx, pdf_document* doc, int a, int b) {
  fz_stream* sa = nullptr;
  fz_stream* sb = nullptr;
  volatile bool same = true;
  fz_var(sa);
  fz_var(sb);
  fz_try(ctx) {
    sa = pdf_open_raw_stream_number(ctx, doc, a);
    sb = pdf_open_raw_stream_number(ctx, doc, b);
    unsigned char pa[kStreamPiece], pb[kStreamPiece];
    for (;;) {
      const size_t na = fz_read(ctx, sa, pa, sizeof(pa));
      const size_t nb = fz_read(ctx, sb, pb, sizeof(pb));
      if (na != nb || std::memcmp(pa, pb, na) != 0) {
        same = false;
        break;
      }
      if (na == 0) break;
    }
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, sb);
    fz_drop_stream(ctx, sa);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  return same;
}

// Whether the objects `a` and `b` are equal: the same kind, the same printed form and, for streams,
// the same stored bytes. False when either cannot be read.
bool SameObjects(fz_context* ctx, pdf_document* doc, int a, int b) {
  pdf_obj* oa = nullptr;
  pdf_obj* ob = nullptr;
  char* pa = nullptr;
  char* pb = nullptr;
  char smallA[256], smallB[256];
  volatile bool same = false;
  fz_var(oa);
  fz_var(ob);
  fz_var(pa);
  fz_var(pb);
  fz_try(ctx) {
    oa = pdf_load_object(ctx, doc, a);
    ob = pdf_load_object(ctx, doc, b);
    const bool stream = pdf_obj_num_is_stream(ctx, doc, a);
    if (stream == static_cast<bool>(pdf_obj_num_is_stream(ctx, doc, b))) {
      size_t la = 0, lb = 0;
      pa = pdf_sprint_obj(ctx, smallA, sizeof(smallA), &la, oa, 1, 0);
      pb = pdf_sprint_obj(ctx, smallB, sizeof(smallB), &lb, ob, 1, 0);
      same = la == lb && std::memcmp(pa, pb, la) == 0 && (!stream || SameStoredBytes(ctx, doc, a, b));
    }
  }
  fz_always(ctx) {
    if (pb != smallB) fz_free(ctx, pb);
    if (pa != smallA) fz_free(ctx, pa);
    pdf_drop_obj(ctx, ob);
    pdf_drop_obj(ctx, oa);
  }
  fz_catch(ctx) same = false;
  return same;
}

// Turns the references inside `obj` (its direct dictionaries and arrays) to the kept objects.
void TurnReferences(fz_context* ctx, pdf_document* doc, pdf_obj* obj, const std::vector<int>& kept, int depth) {
  if (depth > kMaxRefDepth) return;
  if (pdf_is_dict(ctx, obj)) {
    for (int i = 0, n = pdf_dict_len(ctx, obj); i < n; ++i) {
      pdf_obj* value = pdf_dict_get_val(ctx, obj, i);
      if (pdf_is_indirect(ctx, value)) {
        const int num = pdf_to_num(ctx, value);
        if (num > 0 && num < static_cast<int>(kept.size()) && kept[num] != num)
          pdf_dict_put_drop(ctx, obj, pdf_dict_get_key(ctx, obj, i), pdf_new_indirect(ctx, doc, kept[num], 0));
      } else {
        TurnReferences(ctx, doc, value, kept, depth + 1);
      }
    }
  } else if (pdf_is_array(ctx, obj)) {
    for (int i = 0, n = pdf_array_len(ctx, obj); i < n; ++i) {
      pdf_obj* value = pdf_array_get(ctx, obj, i);
      if (pdf_is_indirect(ctx, value)) {
        const int num = pdf_to_num(ctx, value);
        if (num > 0 && num < static_cast<int>(kept.size()) && kept[num] != num)
          pdf_array_put_drop(ctx, obj, i, pdf_new_indirect(ctx, doc, kept[num], 0));
      } else {
        TurnReferences(ctx, doc, value, kept, depth + 1);
      }
    }
  }
}

// The object `num` (the trailer for 0), or null when it cannot be read (a damaged file's xref can
// list objects that are not there).
pdf_obj* LoadObjectOrNull(fz_context* ctx, pdf_document* doc, int num) {
  pdf_obj* volatile obj = nullptr;
  fz_try(ctx) obj = num == 0 ? pdf_keep_obj(ctx, pdf_trailer(ctx, doc)) : pdf_load_object(ctx, doc, num);
  fz_catch(ctx) obj = nullptr;
  return obj;
}

// Turns the references of the object `num` (or of the trailer for 0); false when MuPDF failed to
// change it. An object that cannot be read holds no reference to turn: the writer leaves it out.
bool TurnReferencesOf(fz_context* ctx, pdf_document* doc, int num, const std::vector<int>& kept) {
  pdf_obj* obj = LoadObjectOrNull(ctx, doc, num);
  if (!obj) return true;
  volatile bool ok = true;
  fz_try(ctx) TurnReferences(ctx, doc, obj, kept, 0);
  fz_always(ctx) pdf_drop_obj(ctx, obj);
  fz_catch(ctx) ok = false;
  return ok;
}

int XrefLength(fz_context* ctx, pdf_document* doc) {
  volatile int len = 0;
  fz_try(ctx) len = pdf_xref_len(ctx, doc);
  fz_catch(ctx) len = 0;
  return len;
}

}  // namespace

bool MergeEqualObjects(fz_context* ctx, pdf_document* doc, int digestBits) {
  for (int round = 0; round < 4; ++round) {
    const int len = XrefLength(ctx, doc);
    if (len <= 1) return true;
    std::vector<int> kept(static_cast<size_t>(len));
    // The first object of each set of equal ones, by digest (unequal objects can share one).
    std::unordered_multimap<CObjectDigest, int, CObjectDigestHash> first;
    bool merged = false;
    for (int num = 1; num < len; ++num) {
      kept[num] = num;
      CObjectDigest digest;
      if (!DigestObject(ctx, doc, num, digestBits, &digest)) continue;
      const auto range = first.equal_range(digest);
      for (auto it = range.first; it != range.second; ++it) {
        if (SameObjects(ctx, doc, it->second, num)) {
          kept[num] = it->second;
          merged = true;
          break;
        }
      }
      if (kept[num] == num) first.emplace(digest, num);
    }
    if (!merged) return true;
    for (int num = 0; num < len; ++num)
      if (num == 0 || kept[num] == num)
        if (!TurnReferencesOf(ctx, doc, num, kept)) return false;
  }
  return true;
}

void SetPdfWriteObserver(PdfWriteObserver observer) { g_writeObserver.store(observer); }

bool WritePdfToFile(fz_context* ctx, pdf_document* doc, int fd, const pdf_write_options& opts,
                    const std::atomic<bool>* cancel) {
  if (fd < 0 || CancelRaised(cancel)) return false;
  CFileOutput file{fd, cancel, ::lseek(fd, 0, SEEK_CUR)};
  if (file.at < 0) return false;
  if (WriteToOutput(ctx, doc, &file, &opts)) return true;
  // MuPDF's writer stops at an object it cannot read (one in a damaged object stream, say), which
  // no reader can use either: the document is written again once those objects are null.
  if (CancelRaised(cancel) || NullUnreadableObjects(ctx, doc) == 0) return false;
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
  file.at = 0;
  return WriteToOutput(ctx, doc, &file, &opts);
}

bool WritePdfToPath(fz_context* ctx, pdf_document* doc, const char* path, const pdf_write_options& opts,
                    const std::atomic<bool>* cancel) {
  if (CancelRaised(cancel)) return false;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WritePdfToFile(ctx, doc, fd, opts, cancel);
  if (::close(fd) != 0) {
    NoteWriteFailureAt(path);
    ok = false;
  }
  if (!ok) ::unlink(path);
  return ok;
}

int PdfPermissionBits(bool allowPrinting, bool allowCopying) {
  // All bits set (the reserved ones included), as a signed 32-bit value.
  int bits = ~0;
  if (!allowPrinting) bits &= ~(PDF_PERM_PRINT | PDF_PERM_PRINT_HQ);
  if (!allowCopying) bits &= ~PDF_PERM_COPY;
  return bits;
}

// ---- Checking outputs ------------------------------------------------------------------------------

int CountPdfPages(const std::string& path, const std::string& password) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return -1;
  fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
  fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
  pdf_document* doc = nullptr;
  int encrypted = 0;
  int count = -1;
  if (OpenPdf(ctx, path.c_str(), password.c_str(), &doc, &encrypted) == kPdfOpenOk) count = CountPages(ctx, doc);
  if (doc) pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return count;
}

int NullUnreadableObjects(fz_context* ctx, pdf_document* doc) {
  int replaced = 0;
  for (int num = 1; num < XrefLength(ctx, doc); ++num) {
    const int reads = ObjectReads(ctx, doc, num);
    if (reads < 0) break;
    if (reads == 0 && PutNull(ctx, doc, num)) ++replaced;
  }
  return replaced;
}

int RepairBeforeEditing(fz_context* ctx, pdf_document* doc, const std::atomic<bool>* cancel) {
  if (doc->repair_attempted) return 1;  // rebuilt as it was opened: MuPDF rebuilds once
  CObjectStart* starts = nullptr;
  const int count = ListObjectStarts(ctx, doc, &starts);
  if (count < 0) return -1;
  // In the order of the file, read in windows: a header is a few bytes, and most objects are small.
  std::sort(starts, starts + count, [](const CObjectStart& a, const CObjectStart& b) { return a.ofs < b.ofs; });
  constexpr size_t kWindow = 4096, kHeader = 64;
  std::vector<unsigned char> window(kWindow);
  int64_t windowStart = -1;
  size_t windowLength = 0;
  pdf_lexbuf buf;
  pdf_lexbuf_init(ctx, &buf, PDF_LEXBUF_SMALL);  // the small buffer is inline: nothing to throw
  int result = 1;
  for (int i = 0; i < count && !doc->repair_attempted; ++i) {
    if (i % 1024 == 0 && CancelRaised(cancel)) {
      result = 0;
      break;
    }
    const int64_t ofs = starts[i].ofs;
    if (ofs >= 0 && (windowStart < 0 || ofs < windowStart ||
                     static_cast<uint64_t>(ofs - windowStart) + kHeader > windowLength)) {
      windowStart = ofs;
      windowLength = ReadFileAt(ctx, doc, ofs, window.data(), kWindow);
    }
    const size_t at = ofs >= windowStart ? static_cast<size_t>(ofs - windowStart) : windowLength;
    const size_t n = at < windowLength ? std::min(kHeader, windowLength - at) : 0;
    // One that does not begin as MuPDF expects is read: MuPDF then rebuilds the table, now (or, for
    // a beginning only this look took for wrong, reads it and goes on).
    if (ofs < 0 || n == 0 || !BeginsObject(ctx, window.data() + at, n, starts[i].num, &buf)) {
      if (ObjectReads(ctx, doc, starts[i].num) < 0) {
        result = -1;
        break;
      }
    }
  }
  pdf_lexbuf_fin(ctx, &buf);
  fz_free(ctx, starts);
  return result;
}

namespace {

// The object number of page `index` (from 0); 0 when it cannot be looked up (whatever reads the page
// says so) or the page is a direct object.
int PageObjectNumber(fz_context* ctx, pdf_document* doc, int index) {
  volatile int num = 0;
  fz_try(ctx) num = pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, index));
  fz_catch(ctx) num = 0;
  return num;
}

}  // namespace

std::string RepeatedPageObject(fz_context* ctx, pdf_document* doc, const std::atomic<bool>* cancel) {
  std::vector<int> pageOf(static_cast<size_t>(std::max(XrefLength(ctx, doc), 0)) + 1, 0);
  volatile int pages = 0;
  fz_try(ctx) pages = pdf_count_pages(ctx, doc);
  fz_catch(ctx) pages = 0;
  for (int i = 0; i < pages; ++i) {
    if (i % 1024 == 0 && CancelRaised(cancel)) break;
    const int num = PageObjectNumber(ctx, doc, i);
    if (num <= 0 || static_cast<size_t>(num) >= pageOf.size()) continue;
    if (pageOf[num])
      return "page " + std::to_string(i + 1) + " is the object of page " + std::to_string(pageOf[num]) + " again";
    pageOf[num] = i + 1;
  }
  return std::string();
}

std::string PdfPageTreeNote(const std::string& path, const std::string& password) {
  fz_context* ctx = nsMuLimits::NewBoundedContext(FZ_STORE_DEFAULT);
  if (!ctx) return std::string();
  fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
  fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
  pdf_document* doc = nullptr;
  int encrypted = 0;
  nsMuLimits::CPageTreeNote note;
  OpenPdf(ctx, path.c_str(), password.c_str(), &doc, &encrypted, &note);
  if (doc) pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return note.text;
}

namespace {

// ---- The soundness walk of a written PDF ----------------------------------------------------------
//
// What a reader needs to draw every page: the page loads, each of its content streams resolves to
// a stream and decodes, and every entry of its resources (fonts, XObjects, graphics states,
// patterns, shadings, colour spaces), and of the resources of the forms, patterns and Type 3 fonts
// below them, resolves to an object of the right kind; form contents and font programs decode,
// and image streams open. Objects shared between pages are checked once. A problem throws with
// its description ("page 3: ...").

struct COutputWalk {
  unsigned char* seen = nullptr;  // by object number
  int* pageOf = nullptr;          // by object number: the page (from 1) whose object it is
  pdf_obj** resourceRef = nullptr;  // by object number of a page's resources: the reference pages share
  int seenLength = 0;
  int page = 0;                   // from 1, for messages
  long long visits = 0;
  const std::atomic<bool>* cancel = nullptr;  // looked at before each page
};

constexpr int kMaxCheckDepth = 32;
constexpr long long kMaxCheckVisits = 20'000'000;

// True the first time an indirect object is met (direct objects are checked wherever they are).
bool FirstCheck(fz_context* ctx, COutputWalk* w, pdf_obj* obj) {
  if (++w->visits > kMaxCheckVisits) fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: too many objects to check", w->page);
  if (!pdf_is_indirect(ctx, obj)) return true;
  const int num = pdf_to_num(ctx, obj);
  if (num <= 0 || num >= w->seenLength) return true;
  if (w->seen[num]) return false;
  w->seen[num] = 1;
  return true;
}

// An indirect reference whose object is missing (free, out of range or unreadable).
bool Dangling(fz_context* ctx, pdf_obj* obj) { return pdf_is_indirect(ctx, obj) && !pdf_resolve_indirect(ctx, obj); }

void DecodeStream(fz_context* ctx, COutputWalk* w, pdf_obj* stream, const char* what) {
  fz_buffer* volatile buf = nullptr;
  fz_try(ctx) buf = pdf_load_stream(ctx, stream);
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: %s cannot be decoded", w->page, what);
}

// Opens an image's stream through its filters and reads its first byte (images are not decoded
// whole: that costs what drawing them costs).
void OpenImageStream(fz_context* ctx, COutputWalk* w, pdf_obj* stream, const char* name) {
  fz_stream* volatile stm = nullptr;
  fz_try(ctx) {
    stm = pdf_open_stream(ctx, stream);
    (void)fz_read_byte(ctx, stm);
  }
  fz_always(ctx) fz_drop_stream(ctx, stm);
  fz_catch(ctx) fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the image /%s cannot be read", w->page, name);
}

void CheckResources(fz_context* ctx, COutputWalk* w, pdf_obj* resources, int depth);

void CheckFont(fz_context* ctx, COutputWalk* w, pdf_obj* font, const char* name, int depth) {
  if (!pdf_is_dict(ctx, font)) fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the font /%s is not a font", w->page, name);
  pdf_obj* descendants = pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts));
  pdf_obj* fonts[2] = {font, pdf_array_get(ctx, descendants, 0)};
  for (pdf_obj* f : fonts) {
    if (!f) continue;
    if (Dangling(ctx, f)) fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the font /%s lacks its descendant", w->page, name);
    pdf_obj* descriptor = pdf_dict_get(ctx, f, PDF_NAME(FontDescriptor));
    if (Dangling(ctx, descriptor))
      fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the font /%s lacks its descriptor", w->page, name);
    pdf_obj* files[] = {PDF_NAME(FontFile), PDF_NAME(FontFile2), PDF_NAME(FontFile3)};
    for (pdf_obj* key : files) {
      pdf_obj* file = pdf_dict_get(ctx, descriptor, key);
      if (!file) continue;
      if (!pdf_is_stream(ctx, file))
        fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the program of the font /%s is missing", w->page, name);
      if (FirstCheck(ctx, w, file)) DecodeStream(ctx, w, file, "a font program");
    }
    if (Dangling(ctx, pdf_dict_get(ctx, f, PDF_NAME(ToUnicode))))
      fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the text map of the font /%s is missing", w->page, name);
  }
  if (pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3))) {
    pdf_obj* procs = pdf_dict_get(ctx, font, PDF_NAME(CharProcs));
    for (int i = 0, n = pdf_dict_len(ctx, procs); i < n; ++i) {
      pdf_obj* proc = pdf_dict_get_val(ctx, procs, i);
      if (!pdf_is_stream(ctx, proc))
        fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: a glyph of the font /%s is missing", w->page, name);
      if (FirstCheck(ctx, w, proc)) DecodeStream(ctx, w, proc, "a glyph of a Type 3 font");
    }
    CheckResources(ctx, w, pdf_dict_get(ctx, font, PDF_NAME(Resources)), depth + 1);
  }
}

void CheckXObject(fz_context* ctx, COutputWalk* w, pdf_obj* x, const char* name, int depth) {
  if (!pdf_is_stream(ctx, x)) fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the XObject /%s is not a stream", w->page, name);
  pdf_obj* subtype = pdf_dict_get(ctx, x, PDF_NAME(Subtype));
  if (pdf_name_eq(ctx, subtype, PDF_NAME(Form))) {
    DecodeStream(ctx, w, x, "a form's content");
    CheckResources(ctx, w, pdf_dict_get(ctx, x, PDF_NAME(Resources)), depth + 1);
  } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
    OpenImageStream(ctx, w, x, name);
    pdf_obj* smask = pdf_dict_get(ctx, x, PDF_NAME(SMask));
    if (smask && !pdf_is_stream(ctx, smask))
      fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the mask of the image /%s is missing", w->page, name);
  }
}

void CheckResources(fz_context* ctx, COutputWalk* w, pdf_obj* resources, int depth) {
  if (!resources) return;
  if (!pdf_is_dict(ctx, resources))
    fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the resources are not a dictionary", w->page);
  if (depth > kMaxCheckDepth || !FirstCheck(ctx, w, resources)) return;
  pdf_obj* categories[] = {PDF_NAME(Font), PDF_NAME(XObject), PDF_NAME(ExtGState), PDF_NAME(Pattern),
                           PDF_NAME(Shading), PDF_NAME(ColorSpace), PDF_NAME(Properties)};
  for (pdf_obj* category : categories) {
    pdf_obj* dict = pdf_dict_get(ctx, resources, category);
    if (!dict) continue;
    if (!pdf_is_dict(ctx, dict))
      fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the /%s resources are missing", w->page, pdf_to_name(ctx, category));
    if (!FirstCheck(ctx, w, dict)) continue;
    for (int i = 0, n = pdf_dict_len(ctx, dict); i < n; ++i) {
      pdf_obj* value = pdf_dict_get_val(ctx, dict, i);
      const char* name = pdf_to_name(ctx, pdf_dict_get_key(ctx, dict, i));
      if (Dangling(ctx, value))
        fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the resource /%s /%s is missing", w->page, pdf_to_name(ctx, category),
                 name);
      // The kind is checked wherever an object is used; what lies below it once per object.
      if (category == PDF_NAME(XObject) && !pdf_is_stream(ctx, value))
        fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the XObject /%s is not a stream", w->page, name);
      if ((category == PDF_NAME(Font) || category == PDF_NAME(ExtGState)) && !pdf_is_dict(ctx, value))
        fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the resource /%s /%s is not a dictionary", w->page,
                 pdf_to_name(ctx, category), name);
      if (!FirstCheck(ctx, w, value)) continue;
      if (category == PDF_NAME(Font)) {
        CheckFont(ctx, w, value, name, depth);
      } else if (category == PDF_NAME(XObject)) {
        CheckXObject(ctx, w, value, name, depth);
      } else if (category == PDF_NAME(Pattern)) {
        if (pdf_is_stream(ctx, value)) {
          DecodeStream(ctx, w, value, "a pattern's content");
          CheckResources(ctx, w, pdf_dict_get(ctx, value, PDF_NAME(Resources)), depth + 1);
        }
      } else if (category == PDF_NAME(ExtGState)) {
        if (!pdf_is_dict(ctx, value))
          fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the graphics state /%s is not a dictionary", w->page, name);
        pdf_obj* smask = pdf_dict_get(ctx, value, PDF_NAME(SMask));
        pdf_obj* group = pdf_is_dict(ctx, smask) ? pdf_dict_get(ctx, smask, PDF_NAME(G)) : nullptr;
        if (pdf_is_dict(ctx, smask) && !pdf_is_stream(ctx, group))
          fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: the soft mask of /%s is missing", w->page, name);
        if (group && FirstCheck(ctx, w, group)) CheckXObject(ctx, w, group, name, depth);
      }
    }
  }
}

void CheckPageContents(fz_context* ctx, COutputWalk* w, pdf_obj* contents) {
  if (!contents || (!pdf_is_indirect(ctx, contents) && pdf_is_null(ctx, contents))) return;
  if (pdf_is_array(ctx, contents)) {
    for (int i = 0, n = pdf_array_len(ctx, contents); i < n; ++i) {
      pdf_obj* part = pdf_array_get(ctx, contents, i);
      if (!pdf_is_stream(ctx, part))
        fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: part %d of its content is not a stream", w->page, i + 1);
      if (FirstCheck(ctx, w, part)) DecodeStream(ctx, w, part, "its content");
    }
  } else if (pdf_is_stream(ctx, contents)) {
    if (FirstCheck(ctx, w, contents)) DecodeStream(ctx, w, contents, "its content");
  } else {
    fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: its content is not a stream", w->page);
  }
}

// Gives the page `page` the reference to its resources that the pages before it with the same
// resources have. MuPDF tests the resources for transparency (walking every form they name) each
// time it loads a page, and remembers the answer on the reference it came by: pages that name one
// large dictionary through references of their own would each walk all of it.
void ShareResourcesReference(fz_context* ctx, COutputWalk* w, pdf_obj* page) {
  pdf_obj* ref = pdf_dict_get(ctx, page, PDF_NAME(Resources));
  if (!pdf_is_indirect(ctx, ref)) return;
  const int num = pdf_to_num(ctx, ref);
  if (num <= 0 || num >= w->seenLength) return;
  if (!w->resourceRef[num])
    w->resourceRef[num] = pdf_keep_obj(ctx, ref);
  else if (w->resourceRef[num] != ref)
    pdf_dict_put(ctx, page, PDF_NAME(Resources), w->resourceRef[num]);
}

// The object of page `index` (from 0); throws "page N cannot be loaded" when MuPDF cannot find it.
pdf_obj* LookUpWalkedPage(fz_context* ctx, pdf_document* doc, int index) {
  pdf_obj* volatile obj = nullptr;
  fz_try(ctx) obj = pdf_lookup_page_obj(ctx, doc, index);
  fz_catch(ctx) fz_throw(ctx, FZ_ERROR_GENERIC, "page %d cannot be loaded", index + 1);
  return obj;
}

// Page `index` (from 0); throws "page N cannot be loaded" when MuPDF cannot load it.
fz_page* LoadWalkedPage(fz_context* ctx, pdf_document* doc, int index) {
  fz_page* volatile page = nullptr;
  fz_try(ctx) page = fz_load_page(ctx, &doc->super, index);
  fz_catch(ctx) fz_throw(ctx, FZ_ERROR_GENERIC, "page %d cannot be loaded", index + 1);
  return page;
}

// Checks every page; false with the problem in `problem` (at most `size` bytes).
bool WalkOutputPages(fz_context* ctx, pdf_document* doc, int pages, COutputWalk* w, char* problem, size_t size) {
  volatile bool ok = false;
  fz_page* volatile page = nullptr;
  fz_try(ctx) {
    w->seenLength = pdf_xref_len(ctx, doc);
    w->seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(w->seenLength) + 1, 1));
    w->pageOf = static_cast<int*>(fz_calloc(ctx, static_cast<size_t>(w->seenLength) + 1, sizeof(int)));
    w->resourceRef = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(w->seenLength) + 1, sizeof(pdf_obj*)));
    for (int i = 0; i < pages; ++i) {
      if (CancelRaised(w->cancel)) fz_throw(ctx, FZ_ERROR_ABORT, "cancelled");
      w->page = i + 1;
      ShareResourcesReference(ctx, w, LookUpWalkedPage(ctx, doc, i));
      page = LoadWalkedPage(ctx, doc, i);
      pdf_obj* obj = pdf_page_from_fz_page(ctx, page)->obj;
      // Every page is an object of its own: readers refuse a page tree that lists one twice.
      const int num = pdf_to_num(ctx, obj);
      if (num > 0 && num < w->seenLength) {
        if (w->pageOf[num])
          fz_throw(ctx, FZ_ERROR_GENERIC, "page %d is the object of page %d again", i + 1, w->pageOf[num]);
        w->pageOf[num] = i + 1;
      }
      CheckPageContents(ctx, w, pdf_dict_get(ctx, obj, PDF_NAME(Contents)));
      CheckResources(ctx, w, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(Resources)), 0);
      fz_drop_page(ctx, page);
      page = nullptr;
    }
    ok = true;
  }
  fz_always(ctx) {
    fz_drop_page(ctx, page);
    fz_free(ctx, w->seen);
    w->seen = nullptr;
    fz_free(ctx, w->pageOf);
    w->pageOf = nullptr;
    if (w->resourceRef)
      for (int num = 0; num <= w->seenLength; ++num) pdf_drop_obj(ctx, w->resourceRef[num]);
    fz_free(ctx, w->resourceRef);
    w->resourceRef = nullptr;
  }
  fz_catch(ctx) {
    fz_strlcpy(problem, fz_caught_message(ctx), size);
    ok = false;
  }
  return ok;
}

}  // namespace

namespace {

// Opens the PDF at `path` and walks its pages (all of them when `expectedPages` is -1, else only
// when it has that many): 1 sound, 0 not (the problem in `problem`), -1 it cannot be opened or has
// no page. `count` gets its pages, `tree` what the walk of its page tree noted. A written PDF (an
// expected count) must have a page tree that readers number as it is: one that had to be rebuilt
// to be read is not sound. A raised `cancel` (may be null) stops the walk (0).
int WalkPdf(const std::string& path, const std::string& password, int expectedPages, int& count,
            std::string& problem, const std::atomic<bool>* cancel = nullptr, std::string* tree = nullptr) {
  count = -1;
  fz_context* ctx = nsMuLimits::NewBoundedContext(FZ_STORE_DEFAULT);
  if (!ctx) return -1;
  fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
  fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
  pdf_document* doc = nullptr;
  int encrypted = 0;
  int result = -1;
  nsMuLimits::CPageTreeNote note;
  if (OpenPdf(ctx, path.c_str(), password.c_str(), &doc, &encrypted, &note) == kPdfOpenOk) count = CountPages(ctx, doc);
  if (tree) *tree = note.text;
  if (count > 0 && expectedPages >= 0 && !note.regular) {
    result = 0;
    problem = note.text[0] ? std::string("its page tree is damaged: ") + note.text
                           : "its page tree does not count its pages as it lists them";
  } else if (count > 0 && (expectedPages < 0 || count == expectedPages)) {
    COutputWalk walk;
    walk.cancel = cancel;
    char text[256] = {0};
    result = WalkOutputPages(ctx, doc, count, &walk, text, sizeof(text)) ? 1 : 0;
    if (!result) problem = text;
  }
  if (doc) pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return result;
}

}  // namespace

bool CheckPdfOutput(const std::string& path, int expectedPages, const std::string& password, std::string& reason,
                    const std::atomic<bool>* cancel) {
  int count = -1;
  std::string problem;
  const int result = WalkPdf(path, password, expectedPages, count, problem, cancel);
  if (result == 1 && count > 0) return true;
  if (CancelRaised(cancel))
    reason = kCancelledReason;
  else if (result == 0)
    reason = "the written PDF is damaged: " + problem;
  else if (count < 0)
    reason = "the written PDF cannot be read back";
  else
    reason = "the written PDF has " + std::to_string(count) + " pages instead of " + std::to_string(expectedPages);
  return false;
}

std::string SourcePdfFault(const std::string& sourcePath, const std::string& password) {
  const std::string fault = InputFileFault(sourcePath);
  if (!fault.empty()) return fault;
  int count = -1;
  std::string problem, tree;
  const int result = WalkPdf(sourcePath, password, -1, count, problem, nullptr, &tree);
  if (result == 0) return "the file is damaged: " + problem;
  if (result < 0 && !tree.empty()) return "the file has no page that can be read: " + tree;
  if (result < 0) return "the file cannot be read as a PDF or has no page";
  return std::string();
}

std::string BlameSourceOrOutput(const std::string& sourcePath, const std::string& password,
                                const std::string& outputReason) {
  const std::string fault = SourcePdfFault(sourcePath, password);
  return fault.empty() ? outputReason : fault;
}

// ---- The document --------------------------------------------------------------------------------

CPdfPageDocument::CPdfPageDocument() { m_ctx = nsMuLimits::NewBoundedContext(FZ_STORE_DEFAULT); }

CPdfPageDocument::~CPdfPageDocument() {
  Close();
  if (m_ctx) fz_drop_context(m_ctx);
}

void CPdfPageDocument::Close() {
  if (m_pDoc && m_ctx) pdf_drop_document(m_ctx, m_pDoc);
  m_pDoc = nullptr;
  m_bEncrypted = false;
  m_bDropUnused = false;
  m_strPassword.assign(m_strPassword.size(), '\0');
  m_strPassword.clear();
}

int CPdfPageDocument::Open(const std::string& path, const std::string& password) {
  Close();
  if (!m_ctx) {
    m_strError = "no MuPDF context";
    return kPdfOpenNoContext;
  }
  int encrypted = 0;
  nsMuLimits::CPageTreeNote tree;
  const int result = OpenPdf(m_ctx, path.c_str(), password.c_str(), &m_pDoc, &encrypted, &tree, true, m_pCancel);
  m_bEncrypted = encrypted != 0;
  m_strSource = path;
  m_strPassword = password;
  if (result == kPdfOpenOk) {
    const std::string repeated = RepeatedPageObject(m_ctx, m_pDoc, m_pCancel);
    if (!repeated.empty() || CancelRaised(m_pCancel)) {
      pdf_drop_document(m_ctx, m_pDoc);
      m_pDoc = nullptr;
      m_strError = repeated.empty() ? std::string(kCancelledReason) : "the file is damaged: " + repeated;
      return repeated.empty() ? kPdfOpenCancelled : kPdfOpenFailed;
    }
  }
  const std::string fault =
      result == kPdfOpenOk || result == kPdfOpenCancelled ? std::string() : InputFileFault(path);
  if (result == kPdfOpenCancelled)
    m_strError = kCancelledReason;
  else if (!fault.empty())
    m_strError = fault;
  else if (result == kPdfOpenWrongPassword)
    m_strError = password.empty() ? "the file needs a password" : "the password does not open the file";
  else if (result == kPdfOpenNoPages && tree.text[0])
    m_strError = std::string("the file has no page that can be read: ") + tree.text;
  else if (result == kPdfOpenNoPages)
    m_strError = "the file has no page that can be read (damaged or not a PDF)";
  else if (result != kPdfOpenOk)
    m_strError = "the file cannot be read as a PDF";
  return result;
}

int CPdfPageDocument::PageCount() { return m_pDoc ? CountPages(m_ctx, m_pDoc) : -1; }

int CPdfPageDocument::PageRotation(int index) {
  // A page beyond the last is not found in the page tree (-1): counting the pages here would walk
  // the whole tree for every page asked about.
  if (!m_pDoc || index < 0) return -1;
  return GetRotation(m_ctx, m_pDoc, index);
}

bool CPdfPageDocument::SetPageRotation(int index, int degrees) {
  if (!m_pDoc || index < 0 || index >= PageCount()) return false;
  return PutRotation(m_ctx, m_pDoc, index, degrees, false);
}

bool CPdfPageDocument::RotateAllPages(int degrees) {
  const int n = PageCount();
  if (n < 0) return false;
  for (int i = 0; i < n; ++i) {
    if (CancelRaised(m_pCancel)) {
      m_strError = kCancelledReason;
      return false;
    }
    if (!PutRotation(m_ctx, m_pDoc, i, degrees, true)) {
      m_strError = "a page cannot be turned";
      return false;
    }
  }
  return true;
}

bool CPdfPageDocument::Rearrange(const std::vector<std::pair<int, int>>& pagesAndRotations) {
  const int n = PageCount();
  if (n <= 0 || pagesAndRotations.empty()) {
    m_strError = "no pages to write";
    return false;
  }
  std::vector<int> pages, rotations;
  for (const auto& [page, rotation] : pagesAndRotations) {
    if (page < 1 || page > n) {
      m_strError = "a listed page is not in the document";
      return false;
    }
    pages.push_back(page);
    rotations.push_back(rotation);
  }
  if (!RearrangePages(m_ctx, m_pDoc, pages.data(), rotations.data(), static_cast<int>(pages.size()), n, m_pCancel)) {
    m_strError = CancelRaised(m_pCancel) ? kCancelledReason : "the pages cannot be rearranged";
    return false;
  }
  // What only the pages left out (and the replaced page tree) used is not written.
  m_bDropUnused = true;
  return true;
}

bool CPdfPageDocument::SetCreator(const std::string& creator) {
  return m_pDoc && PutCreator(m_ctx, m_pDoc, creator.c_str());
}

std::string CPdfPageDocument::Creator() {
  if (!m_pDoc) return std::string();
  char buf[512];
  GetCreator(m_ctx, m_pDoc, buf, sizeof(buf));
  return buf;
}

bool CPdfPageDocument::Save(const std::string& destination, const CPdfEncryption* encryption, bool garbage) {
  const std::string temporary = SaveTemporary(destination, garbage, encryption);
  if (temporary.empty()) return false;
  if (!RenameNoReplace(temporary, destination)) {
    ::unlink(temporary.c_str());
    m_strError = "the output name is taken or cannot be made";
    return false;
  }
  return true;
}

std::string CPdfPageDocument::SaveTemporary(const std::string& destination, bool garbage,
                                            const CPdfEncryption* encryption) {
  if (!m_pDoc || destination.empty()) {
    m_strError = "nothing to write";
    return std::string();
  }
  pdf_write_options opts = pdf_default_write_options;
  opts.do_encrypt = PDF_ENCRYPT_NONE;
  if (m_bDropUnused) opts.do_garbage = 1;
  if (CancelRaised(m_pCancel)) {
    m_strError = kCancelledReason;
    return std::string();
  }
  if (garbage) {
    // Equal objects are merged here, never the writer's way, which also merges equal pages.
    if (!MergeEqualObjects(m_ctx, m_pDoc)) {
      m_strError = BlameSourceOrOutput(m_strSource, m_strPassword, "the PDF cannot be written");
      return std::string();
    }
    opts.do_garbage = 2;
    opts.do_compress = 1;
    opts.do_compress_fonts = 1;
    opts.do_compress_images = 1;
  }
  if (encryption) {
    if (encryption->m_strUserPassword.size() > kMaxPdfWritePassword ||
        encryption->m_strOwnerPassword.size() > kMaxPdfWritePassword) {
      m_strError = "a password is longer than 127 bytes";
      return std::string();
    }
    opts.do_encrypt = PDF_ENCRYPT_AES_256;
    opts.permissions = PdfPermissionBits(encryption->m_bAllowPrinting, encryption->m_bAllowCopying);
    fz_strlcpy(opts.upwd_utf8, encryption->m_strUserPassword.c_str(), sizeof(opts.upwd_utf8));
    fz_strlcpy(opts.opwd_utf8, encryption->m_strOwnerPassword.c_str(), sizeof(opts.opwd_utf8));
  }
  const int expected = PageCount();
  std::string temporary;
  bool begun = false, written = false;
  {
    // Written whole before a signal's clean-up, or not begun (the clean-up then removes it).
    const COutputWriteScope scope;
    if (scope.open()) {
      begun = true;
      const size_t slash = destination.rfind('/');
      const int fd = CreateOutputTempFile(
          slash == std::string::npos ? std::string(".") : destination.substr(0, slash), ".pdf", temporary);
      if (fd >= 0) {
        written = WritePdfToFile(m_ctx, m_pDoc, fd, opts, m_pCancel);
        if (::close(fd) != 0) written = false;
      }
    }
  }
  std::memset(opts.upwd_utf8, 0, sizeof(opts.upwd_utf8));
  std::memset(opts.opwd_utf8, 0, sizeof(opts.opwd_utf8));
  if (!begun) {
    m_strError = kClosingDownReason;
    return std::string();
  }
  if (temporary.empty()) {
    m_strError = "the output folder cannot be written";
    return std::string();
  }
  if (!written) {
    ::unlink(temporary.c_str());
    m_strError = CancelRaised(m_pCancel) ? kCancelledReason
                                         : BlameSourceOrOutput(m_strSource, m_strPassword, "the PDF cannot be written");
    return std::string();
  }
  // Done only when the file reads back with every page it should have.
  std::string reopen;
  if (encryption)
    reopen = encryption->m_strUserPassword.empty() ? encryption->m_strOwnerPassword : encryption->m_strUserPassword;
  std::string reason;
  if (!CheckPdfOutput(temporary, expected, reopen, reason, m_pCancel)) {
    ::unlink(temporary.c_str());
    m_strError = CancelRaised(m_pCancel) ? kCancelledReason : BlameSourceOrOutput(m_strSource, m_strPassword, reason);
    return std::string();
  }
  return temporary;
}
