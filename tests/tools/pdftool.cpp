// Developer tool (not installed): runs one PDF tool's worker headless over the given files.
//
//   pdftool TOOL [options] --out DIR FILE...
//
// TOOL and its options (defaults are the screens' first choices):
//   rotate       [--angle 90|180|270]                                           (90)
//   rearrange    [--order P[:R],P[:R],...]  one PDF; pages from 1, R the turn   (every page as it is)
//   encrypt      [--user-password PW] [--owner-password PW] [--no-print] [--no-copy]  (one password needed)
//   compress     [--quality 1..100] [--dpi 36..600]                             (60, 96)
//   watermark    --text TEXT | --image FILE  [--font FACE] [--size N] [--color R,G,B] [--opacity 0..1]
//                [--rotation 0|45|90|180|270|315] [--position 0..8] [--below]  (Helvetica 42, 45, 0.5, 4)
//   pagenumbers  [--font FACE] [--size N] [--position 0..5] [--range a|a-b|a-N] [--first N] [--margin N]
//                                                                                (Helvetica 12, 0, 1-N, 1, 20)
//   combine      [--name NAME]                                                   ("Merged File")
//   split        [--method odd|even|every|list] [--pages LIST]                   (even)
//   unlock
//   extract
//   images2pdf   [--name NAME] [--page-size WxH] [--margin N] [--scale 1..100] [--retain-quality]
//                [--rotation 0|90|180|270]                                        ("images-to-pdf", pages follow images)
//   imageconvert [--type jpg|jpeg|jp2|png|bmp|gif|tiff|tif] [--quality 1..100]   (jpg, 100)
// Every tool takes --password PW for locked PDFs.
//
// Output, as convertjob prints it: every progress message as "progress INDEX VALUE", every item's
// end as "state INDEX CODE PATH" (PATH empty without output) and, on standard error, a failed or
// skipped item's reason as "reason INDEX TEXT" (and what a done item left out of its page tree as
// "note INDEX TEXT"). Tools with one output (rearrange, combine, images2pdf) report it as item 1.
// Exit status 0 when every item ended done (state 6), 1 otherwise, 2 for a usage error. Like convertjob, SIGINT, SIGTERM and SIGHUP remove the temporary outputs and
// the work folder before the process ends.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/FileHelper.h"
#include "Common/WorkDir.h"
#include "job/PDFFileInfo.h"
#include "pdftools/AssemblyWorkers.h"
#include "pdftools/CompressPDFImp.h"
#include "pdftools/EncryptPDFImp.h"
#include "pdftools/ImagesToPdf.h"
#include "pdftools/PDFPageNumberImp.h"
#include "pdftools/PDFWatermarkImp.h"
#include "pdftools/PdfPageDocument.h"
#include "pdftools/RearrangePDFImp.h"
#include "pdftools/RotatePDFImp.h"
#include "shell/AppHelper.h"

namespace {

// Turns a command line into one configured worker, runs it to its end and prints what it reports.
// main sorts the arguments into options, input files and an output folder, checking option names
// against ToolOptions(), and then takes the branch of the named tool. Tools with one output per
// input go through RunPerItem, which keeps a PDFFileInfo for each file and judges success by the
// states of those records. Tools with a single output use CSingleDelegate, and ReportSingle judges
// success by the last progress value and the output on disk. Workers get their settings and
// delegate before RunToEnd, which starts them and blocks.
const char kUsage[] =
    "usage: pdftool TOOL [options] --out DIR FILE...\n"
    "TOOL: rotate rearrange encrypt compress watermark pagenumbers combine split unlock extract\n"
    "      images2pdf imageconvert (options: see the head of tests/tools/pdftool.cpp)\n";

// Hands back the exit status for a usage error, so a caller in main can print and leave in one
// statement: return Usage(...).
int Usage(const std::string& message) {
  std::fprintf(stderr, "pdftool: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// Accepts the text only if strtol consumes all of it: "12abc" stops at the a and is refused, and
// so is an empty string, where end never moves. errno is cleared first because strtol sets it on
// overflow but does not reset it. The bounds must fit an int, since the cast relies on them. On
// failure out keeps its old value.
bool ParseInt(const std::string& text, long lo, long hi, int& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseFloat(const std::string& text, double lo, double hi, double& out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // The range test is written as a negation so that it also refuses NaN: strtod accepts the text
  // "nan", and every comparison with NaN is false, so testing v < lo || v > hi would let it
  // through.
  if (errno != 0 || end == text.c_str() || *end != '\0' || !(v >= lo && v <= hi)) return false;
  out = v;
  return true;
}

// Keeps empty parts and returns at least one element, so callers may read parts[0] without a
// check. "3:90" split on ':' gives "3" and "90"; "1,,2" split on ',' gives an empty middle part,
// which ParseInt then refuses.
std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// The options as given: name -> value ("" for flags).
using Options = std::map<std::string, std::string>;

// Held by both delegates for a whole message, so the lines that belong to one message are not
// mixed with those of another.
std::mutex g_printLock;

// Per-item tools: prints messages as they come (on the job thread: no poster is set).
class CPrintingDelegate : public IToolWorkerDelegate {
 public:
  // The pointers are borrowed: RunPerItem owns the records and keeps them alive until the worker
  // has ended.
  explicit CPrintingDelegate(std::vector<PDFFileInfo*> files) : m_files(std::move(files)) {}
  std::vector<PDFFileInfo*> getFileList() override { return m_files; }
  void updateProgress(const CProgressMessage& m) override {
    std::lock_guard<std::mutex> lock(g_printLock);
    std::printf("progress %u %d\n", m.m_nItem, m.m_nValue);
    // This value marks the end of an item whatever its outcome, so the state printed comes from
    // the record and not from the message. The worker must have set the record's state, path and
    // reason before it sends this message.
    if (m.m_nValue == kProgressFileSkipped) {
      for (PDFFileInfo* f : m_files) {
        if (f->index() != m.m_nItem) continue;
        const int code = f->stateIndex();
        std::printf("state %u %d %s\n", f->index(), code, code == kStateDone ? f->destFilePathName().c_str() : "");
        // A skipped item gets a fixed text; any other state that is not done gives the record's
        // own failReason().
        if (code != kStateDone)
          std::fprintf(stderr, "reason %u %s\n", f->index(),
                       code == kStateSkipped ? "the file needs a password" : f->failReason().c_str());
        if (code == kStateDone && !f->note().empty())
          std::fprintf(stderr, "note %u %s\n", f->index(), f->note().c_str());
      }
    }
    // Standard output is usually fully buffered when it goes to a pipe or a file, so without the
    // flush a reading program would not see progress as it happens.
    std::fflush(stdout);
  }

 private:
  std::vector<PDFFileInfo*> m_files;
};

// Single-output tools: the messages and the last value.
class CSingleDelegate : public IToolWorkerDelegate {
 public:
  void updateProgress(const CProgressMessage& m) override {
    std::lock_guard<std::mutex> lock(g_printLock);
    std::printf("progress %u %d\n", m.m_nItem, m.m_nValue);
    std::fflush(stdout);
    m_last = m.m_nValue;
  }
  // Takes no lock, so call it once RunToEnd has returned.
  int last() const { return m_last; }

 private:
  // Stays -1 until the first message arrives.
  int m_last = -1;
};

// Starts the worker and waits for its end.
void RunToEnd(ToolWorker& worker) {
  // The delegate and all settings must be in place before this call. The loop then polls every 5
  // ms, and stop() is reached only after isStarted() has turned false, so it does not cut a run
  // short.
  worker.start();
  while (worker.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  worker.stop();
}

// A record for a PDF (its password state checked) or an image.
std::unique_ptr<PDFFileInfo> MakeRecord(const std::string& path, unsigned index, bool pdf, const Options& options) {
  auto rec = std::make_unique<PDFFileInfo>();
  rec->setFilePathName(path);
  rec->setIndex(index);
  rec->setStateIndex(kStateWaiting);
  if (!pdf) return rec;
  CPdfPageDocument doc;
  // This first open is a probe. Its result decides whether the record is marked encrypted or gets
  // a page count; with any other result the record stays as an image's would, and the worker
  // decides how the item ends.
  const int opened = doc.Open(path, "");
  if (opened == kPdfOpenWrongPassword) {
    rec->setEncrypted(true);
    // The password given is stored only for files that the probe found locked, so one --password
    // can serve a mix of locked and open files.
    const auto pw = options.find("--password");
    if (pw != options.end()) rec->setUserPassword(pw->second);
  } else if (opened == kPdfOpenOk) {
    rec->setPageCount(doc.PageCount());
  }
  return rec;
}

int RunPerItem(CFileToolWorker& worker, const std::vector<std::string>& inputs, const std::string& out, bool pdf,
               const Options& options) {
  // Owns the records, while list holds plain pointers to them. Each record has its own heap
  // allocation, so those pointers stay valid when this vector grows.
  std::vector<std::unique_ptr<PDFFileInfo>> records;
  std::vector<PDFFileInfo*> list;
  for (size_t i = 0; i < inputs.size(); ++i) {
    // Indexes start at 1 and follow the order of the command line. The delegate finds a record by
    // this number, so it must be unique in the list.
    records.push_back(MakeRecord(inputs[i], static_cast<unsigned>(i + 1), pdf, options));
    list.push_back(records.back().get());
  }
  CPrintingDelegate delegate(list);
  worker.setDelegateObj(&delegate);
  worker.setOutputFolder(out);
  RunToEnd(worker);
  int status = 0;
  // Read from the records after the run, so an item that never got an end message still counts:
  // one that is still waiting makes the status 1.
  for (const PDFFileInfo* r : list)
    if (r->stateIndex() != kStateDone) status = 1;
  return status;
}

// Prints the single output's end as item 1.
int ReportSingle(const CSingleDelegate& delegate, const std::string& path, const std::string& reason) {
  std::error_code ec;
  // Both conditions are needed: the job-ended value must be the very last message, and the file
  // must exist. The error_code overload makes a failed lookup count as not done where the other
  // overload would throw.
  const bool done = delegate.last() == kProgressJobEnded && std::filesystem::exists(path, ec);
  std::printf("state 1 %d %s\n", done ? kStateDone : kStateFailed, done ? path.c_str() : "");
  std::fflush(stdout);
  if (!done)
    std::fprintf(stderr, "reason 1 %s\n",
                 reason.empty() ? "the output could not be written" : reason.c_str());
  return done ? 0 : 1;
}

// The fallback applies only when the option is absent. An option given with an empty value returns
// that empty value.
std::string Opt(const Options& o, const std::string& name, const std::string& fallback = std::string()) {
  const auto it = o.find(name);
  return it == o.end() ? fallback : it->second;
}
bool Has(const Options& o, const std::string& name) { return o.count(name) != 0; }

// The options each tool takes; true for those with a value.
const std::map<std::string, std::map<std::string, bool>>& ToolOptions() {
  // main uses this table twice: its keys are the accepted tool names, and the flag tells the
  // argument loop whether to consume the next argument. --out and --password are not listed
  // because the loop handles them before looking here. A new option must be added here or main
  // refuses it.
  static const std::map<std::string, std::map<std::string, bool>> tools = {
      {"rotate", {{"--angle", true}}},
      {"rearrange", {{"--order", true}}},
      {"encrypt", {{"--user-password", true}, {"--owner-password", true}, {"--no-print", false}, {"--no-copy", false}}},
      {"compress", {{"--quality", true}, {"--dpi", true}}},
      {"watermark",
       {{"--text", true}, {"--image", true}, {"--font", true}, {"--size", true}, {"--color", true},
        {"--opacity", true}, {"--rotation", true}, {"--position", true}, {"--below", false}}},
      {"pagenumbers",
       {{"--font", true}, {"--size", true}, {"--position", true}, {"--range", true}, {"--first", true},
        {"--margin", true}}},
      {"combine", {{"--name", true}}},
      {"split", {{"--method", true}, {"--pages", true}}},
      {"unlock", {}},
      {"extract", {}},
      {"images2pdf",
       {{"--name", true}, {"--page-size", true}, {"--margin", true}, {"--scale", true}, {"--retain-quality", false},
        {"--rotation", true}}},
      {"imageconvert", {{"--type", true}, {"--quality", true}}},
  };
  return tools;
}

}  // namespace

int main(int argc, char** argv) {
  // Like the application: a signal removes the work folder (and temporary outputs) first, and the
  // work folders of runs that were killed go now.
  InstallCleanupOnSignals();
  RemoveStaleWorkDirs();

  if (argc < 2) return Usage("no tool");
  const std::string tool = argv[1];
  const auto known = ToolOptions().find(tool);
  if (known == ToolOptions().end()) return Usage("unknown tool " + tool);
  Options options;
  std::string out;
  std::vector<std::string> inputs;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Tested before the table lookup, so these two work with every tool. The following argument is
    // taken as it stands, even if it begins with "--". When one is repeated, the last value wins.
    if (a == "--out" || a == "--password") {
      if (i + 1 >= argc) return Usage(a + " needs a value");
      (a == "--out" ? out : options[a]) = argv[++i];
      continue;
    }
    // rfind with position 0 matches only at the start, so this asks whether the argument begins
    // with "--". Anything else is an input file, and files and options may be mixed freely. A file
    // whose name begins with "--" has to be given with a path, such as ./--a.pdf.
    if (a.rfind("--", 0) != 0) {
      inputs.push_back(a);
      continue;
    }
    const auto opt = known->second.find(a);
    if (opt == known->second.end()) return Usage("unknown option " + a + " for " + tool);
    if (opt->second) {
      if (i + 1 >= argc) return Usage(a + " needs a value");
      options[a] = argv[++i];
    } else {
      // Only the presence of the key matters for a flag; the branches below test it with Has.
      options[a] = "";
    }
  }
  if (out.empty()) return Usage("missing --out");
  if (inputs.empty()) return Usage("no input files");
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  // The result of create_directories is not looked at; this test decides, and it also covers a
  // folder that was there before and a path that names a plain file.
  if (!std::filesystem::is_directory(out, ec)) return Usage("cannot use the output folder " + out);
  // Made absolute before it is handed on, so the folder that SetOutputDirectory and the workers
  // receive does not depend on the current directory.
  out = std::filesystem::absolute(out, ec).string();
  SetOutputDirectory(out);

  // Scratch values shared by the branches. Each parse overwrites them, so a value must reach its
  // setter before the next ParseInt or ParseFloat.
  int n = 0;
  double f = 0;
  // Each branch checks its options before it starts the worker, so a bad value ends with status 2
  // and without any progress line.
  if (tool == "rotate") {
    RotatePDFImp w;
    if (!ParseInt(Opt(options, "--angle", "90"), 0, 360, n) || n % 90 != 0) return Usage("--angle needs 90, 180 or 270");
    w.setRotateAngle(n);
    return RunPerItem(w, inputs, out, true, options);
  }
  if (tool == "encrypt") {
    EncryptPDFImp w;
    if (!Has(options, "--user-password") && !Has(options, "--owner-password"))
      return Usage("encrypt needs --user-password or --owner-password");
    // One password is enough; the one left out is passed as an empty string.
    w.setUserPassword(Opt(options, "--user-password"));
    w.setOwnerPassword(Opt(options, "--owner-password"));
    // The command line names what to forbid and the setters take what to allow, hence the
    // negation. Without the flags both are allowed.
    w.setEnablePrinting(!Has(options, "--no-print"));
    w.setEnableCopying(!Has(options, "--no-copy"));
    return RunPerItem(w, inputs, out, true, options);
  }
  if (tool == "compress") {
    CompressPDFImp w;
    int quality = 60, dpi = 96;
    // Defaults are given as text and go through the same parser and limits as typed values, so a
    // default outside its range would end in a usage error.
    if (!ParseInt(Opt(options, "--quality", "60"), 1, 100, quality)) return Usage("--quality needs 1 to 100");
    if (!ParseInt(Opt(options, "--dpi", "96"), 36, 600, dpi)) return Usage("--dpi needs 36 to 600");
    w.setImageQuality(quality);
    w.setDpi(dpi);
    return RunPerItem(w, inputs, out, true, options);
  }
  if (tool == "watermark") {
    PDFWatermarkImp w;
    // The two answers are equal when both options are given and when neither is, so this one test
    // demands exactly one of them.
    if (Has(options, "--text") == Has(options, "--image")) return Usage("watermark needs --text or --image");
    if (Has(options, "--text")) w.setWatermarkText(Opt(options, "--text"));
    else w.setWatermarkImagePath(Opt(options, "--image"));
    if (Has(options, "--font")) w.setFontName(Opt(options, "--font"));
    if (!ParseInt(Opt(options, "--size", "42"), 6, 144, n)) return Usage("--size needs 6 to 144");
    w.setFontSize(static_cast<float>(n));
    if (Has(options, "--color")) {
      const std::vector<std::string> c = SplitOn(Opt(options, "--color"), ',');
      double r = 0, g = 0, b = 0;
      // The size is tested first, so c[1] and c[2] are read only when they exist. "1,0,0" gives
      // three parts and passes; "1,0" is refused before any parsing.
      if (c.size() != 3 || !ParseFloat(c[0], 0, 1, r) || !ParseFloat(c[1], 0, 1, g) || !ParseFloat(c[2], 0, 1, b))
        return Usage("--color needs R,G,B from 0 to 1");
      w.setTextColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    }
    if (!ParseFloat(Opt(options, "--opacity", "0.5"), 0, 1, f)) return Usage("--opacity needs 0 to 1");
    w.setTransparency(static_cast<float>(f));
    // The limits alone would let other angles through: 135 lies between 0 and 315 and is refused
    // only by the list that follows.
    if (!ParseInt(Opt(options, "--rotation", "45"), 0, 315, n) ||
        (n != 0 && n != 45 && n != 90 && n != 180 && n != 270 && n != 315))
      return Usage("--rotation needs 0, 45, 90, 180, 270 or 315");
    w.setRealRotation(n);
    if (!ParseInt(Opt(options, "--position", "4"), 0, 8, n)) return Usage("--position needs 0 to 8");
    w.setPosition(n);
    w.setAboveContent(!Has(options, "--below"));
    // Has to follow all the setters above, since it makes the watermark from them, and its failure
    // is reported before any input is opened.
    if (!w.createData()) return Usage("the watermark cannot be made");
    return RunPerItem(w, inputs, out, true, options);
  }
  if (tool == "pagenumbers") {
    PDFPageNumberImp w;
    if (Has(options, "--font")) w.setFontName(Opt(options, "--font"));
    if (!ParseInt(Opt(options, "--size", "12"), 6, 24, n)) return Usage("--size needs 6 to 24");
    w.setFontSize(static_cast<float>(n));
    if (!ParseInt(Opt(options, "--position", "0"), 0, 5, n)) return Usage("--position needs 0 to 5");
    w.setPosition(n);
    const std::string range = Opt(options, "--range", "1-N");
    // The range is worked out once, before any file is opened, so the same first and last page go
    // to the worker for all inputs. The check and GetPageRangeBounds must be given the same upper
    // limit, or a range could pass one and be read differently by the other.
    if (!IsValidPageRangeItem(range, 99999)) return Usage("--range needs a, a-b or a-N");
    int first = 1, last = 1;
    GetPageRangeBounds(range, 99999, first, last);
    w.setStartPage(first);
    w.setEndPage(last);
    if (!ParseInt(Opt(options, "--first", "1"), 0, 1000000000, n)) return Usage("--first needs a number");
    w.setFirstPageNumber(n);
    if (!ParseInt(Opt(options, "--margin", "20"), 0, 256, n)) return Usage("--margin needs 0 to 256");
    // A single --margin serves both directions.
    w.setXMargin(n);
    w.setYMargin(n);
    return RunPerItem(w, inputs, out, true, options);
  }
  if (tool == "split") {
    SplitPDFImp w;
    // Maps the words to the codes that setSplitMethod takes. The codes are not consecutive, so a
    // new word needs its code looked up and not counted on.
    static const std::map<std::string, int> methods = {{"odd", 1}, {"even", 2}, {"every", 3}, {"list", 5}};
    const auto m = methods.find(Opt(options, "--method", "even"));
    if (m == methods.end()) return Usage("--method needs odd, even, every or list");
    w.setSplitMethod(m->second);
    // Handed over as typed, whichever method is chosen, and empty when --pages is absent; this
    // tool does not check the list itself.
    w.setSpecifiedPages(Opt(options, "--pages"));
    return RunPerItem(w, inputs, out, true, options);
  }
  if (tool == "unlock") {
    UnlockPDFImp w;
    return RunPerItem(w, inputs, out, true, options);
  }
  if (tool == "extract") {
    ExtractImagesImp w;
    return RunPerItem(w, inputs, out, true, options);
  }
  if (tool == "imageconvert") {
    ImageConverterImp w;
    static const char* types[] = {"jpg", "jpeg", "jp2", "png", "bmp", "gif", "tiff", "tif"};
    const std::string type = Opt(options, "--type", "jpg");
    bool ok = false;
    // The comparison is exact, so "JPG" in capitals is refused.
    for (const char* t : types) ok = ok || type == t;
    if (!ok) return Usage("--type needs jpg, jpeg, jp2, png, bmp, gif, tiff or tif");
    w.setImageType(type);
    if (!ParseInt(Opt(options, "--quality", "100"), 1, 100, n)) return Usage("--quality needs 1 to 100");
    w.setQuality(n);
    // The false tells MakeRecord not to open the inputs as PDFs, so these records carry neither a
    // page count nor an encrypted mark.
    return RunPerItem(w, inputs, out, false, options);
  }

  // ---- One output from many inputs ----
  CSingleDelegate delegate;
  if (tool == "rearrange") {
    if (inputs.size() != 1) return Usage("rearrange takes one PDF");
    // Counted before --order is read, because the count is the upper limit for the page numbers in
    // it.
    const int pages = CountPdfPages(inputs[0], Opt(options, "--password"));
    if (pages <= 0) {
      // No worker has run yet, so the end of item 1 is printed here in the form ReportSingle uses,
      // with nothing after the last space.
      std::printf("state 1 %d \n", kStateFailed);
      const std::string fault = InputFileFault(inputs[0]);
      // A fault found in the file itself is preferred as the reason; the general text is used only
      // when InputFileFault returns nothing.
      std::fprintf(stderr, "reason 1 %s\n", fault.empty() ? "the file cannot be read as a PDF" : fault.c_str());
      return 1;
    }
    std::vector<CRearrangePage> order;
    if (Has(options, "--order")) {
      for (const std::string& item : SplitOn(Opt(options, "--order"), ',')) {
        const std::vector<std::string> parts = SplitOn(item, ':');
        CRearrangePage p;
        // For "3:90,1" the first item gives page 3 with turn 90, and the second gives page 1 with
        // the turn a new CRearrangePage starts with. "2:45" is within 0 to 270 but fails the test
        // for multiples of 90. Repeated and missing pages are not refused, so "1,1" makes two
        // entries for page 1.
        if (parts.size() > 2 || !ParseInt(parts[0], 1, pages, p.m_nPage) ||
            (parts.size() == 2 && !ParseInt(parts[1], 0, 270, p.m_nRotation)) || p.m_nRotation % 90 != 0)
          return Usage("--order needs pages from 1 to " + std::to_string(pages) + ", each with :0, :90, :180 or :270");
        order.push_back(p);
      }
    } else {
      // Without --order each page is listed once, in order, and then given the turn it already has
      // in the file. PageRotation counts pages from 0, hence the minus one, and std::max turns a
      // negative result into 0. If the document does not open, the turns stay 0. doc goes out of
      // scope before the worker is created.
      for (int p = 1; p <= pages; ++p) order.push_back({p, 0});
      CPdfPageDocument doc;
      if (doc.Open(inputs[0], Opt(options, "--password")) == kPdfOpenOk)
        for (CRearrangePage& p : order) p.m_nRotation = std::max(0, doc.PageRotation(p.m_nPage - 1));
    }
    RearrangePDFImp w;
    const std::string path = RearrangeOutputPath(out, inputs[0]);
    w.setSourceFilePath(inputs[0]);
    w.setOutputFilePath(path);
    w.setPages(order);
    w.setDelegateObj(&delegate);
    RunToEnd(w);
    // The path checked and printed is the one the worker gives back, not the local path.
    return ReportSingle(delegate, w.outputFilePath(), w.failReason());
  }
  std::string remembered, shown;
  if (tool == "combine") {
    CombinePDFImp w;
    const std::string path = MakeNamedOutputPath(out, Opt(options, "--name", "Merged File"), remembered, shown);
    // An empty path means that no file name could be made from --name, so it is treated as a usage
    // error.
    if (path.empty()) return Usage("--name cannot name a file");
    w.setOutputFilePath(path);
    w.setFiles(inputs);
    w.setDelegateObj(&delegate);
    RunToEnd(w);
    return ReportSingle(delegate, w.outputFilePath(), w.failReason());
  }
  // images2pdf
  ImageToPDFImp w;
  // Reached by elimination: the name was found in ToolOptions() and no branch above took it. A
  // tool added to the table without its own branch would end up here and run as images2pdf.
  const std::string path = MakeNamedOutputPath(out, Opt(options, "--name", "images-to-pdf"), remembered, shown);
  if (path.empty()) return Usage("--name cannot name a file");
  // Both stay 0 when --page-size is absent, which leaves the page size to follow each image.
  int width = 0, height = 0;
  if (Has(options, "--page-size")) {
    const std::vector<std::string> wh = SplitOn(Opt(options, "--page-size"), 'x');
    // The separator is a lower-case x: "600x800" gives 600 and 800, while "600X800" stays one part
    // and is refused.
    if (wh.size() != 2 || !ParseInt(wh[0], 1, 2560, width) || !ParseInt(wh[1], 1, 2560, height))
      return Usage("--page-size needs WxH, each 1 to 2560");
  }
  int margin = 0, scale = 100, rotation = 0;
  if (!ParseInt(Opt(options, "--margin", "0"), 0, 256, margin)) return Usage("--margin needs 0 to 256");
  if (!ParseInt(Opt(options, "--scale", "100"), 1, 100, scale)) return Usage("--scale needs 1 to 100");
  if (!ParseInt(Opt(options, "--rotation", "0"), 0, 270, rotation) || rotation % 90 != 0)
    return Usage("--rotation needs 0, 90, 180 or 270");
  std::vector<CImageToPdfItem> images;
  // The one --rotation is copied to every image, in the order of the command line, although each
  // item has a field of its own for it.
  for (const std::string& input : inputs) images.push_back({input, rotation});
  w.setOutputFilePath(path);
  w.setPageWidth(width);
  w.setPageHeight(height);
  w.setPageMarginX(margin);
  w.setPageMarginY(margin);
  w.setScale(scale);
  w.setRetainQuality(Has(options, "--retain-quality"));
  w.setImages(images);
  w.setDelegateObj(&delegate);
  RunToEnd(w);
  const int status = ReportSingle(delegate, w.outputFilePath(), w.failReason());
  // The output can be written even though some images gave no page. The state line already printed
  // says done; only the reason line and the exit status of 1 show that the result is incomplete.
  if (status == 0 && w.skippedCount() > 0) {
    std::fprintf(stderr, "reason 1 %d of the images gave no page\n", w.skippedCount());
    return 1;
  }
  return status;
}
