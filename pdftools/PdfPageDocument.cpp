#include "pdftools/PdfPageDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Common/FileHelper.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace {

// ---- MuPDF steps (no C++ objects with destructors across a try) --------------------------------

// 0 opened, -4 wrong password, -5 failed. *encrypted tells whether the file carries encryption.
int OpenPdf(fz_context* ctx, const char* path, const char* password, pdf_document** out, int* encrypted) {
  pdf_document* volatile doc = nullptr;
  volatile int result = kPdfOpenFailed;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, path);
    *encrypted = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)) != nullptr;
    if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, password)) {
      result = kPdfOpenWrongPassword;
    } else {
      // The page tree must be readable and hold a page for any tool to work (MuPDF's repair makes
      // an empty document of most broken files, and of a file without a catalogue).
      result = pdf_count_pages(ctx, doc) > 0 ? kPdfOpenOk : kPdfOpenNoPages;
    }
  }
  fz_catch(ctx) result = kPdfOpenFailed;
  if (result != kPdfOpenOk) {
    pdf_drop_document(ctx, doc);
    *out = nullptr;
  } else {
    *out = doc;
  }
  return result;
}

int CountPages(fz_context* ctx, pdf_document* doc) {
  volatile int n = -1;
  fz_try(ctx) n = pdf_count_pages(ctx, doc);
  fz_catch(ctx) n = -1;
  return n;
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

bool RearrangePages(fz_context* ctx, pdf_document* doc, const int* pages, const int* rotations, int count,
                    int pageCount) {
  pdf_obj** kept = nullptr;
  volatile bool ok = false;
  fz_var(kept);
  fz_try(ctx) {
    kept = static_cast<pdf_obj**>(fz_calloc(ctx, static_cast<size_t>(pageCount), sizeof(pdf_obj*)));
    for (int i = 0; i < pageCount; ++i) {
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
      // Inherited attributes (media box, resources, rotation) travel with the page.
      pdf_flatten_inheritable_page_items(ctx, page);
      kept[i] = pdf_keep_obj(ctx, page);
    }
    pdf_delete_page_range(ctx, doc, 0, pageCount);
    for (int k = 0; k < count; ++k) {
      pdf_obj* page = kept[pages[k] - 1];
      // A page listed twice gets a copy of its dictionary so that it has one parent.
      bool repeated = false;
      for (int j = 0; j < k; ++j) repeated = repeated || pages[j] == pages[k];
      if (repeated) page = pdf_add_object_drop(ctx, doc, pdf_copy_dict(ctx, page));
      pdf_insert_page(ctx, doc, k, page);
      pdf_obj* inserted = pdf_lookup_page_obj(ctx, doc, k);
      pdf_dict_put_int(ctx, inserted, PDF_NAME(Rotate), NormaliseRotation(rotations[k]));
      if (repeated) pdf_drop_obj(ctx, page);
    }
    ok = true;
  }
  fz_always(ctx) {
    if (kept)
      for (int i = 0; i < pageCount; ++i) pdf_drop_obj(ctx, kept[i]);
    fz_free(ctx, kept);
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

bool SaveTo(fz_context* ctx, pdf_document* doc, const char* path, const pdf_write_options* opts) {
  volatile bool ok = false;
  fz_try(ctx) {
    pdf_write_options copy = *opts;
    pdf_save_document(ctx, doc, path, &copy);
    ok = true;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

}  // namespace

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

bool CheckPdfOutput(const std::string& path, int expectedPages, const std::string& password, std::string& reason) {
  const int count = CountPdfPages(path, password);
  if (count == expectedPages && count > 0) return true;
  reason = count < 0 ? "the written PDF cannot be read back"
                     : "the written PDF has " + std::to_string(count) + " pages instead of " +
                           std::to_string(expectedPages);
  return false;
}

// ---- The document --------------------------------------------------------------------------------

CPdfPageDocument::CPdfPageDocument() { m_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT); }

CPdfPageDocument::~CPdfPageDocument() {
  Close();
  if (m_ctx) fz_drop_context(m_ctx);
}

void CPdfPageDocument::Close() {
  if (m_pDoc && m_ctx) pdf_drop_document(m_ctx, m_pDoc);
  m_pDoc = nullptr;
  m_bEncrypted = false;
}

int CPdfPageDocument::Open(const std::string& path, const std::string& password) {
  Close();
  if (!m_ctx) {
    m_strError = "no MuPDF context";
    return kPdfOpenNoContext;
  }
  int encrypted = 0;
  const int result = OpenPdf(m_ctx, path.c_str(), password.c_str(), &m_pDoc, &encrypted);
  m_bEncrypted = encrypted != 0;
  if (result == kPdfOpenWrongPassword)
    m_strError = "the password does not open the file";
  else if (result == kPdfOpenNoPages)
    m_strError = "the file has no page that can be read (damaged or not a PDF)";
  else if (result != kPdfOpenOk)
    m_strError = "the file cannot be read as a PDF";
  return result;
}

int CPdfPageDocument::PageCount() { return m_pDoc ? CountPages(m_ctx, m_pDoc) : -1; }

int CPdfPageDocument::PageRotation(int index) {
  if (!m_pDoc || index < 0 || index >= PageCount()) return -1;
  return GetRotation(m_ctx, m_pDoc, index);
}

bool CPdfPageDocument::SetPageRotation(int index, int degrees) {
  if (!m_pDoc || index < 0 || index >= PageCount()) return false;
  return PutRotation(m_ctx, m_pDoc, index, degrees, false);
}

bool CPdfPageDocument::RotateAllPages(int degrees) {
  const int n = PageCount();
  if (n < 0) return false;
  for (int i = 0; i < n; ++i)
    if (!PutRotation(m_ctx, m_pDoc, i, degrees, true)) {
      m_strError = "a page cannot be turned";
      return false;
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
  if (!RearrangePages(m_ctx, m_pDoc, pages.data(), rotations.data(), static_cast<int>(pages.size()), n)) {
    m_strError = "the pages cannot be rearranged";
    return false;
  }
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
  if (garbage) {
    opts.do_garbage = 3;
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
  const size_t slash = destination.rfind('/');
  const int fd = CreateOutputTempFile(slash == std::string::npos ? std::string(".") : destination.substr(0, slash),
                                      ".pdf", temporary);
  if (fd >= 0) ::close(fd);
  if (fd < 0) {
    m_strError = "the output folder cannot be written";
    return std::string();
  }
  const bool written = SaveTo(m_ctx, m_pDoc, temporary.c_str(), &opts);
  std::memset(opts.upwd_utf8, 0, sizeof(opts.upwd_utf8));
  std::memset(opts.opwd_utf8, 0, sizeof(opts.opwd_utf8));
  if (!written) {
    ::unlink(temporary.c_str());
    m_strError = "the PDF cannot be written";
    return std::string();
  }
  // Done only when the file reads back with every page it should have.
  std::string reopen;
  if (encryption)
    reopen = encryption->m_strUserPassword.empty() ? encryption->m_strOwnerPassword : encryption->m_strUserPassword;
  std::string reason;
  if (!CheckPdfOutput(temporary, expected, reopen, reason)) {
    ::unlink(temporary.c_str());
    m_strError = reason;
    return std::string();
  }
  return temporary;
}
