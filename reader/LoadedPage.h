// A page of an open MuPDF document, loaded for one conversion or analysis and dropped with it.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

class CLoadedPage {
 public:
  // Loads page index (from 0); page() is null when MuPDF cannot load it.
  CLoadedPage(fz_context* ctx, fz_document* doc, int index) : m_pCtx(ctx), m_pPage(Load(ctx, doc, index)) {}
  ~CLoadedPage() {
    if (m_pPage) fz_drop_page(m_pCtx, m_pPage);
  }
  CLoadedPage(const CLoadedPage&) = delete;
  CLoadedPage& operator=(const CLoadedPage&) = delete;
  fz_page* page() const { return m_pPage; }

 private:
  static fz_page* Load(fz_context* ctx, fz_document* doc, int index) {
    if (!ctx || !doc) return nullptr;
    fz_page* volatile page = nullptr;
    fz_try(ctx) page = fz_load_page(ctx, doc, index);
    fz_catch(ctx) page = nullptr;
    return page;
  }
  fz_context* m_pCtx;
  fz_page* m_pPage;
};
