/*
 * Rewrites a PDF without encryption through MuPDF, with a context created and dropped inside each
 * call, so calls share no state here.
 */
#include "shell/PdfUnlock.h"

#include <cstdio>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace {

// 1 written, 0 wrong password, -1 any other failure. Holds no C++ objects across the MuPDF try.
int WriteUnlocked(fz_context* ctx, const char* source, const char* destination, const char* password) {
  // fz_try is built on setjmp and longjmp; without volatile, locals changed inside it could hold
  // indeterminate values after an error.
  pdf_document* volatile doc = nullptr;
  volatile int result = -1;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, source);
    if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, password)) {
      result = 0;
    } else {
      pdf_write_options opts = pdf_default_write_options;
      opts.do_encrypt = PDF_ENCRYPT_NONE;
      pdf_save_document(ctx, doc, destination, &opts);
      result = 1;
    }
  }
  // Runs on success and on error alike; doc is still null when opening failed, which the drop
  // function accepts.
  fz_always(ctx) pdf_drop_document(ctx, doc);
  fz_catch(ctx) result = -1;
  return result;
}

}  // namespace

bool RemovePdfPassword(const std::string& source, const std::string& destination, const std::string& password) {
  if (source.empty() || destination.empty()) return false;
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return false;
  int result = WriteUnlocked(ctx, source.c_str(), destination.c_str(), password.c_str());
  fz_drop_context(ctx);
  // Also removes a file the caller had already created at this path.
  if (result != 1) std::remove(destination.c_str());
  return result == 1;
}
