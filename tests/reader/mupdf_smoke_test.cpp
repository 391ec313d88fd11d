// Proves the MuPDF link line and the fixture builder: generated files open, count their pages and
// honour their passwords.
#include <gtest/gtest.h>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

// Opens a file and returns its page count, -4 when the password does not unlock it, -5 on error.
int CountPages(const std::string& path, const char* password) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return -1;
  // MuPDF raises errors with longjmp, so locals changed inside fz_try must be volatile to hold
  // their values afterwards. A return from inside the block would skip its cleanup, hence one
  // result variable.
  volatile int result = -5;
  fz_document* volatile doc = nullptr;
  fz_try(ctx) {
    // Without registered handlers, fz_open_document recognises no format and throws.
    fz_register_document_handlers(ctx);
    doc = fz_open_document(ctx, path.c_str());
    // A null password is tried as an empty one. An unencrypted file never reaches authentication,
    // so its password argument is ignored.
    if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, password ? password : ""))
      result = -4;
    else
      result = fz_count_pages(ctx, doc);
  }
  // Runs on success and on error; doc is still null if opening threw, which the drop accepts. The
  // context goes last because this call needs it.
  fz_always(ctx) fz_drop_document(ctx, doc);
  fz_catch(ctx) result = -5;
  fz_drop_context(ctx);
  return result;
}

TEST(MuPdfSmoke, GeneratedFileOpensWithItsPageCount) {
  brisktest::TempDir dir;
  ASSERT_TRUE(brisktest::WriteHelloPdf(dir / "three.pdf", 3));
  EXPECT_EQ(CountPages((dir / "three.pdf").string(), nullptr), 3);
}

TEST(MuPdfSmoke, EncryptedFixtureNeedsItsPassword) {
  brisktest::TempDir dir;
  for (auto method : {brisktest::PdfFixture::Crypt::RC4_128, brisktest::PdfFixture::Crypt::AES_256}) {
    brisktest::PdfFixture pdf;
    // The second page has empty content but still counts, so either password must yield 2.
    pdf.page("BT /F1 12 Tf 72 720 Td (secret) Tj ET").page("").encrypt("userpass", "ownerpass", method);
    const std::string file = (dir / "locked.pdf").string();
    ASSERT_TRUE(pdf.save(file));
    EXPECT_EQ(CountPages(file, ""), -4);
    EXPECT_EQ(CountPages(file, "wrong"), -4);
    EXPECT_EQ(CountPages(file, "userpass"), 2);
    EXPECT_EQ(CountPages(file, "ownerpass"), 2);
  }
}

TEST(MuPdfSmoke, GarbageIsADocumentError) {
  brisktest::TempDir dir;
  const std::string file = (dir / "junk.pdf").string();
  // The file really exists, so -5 comes from its content, not from a missing path.
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("this is not a PDF at all", f);
  std::fclose(f);
  EXPECT_EQ(CountPages(file, nullptr), -5);
}

TEST(MuPdfSmoke, CorpusProtectedFileOpensWithOwnerPassword) {
  auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  const std::string file = (corpus / "tables" / "health_protected.pdf").string();
  // Shows the file is locked, so the counts below depend on the passwords.
  EXPECT_EQ(CountPages(file, ""), -4);
  EXPECT_GT(CountPages(file, "ownerpass"), 0);
  EXPECT_GT(CountPages(file, "userpass"), 0);
}

}  // namespace
