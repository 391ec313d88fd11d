// Builds small PDF files for tests with MuPDF's PDF writer: pages with literal content streams,
// base-14 (or named, unembedded) fonts, RGB image XObjects, and optional encryption.
//
//   brisktest::PdfFixture pdf;
//   pdf.page("BT /F1 12 Tf 72 720 Td (Hello World) Tj ET");
//   pdf.encrypt("userpass", "ownerpass");
//   ASSERT_TRUE(pdf.save(dir / "a.pdf"));
//
// Every page gets the same resource dictionary: the fonts F1 Helvetica, F2 Times-Roman,
// F3 Courier, F4 Helvetica-Bold, F5 Times-Italic, F6 Helvetica-BoldOblique, plus whatever font()
// and image() add.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
}

namespace brisktest {

class PdfFixture {
 public:
  enum class Crypt { None, RC4_40, RC4_128, AES_128, AES_256 };

  // Called for each page after it is added (index from 0). Hooks run inside MuPDF error handling:
  // they must not hold objects with destructors across MuPDF calls that can throw.
  using PageHook = std::function<void(fz_context*, pdf_document*, pdf_obj* page, int index)>;

  PdfFixture();

  // Adds a page with the given content stream; width and height in points; rotate 0/90/180/270.
  PdfFixture& page(std::string content, float width = 612, float height = 792, int rotate = 0);
  // Adds (or replaces) a simple font resource /resName with the given BaseFont and no font file.
  PdfFixture& font(std::string resName, std::string baseFont, std::string subtype = "Type1",
                   std::string encoding = "WinAnsiEncoding");
  // Adds an 8-bit DeviceRGB image XObject /resName (rgb.size() must be width*height*3).
  PdfFixture& image(std::string resName, int width, int height, std::vector<uint8_t> rgb);
  // Encrypts the saved file.
  PdfFixture& encrypt(std::string userPassword, std::string ownerPassword, Crypt method = Crypt::AES_256);
  PdfFixture& onPage(PageHook hook);
  // Adds a link annotation to page pageIndex (from 0); the rectangle is in PDF user space
  // (x0, y0, x1, y1, y upward). A URI link when uri is not empty, else a go-to link to page
  // targetIndex (from 0) at the given target top (PDF user space).
  PdfFixture& uriLink(int pageIndex, float x0, float y0, float x1, float y1, std::string uri);
  PdfFixture& goToLink(int pageIndex, float x0, float y0, float x1, float y1, int targetIndex, float targetTop);

  // Writes the file; false (and a message on stderr) when MuPDF fails.
  bool save(const std::filesystem::path& path) const;

 private:
  struct Page { std::string content; float width, height; int rotate; };
  struct Font { std::string resName, baseFont, subtype, encoding; };
  struct Image { std::string resName; int width, height; std::vector<uint8_t> rgb; };
  struct Link { int page; float x0, y0, x1, y1; std::string uri; int target; float top; };
  std::vector<Link> m_links;
  std::vector<Page> m_pages;
  std::vector<Font> m_fonts;
  std::vector<Image> m_images;
  std::vector<PageHook> m_hooks;
  Crypt m_crypt = Crypt::None;
  std::string m_user, m_owner;
};

// Writes a one-page PDF with "Hello World" in Helvetica 12 at (72, 720); used as a smoke fixture.
bool WriteHelloPdf(const std::filesystem::path& path, int pages = 1);

}  // namespace brisktest
