/*
 * Gathers pages, fonts, images, links, passwords and hooks through chained calls, and builds the
 * PDF with MuPDF only when save is called. The setters just store values, so a bad one shows up no
 * earlier than save. There the order is fixed: fonts and images go into one resource dictionary,
 * the pages that use it follow with their hooks, then the links, which need their target pages to
 * exist, and last the file is written. Each save has its own context and leaves the fixture
 * unchanged.
 */
#include "support/PdfFixture.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace brisktest {

// These names are ready for use in page contents; calling font with one of them replaces the
// entry.
PdfFixture::PdfFixture() {
  font("F1", "Helvetica");
  font("F2", "Times-Roman");
  font("F3", "Courier");
  font("F4", "Helvetica-Bold");
  font("F5", "Times-Italic");
  font("F6", "Helvetica-BoldOblique");
}

// The content is a raw content stream. Pages are numbered from 0 in the order of these calls, and
// links and hooks use that index.
PdfFixture& PdfFixture::page(std::string content, float width, float height, int rotate) {
  m_pages.push_back({std::move(content), width, height, rotate});
  return *this;
}

PdfFixture& PdfFixture::font(std::string resName, std::string baseFont, std::string subtype, std::string encoding) {
  // A resource name stays unique: a second call with it changes the font in place.
  for (auto& f : m_fonts)
    if (f.resName == resName) {
      f = {resName, std::move(baseFont), std::move(subtype), std::move(encoding)};
      return *this;
    }
  m_fonts.push_back({std::move(resName), std::move(baseFont), std::move(subtype), std::move(encoding)});
  return *this;
}

// `rgb` needs width * height * 3 bytes, since save declares 8-bit DeviceRGB samples: 12 bytes for
// a 2 x 2 picture.
PdfFixture& PdfFixture::image(std::string resName, int width, int height, std::vector<uint8_t> rgb) {
  m_images.push_back({std::move(resName), width, height, std::move(rgb)});
  return *this;
}

// The passwords have an effect only when the method is not None.
PdfFixture& PdfFixture::encrypt(std::string userPassword, std::string ownerPassword, Crypt method) {
  m_user = std::move(userPassword);
  m_owner = std::move(ownerPassword);
  m_crypt = method;
  return *this;
}

PdfFixture& PdfFixture::onPage(PageHook hook) {
  m_hooks.push_back(std::move(hook));
  return *this;
}

// The URI must not be empty, because save takes an empty one as the mark of a link to a page, and
// the target here is -1.
PdfFixture& PdfFixture::uriLink(int pageIndex, float x0, float y0, float x1, float y1, std::string uri) {
  m_links.push_back({pageIndex, x0, y0, x1, y1, std::move(uri), -1, 0});
  return *this;
}

PdfFixture& PdfFixture::goToLink(int pageIndex, float x0, float y0, float x1, float y1, int targetIndex,
                                 float targetTop) {
  m_links.push_back({pageIndex, x0, y0, x1, y1, std::string(), targetIndex, targetTop});
  return *this;
}

namespace {

int CryptCode(PdfFixture::Crypt c) {
  switch (c) {
    case PdfFixture::Crypt::RC4_40: return PDF_ENCRYPT_RC4_40;
    case PdfFixture::Crypt::RC4_128: return PDF_ENCRYPT_RC4_128;
    case PdfFixture::Crypt::AES_128: return PDF_ENCRYPT_AES_128;
    case PdfFixture::Crypt::AES_256: return PDF_ENCRYPT_AES_256;
    default: return PDF_ENCRYPT_NONE;
  }
}

}  // namespace

bool PdfFixture::save(const std::filesystem::path& path) const {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return false;
  // Made before fz_try, as an error leaves that block with a longjmp, which does not run C++
  // destructors.
  const std::string file = path.string();
  // volatile keeps these values dependable after the longjmp, when fz_always drops them and the
  // return reads `ok`.
  pdf_document* volatile doc = nullptr;
  pdf_obj* volatile resources = nullptr;
  fz_buffer* volatile buf = nullptr;
  volatile bool ok = false;
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    resources = pdf_new_dict(ctx, doc, 2);
    // Borrowed from `resources`, which owns it, so it is not dropped here. The same goes for the
    // XObject dictionary below.
    pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 8);
    for (const Font& f : m_fonts) {
      pdf_obj* fd = pdf_new_dict(ctx, doc, 4);
      pdf_obj* ref = nullptr;
      fz_try(ctx) {
        pdf_dict_put(ctx, fd, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put_name(ctx, fd, PDF_NAME(Subtype), f.subtype.c_str());
        pdf_dict_put_name(ctx, fd, PDF_NAME(BaseFont), f.baseFont.c_str());
        if (!f.encoding.empty()) pdf_dict_put_name(ctx, fd, PDF_NAME(Encoding), f.encoding.c_str());
        ref = pdf_add_object(ctx, doc, fd);
        pdf_dict_puts(ctx, fonts, f.resName.c_str(), ref);
      }
      // The document and the font dictionary hold references of their own; this gives back only
      // those of the loop, on success and on error alike.
      fz_always(ctx) {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, fd);
      }
      fz_catch(ctx) fz_rethrow(ctx);
    }
    if (!m_images.empty()) {
      pdf_obj* xobjs = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 4);
      for (const Image& im : m_images) {
        fz_buffer* data = fz_new_buffer_from_copied_data(ctx, im.rgb.data(), im.rgb.size());
        pdf_obj* dict = nullptr;
        pdf_obj* ref = nullptr;
        fz_try(ctx) {
          dict = pdf_new_dict(ctx, doc, 6);
          pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
          pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
          pdf_dict_put_int(ctx, dict, PDF_NAME(Width), im.width);
          pdf_dict_put_int(ctx, dict, PDF_NAME(Height), im.height);
          pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), PDF_NAME(DeviceRGB));
          pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
          // The final 0 says that the data is not compressed yet.
          ref = pdf_add_stream(ctx, doc, data, dict, 0);
          pdf_dict_puts(ctx, xobjs, im.resName.c_str(), ref);
        }
        fz_always(ctx) {
          pdf_drop_obj(ctx, ref);
          pdf_drop_obj(ctx, dict);
          fz_drop_buffer(ctx, data);
        }
        fz_catch(ctx) fz_rethrow(ctx);
      }
    }
    for (size_t i = 0; i < m_pages.size(); ++i) {
      const Page& p = m_pages[i];
      buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(p.content.data()),
                                           p.content.size());
      fz_rect box = fz_make_rect(0, 0, p.width, p.height);
      pdf_obj* pageObj = pdf_add_page(ctx, doc, box, p.rotate, resources, buf);
      fz_drop_buffer(ctx, buf);
      // Cleared at once, or the outer fz_always would drop the same buffer a second time.
      buf = nullptr;
      fz_try(ctx) {
        // -1 appends the page. The hooks run after this, in the order they were added, so they
        // find the page already in the tree.
        pdf_insert_page(ctx, doc, -1, pageObj);
        for (const PageHook& h : m_hooks) h(ctx, doc, pageObj, static_cast<int>(i));
      }
      fz_always(ctx) pdf_drop_obj(ctx, pageObj);
      fz_catch(ctx) fz_rethrow(ctx);
    }
    // Runs after all pages are in, so a link can point to a later page.
    for (const Link& l : m_links) {
      pdf_obj* pageObj = pdf_lookup_page_obj(ctx, doc, l.page);
      pdf_obj* annots = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots));
      // An array already on the page, from a hook or an earlier link, is kept and extended.
      if (!annots) annots = pdf_dict_put_array(ctx, pageObj, PDF_NAME(Annots), 2);
      pdf_obj* annot = pdf_new_dict(ctx, doc, 5);
      pdf_obj* ref = nullptr;
      fz_try(ctx) {
        pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
        pdf_dict_put(ctx, annot, PDF_NAME(Subtype), PDF_NAME(Link));
        pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), fz_make_rect(l.x0, l.y0, l.x1, l.y1));
        pdf_obj* border = pdf_dict_put_array(ctx, annot, PDF_NAME(Border), 3);
        // A border of three zeros has no width, so no frame is drawn around the link.
        pdf_array_push_int(ctx, border, 0);
        pdf_array_push_int(ctx, border, 0);
        pdf_array_push_int(ctx, border, 0);
        if (!l.uri.empty()) {
          pdf_obj* action = pdf_dict_put_dict(ctx, annot, PDF_NAME(A), 2);
          pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(URI));
          pdf_dict_put_string(ctx, action, PDF_NAME(URI), l.uri.c_str(), l.uri.size());
        } else {
          // The destination is [page /XYZ 0 top 0]; the zoom of 0 means that the viewer keeps its
          // current one.
          pdf_obj* dest = pdf_dict_put_array(ctx, annot, PDF_NAME(Dest), 5);
          pdf_array_push(ctx, dest, pdf_lookup_page_obj(ctx, doc, l.target));
          pdf_array_push(ctx, dest, PDF_NAME(XYZ));
          pdf_array_push_int(ctx, dest, 0);
          pdf_array_push_real(ctx, dest, l.top);
          pdf_array_push_int(ctx, dest, 0);
        }
        ref = pdf_add_object(ctx, doc, annot);
        pdf_array_push(ctx, annots, ref);
      }
      fz_always(ctx) {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, annot);
      }
      fz_catch(ctx) fz_rethrow(ctx);
    }
    pdf_write_options opts = pdf_default_write_options;
    // Streams stay uncompressed, so the page contents can be read in the file unless it is
    // encrypted.
    opts.do_compress = 0;
    if (m_crypt != Crypt::None) {
      opts.do_encrypt = CryptCode(m_crypt);
      // -1 sets every permission bit, so nothing is forbidden to a user who opens the file.
      opts.permissions = -1;
      // The option fields are arrays of fixed size: snprintf cuts a longer password to fit and
      // always ends it with a zero.
      std::snprintf(opts.upwd_utf8, sizeof opts.upwd_utf8, "%s", m_user.c_str());
      std::snprintf(opts.opwd_utf8, sizeof opts.opwd_utf8, "%s", m_owner.c_str());
    }
    pdf_save_document(ctx, doc, file.c_str(), &opts);
    // Reached only when nothing before it threw, the write included.
    ok = true;
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buf);
    pdf_drop_obj(ctx, resources);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) {
    // The message belongs to the context, so it has to be printed before that is dropped. The
    // error ends here and the caller just gets false.
    std::fprintf(stderr, "PdfFixture::save: %s\n", fz_caught_message(ctx));
  }
  fz_drop_context(ctx);
  return ok;
}

// The pages all show the same text in the constructor's F1, so they cannot be told apart by it.
bool WriteHelloPdf(const std::filesystem::path& path, int pages) {
  PdfFixture pdf;
  for (int i = 0; i < pages; ++i) pdf.page("BT /F1 12 Tf 72 720 Td (Hello World) Tj ET");
  return pdf.save(path);
}

}  // namespace brisktest
