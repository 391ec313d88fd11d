// The pages of a damaged page tree: every page that can be read is read once, in its place, under
// one numbering for the page count and for MuPDF's page access; a kid of the tree that is no page is
// left out with a note; the pages below a node that cannot be read are found by their parents.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/TextHelper.h"
#include "job/ImageCheck.h"
#include "layout/PageWords.h"
#include "reader/MuInterface.h"
#include "reader/MuLimits.h"
#include "support/HostilePdfs.h"
#include "support/ModelReader.h"
#include "support/PageTreePdfs.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

namespace fs = std::filesystem;

// The words of page p (from 1) of the reader's model, joined by blanks; "(none)" without a model.
std::string PageLine(CMuInterface& reader, int p) {
  const nsPDFData::CTextPage* page = reader.ConvertPage(p, true, false, false);
  if (!page) return "(none)";
  std::string line;
  for (const std::wstring& word : CollectPageWords(page)) line += (line.empty() ? "" : " ") + WStringToUtf8Lossy(word);
  return line;
}

// MuPDF's own view of an open document after the page count: its page count, and the object
// number of each page it serves (-1 for one it cannot look up).
struct MuPdfView {
  int count = -1;
  std::vector<int> objects;
};

int LookUpPage(fz_context* ctx, pdf_document* doc, int index) {
  volatile int num = -1;
  fz_try(ctx) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, page, PDF_NAME(Type)), PDF_NAME(Page))) num = pdf_to_num(ctx, page);
  }
  fz_catch(ctx) num = -1;
  return num;
}

int MuPdfCount(fz_context* ctx, fz_document* doc) {
  volatile int count = -1;
  fz_try(ctx) count = fz_count_pages(ctx, doc);
  fz_catch(ctx) count = -1;
  return count;
}

fz_document* OpenDocument(fz_context* ctx, const char* path) {
  fz_document* volatile doc = nullptr;
  fz_try(ctx) doc = fz_open_document(ctx, path);
  fz_catch(ctx) doc = nullptr;
  return doc;
}

// Counts the pages of the file twice (the second time on the document the first count left) and
// reads MuPDF's numbering after the first.
struct Counted {
  int first = -1, second = -1;
  nsMuLimits::CPageTreeNote firstNote, secondNote;
  MuPdfView view;
};

Counted CountTwice(const fs::path& path) {
  Counted out;
  fz_context* ctx = nsMuLimits::NewBoundedContext(FZ_STORE_DEFAULT);
  fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
  fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
  fz_document* doc = OpenDocument(ctx, path.c_str());
  if (doc) {
    out.first = nsMuLimits::CountDocumentPages(ctx, doc, &out.firstNote);
    out.view.count = MuPdfCount(ctx, doc);
    pdf_document* pdf = pdf_document_from_fz_document(ctx, doc);
    for (int i = 0; i < out.view.count; ++i) out.view.objects.push_back(LookUpPage(ctx, pdf, i));
    out.second = nsMuLimits::CountDocumentPages(ctx, doc, &out.secondNote);
    fz_drop_document(ctx, doc);
  }
  fz_drop_context(ctx);
  return out;
}

}  // namespace

TEST(PageTree, EveryReadablePageOnceUnderOneNumbering) {
  brisktest::TempDir dir;
  for (const brisktest::TreeCase& c : brisktest::TreeCases()) {
    SCOPED_TRACE(c.name);
    const fs::path pdf = dir / (std::string(c.name) + ".pdf");
    ASSERT_TRUE(brisktest::WriteTreePdf(c.kind, pdf));
    const int pages = static_cast<int>(c.pages.size());

    CMuInterface reader;
    brisktest::SetUpModelReader(reader);
    ASSERT_EQ(reader.Open(pdf.wstring(), "", ""), pages);
    EXPECT_EQ(reader.PageTreeNote(), c.note);
    EXPECT_EQ(CMuInterface::CheckPassword(pdf.wstring(), "", ""), pages);
    for (int p = 1; p <= pages; ++p) EXPECT_EQ(PageLine(reader, p), c.pages[static_cast<size_t>(p) - 1]) << "page " << p;
    EXPECT_EQ(reader.ConvertPage(pages + 1, true, false, false), nullptr);
    reader.Close();

    // MuPDF serves exactly these pages, each its own page object; counting again finds the tree as
    // it was made the first time, sound.
    const Counted counted = CountTwice(pdf);
    EXPECT_EQ(counted.first, pages);
    EXPECT_EQ(counted.view.count, pages);
    for (size_t i = 0; i < counted.view.objects.size(); ++i) {
      EXPECT_GT(counted.view.objects[i], 0) << "page " << i + 1;
      for (size_t j = 0; j < i; ++j) EXPECT_NE(counted.view.objects[i], counted.view.objects[j]) << "page " << i + 1;
    }
    EXPECT_FALSE(counted.firstNote.regular);
    EXPECT_EQ(counted.second, pages);
    EXPECT_TRUE(counted.secondNote.regular);
    EXPECT_STREQ(counted.secondNote.text, "");
  }
}

TEST(PageTree, ASoundTreeIsLeftAsItIs) {
  brisktest::TempDir dir;
  brisktest::PdfFixture fixture;
  for (int i = 0; i < 150; ++i) fixture.page("BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET");
  ASSERT_TRUE(fixture.save(dir / "sound.pdf"));
  const Counted counted = CountTwice(dir / "sound.pdf");
  EXPECT_EQ(counted.first, 150);
  EXPECT_TRUE(counted.firstNote.regular);
  EXPECT_EQ(counted.firstNote.leftOut, 0);
  EXPECT_EQ(counted.firstNote.recovered, 0);
  EXPECT_STREQ(counted.firstNote.text, "");
  EXPECT_EQ(counted.view.count, 150);
}

TEST(PageTree, ManyPagesAfterABadKidKeepTheirOrder) {
  // 200 pages and a missing object among them: the rebuilt tree has more than one level.
  brisktest::TempDir dir;
  std::string kids;
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (int i = 0; i < 200; ++i) {
    const int page = static_cast<int>(bodies.size()) + 1;
    if (i == 100) kids += "999 0 R ";
    kids += std::to_string(page) + " 0 R ";
    const std::string content = "BT /F1 12 Tf 72 700 Td (Leaf" + std::to_string(i + 1) + ") Tj ET";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                     "/Contents " + std::to_string(page + 1) + " 0 R >>");
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 201 >>";
  const std::string bytes = brisktest::AssemblePdf(bodies);
  std::ofstream(dir / "many.pdf", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  CMuInterface reader;
  brisktest::SetUpModelReader(reader);
  ASSERT_EQ(reader.Open((dir / "many.pdf").wstring(), "", ""), 200);
  EXPECT_EQ(reader.PageTreeNote(), "the page tree lists a missing object (999 0 R) after page 100, which is left out");
  // (The font has no widths: the reader may cut the word, never change it.)
  for (int p : {1, 64, 65, 100, 101, 129, 200}) {
    std::string line = PageLine(reader, p);
    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    EXPECT_EQ(line, "Leaf" + std::to_string(p));
  }
}

// Sound trees of costly shapes (tests/support/PageTreePdfs.h, TreeShapes: 65 and 200 levels deep,
// 150 pages in the root's kids, a page typed as a node): the reader opens as many pages as qpdf
// counts, reads each as pdftotext does, and MuPDF serves each page once, without a note.
TEST(PageTree, CostlyShapesAreReadWhole) {
  brisktest::TempDir dir;
  for (const brisktest::TreeShape& shape : brisktest::TreeShapes()) {
    SCOPED_TRACE(shape.name);
    const fs::path pdf = dir / (std::string(shape.name) + ".pdf");
    ASSERT_TRUE(brisktest::WriteTreeShapePdf(shape, pdf));
    const int pages = std::atoi(jobtest::RunCommand("qpdf --show-npages " + jobtest::Quote(pdf.string())).c_str());
    const std::vector<std::string> texts =
        brisktest::PagesOfText(jobtest::RunCommand("pdftotext -q " + jobtest::Quote(pdf.string()) + " -"));
    ASSERT_GT(pages, 0);
    ASSERT_EQ(static_cast<int>(texts.size()), pages);

    CMuInterface reader;
    brisktest::SetUpModelReader(reader);
    ASSERT_EQ(reader.Open(pdf.wstring(), "", ""), pages);
    EXPECT_EQ(reader.PageTreeNote(), "");
    for (int p : {1, 2, pages / 2, pages - 1, pages})
      if (p >= 1) {
        EXPECT_EQ(PageLine(reader, p), texts[static_cast<size_t>(p) - 1]) << "page " << p;
      }
    reader.Close();

    const Counted counted = CountTwice(pdf);
    EXPECT_EQ(counted.first, pages);
    EXPECT_EQ(counted.view.count, pages);
    std::vector<int> objects = counted.view.objects;
    std::sort(objects.begin(), objects.end());
    EXPECT_GT(objects.empty() ? 0 : objects.front(), 0);
    EXPECT_EQ(std::adjacent_find(objects.begin(), objects.end()), objects.end()) << "a page served twice";
    EXPECT_STREQ(counted.firstNote.text, "");
    EXPECT_EQ(counted.second, pages);
    EXPECT_TRUE(counted.secondNote.regular);
  }
}
