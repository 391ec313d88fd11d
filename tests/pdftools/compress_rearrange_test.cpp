// The compress worker (filter description, image re-encoding and resolution, the not-smaller rule,
// the size texts) and the rearrange worker (page order, rotations, deleted pages, progress, bad
// lists), outputs checked with qpdf, pdfimages, pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

#include <sys/resource.h>

#include "pdftools/CompressPDFImp.h"
#include "pdftools/PdfPageDocument.h"
#include "pdftools/RearrangePDFImp.h"
#include "pdftools/ToolTestSupport.h"
#include "support/HostilePdfs.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace {

namespace fs = std::filesystem;
using namespace tooltest;

// A page drawing a noisy size x size RGB image into a box of `box` points (so its resolution is
// size * 72 / box dots per inch).
bool ImagePdf(const fs::path& path, int size, int box) {
  std::mt19937 rng(7);
  std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i / 3 % size) + (rng() % 40));
  brisktest::PdfFixture pdf;
  pdf.image("Im0", size, size, rgb);
  pdf.page("q " + std::to_string(box) + " 0 0 " + std::to_string(box) + " 72 400 cm /Im0 Do Q BT /F1 12 Tf 72 380 Td (Photo page) Tj ET");
  return pdf.save(path);
}

TEST(CompressFilter, TheDescriptionIsOneLineWithTheQualityAndResolution) {
  const std::string text = BuildCompressFilterDescription(60, 96);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\"", 0), 0u);
  EXPECT_NE(text.find("<key>Compression Quality</key><real>0.60</real>"), std::string::npos);
  EXPECT_NE(text.find("<key>ImageCompression</key><string>ImageJPEGCompress</string>"), std::string::npos);
  // Both scale settings carry the resolution.
  const std::string res = "<key>ImageResolution</key><integer>96</integer>";
  EXPECT_NE(text.find(res), text.rfind(res));
  EXPECT_NE(text.find("<key>FilterType</key><integer>1</integer><key>Name</key><string>testing</string></dict></plist>"),
            std::string::npos);
  int q = 0, dpi = 0;
  ASSERT_TRUE(ParseCompressFilterDescription(text, q, dpi));
  EXPECT_EQ(q, 60);
  EXPECT_EQ(dpi, 96);
  ASSERT_TRUE(ParseCompressFilterDescription(BuildCompressFilterDescription(100, 600), q, dpi));
  EXPECT_EQ(q, 100);
  EXPECT_EQ(dpi, 600);
  EXPECT_FALSE(ParseCompressFilterDescription("<plist/>", q, dpi));
}

TEST(CompressFilter, SizeAndReductionTexts) {
  EXPECT_EQ(ReductionText(0.25f), "25.00%");
  EXPECT_EQ(CompressSizeText(750000), "732 KB");
  EXPECT_EQ(CompressSizeText(1000), "4 KB");
  EXPECT_EQ(CompressSizeText(3ULL * 1024 * 1024 * 1024), "3072.00 MB");  // beyond 32 bits
}

TEST(CompressTool, ImagesComeDownToTheResolutionAsJpegAndTheSizesAreReported) {
  brisktest::TempDir dir;
  ASSERT_TRUE(ImagePdf(dir / "photo.pdf", 600, 100));  // 432 dpi
  fs::create_directory(dir / "out");
  std::ofstream(dir / "out" / "photo-compressed.pdf") << "x";
  Job job;
  PDFFileInfo* item = job.Add(dir / "photo.pdf");
  CompressPDFImp compress;
  compress.setImageQuality(60);
  compress.setDpi(144);
  job.RunWith(compress, (dir / "out").string());
  ASSERT_EQ(item->stateIndex(), kStateDone) << item->failReason();
  const fs::path out = dir / "out" / "photo-compressed(1).pdf";
  EXPECT_EQ(item->destFilePathName(), out.string());
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_LT(fs::file_size(out), fs::file_size(dir / "photo.pdf"));
  EXPECT_EQ(PdfInfoField(out, "Creator"), "BriskPDF 2.1.0");
  EXPECT_NE(PdfText(out).find("Photo page"), std::string::npos);
  const std::string images = RunShell("pdfimages -list " + Quote(out.string()));
  EXPECT_NE(images.find("   200   200  rgb     3   8  jpeg"), std::string::npos) << images;

  std::string size, reduction;
  ASSERT_TRUE(compress.takeSizeTexts(item, size, reduction));
  EXPECT_EQ(size, CompressSizeText(fs::file_size(out)));
  EXPECT_NE(reduction, "0%");
  EXPECT_EQ(reduction.back(), '%');
  EXPECT_FALSE(compress.takeSizeTexts(item, size, reduction));  // handed over once

  // No filter description is left in the work folder, and no temporary file in the output folder.
  for (const auto& e : fs::directory_iterator(dir / "out")) EXPECT_NE(e.path().filename().string()[0], '.');
}

// Peak resident memory of the process so far, in bytes.
long long PeakMemory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// A JPEG 2000 image whose decoding would take 64 GB is never decoded, neither to re-encode it nor
// when the pages are measured: it is kept as it is, and the other image is compressed.
TEST(CompressTool, AnImageBeyondTheDecodingBudgetIsKeptAsItIs) {
  brisktest::TempDir dir;
  ASSERT_TRUE(brisktest::WriteRefusedJpxBesideImagePdf(dir / "jpx.pdf"));
  const long long before = PeakMemory();
  Job job;
  PDFFileInfo* item = job.Add(dir / "jpx.pdf");
  CompressPDFImp compress;
  compress.setImageQuality(60);
  compress.setDpi(96);
  job.RunWith(compress, dir.str());
  EXPECT_LT(PeakMemory() - before, 1LL << 30);
  ASSERT_EQ(item->stateIndex(), kStateDone) << item->failReason();
  const fs::path out = item->destFilePathName();
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_NE(PdfText(out).find("Survivor"), std::string::npos);
  std::ifstream in(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find(brisktest::J2kCodestream(1000, 1000, 1000, 1000, 16384)), std::string::npos);
  EXPECT_NE(bytes.find("/DCTDecode"), std::string::npos);
}

TEST(CompressTool, AResultThatIsNotSmallerFailsWithNoOutput) {
  brisktest::TempDir dir;
  ASSERT_TRUE(MarkedPdf(dir / "text.pdf", 1));  // nothing to compress: the rewrite is not smaller
  Job job;
  PDFFileInfo* item = job.Add(dir / "text.pdf");
  job.Add(dir / "missing.pdf");
  CompressPDFImp compress;
  job.RunWith(compress, (dir / "out-none").string());  // a missing output folder fails too
  EXPECT_EQ(item->stateIndex(), kStateFailed);
  brisktest::TempDir out;
  Job job2;
  PDFFileInfo* item2 = job2.Add(dir / "text.pdf");
  CompressPDFImp compress2;
  job2.RunWith(compress2, out.str());
  EXPECT_EQ(item2->stateIndex(), kStateFailed);
  EXPECT_TRUE(fs::is_empty(out.path()));
  std::string size, reduction;
  ASSERT_TRUE(compress2.takeSizeTexts(item2, size, reduction));
  EXPECT_EQ(size, "N/A");
  EXPECT_EQ(reduction, "0%");
}

// A PDF of `pages` pages whose page objects are equal dictionaries (the same content stream,
// resources and box), as generators that repeat one "intentionally blank" page write them. The
// content is long and uncompressed, so that compressing makes the file smaller.
// With `oneObject` the page tree lists the first page object `pages` times instead.
bool TwinPagesPdf(const fs::path& path, int pages, bool oneObject = false) {
  std::string content;
  for (int i = 0; i < 40; ++i) content += "BT /F1 12 Tf 72 " + std::to_string(700 - 12 * i) + " Td (This page is left blank) Tj ET\n";
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", RawStream(content),
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int k = 0; k < pages; ++k) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
                      "/Contents 3 0 R >>");
    kids += std::to_string(oneObject ? 5 : objects.size()) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return RawPdf(path, objects);
}

// Compresses the PDF by the tool's job in its own folder and expects a done item whose output passes
// qpdf --check; the output's path (empty when the job failed).
fs::path CompressChecked(const brisktest::TempDir& dir, const fs::path& pdf) {
  Job job;
  PDFFileInfo* item = job.Add(pdf);
  CompressPDFImp compress;
  job.RunWith(compress, dir.str());
  EXPECT_EQ(item->stateIndex(), kStateDone) << item->failReason();
  if (item->stateIndex() != kStateDone) return {};
  const fs::path out = item->destFilePathName();
  int status = -1;
  const std::string check = RunShell("qpdf --check " + Quote(out.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  return out;
}

// Equal pages stay pages of their own: equal objects become one, but never page objects, so the
// page tree lists every page's own object, which qpdf accepts without a warning and poppler counts
// and reads.
TEST(CompressTool, EqualPagesStayDistinctObjects) {
  brisktest::TempDir dir;
  const int pages = 300;
  ASSERT_TRUE(TwinPagesPdf(dir / "twins.pdf", pages));
  const fs::path out = CompressChecked(dir, dir / "twins.pdf");
  ASSERT_FALSE(out.empty());
  const std::string list = RunShell("qpdf --show-pages " + Quote(out.string()));
  std::set<std::string> objects;
  for (size_t at = list.find("page "); at != std::string::npos; at = list.find("page ", at + 1)) {
    const size_t colon = list.find(": ", at), end = list.find(" R", colon);
    if (colon == std::string::npos || end == std::string::npos || colon > list.find('\n', at)) continue;
    objects.insert(list.substr(colon + 2, end - colon - 2));
  }
  EXPECT_EQ(objects.size(), static_cast<size_t>(pages)) << list;
  EXPECT_EQ(PdfInfoField(out, "Pages"), std::to_string(pages));
  EXPECT_NE(PdfText(out, pages).find("This page is left blank"), std::string::npos);

  // The output check of every tool refuses a page tree that lists one object twice.
  ASSERT_TRUE(TwinPagesPdf(dir / "listed-twice.pdf", 3, true));
  std::string reason;
  EXPECT_FALSE(CheckPdfOutput((dir / "listed-twice.pdf").string(), 3, "", reason));
  EXPECT_NE(reason.find("page 2 is the object of page 1 again"), std::string::npos) << reason;
}

// A damaged file's cross-reference table can name objects it holds no entry for (numbers inside its
// size that no section lists, as in files of incremental updates): merging equal objects passes them
// over, and the file compresses as MuPDF's own writer would compress it.
TEST(CompressTool, ObjectsTheCrossReferenceListsWithoutAnEntryAreLeftOut) {
  brisktest::TempDir dir;
  std::string content;
  for (int i = 0; i < 40; ++i) {
    const std::string y = std::to_string(700 - 14 * i);
    content += "BT /F1 12 Tf 72 " + y + " Td (Listed but missing) Tj ET BT /F2 12 Tf 300 " + y + " Td (twin font) Tj ET\n";
  }
  // Two equal fonts to merge; objects 6 and 7 get no entry in the table below.
  std::string pdf = brisktest::AssemblePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> "
       "/Contents 8 0 R >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "(six)", "(seven)", RawStream(content)});
  const std::string head = "xref\n0 9\n";
  const size_t at = pdf.rfind(head);
  ASSERT_NE(at, std::string::npos);
  const size_t rows = at + head.size();  // nine rows of 20 bytes: objects 0 to 8
  pdf = pdf.substr(0, at) + "xref\n0 6\n" + pdf.substr(rows, 6 * 20) + "8 1\n" + pdf.substr(rows + 8 * 20);
  std::ofstream(dir / "gaps.pdf", std::ios::binary) << pdf;
  ASSERT_NE(RunShell("mutool show " + Quote((dir / "gaps.pdf").string()) + " xref").find("00006: 0000000000 00000 -"),
            std::string::npos)
      << "the fixture's table lists object 6";

  const fs::path out = CompressChecked(dir, dir / "gaps.pdf");
  ASSERT_FALSE(out.empty());
  const std::string text = PdfText(out, 1);
  EXPECT_NE(text.find("Listed but missing"), std::string::npos) << text;
  EXPECT_NE(text.find("twin font"), std::string::npos) << text;
}

// The object numbers that the page's /F1, /F2 and /F3 fonts and its three content streams refer to,
// in that order (empty when MuPDF fails).
std::vector<int> PageReferences(fz_context* ctx, pdf_document* doc) {
  std::vector<int> nums(6, 0);
  volatile bool ok = true;
  fz_try(ctx) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
    pdf_obj* fonts = pdf_dict_getp(ctx, page, "Resources/Font");
    const char* names[] = {"F1", "F2", "F3"};
    for (int i = 0; i < 3; ++i) nums[i] = pdf_to_num(ctx, pdf_dict_gets(ctx, fonts, names[i]));
    pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    for (int i = 0; i < 3; ++i) nums[3 + i] = pdf_to_num(ctx, pdf_array_get(ctx, contents, i));
  }
  fz_catch(ctx) ok = false;
  return ok ? nums : std::vector<int>();
}

// Objects become one only when equal whole: two content streams with equal dictionaries and stored
// bytes of one length, but not the same bytes, stay apart, and so do objects that merely share a
// digest; equal fonts and equal streams become one.
TEST(CompressTool, ObjectsBecomeOneOnlyWhenEqualWhole) {
  brisktest::TempDir dir;
  std::string alpha, gamma;
  for (int i = 0; i < 40; ++i) {
    const std::string y = std::to_string(700 - 14 * i);
    alpha += "BT /F1 12 Tf 172 " + y + " Td (Alpha line) Tj ET\n";
    gamma += "BT /F1 12 Tf 300 " + y + " Td (Gamma line) Tj ET\n";
  }
  ASSERT_EQ(alpha.size(), gamma.size());
  // Fonts 4 and 5 are equal, 6 is another; streams 7 and 9 are equal, 8 differs from them in its bytes.
  ASSERT_TRUE(RawPdf(dir / "near.pdf",
                     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
                      "/F2 5 0 R /F3 6 0 R >> >> /Contents [7 0 R 8 0 R 9 0 R] >>",
                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", RawStream(alpha), RawStream(gamma),
                      RawStream(alpha)}));

  // Digests of every width, down to none at all (every object shares one).
  for (const int bits : {128, 64, 1, 0}) {
    CPdfPageDocument doc;
    ASSERT_EQ(doc.Open((dir / "near.pdf").string(), ""), kPdfOpenOk);
    ASSERT_TRUE(MergeEqualObjects(doc.Context(), doc.Document(), bits));
    const std::vector<int> refs = PageReferences(doc.Context(), doc.Document());
    ASSERT_EQ(refs.size(), 6u) << bits;
    EXPECT_EQ(refs[0], refs[1]) << "equal fonts, digest of " << bits << " bits";
    EXPECT_NE(refs[2], refs[0]) << "another font, digest of " << bits << " bits";
    EXPECT_EQ(refs[3], refs[5]) << "equal streams, digest of " << bits << " bits";
    EXPECT_NE(refs[4], refs[3]) << "streams unequal in their bytes, digest of " << bits << " bits";
  }

  // Through the tool: both texts are kept.
  const fs::path out = CompressChecked(dir, dir / "near.pdf");
  ASSERT_FALSE(out.empty());
  const std::string text = PdfText(out, 1);
  EXPECT_NE(text.find("Alpha line"), std::string::npos) << text;
  EXPECT_NE(text.find("Gamma line"), std::string::npos) << text;
}

TEST(CompressTool, ImagesAlreadyAtTheResolutionAreNotScaledUp) {
  brisktest::TempDir dir;
  ASSERT_TRUE(ImagePdf(dir / "low.pdf", 100, 100));  // 72 dpi
  CPdfPageDocument doc;
  ASSERT_EQ(doc.Open((dir / "low.pdf").string(), ""), kPdfOpenOk);
  EXPECT_EQ(CompressPdfImages(doc, 30, 300), 1);
  ASSERT_TRUE(doc.Save((dir / "low-out.pdf").string(), nullptr, true));
  const std::string images = RunShell("pdfimages -list " + Quote((dir / "low-out.pdf").string()));
  EXPECT_NE(images.find("   100   100  rgb     3   8  jpeg"), std::string::npos) << images;
}

// ---- Rearrange ----

struct Recorder : IToolWorkerDelegate {
  std::vector<int> values;
  void updateProgress(const CProgressMessage& m) override { values.push_back(m.m_nValue); }
};

void RunJob(RearrangePDFImp& job) {
  job.start();
  while (job.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  job.stop();
}

TEST(RearrangeTool, WritesTheListedPagesInOrderWithTheirRotations) {
  brisktest::TempDir dir;
  ASSERT_TRUE(MarkedPdf(dir / "Report.pdf", 5, 90));
  std::ofstream(dir / "Report-rearranged.pdf") << "x";
  const std::string output = RearrangeOutputPath(dir.str(), (dir / "Report.pdf").string());
  EXPECT_EQ(output, (dir / "Report-rearranged(1).pdf").string());
  Recorder progress;
  RearrangePDFImp job;
  job.setDelegateObj(&progress);
  job.setSourceFilePath((dir / "Report.pdf").string());
  job.setOutputFilePath(output);
  // Page 3 to the front, page 5 deleted; page 1 turned left once (90 -> 0).
  job.setPages({{3, 90}, {1, 0}, {2, 90}, {4, 180}});
  RunJob(job);
  EXPECT_EQ(progress.values, (std::vector<int>{20, 40, 60, 80, 101}));
  ASSERT_TRUE(fs::exists(output));
  EXPECT_TRUE(QpdfCheck(output));
  EXPECT_EQ(PdfInfoField(output, "Pages"), "4");
  EXPECT_EQ(PdfInfoField(output, "Creator"), "BriskPDF 2.1.0");
  const int order[] = {3, 1, 2, 4};
  const char* rot[] = {"90", "0", "90", "180"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NE(PdfText(output, k + 1).find("Page " + std::to_string(order[k])), std::string::npos) << k;
    const std::string info = RunShell("pdfinfo -f " + std::to_string(k + 1) + " -l " + std::to_string(k + 1) + " " +
                                      Quote(output));
    const size_t at = info.find("rot:");
    ASSERT_NE(at, std::string::npos) << info;
    size_t v = at + 4;
    while (v < info.size() && info[v] == ' ') ++v;
    EXPECT_EQ(info.substr(v, info.find('\n', v) - v), rot[k]);
  }
}

TEST(RearrangeTool, AListNamingAMissingPageOrAnUnreadableSourceFailsWithNoFile) {
  brisktest::TempDir dir;
  ASSERT_TRUE(MarkedPdf(dir / "a.pdf", 2));
  {
    Recorder progress;
    RearrangePDFImp job;
    job.setDelegateObj(&progress);
    job.setSourceFilePath((dir / "a.pdf").string());
    job.setOutputFilePath((dir / "out.pdf").string());
    job.setPages({{2, 0}, {3, 0}});
    RunJob(job);
    EXPECT_EQ(progress.values.back(), kProgressToolFailed);
    EXPECT_FALSE(fs::exists(dir / "out.pdf"));
  }
  {
    std::ofstream(dir / "junk.pdf") << "junk";
    Recorder progress;
    RearrangePDFImp job;
    job.setDelegateObj(&progress);
    job.setSourceFilePath((dir / "junk.pdf").string());
    job.setOutputFilePath((dir / "out.pdf").string());
    job.setPages({{1, 0}});
    RunJob(job);
    EXPECT_EQ(progress.values, std::vector<int>{kProgressToolFailed});
    EXPECT_FALSE(fs::exists(dir / "out.pdf"));
  }
}

}  // namespace
