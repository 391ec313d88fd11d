// Crafted-PDF benchmark: writes each crafted case of tests/support/HostilePdfs.h and converts it
// through the real job to every output kind, each conversion in a process of its own, printing the
// wall time and the peak memory of that process and the file's end state. In a release build none
// should take more than 60 s or 1 GB.
//
// A 300 x 300 ruled grid with a number in every cell goes through every output kind as well.
//
// It then converts a 250-page and a 1,000-page document (tests/support/HostilePdfs.h,
// WriteManyPagesPdf) to Excel with each of the two table methods and prints the ratio of their peak
// memories: the writer keeps what it has written on disk, so the ratio stays within 1.2.
//
//   hostile_bench                 every case, every output kind
//   hostile_bench --one KIND FILE converts one file (used by the above); prints the end state
//   hostile_bench --gifs           the GIF cases below only
//   hostile_bench --gif TOOL FILE  runs an image tool over one GIF (used by the GIF cases)
//
// The GIF cases (tests/support/GifFixtures.h): the 2,000-frame animation of 2000 x 2000 frames and
// the 1 x 1 GIF with a 65,535 x 65,535 frame, each through the image converter (to PNG) and
// images to PDF; and the time Stop takes on an images-to-PDF job over thirty copies of the
// animation, from the moment the first image is done.
//   hostile_bench --jpx            the JPEG 2000 cases below only
//   hostile_bench --jpx-tool TOOL FILE  runs compress or extract images over one file (used by it)
//
// The JPEG 2000 cases: a 60 KB page whose image declares 16,384 components of 1000 x 1000 samples
// (64 GB for the decoder; tests/support/HostilePdfs.h, JpxManyComponents, here beside an ordinary
// image), the same image in a JP2 file whose header follows a 70 KB box (JpxAfterLongBox), drawn
// only by a stamp annotation (JpxInAnnotation) and by a check box in every state
// (JpxInWidgetStates), each through every output kind, compress and extract images, in a process
// limited to 4 GB of address space: each within 60 s and 1 GB.
//   hostile_bench --jp2-boxes [DIR]  JPEG 2000 images in JP2 box chains the decoder reads whatever
//                                 their first box (tests/support/HostilePdfs.h, Jp2BoxesCases: no
//                                 signature box, extended lengths, a codestream box inside the
//                                 header box, and whole JP2 files as controls) on the page, as a soft
//                                 mask, inline and in a stamp, and the PDFs in DIR (the folder
//                                 gen_jp2_boxes.py writes) when given: each through every output
//                                 kind in a process limited to 4 GB of address space, within 60 s
//                                 and 1 GB; for Word, whether the document keeps the text drawn
//                                 after the picture ("after the damage").
//   hostile_bench --jp2-keep FILE FOLDER  converts one file to Word kept in FOLDER (used by it)
//   hostile_bench --huge           the huge pages, fonts without widths and long /ActualText below only
//   hostile_bench --actual-text    the long /ActualText cases below only
//   hostile_bench --marks          the mark pile below only
//   hostile_bench --marks-pdf PAGES MARKS FILE  writes a mark pile of PAGES pages of MARKS marks
//
// The mark pile (tests/support/HostilePdfs.h, WriteMarkPilePdf): 20 pages of one Arabic letter with
// 8,000 vowel marks each, a file of a few KB, through every kind that reads text. Each letter's
// marks are put in place at once, so it takes about as long as any page of 8,000 glyphs.
//
// The huge pages (tests/support/HostilePdfs.h, HugePageCases: text spread over pages of 1e6 to 2e9
// points, a tiny /UserUnit, content scaled by 10,000, text too far out or too dense to keep), the
// fonts without widths (FontWidthsCases) and a glyph whose /ActualText is 40 and 80 million
// characters long (WriteLongActualTextPdf: a replacement text that long stands for nothing, the glyph
// keeps its own text) through every output kind: each within 60 s and 1 GB.
//   hostile_bench --xlsx METHOD FILE  converts one file to Excel with table method 1 or 2
//   hostile_bench --area-file FILE loads one area file (used by the above); prints what it filed
//
// The iWork page-count cases: a 250-page and a 1,000-page document made of the shared corpus's pages
// (its documents one after another, over again; the generated many-page document when the corpus is
// absent), each to Pages with text boxes and with flowing text and to Numbers with a sheet per page
// and with one sheet for all pages, every conversion in a process of its own, runs of the two sizes
// alternated; prints each peak and the ratio of the 1,000-page peak to the 250-page one (the
// writers keep what a page has finished on disk, so it stays within 1.2).
//   hostile_bench --iwork-pages [RUNS]      these cases only, RUNS rounds (default 1)
//   hostile_bench --iwork KIND LAYOUT FILE [FOLDER]  converts one file to Pages (KIND 11; LAYOUT 1
//                                 flowing text, 2 text boxes) or Numbers (12; LAYOUT 1 a sheet per
//                                 page, 2 one sheet); FOLDER keeps the output
//   hostile_bench --corpus-pages N PATH     writes the corpus document of N pages alone
//
// The store cases: documents of 250, 1,000 and 2,000 pages whose pages have resources of their own
// (the corpus's documents combined over again, each round a copy of its own; without the corpus,
// pages each with an image and a font of their own), each through every output kind, every
// conversion in a process of its own; prints each peak and the ratios of the 1,000- and 2,000-page
// peaks to the 250-page one. MuPDF's resource store would keep what earlier pages decoded up to its
// 256 MiB limit; it gives way between pages, so the ratios stay near 1.
//   hostile_bench --store-pages [--with PROGRAM] [KIND...]  these cases only, for the kinds named
//                                 (docx pptx xlsx epub png gif doc pages numbers key; all by
//                                 default); --with converts with PROGRAM's --one instead (another
//                                 build of this benchmark, for figures before a change)
//   hostile_bench --distinct-pages N PATH   writes the store cases' document of N pages alone
//
// The compress cases: documents of 10,000 and 20,000 pages whose every page has its own content
// stream, resources, font, graphics state and procedure set, equal from page to page (five equal
// small objects a page), each compressed in a process of its own: compress merges the equal objects
// (never the pages) within 400 MB.
//   hostile_bench --compress-pages [--with PROGRAM]  these cases only; --with compresses with
//                                 PROGRAM's --jpx-tool instead (figures before a change)
//   hostile_bench --equal-objects N PATH    writes the compress cases' document of N pages alone
//
// The cancel case: a 4,600-page PDF with an image of its own on every page (about 44 MB) and an
// encrypted copy of it. Each of rotate, encrypt, unlock (the copy), split (every page), extract
// images and compress starts on it and is stopped as soon as its first progress (the file started)
// arrives. One line per tool: TOOL SECONDS LEFT STATE - the seconds from stop() until the job's
// thread has ended (stop() itself returns at once), the entries left in the output folder (all
// levels), and the file's end: cancelled, done or failed (with the reason). Each tool should end
// within 1 s, leave 0 entries and say cancelled. Then combine (four copies of the file, 18,400
// pages) and rearrange (its pages in reverse, each turned), each stopped as soon as its output's
// temporary appears, that is once the writing has begun: same columns and the same bounds, and no
// end message.
//   hostile_bench --cancel [PAGES]          these cases only (PAGES instead of 4,600)
//
// The page-tree cases (tests/support/PageTreePdfs.h, TreeShape): 100,000 pages in the root's kids
// and the same pages in nodes of 1,000, each through rotate and Word in a process of its own, the
// two trees side by side, with the ratio of the flat tree's time to the balanced one's, wall and
// processor (within 1.5); then chains of 1,000 and
// 100,000 levels (a page on each level, and a page every 10,000 levels) through Word, split (every
// page) and compress, each printing the pages its output holds.
//   hostile_bench --trees          these cases only
//   hostile_bench --tree-tool TOOL FILE  runs rotate, split or compress over one file (used by it)
//
// Build with -DBRISK_BENCH=ON in a release build without sanitizers; not run by ctest.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Common/ImageCodec/ImageCodec.h"
#include "Common/WorkDir.h"
#include "bench/AreaFileCase.h"
#include "bench/BenchSupport.h"
#include "support/HostilePdfs.h"
#include "support/PageTreePdfs.h"

// ---- GIF cases ------------------------------------------------------------------------------------
#include <atomic>
#include <memory>
#include <thread>

#include "pdftools/AssemblyWorkers.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/CompressPDFImp.h"
#include "pdftools/EncryptPDFImp.h"
#include "pdftools/ImagesToPdf.h"
#include "pdftools/PdfPageDocument.h"
#include "pdftools/RearrangePDFImp.h"
#include "pdftools/RotatePDFImp.h"
#include "support/GifFixtures.h"

namespace gifcases {

namespace fs = std::filesystem;

struct CGifDelegate : IToolWorkerDelegate {
  std::vector<PDFFileInfo*> files;
  std::atomic<int> messages{0};
  std::atomic<int> last{-1};
  std::vector<PDFFileInfo*> getFileList() override { return files; }
  void updateProgress(const CProgressMessage& m) override {
    last = m.m_nValue;
    ++messages;
  }
};

void RunToEnd(ToolWorker& worker) {
  worker.start();
  while (worker.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  worker.stop();
}

// One image tool over one file in this process; prints its end.
int RunTool(const std::string& tool, const std::string& path) {
  char dir[] = "/tmp/brisk_gif_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  CGifDelegate delegate;
  std::string end;
  if (tool == "imageconvert") {
    PDFFileInfo rec;
    rec.setFilePathName(path);
    rec.setIndex(1);
    delegate.files.push_back(&rec);
    ImageConverterImp w;
    w.setImageType("png");
    w.setDelegateObj(&delegate);
    w.setOutputFolder(dir);
    RunToEnd(w);
    end = rec.stateIndex() == kStateDone ? "done" : "failed: " + rec.failReason();
  } else {
    ImageToPDFImp w;
    w.setImages({{path, 0}});
    w.setOutputFilePath(std::string(dir) + "/images.pdf");
    w.setDelegateObj(&delegate);
    RunToEnd(w);
    end = delegate.last.load() == kProgressJobEnded && w.skippedCount() == 0 ? "done"
                                                                             : "failed: the image gave no page";
  }
  std::printf("%s", end.c_str());
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

// Seconds that Stop takes on an images-to-PDF job over thirty copies of the file, from the end of
// the first image.
double StopSeconds(const std::string& path) {
  char dir[] = "/tmp/brisk_gif_bench_XXXXXX";
  if (!mkdtemp(dir)) return -1;
  CGifDelegate delegate;
  ImageToPDFImp w;
  w.setImages(std::vector<CImageToPdfItem>(30, CImageToPdfItem{path, 0}));
  w.setOutputFilePath(std::string(dir) + "/images.pdf");
  w.setDelegateObj(&delegate);
  w.start();
  while (delegate.messages.load() == 0 && w.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto t0 = std::chrono::steady_clock::now();
  w.stopAndWait();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return seconds;
}

// Prints the GIF cases' rows; each tool run in a process of its own.
bool PrintCases(const std::string& self, const std::string& dir) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"gif-2000fr", brisktest::HugeAnimationGif()}, {"gif-giant", brisktest::GiantFrameGif()}};
  for (const auto& c : cases) {
    const fs::path gif = fs::path(dir) / (std::string(c.name) + ".gif");
    if (!brisktest::WriteBytes(gif, c.bytes)) return false;
    for (const char* tool : {"imageconvert", "images2pdf"}) {
      const benchsupport::ChildResult r = benchsupport::RunChild({self, "--gif", tool, gif.string()}, true);
      const std::string end = r.status == 0 ? r.out : std::string("the process died");
      std::printf("%-11s %-12s %9.2f %9.1f  %s\n", c.name, tool, r.seconds, r.peakMb, end.c_str());
      std::fflush(stdout);
    }
  }
  std::printf("%-11s %-12s %9.2f %9s  %s\n", "gif-2000fr", "stop", StopSeconds((fs::path(dir) / "gif-2000fr.gif").string()),
              "-", "seconds from Stop to the job's end");
  return true;
}

}  // namespace gifcases

// ---- iWork page-count cases ---------------------------------------------------------------------
#include <algorithm>
#include <vector>

#include "pdftools/BriskPDFLib.h"

namespace iworkpages {

namespace fs = std::filesystem;

fs::path CorpusFolder() {
  const char* env = std::getenv("BRISK_CORPUS");
  return env && *env ? fs::path(env) : fs::path(BRISK_CORPUS_DEFAULT);
}

// A document of `pages` pages made of the corpus's documents, in name order, over again (the
// repeated pages share their resources, as pages of one document do; with `distinct` each round is a
// copy of its own, with resources of its own, as documents combined into one); false when the corpus
// is absent or the document cannot be written.
bool WriteCorpusPagesPdf(int pages, const fs::path& out, bool distinct = false) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const char* sub : {"docs", "tables"})
    for (auto it = fs::directory_iterator(CorpusFolder() / sub, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
      if (it->path().extension() == ".pdf") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  // Every readable corpus document once, then that document's pages over again.
  const fs::path once = out.string() + ".once.pdf";
  auto wide = [](const fs::path& p) {
    std::wstring w;
    LocaleMbsToWString(p.string(), w);
    return w;
  };
  if (!StartMergeFile()) return false;
  int cycle = 0;
  for (const fs::path& f : files) {
    const int count = CMuInterface::CheckPassword(wide(f), "", "");
    if (count > 0 && AddPDFFile(wide(f), "1-N")) cycle += count;
  }
  if (cycle == 0 || !EndMergeFile(wide(once))) return false;
  std::string list;
  bool ok = StartMergeFile();
  for (int left = pages; ok && left > 0; left -= cycle) {
    const std::string round = std::string("1-") + std::to_string(std::min(left, cycle));
    if (distinct)
      ok = AddPDFFile(wide(once), round);  // each call copies what its pages use anew
    else
      list += (list.empty() ? "" : ",") + round;
  }
  ok = ok && (distinct || AddPDFFile(wide(once), list)) && EndMergeFile(wide(out));
  fs::remove(once, ec);
  return ok;
}

int ConvertOne(int destType, int layout, const std::string& path, const std::string& keepIn) {
  const benchsupport::JobResult r = benchsupport::ConvertWithJob(path, destType, 0, 0, layout, keepIn);
  std::printf("%s", r.state == kStateDone ? "done" : ("failed: " + r.reason).c_str());
  return 0;
}

// Prints the rows and ratios of the page-count cases, `runs` rounds with the sizes alternated.
bool PrintCases(const std::string& self, const fs::path& dir, int runs) {
  const int sizes[] = {250, 1000};
  fs::path pdf[2];
  for (int i = 0; i < 2; ++i) {
    pdf[i] = dir / ("iwork-pages-" + std::to_string(sizes[i]) + ".pdf");
    if (!fs::exists(pdf[i]) && !WriteCorpusPagesPdf(sizes[i], pdf[i]) &&
        !brisktest::WriteManyPagesPdf(sizes[i], pdf[i]))
      return false;
  }
  const struct {
    const char* name;
    int destType;
    int layout;
  } kinds[] = {{"pages", kDestPages, 2},
               {"pages-flow", kDestPages, 1},
               {"numbers", kDestNumbers, 1},
               {"numbers-1", kDestNumbers, 2}};
  std::printf("\n%-11s %-10s %9s %9s  %s\n", "pages", "kind", "seconds", "peak MB", "end");
  std::fflush(stdout);
  for (const auto& k : kinds) {
    double peak[2] = {0, 0};
    for (int run = 0; run < runs; ++run) {
      for (int i = 0; i < 2; ++i) {
        const benchsupport::ChildResult r = benchsupport::RunChild(
            {self, "--iwork", std::to_string(k.destType), std::to_string(k.layout), pdf[i].string()}, true);
        const std::string end = r.status == 0 ? r.out : std::string("the process died");
        std::printf("%-11d %-10s %9.2f %9.1f  %s\n", sizes[i], k.name, r.seconds, r.peakMb, end.c_str());
        std::fflush(stdout);
        peak[i] = std::max(peak[i], r.peakMb);
      }
    }
    std::printf("%-11s %-10s peak ratio 1000/250 = %.2f (%s)\n", "iwork", k.name, peak[0] > 0 ? peak[1] / peak[0] : 0.0,
                peak[0] > 0 && peak[1] <= 1.2 * peak[0] ? "within 1.2" : "ABOVE 1.2");
    std::fflush(stdout);
  }
  return true;
}

}  // namespace iworkpages

namespace fs = std::filesystem;

namespace {

struct Kind {
  const char* name;
  int destType;
};
// Page images in GIF are the dearest to encode: they go by a code of their own.
constexpr int kGifImages = 100;
constexpr Kind kKinds[] = {{"docx", kDestDocx},   {"pptx", kDestPptx},       {"xlsx", kDestXlsx},
                           {"epub", kDestEpub},   {"png", kDestImages},      {"gif", kGifImages},
                           {"doc", kDestDoc},     {"pages", kDestPages},     {"numbers", kDestNumbers},
                           {"key", kDestKeynote}};

// ---- The mark pile ---------------------------------------------------------------------------------

namespace markpile {

// 20 pages of one letter with 8,000 vowel marks each (tests/support/HostilePdfs.h, WriteMarkPilePdf),
// a file of a few KB, through every kind that reads text.
bool PrintCases(const std::string& self, const std::string& dir) {
  const fs::path pdf = fs::path(dir) / "MarkPile.pdf";
  if (!brisktest::WriteMarkPilePdf(20, 8000, pdf)) return false;
  std::printf("%-11s (20 pages of 8,000 marks on one letter, %ju bytes)\n", "MarkPile",
              static_cast<uintmax_t>(fs::file_size(pdf)));
  for (const Kind& k : kKinds) {
    if (k.destType == kDestImages || k.destType == kGifImages) continue;
    const benchsupport::ChildResult r = benchsupport::RunChild({self, "--one", std::to_string(k.destType), pdf.string()}, true);
    const std::string end = r.status == 0 ? r.out : std::string("the process died");
    std::printf("%-11s %-6s %9.2f %9.1f  %s\n", "MarkPile", k.name, r.seconds, r.peakMb, end.c_str());
    std::fflush(stdout);
  }
  return true;
}

}  // namespace markpile

// ---- The cancel case ------------------------------------------------------------------------------

namespace cancelcase {

struct CFirstProgress : IToolWorkerDelegate {
  std::vector<PDFFileInfo*> files;
  std::atomic<bool> started{false};
  std::vector<PDFFileInfo*> getFileList() override { return files; }
  void updateProgress(const CProgressMessage& m) override {
    if (m.m_nValue == kProgressFileStarted) started = true;
  }
};

size_t EntriesBelow(const fs::path& folder) {
  size_t n = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

// The end of a single-output job: whether it sent 101 (written) or kProgressToolFailed.
struct CEndSeen : IToolWorkerDelegate {
  std::atomic<int> end{0};
  void updateProgress(const CProgressMessage& m) override {
    if (m.m_nValue == kProgressJobEnded || m.m_nValue == kProgressToolFailed) end = m.m_nValue;
  }
};

// Combine (four copies of the file) and rearrange (its pages in reverse), each stopped as soon as
// its output's temporary appears in the output folder, i.e. once the writing has begun. Same
// columns as the per-item tools; STATE is the job's failure reason, or "done" / "failed" by the
// end message it sent.
bool RunSingleOutput(const fs::path& pdf, const fs::path& dir) {
  bool ok = true;
  const int pages = CountPdfPages(pdf.string(), std::string());
  for (const char* tool : {"combine", "rearrange"}) {
    const std::string name = tool;
    const fs::path out = dir / name;
    std::error_code ec;
    fs::create_directories(out, ec);
    std::unique_ptr<CSingleOutputToolWorker> worker;
    if (name == "combine") {
      auto w = std::make_unique<CombinePDFImp>();
      w->setFiles({pdf.string(), pdf.string(), pdf.string(), pdf.string()});
      w->setOutputFilePath((out / "Merged File.pdf").string());
      worker = std::move(w);
    } else {
      auto w = std::make_unique<RearrangePDFImp>();
      std::vector<CRearrangePage> list;
      for (int p = pages; p >= 1; --p) list.push_back({p, 90});
      w->setPages(list);
      w->setSourceFilePath(pdf.string());
      w->setOutputFilePath(RearrangeOutputPath(out.string(), pdf.string()));
      worker = std::move(w);
    }
    CEndSeen delegate;
    worker->setDelegateObj(&delegate);
    const auto begun = std::chrono::steady_clock::now();
    worker->start();
    while (EntriesBelow(out) == 0 && worker->isStarted()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    worker->stop();
    worker->wait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double before = std::chrono::duration<double>(t0 - begun).count();
    const size_t left = EntriesBelow(out);
    std::string state = !worker->failReason().empty() ? worker->failReason()
                        : delegate.end == kProgressJobEnded ? "done"
                        : delegate.end == kProgressToolFailed ? "failed"
                                                              : "no end";
    ok = ok && seconds <= 1.0 && left == 0 && state == kCancelledReason && delegate.end == 0;
    std::printf("%-9s %7.3f %5zu %s (stopped %.2f s after the start)\n", tool, seconds, left, state.c_str(), before);
    std::fflush(stdout);
  }
  return ok;
}

// The converter stopped while it writes its output package: a document of `pages` pages (an image
// of its own on every page) through Word, PowerPoint, EPUB, Pages and Keynote, each stopped as soon
// as the package's temporary appears in the output folder (every page is converted by then and the
// package is being written). Same columns as the tools; STATE is the file's end (cancelled, done,
// failed with its reason).
bool RunConverter(int pages, const fs::path& dir) {
  const fs::path pdf = dir / "converter.pdf";
  if (!brisktest::WriteImagePagesPdf(pages, pdf)) return false;
  std::printf("# converter: %d pages, stopped once its package is being written\n", pages);
  std::fflush(stdout);
  bool ok = true;
  const struct {
    const char* name;
    int destType;
  } kinds[] = {{"docx", kDestDocx}, {"pptx", kDestPptx}, {"epub", kDestEpub}, {"pages", kDestPages}, {"key", kDestKeynote}};
  for (const auto& kind : kinds) {
    const fs::path out = dir / kind.name;
    std::error_code ec;
    fs::create_directories(out, ec);
    SetOutputDirectory(out.string());
    PDFFileInfo rec;
    rec.setFilePathName(pdf.string());
    rec.setIndex(1);
    rec.setDestType(kind.destType);
    rec.setPageCount(pages);
    benchsupport::CBenchDelegate delegate;
    delegate.m_files.push_back(&rec);
    CTaskQueue queue;  // progress is not needed: it is dropped with the queue
    auto job = std::make_unique<PDFConverterImp>();
    job->setDelegateObj(&delegate);
    job->setMainThreadPoster(&queue);
    const auto begun = std::chrono::steady_clock::now();
    job->start();
    while (EntriesBelow(out) == 0 && job->isStarted()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    job->stop();
    while (job->isStarted()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double before = std::chrono::duration<double>(t0 - begun).count();
    job.reset();
    const size_t left = EntriesBelow(out);
    const std::string state = rec.stateIndex() == kStateDone ? "done"
                              : rec.failReason() == kCancelledReason ? "cancelled"
                                                                     : "failed (" + rec.failReason() + ")";
    ok = ok && seconds <= 1.0 && left == 0 && state == "cancelled";
    std::printf("%-9s %7.3f %5zu %s (stopped %.2f s after the start)\n", kind.name, seconds, left, state.c_str(), before);
    std::fflush(stdout);
  }
  return ok;
}

int Run(int pages) {
  char dir[] = "/tmp/hostile_cancel_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const fs::path pdf = fs::path(dir) / "images.pdf", locked = fs::path(dir) / "locked.pdf";
  const std::string password = "secret";
  if (!brisktest::WriteImagePagesPdf(pages, pdf) || !brisktest::WriteImagePagesPdf(pages, locked, password)) return 1;
  std::error_code ec;
  std::printf("# %d pages, %.1f MB (encrypted copy %.1f MB); stopped at the first progress\n", pages,
              static_cast<double>(fs::file_size(pdf, ec)) / 1e6, static_cast<double>(fs::file_size(locked, ec)) / 1e6);
  std::printf("%-9s %7s %5s %s\n", "TOOL", "SECONDS", "LEFT", "STATE");
  std::fflush(stdout);
  bool ok = true;
  for (const char* tool : {"rotate", "encrypt", "unlock", "split", "extract", "compress"}) {
    const std::string name = tool;
    std::unique_ptr<CFileToolWorker> worker;
    if (name == "rotate") {
      worker = std::make_unique<RotatePDFImp>();
    } else if (name == "encrypt") {
      auto w = std::make_unique<EncryptPDFImp>();
      w->setUserPassword("open");
      worker = std::move(w);
    } else if (name == "unlock") {
      worker = std::make_unique<UnlockPDFImp>();
    } else if (name == "split") {
      auto w = std::make_unique<SplitPDFImp>();
      w->setSplitMethod(kSplitEveryPage);
      worker = std::move(w);
    } else if (name == "extract") {
      worker = std::make_unique<ExtractImagesImp>();
    } else {
      auto w = std::make_unique<CompressPDFImp>();
      w->setImageQuality(60);
      w->setDpi(96);
      worker = std::move(w);
    }
    const fs::path out = fs::path(dir) / name;
    fs::create_directories(out, ec);
    PDFFileInfo rec;
    rec.setIndex(1);
    rec.setFilePathName((name == "unlock" ? locked : pdf).string());
    if (name == "unlock") {
      rec.setEncrypted(true);
      rec.setUserPassword(password);
    }
    CFirstProgress delegate;
    delegate.files.push_back(&rec);
    worker->setDelegateObj(&delegate);
    worker->setOutputFolder(out.string());
    worker->start();
    while (!delegate.started && worker->isStarted()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    worker->stop();
    worker->wait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const size_t left = EntriesBelow(out);
    std::string state = rec.stateIndex() == kStateDone ? "done"
                        : rec.failReason() == kCancelledReason ? "cancelled"
                                                               : "failed (" + rec.failReason() + ")";
    ok = ok && seconds <= 1.0 && left == 0 && state == "cancelled";
    std::printf("%-9s %7.3f %5zu %s\n", tool, seconds, left, state.c_str());
    std::fflush(stdout);
  }
  ok = RunSingleOutput(pdf, fs::path(dir)) && ok;
  ok = RunConverter(std::max(1, std::min(pages, 800)), fs::path(dir)) && ok;
  fs::remove_all(dir, ec);
  return ok ? 0 : 1;
}

}  // namespace cancelcase

// ---- The JPEG 2000 case ---------------------------------------------------------------------------

namespace jpxcase {

// Compress or extract images over one file in this process; prints its end.
int RunTool(const std::string& tool, const std::string& path) {
  char dir[] = "/tmp/brisk_jpx_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string end;
  if (tool == "compress") {
    PDFFileInfo rec;
    rec.setFilePathName(path);
    rec.setIndex(1);
    gifcases::CGifDelegate delegate;
    delegate.files.push_back(&rec);
    CompressPDFImp w;
    w.setImageQuality(60);
    w.setDpi(96);
    w.setDelegateObj(&delegate);
    w.setOutputFolder(dir);
    gifcases::RunToEnd(w);
    end = rec.stateIndex() == kStateDone ? "done" : "failed: " + rec.failReason();
  } else {
    const std::string folder = std::string(dir) + "/";
    end = ExtractImages(std::wstring(path.begin(), path.end()), std::wstring(folder.begin(), folder.end()), "")
              ? "done"
              : "failed: " + BriskPDFLastError();
  }
  std::printf("%s", end.c_str());
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

// Prints each output kind, compress and extract over each case, every process limited to 4 GB of
// address space; false when one took more than 60 s or 1 GB, or its process died.
bool PrintCases(const std::string& self, const std::string& dir) {
  using brisktest::EHostile;
  const struct {
    const char* name;
    EHostile kind;  // JpxManyComponents: beside an ordinary image (WriteRefusedJpxBesideImagePdf)
  } cases[] = {{"JpxComps", EHostile::JpxManyComponents},
               {"JpxLongBox", EHostile::JpxAfterLongBox},
               {"JpxAnnot", EHostile::JpxInAnnotation},
               {"JpxWidget", EHostile::JpxInWidgetStates}};
  constexpr size_t kAddressSpaceMb = 4096;
  bool ok = true;
  for (const auto& c : cases) {
    const fs::path pdf = fs::path(dir) / (std::string(c.name) + ".pdf");
    if (!(c.kind == EHostile::JpxManyComponents ? brisktest::WriteRefusedJpxBesideImagePdf(pdf)
                                                 : brisktest::WriteHostilePdf(c.kind, pdf)))
      return false;
    auto print = [&](const std::string& what, const benchsupport::ChildResult& r) {
      const std::string end = r.status == 0 ? r.out : std::string("the process died");
      const bool within = r.status == 0 && r.seconds < 60 && r.peakMb < 1024;
      ok = ok && within;
      std::printf("%-11s %-12s %9.2f %9.1f  %s%s\n", c.name, what.c_str(), r.seconds, r.peakMb, end.c_str(),
                  within ? "" : "  (BEYOND 60 s / 1 GB)");
      std::fflush(stdout);
    };
    for (const Kind& k : kKinds)
      print(k.name,
            benchsupport::RunChild({self, "--one", std::to_string(k.destType), pdf.string()}, true, kAddressSpaceMb));
    for (const char* tool : {"compress", "extract"})
      print(tool, benchsupport::RunChild({self, "--jpx-tool", tool, pdf.string()}, true, kAddressSpaceMb));
  }
  return ok;
}

}  // namespace jpxcase

// ---- JP2 box chains -------------------------------------------------------------------------------

namespace jp2boxes {

namespace fs = std::filesystem;

// The folder of gen_jp2_boxes.py's files (--jp2-boxes DIR), when given.
std::string g_generated;

// Converts one file to Word, kept in `folder`, and prints its end and whether the document holds
// the line drawn after the picture.
int ConvertKeep(const std::string& path, const std::string& folder) {
  const benchsupport::JobResult r = benchsupport::ConvertWithJob(path, kDestDocx, 0, 0, 0, folder);
  std::string after = "no output";
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() != ".docx") continue;
    const fs::path xmlPath = fs::path(folder) / "document.xml";
    if (std::system(("unzip -p '" + e.path().string() + "' word/document.xml > '" + xmlPath.string() + "'").c_str()) != 0)
      continue;
    std::ifstream in(xmlPath, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;  // the document's text, its runs joined, each run of white space one blank
    bool inTag = false;
    for (char c : xml) {
      if (c == '<' || c == '>') {
        inTag = c == '<';
      } else if (!inTag) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank) text += c;
        else if (!text.empty() && text.back() != ' ') text += ' ';
      }
    }
    after = text.find("after the damage") != std::string::npos ? "text after kept" : "TEXT AFTER LOST";
  }
  std::printf("%s, %s", r.state == kStateDone ? "done" : ("failed: " + r.reason).c_str(), after.c_str());
  return 0;
}

// Every output kind over each case, every process limited to 4 GB of address space: the crafted
// cases of tests/support (JP2 box chains on the page, as a soft mask, inline and in a stamp) and
// the PDFs of the generator's folder when given; false when one took more than 60 s or 1 GB, or its
// process died.
bool PrintCases(const std::string& self, const std::string& dir) {
  using brisktest::EJp2Place;
  std::vector<fs::path> pdfs;
  const std::pair<EJp2Place, const char*> places[] = {
      {EJp2Place::Page, "page"}, {EJp2Place::SoftMask, "smask"}, {EJp2Place::Inline, "inline"}, {EJp2Place::Stamp, "stamp"}};
  for (const brisktest::Jp2BoxesCase& c : brisktest::Jp2BoxesCases())
    for (const auto& [place, name] : places) {
      pdfs.push_back(fs::path(dir) / (std::string(c.name) + "-" + name + ".pdf"));
      if (!brisktest::WriteJp2BoxesPdf(c.kind, place, pdfs.back())) return false;
    }
  if (!g_generated.empty()) {
    std::vector<fs::path> generated;
    for (const auto& e : fs::directory_iterator(g_generated))
      if (e.path().extension() == ".pdf") generated.push_back(e.path());
    std::sort(generated.begin(), generated.end());
    pdfs.insert(pdfs.end(), generated.begin(), generated.end());
  }
  constexpr size_t kAddressSpaceMb = 4096;
  bool ok = true;
  for (const fs::path& pdf : pdfs) {
    const std::string name = pdf.stem().string();
    auto print = [&](const std::string& what, const benchsupport::ChildResult& r) {
      const std::string end = r.status == 0 ? r.out : std::string("the process died");
      const bool within = r.status == 0 && r.seconds < 60 && r.peakMb < 1024;
      ok = ok && within;
      std::printf("%-34s %-8s %9.2f %9.1f  %s%s\n", name.c_str(), what.c_str(), r.seconds, r.peakMb, end.c_str(),
                  within ? "" : "  (BEYOND 60 s / 1 GB)");
      std::fflush(stdout);
    };
    for (const Kind& k : kKinds) {
      if (k.destType == kDestDocx) {
        const std::string keep = dir + "/docx-" + name;
        fs::create_directories(keep);
        print(k.name, benchsupport::RunChild({self, "--jp2-keep", pdf.string(), keep}, true, kAddressSpaceMb));
        continue;
      }
      print(k.name,
            benchsupport::RunChild({self, "--one", std::to_string(k.destType), pdf.string()}, true, kAddressSpaceMb));
    }
  }
  return ok;
}

}  // namespace jp2boxes

// ---- Store cases ----------------------------------------------------------------------------------

namespace storepages {

namespace fs = std::filesystem;

// `pages` pages, each with a 400 x 400 grey image (run-length coded, 480 KB decoded), a font object
// and 30 lines of text of its own; false when it cannot be written.
bool WriteOwnResourcesPdf(int pages, const fs::path& out) {
  // Catalog 1, pages 2, then page k at 3 + 4k, its content, image and font after it.
  std::vector<std::string> objs(2 + 4 * static_cast<size_t>(pages));
  objs[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  std::string kids;
  for (int k = 0; k < pages; ++k) {
    const int page = 3 + 4 * k;
    kids += std::to_string(page) + " 0 R ";
    std::string content = "q 400 0 0 400 106 300 cm /Im Do Q BT /F1 10 Tf 12 TL 72 280 Td\n";
    for (int i = 0; i < 20; ++i)
      content += "(Page " + std::to_string(k + 1) + " line " + std::to_string(i + 1) + " of its own text) '\n";
    content += "ET";
    // Every row one grey level, the levels shifted from page to page: runs of 128 equal bytes.
    std::string image;
    for (int row = 0; row < 400; ++row) {
      const char level = static_cast<char>((row + 7 * k) % 256);
      for (int left = 1200; left > 0; left -= 128) {
        const int run = std::min(left, 128);
        image += static_cast<char>(257 - run);
        image += level;
      }
    }
    image += static_cast<char>(128);
    auto stream = [](const std::string& dict, const std::string& data) {
      return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    objs[page - 1] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                     std::to_string(page + 3) + " 0 R >> /XObject << /Im " + std::to_string(page + 2) +
                     " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>";
    objs[page] = stream("", content);
    objs[page + 1] = stream("/Type /XObject /Subtype /Image /Width 400 /Height 400 /BitsPerComponent 8 "
                            "/ColorSpace /DeviceRGB /Filter /RunLengthDecode",
                            image);
    objs[page + 2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return brisktest::WriteBytes(out, brisktest::AssemblePdf(objs));
}

bool WriteDistinctPagesPdf(int pages, const fs::path& out) {
  return iworkpages::WriteCorpusPagesPdf(pages, out, true) || WriteOwnResourcesPdf(pages, out);
}

// Prints the rows and ratios of the store cases for the kinds named (all when none), converting
// with `program`'s --one. The documents are written by child processes of `self`: a child's peak
// counts its parent's memory at the fork, which must stay small.
bool PrintCases(const std::string& self, const std::string& program, const fs::path& dir,
                const std::vector<std::string>& names) {
  const int sizes[] = {250, 1000, 2000};
  fs::path pdf[3];
  for (int i = 0; i < 3; ++i) {
    pdf[i] = dir / ("distinct-pages-" + std::to_string(sizes[i]) + ".pdf");
    if (benchsupport::RunChild({self, "--distinct-pages", std::to_string(sizes[i]), pdf[i].string()}, true).status != 0)
      return false;
  }
  std::printf("\n%-11s %-8s %9s %9s  %s\n", "pages", "kind", "seconds", "peak MB", "end");
  std::fflush(stdout);
  for (const Kind& kind : kKinds) {
    if (!names.empty() && std::find(names.begin(), names.end(), kind.name) == names.end()) continue;
    double peak[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      const benchsupport::ChildResult r =
          benchsupport::RunChild({program, "--one", std::to_string(kind.destType), pdf[i].string()}, true);
      const std::string end = r.status == 0 ? r.out : std::string("the process died");
      std::printf("%-11d %-8s %9.2f %9.1f  %s\n", sizes[i], kind.name, r.seconds, r.peakMb, end.c_str());
      std::fflush(stdout);
      peak[i] = r.peakMb;
    }
    std::printf("%-11s %-8s peak ratios 1000/250 = %.2f, 2000/250 = %.2f\n", "store", kind.name,
                peak[0] > 0 ? peak[1] / peak[0] : 0.0, peak[0] > 0 ? peak[2] / peak[0] : 0.0);
    std::fflush(stdout);
  }
  return true;
}

}  // namespace storepages

// ---- Compress cases -------------------------------------------------------------------------------

namespace compresspages {

namespace fs = std::filesystem;

// `pages` pages each with its own page object, resources, content stream, font, graphics state and
// procedure set, all but the page objects equal from page to page; false when it cannot be written.
bool WriteEqualObjectsPdf(int pages, const fs::path& out) {
  const std::string content = "/G0 gs BT /F1 24 Tf 72 700 Td (Equal page text) Tj ET";
  // Catalog 1, pages 2, then six objects a page from 3.
  std::vector<std::string> objs(2 + 6 * static_cast<size_t>(pages));
  objs[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  std::string kids;
  for (int k = 0; k < pages; ++k) {
    const int base = 3 + 6 * k;
    auto ref = [&](int i) { return std::to_string(base + i) + " 0 R"; };
    kids += ref(0) + " ";
    objs[base - 1] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + ref(1) + " /Contents " +
                     ref(2) + " >>";
    objs[base] = "<< /Font << /F1 " + ref(3) + " >> /ExtGState << /G0 " + ref(4) + " >> /ProcSet " + ref(5) + " >>";
    objs[base + 1] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    objs[base + 2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    objs[base + 3] = "<< /Type /ExtGState /CA 1 /ca 1 >>";
    objs[base + 4] = "[/PDF /Text]";
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return brisktest::WriteBytes(out, brisktest::AssemblePdf(objs));
}

// Prints each case's row; false when one went beyond 400 MB or its process died. The documents are
// written by child processes of `self` (a child's peak counts its parent's memory at the fork).
bool PrintCases(const std::string& self, const std::string& program, const fs::path& dir) {
  bool ok = true;
  std::printf("\n%-11s %-8s %9s %9s  %s\n", "pages", "tool", "seconds", "peak MB", "end");
  std::fflush(stdout);
  for (const int pages : {10000, 20000}) {
    const fs::path pdf = dir / ("equal-objects-" + std::to_string(pages) + ".pdf");
    if (benchsupport::RunChild({self, "--equal-objects", std::to_string(pages), pdf.string()}, true).status != 0)
      return false;
    const benchsupport::ChildResult r = benchsupport::RunChild({program, "--jpx-tool", "compress", pdf.string()}, true);
    const std::string end = r.status == 0 ? r.out : std::string("the process died");
    const bool within = r.status == 0 && r.peakMb < 400;
    ok = ok && within;
    std::printf("%-11d %-8s %9.2f %9.1f  %s%s\n", pages, "compress", r.seconds, r.peakMb, end.c_str(),
                within ? "" : "  (BEYOND 400 MB)");
    std::fflush(stdout);
    fs::remove(pdf);
  }
  return ok;
}

}  // namespace compresspages

// ---- Huge pages and fonts without widths ----------------------------------------------------------

namespace hugecases {

// Prints one glyph whose /ActualText is 40 and 80 million characters long through every output
// kind; false when one took more than 60 s or 1 GB, or its process died.
bool PrintActualTextCases(const std::string& self, const std::string& dir) {
  bool ok = true;
  for (size_t millions : {40, 80}) {
    const std::string name = "ActualText" + std::to_string(millions) + "M";
    const fs::path pdf = fs::path(dir) / (name + ".pdf");
    if (!brisktest::WriteLongActualTextPdf(millions * 1000000, pdf)) return false;
    for (const Kind& k : kKinds) {
      const benchsupport::ChildResult r =
          benchsupport::RunChild({self, "--one", std::to_string(k.destType), pdf.string()}, true);
      const std::string end = r.status == 0 ? r.out : std::string("the process died");
      const bool within = r.status == 0 && r.seconds < 60 && r.peakMb < 1024;
      ok = ok && within;
      std::printf("%-24s %-7s %9.2f %9.1f  %s%s\n", name.c_str(), k.name, r.seconds, r.peakMb, end.c_str(),
                  within ? "" : "  (BEYOND 60 s / 1 GB)");
      std::fflush(stdout);
    }
  }
  return ok;
}

// Prints every huge page (tests/support/HostilePdfs.h, HugePageCases) and every font without widths
// (FontWidthsCases) through every output kind; false when one took more than 60 s or 1 GB, or its
// process died.
bool PrintCases(const std::string& self, const std::string& dir) {
  bool ok = true;
  auto run = [&](const char* name, const fs::path& pdf) {
    for (const Kind& k : kKinds) {
      const benchsupport::ChildResult r =
          benchsupport::RunChild({self, "--one", std::to_string(k.destType), pdf.string()}, true);
      const std::string end = r.status == 0 ? r.out : std::string("the process died");
      const bool within = r.status == 0 && r.seconds < 60 && r.peakMb < 1024;
      ok = ok && within;
      std::printf("%-24s %-7s %9.2f %9.1f  %s%s\n", name, k.name, r.seconds, r.peakMb, end.c_str(),
                  within ? "" : "  (BEYOND 60 s / 1 GB)");
      std::fflush(stdout);
    }
  };
  for (const brisktest::HugePageCase& c : brisktest::HugePageCases()) {
    const fs::path pdf = fs::path(dir) / (std::string(c.name) + ".pdf");
    if (!brisktest::WriteHugePagePdf(c, pdf)) return false;
    run(c.name, pdf);
  }
  for (const brisktest::FontWidthsCase& c : brisktest::FontWidthsCases()) {
    const fs::path pdf = fs::path(dir) / (std::string(c.name) + ".pdf");
    if (!brisktest::WriteFontWidthsPdf(c, pdf)) return false;
    run(c.name, pdf);
  }
  return PrintActualTextCases(self, dir) && ok;
}

}  // namespace hugecases

// ---- Page-tree cases -------------------------------------------------------------------------------

namespace treecases {

// The pages of the PDFs a tool wrote into `dir` (all levels), as qpdf counts them; -1 when one
// cannot be read.
int PagesWritten(const fs::path& dir) {
  int pages = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() != ".pdf") continue;
    FILE* p = popen(("qpdf --show-npages '" + e.path().string() + "' 2>/dev/null").c_str(), "r");
    int n = -1;
    if (p && std::fscanf(p, "%d", &n) != 1) n = -1;
    if (p) pclose(p);
    if (n < 0) return -1;
    pages += n;
  }
  return pages;
}

// Rotate, split (every page) or compress over one file in this process; prints its end and the
// pages written.
int RunTool(const std::string& tool, const std::string& path) {
  char dir[] = "/tmp/brisk_tree_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  PDFFileInfo rec;
  rec.setFilePathName(path);
  rec.setIndex(1);
  gifcases::CGifDelegate delegate;
  delegate.files.push_back(&rec);
  std::unique_ptr<CFileToolWorker> worker;
  if (tool == "rotate") {
    worker = std::make_unique<RotatePDFImp>();
  } else if (tool == "split") {
    auto split = std::make_unique<SplitPDFImp>();
    split->setSplitMethod(kSplitEveryPage);
    worker = std::move(split);
  } else {
    auto compress = std::make_unique<CompressPDFImp>();
    compress->setImageQuality(60);
    compress->setDpi(96);
    worker = std::move(compress);
  }
  worker->setDelegateObj(&delegate);
  worker->setOutputFolder(dir);
  gifcases::RunToEnd(*worker);
  if (rec.stateIndex() == kStateDone)
    std::printf("done, %d pages", PagesWritten(dir));
  else
    std::printf("failed: %s", rec.failReason().c_str());
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

int Run() {
  char dir[] = "/tmp/hostile_trees_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  auto print = [](const char* name, const char* what, const benchsupport::ChildResult& r) {
    const std::string end = r.status == 0 ? r.out : std::string("the process died");
    std::printf("%-18s %-9s %9.2f %9.2f %9.1f  %s\n", name, what, r.seconds, r.cpuSeconds, r.peakMb, end.c_str());
    std::fflush(stdout);
  };
  auto run = [&](const char* name, const char* what, const std::vector<std::string>& args) {
    const benchsupport::ChildResult r = benchsupport::RunChild(args, true);
    print(name, what, r);
    return r;
  };
  std::printf("%-18s %-9s %9s %9s %9s  %s\n", "tree", "tool", "seconds", "CPU s", "peak MB", "end");
  const brisktest::TreeShape flat{"flat_100000", 0, 1, 100000, 0};
  const brisktest::TreeShape fan{"fan_100000", 0, 1, 100000, 1000};
  fs::path pdfs[2];
  for (int i = 0; i < 2; ++i) {
    const brisktest::TreeShape& shape = i == 0 ? flat : fan;
    pdfs[i] = fs::path(dir) / (std::string(shape.name) + ".pdf");
    if (!brisktest::WriteTreeShapePdf(shape, pdfs[i])) return 1;
  }
  // The two trees go through each tool side by side, so that whatever else the machine runs
  // meanwhile weighs on both alike.
  auto args = [&](int tree, int tool) {
    return tool == 0 ? std::vector<std::string>{self, "--tree-tool", "rotate", pdfs[tree].string()}
                     : std::vector<std::string>{self, "--one", std::to_string(kDestDocx), pdfs[tree].string()};
  };
  benchsupport::ChildResult runs[2][2];
  for (int tool = 0; tool < 2; ++tool) {
    std::thread other([&] { runs[1][tool] = benchsupport::RunChild(args(1, tool), true); });
    runs[0][tool] = benchsupport::RunChild(args(0, tool), true);
    other.join();
    for (int i = 0; i < 2; ++i) print(i == 0 ? flat.name : fan.name, tool == 0 ? "rotate" : "word", runs[i][tool]);
  }
  const double rotateRatio = runs[0][0].seconds / runs[1][0].seconds, wordRatio = runs[0][1].seconds / runs[1][1].seconds;
  const double rotateCpu = runs[0][0].cpuSeconds / runs[1][0].cpuSeconds,
               wordCpu = runs[0][1].cpuSeconds / runs[1][1].cpuSeconds;
  std::printf("flat / balanced, wall: rotate %.2f, word %.2f; processor: rotate %.2f, word %.2f (within 1.5)\n\n",
              rotateRatio, wordRatio, rotateCpu, wordCpu);
  for (const brisktest::TreeShape& shape :
       {brisktest::TreeShape{"deep_1000", 1000, 1}, brisktest::TreeShape{"deep_100000_sparse", 100000, 10000}}) {
    const fs::path pdf = fs::path(dir) / (std::string(shape.name) + ".pdf");
    if (!brisktest::WriteTreeShapePdf(shape, pdf)) return 1;
    run(shape.name, "word", {self, "--one", std::to_string(kDestDocx), pdf.string()});
    for (const char* tool : {"split", "compress"}) run(shape.name, tool, {self, "--tree-tool", tool, pdf.string()});
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rotateCpu <= 1.5 && wordCpu <= 1.5 ? 0 : 1;
}

}  // namespace treecases

int ConvertOne(int destType, const std::string& path, int detectMethod = 0) {
  const bool gif = destType == kGifImages;
  const benchsupport::JobResult r =
      benchsupport::ConvertWithJob(path, gif ? kDestImages : destType, detectMethod, gif ? kImageGif : 0);
  std::printf("%s", r.state == kStateDone ? "done" : ("failed: " + r.reason).c_str());
  return 0;
}

// Runs one group of cases (self, folder) in a new temporary folder under a table header whose second
// column is `column`; 0 when every case kept its bounds.
int RunInTempDir(const char* pattern, const char* column, bool (*cases)(const std::string&, const std::string&)) {
  std::string dir = pattern;
  if (!mkdtemp(dir.data())) return 1;
  std::printf("%-11s %-12s %9s %9s  %s\n", "case", column, "seconds", "peak MB", "end");
  const bool ok = cases(fs::read_symlink("/proc/self/exe").string(), dir);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--one") return ConvertOne(std::atoi(argv[2]), argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--gif") return gifcases::RunTool(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--tree-tool") return treecases::RunTool(argv[2], argv[3]);
  if (argc == 2 && std::string(argv[1]) == "--trees") return treecases::Run();
  if (argc == 2 && std::string(argv[1]) == "--gifs") return RunInTempDir("/tmp/hostile_gifs_XXXXXX", "tool", gifcases::PrintCases);
  if (argc == 4 && std::string(argv[1]) == "--jpx-tool") return jpxcase::RunTool(argv[2], argv[3]);
  if ((argc == 2 || argc == 3) && std::string(argv[1]) == "--cancel")
    return cancelcase::Run(argc == 3 ? std::max(1, std::atoi(argv[2])) : 4600);
  if (argc == 4 && std::string(argv[1]) == "--jp2-keep") return jp2boxes::ConvertKeep(argv[2], argv[3]);
  if ((argc == 2 || argc == 3) && std::string(argv[1]) == "--jp2-boxes") {
    if (argc == 3) jp2boxes::g_generated = argv[2];
    return RunInTempDir("/tmp/hostile_jp2_XXXXXX", "kind", jp2boxes::PrintCases);
  }
  if (argc == 2 && std::string(argv[1]) == "--jpx") return RunInTempDir("/tmp/hostile_jpx_XXXXXX", "kind", jpxcase::PrintCases);
  if (argc == 2 && std::string(argv[1]) == "--marks") return RunInTempDir("/tmp/hostile_marks_XXXXXX", "kind", markpile::PrintCases);
  if (argc == 2 && std::string(argv[1]) == "--huge") return RunInTempDir("/tmp/hostile_huge_XXXXXX", "kind", hugecases::PrintCases);
  if (argc == 2 && std::string(argv[1]) == "--actual-text")
    return RunInTempDir("/tmp/hostile_actual_XXXXXX", "kind", hugecases::PrintActualTextCases);
  if (argc == 4 && std::string(argv[1]) == "--xlsx") return ConvertOne(kDestXlsx, argv[3], std::atoi(argv[2]));
  if (argc == 3 && std::string(argv[1]) == "--area-file") return areafilecase::LoadOne(argv[2]);
  if ((argc == 5 || argc == 6) && std::string(argv[1]) == "--iwork")
    return iworkpages::ConvertOne(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argc == 6 ? argv[5] : "");
  if (argc == 4 && std::string(argv[1]) == "--equal-objects")
    return compresspages::WriteEqualObjectsPdf(std::atoi(argv[2]), argv[3]) ? 0 : 1;
  if ((argc == 2 || argc == 4) && std::string(argv[1]) == "--compress-pages") {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string program = argc == 4 && std::string(argv[2]) == "--with" ? argv[3] : self;
    char compressDir[] = "/tmp/hostile_compress_XXXXXX";
    if (!mkdtemp(compressDir)) return 1;
    const bool ok = compresspages::PrintCases(self, program, compressDir);
    std::error_code ec;
    fs::remove_all(compressDir, ec);
    return ok ? 0 : 1;
  }
  if (argc == 4 && std::string(argv[1]) == "--distinct-pages")
    return storepages::WriteDistinctPagesPdf(std::atoi(argv[2]), argv[3]) ? 0 : 1;
  if (argc >= 2 && std::string(argv[1]) == "--store-pages") {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string program = self;
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) {
      if (std::string(argv[i]) == "--with" && i + 1 < argc)
        program = argv[++i];
      else
        names.push_back(argv[i]);
    }
    char storeDir[] = "/tmp/hostile_store_XXXXXX";
    if (!mkdtemp(storeDir)) return 1;
    const bool ok = storepages::PrintCases(self, program, storeDir, names);
    std::error_code ec;
    fs::remove_all(storeDir, ec);
    return ok ? 0 : 1;
  }
  if (argc == 4 && std::string(argv[1]) == "--corpus-pages")
    return iworkpages::WriteCorpusPagesPdf(std::atoi(argv[2]), argv[3]) ? 0 : 1;
  if ((argc == 2 || argc == 3) && std::string(argv[1]) == "--iwork-pages") {
    char pagesDir[] = "/tmp/hostile_iwork_XXXXXX";
    if (!mkdtemp(pagesDir)) return 1;
    const bool ok = iworkpages::PrintCases(fs::read_symlink("/proc/self/exe").string(), pagesDir,
                                           argc == 3 ? std::max(1, std::atoi(argv[2])) : 1);
    std::error_code ec;
    fs::remove_all(pagesDir, ec);
    return ok ? 0 : 1;
  }
  // Write the numbered grid or the many-page document alone, to time one writer on it by hand.
  if (argc == 4 && std::string(argv[1]) == "--grid-pdf")
    return brisktest::WriteNumberedGridPdf(std::atoi(argv[2]), argv[3]) ? 0 : 1;
  if (argc == 5 && std::string(argv[1]) == "--marks-pdf")
    return brisktest::WriteMarkPilePdf(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]) ? 0 : 1;
  if (argc == 4 && std::string(argv[1]) == "--pages-pdf")
    return brisktest::WriteManyPagesPdf(std::atoi(argv[2]), argv[3]) ? 0 : 1;

  const std::string self = fs::read_symlink("/proc/self/exe").string();
  char dir[] = "/tmp/hostile_cases_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::printf("%-11s %-6s %9s %9s  %s\n", "case", "kind", "seconds", "peak MB", "end");
  for (const brisktest::HostileCase& c : brisktest::HostileCases()) {
    const fs::path pdf = fs::path(dir) / (std::string(c.name) + ".pdf");
    if (!brisktest::WriteHostilePdf(c.kind, pdf)) return 1;
    for (const Kind& k : kKinds) {
      const benchsupport::ChildResult r =
          benchsupport::RunChild({self, "--one", std::to_string(k.destType), pdf.string()}, true);
      const std::string end = r.status == 0 ? r.out : std::string("the process died");
      std::printf("%-11s %-6s %9.2f %9.1f  %s\n", c.name, k.name, r.seconds, r.peakMb, end.c_str());
      std::fflush(stdout);
    }
  }
  // A 300 x 300 ruled grid with a number in every cell: 90,000 short lines on one page.
  {
    const fs::path pdf = fs::path(dir) / "NumberedGrid.pdf";
    if (!brisktest::WriteNumberedGridPdf(300, pdf)) return 1;
    for (const Kind& k : kKinds) {
      const benchsupport::ChildResult r =
          benchsupport::RunChild({self, "--one", std::to_string(k.destType), pdf.string()}, true);
      const std::string end = r.status == 0 ? r.out : std::string("the process died");
      std::printf("%-11s %-6s %9.2f %9.1f  %s\n", "NumGrid", k.name, r.seconds, r.peakMb, end.c_str());
      std::fflush(stdout);
    }
  }
  if (!markpile::PrintCases(self, dir)) return 1;
  const bool gifsOk = gifcases::PrintCases(self, dir);
  const bool jpxOk = jpxcase::PrintCases(self, dir);
  const bool hugeOk = hugecases::PrintCases(self, dir);
  // Page images of a page of 1e8 x 1e8 points: the render is capped at its pixel limit, and the GIF
  // of that bitmap costs no more than the bitmap itself.
  {
    const fs::path pdf = fs::path(dir) / "HugePage.pdf";
    const std::string text = "BT /F1 24 Tf 72 99999900 Td (Survivor) Tj ET\n";
    const std::string bytes = brisktest::AssemblePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100000000 100000000] /Resources << /Font << /F1 4 0 R >> >> "
         "/Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream"});
    FILE* f = std::fopen(pdf.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
    std::fclose(f);
    for (const Kind& k : kKinds) {
      if (k.destType != kDestImages && k.destType != kGifImages) continue;
      const benchsupport::ChildResult r =
          benchsupport::RunChild({self, "--one", std::to_string(k.destType), pdf.string()}, true);
      const std::string end = r.status == 0 ? r.out : std::string("the process died");
      std::printf("%-11s %-6s %9.2f %9.1f  %s\n", "HugePage", k.name, r.seconds, r.peakMb, end.c_str());
      std::fflush(stdout);
    }
  }

  // Excel memory against the page count: the same pages, 250 and 1,000 of them.
  std::printf("\n%-11s %-6s %9s %9s  %s\n", "pages", "method", "seconds", "peak MB", "end");
  std::fflush(stdout);
  for (const int method : {2, 1}) {
    double peak[2] = {0, 0};
    int i = 0;
    for (const int pages : {250, 1000}) {
      const fs::path pdf = fs::path(dir) / ("pages-" + std::to_string(pages) + ".pdf");
      if (!fs::exists(pdf) && !brisktest::WriteManyPagesPdf(pages, pdf)) return 1;
      const benchsupport::ChildResult r =
          benchsupport::RunChild({self, "--xlsx", std::to_string(method), pdf.string()}, true);
      const std::string end = r.status == 0 ? r.out : std::string("the process died");
      std::printf("%-11d %-6s %9.2f %9.1f  %s\n", pages, method == 1 ? "ruled" : "data", r.seconds, r.peakMb,
                  end.c_str());
      std::fflush(stdout);
      peak[i++] = r.peakMb;
    }
    std::printf("%-11s %-6s peak ratio 1000/250 = %.2f (%s)\n", "xlsx", method == 1 ? "ruled" : "data",
                peak[0] > 0 ? peak[1] / peak[0] : 0.0, peak[0] > 0 && peak[1] <= 1.2 * peak[0] ? "within 1.2" : "ABOVE 1.2");
  }

  const bool iworkOk = iworkpages::PrintCases(self, dir, 1);

  areafilecase::Run(self, dir);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return gifsOk && iworkOk && jpxOk && hugeOk ? 0 : 1;
}
