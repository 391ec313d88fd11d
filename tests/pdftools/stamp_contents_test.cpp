// Page stamping over every form a page's /Contents takes (one stream, a direct or an indirect array
// of streams, one stream shared by two pages, none at all): the stamped page keeps its own text,
// gets the stamp, and the file passes qpdf --check.
//
// Stamping replaces the page's /Contents with a new array; the old value must still be readable
// while its streams are copied over. MuPDF is not instrumented, so a read of the released object
// is invisible to AddressSanitizer; the options below make the sanitizer fill freed blocks, so that
// such a read yields garbage that the written file shows (the same test under valgrind reports the
// read itself).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "pdftools/PDFPageNumberImp.h"
#include "pdftools/PDFWatermarkImp.h"
#include "pdftools/ToolTestSupport.h"

extern "C" const char* __asan_default_options() { return "max_free_fill_size=4096"; }

namespace {

namespace fs = std::filesystem;
using namespace tooltest;

pdf_obj* AddStream(fz_context* ctx, pdf_document* doc, const char* text) {
  fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(text), strlen(text));
  pdf_obj* obj = nullptr;
  fz_try(ctx) obj = pdf_add_stream(ctx, doc, buf, nullptr, 0);
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) fz_rethrow(ctx);
  return obj;
}

// The page's text in two streams: "Alpha" in the first, "Omega" in the second.
const char kFirst[] = "BT /F1 24 Tf 72 700 Td (Alpha) Tj ET";
const char kSecond[] = "BT /F1 24 Tf 72 600 Td (Omega) Tj ET";

// Makes the page's /Contents an array of two streams, direct in the page or an object of its own.
void TwoStreams(fz_context* ctx, pdf_document* doc, pdf_obj* page, bool indirect) {
  pdf_obj* arr = pdf_new_array(ctx, doc, 2);
  fz_try(ctx) {
    pdf_array_push_drop(ctx, arr, AddStream(ctx, doc, kFirst));
    pdf_array_push_drop(ctx, arr, AddStream(ctx, doc, kSecond));
    if (indirect)
      pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), pdf_add_object(ctx, doc, arr));
    else
      pdf_dict_put(ctx, page, PDF_NAME(Contents), arr);
  }
  fz_always(ctx) pdf_drop_obj(ctx, arr);
  fz_catch(ctx) fz_rethrow(ctx);
}

struct ContentsCase {
  const char* name;
  int pages;
  bool hasText;  // whether the pages show Alpha and Omega
  std::function<void(brisktest::PdfFixture&)> build;
};

std::vector<ContentsCase> Cases() {
  const std::string both = std::string(kFirst) + "\n" + kSecond;
  return {
      {"one stream", 1, true, [both](brisktest::PdfFixture& pdf) { pdf.page(both); }},
      {"direct array", 1, true,
       [](brisktest::PdfFixture& pdf) {
         pdf.page("").onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
           TwoStreams(ctx, doc, page, false);
         });
       }},
      {"indirect array", 1, true,
       [](brisktest::PdfFixture& pdf) {
         pdf.page("").onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
           TwoStreams(ctx, doc, page, true);
         });
       }},
      {"stream shared by two pages", 2, true,
       [both](brisktest::PdfFixture& pdf) {
         pdf.page(both).page("").onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int index) {
           if (index == 1)
             pdf_dict_put(ctx, page, PDF_NAME(Contents),
                          pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Contents)));
         });
       }},
      {"no contents", 1, false,
       [](brisktest::PdfFixture& pdf) {
         pdf.page("").onPage([](fz_context* ctx, pdf_document*, pdf_obj* page, int) {
           pdf_dict_del(ctx, page, PDF_NAME(Contents));
         });
       }},
  };
}

}  // namespace

TEST(PageStampContents, EveryFormOfPageContentsKeepsItsTextAndGetsTheStamp) {
  for (const ContentsCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    brisktest::TempDir dir;
    brisktest::PdfFixture pdf;
    c.build(pdf);
    const fs::path src = dir / "src.pdf";
    ASSERT_TRUE(pdf.save(src));

    PDFPageNumberImp numbers;
    numbers.setFirstPageNumber(417);
    PDFWatermarkImp below;
    below.setWatermarkText("UNDERNEATH");
    below.setRealRotation(0);
    below.setAboveContent(false);
    ASSERT_TRUE(below.createData());
    PDFWatermarkImp above;
    above.setWatermarkText("OVERTOP");
    above.setRealRotation(0);
    ASSERT_TRUE(above.createData());

    struct Run {
      const char* tool;
      std::function<bool(const std::string&, std::string&)> stamp;
      const char* mark;  // on page 1
    } runs[] = {
        {"page numbers", [&](const std::string& out, std::string& r) { return numbers.AddPageNumber(src, out, "", r); },
         "417"},
        {"watermark below", [&](const std::string& out, std::string& r) { return below.AddWatermark(src, out, "", r); },
         "UNDERNEATH"},
        {"watermark above", [&](const std::string& out, std::string& r) { return above.AddWatermark(src, out, "", r); },
         "OVERTOP"},
    };
    for (const Run& run : runs) {
      SCOPED_TRACE(run.tool);
      const fs::path out = dir / (std::string(run.tool) + ".pdf");
      std::string reason;
      ASSERT_TRUE(run.stamp(out.string(), reason)) << reason;
      EXPECT_TRUE(QpdfCheck(out));
      for (int page = 1; page <= c.pages; ++page) {
        const std::string text = PdfText(out, page);
        if (c.hasText) {
          EXPECT_NE(text.find("Alpha"), std::string::npos) << "page " << page << ": " << text;
          EXPECT_NE(text.find("Omega"), std::string::npos) << "page " << page << ": " << text;
        }
        if (page == 1) {
          EXPECT_NE(text.find(run.mark), std::string::npos) << text;
        }
      }
      if (c.pages == 2 && std::string(run.tool) == "page numbers") {
        EXPECT_NE(PdfText(out, 2).find("418"), std::string::npos);
      }
    }
  }
}
