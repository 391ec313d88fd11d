// Developer tool (not installed): runs the real conversion job headless over the given files.
//
//   convertjob --to TARGET --out DIR [--pages RANGE] [--password PW] [--dpi N] [--quality N]
//              [--detect-method 1|2] FILE...
//   convertjob --words [--password PW] FILE...
//
// TARGET is docx, doc, xlsx, pptx, epub, pages, numbers, key, png, jpg, gif, bmp or tif. Every
// progress message is printed as "progress INDEX VALUE" and every file's end as
// "state INDEX CODE PATH" (PATH empty without output); failure reasons go to standard error as
// "reason INDEX TEXT", and what a done file left out of its page tree as "note INDEX TEXT". Exit
// status 0 when every file ended in state 6, 1 otherwise, 2 for a usage error.
//
// With --words nothing is converted: for every file the text of its page models (as the reader
// builds them for a Word document) is printed, a line of text a line, after a line "file PATH"; a
// file that does not open prints "failed PATH".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/ImageCodec/ImageCodec.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "shell/AppHelper.h"
#include "job/ConverterServices.h"
#include "job/PDFConverterImp.h"
#include "job/PDFFileInfo.h"
#include "fonts/TextMeasure.h"
#include "layout/PageWords.h"
#include "reader/MuInterface.h"
#include "tests/support/ModelReader.h"

namespace {

int Usage(const char* message) {
  if (message) std::fprintf(stderr, "convertjob: %s\n", message);
  std::fprintf(stderr,
               "usage: convertjob --to TARGET --out DIR [--pages RANGE] [--password PW] [--dpi N] [--quality N]\n"
               "                  [--detect-method 1|2] FILE...\n"
               "TARGET: docx doc xlsx pptx epub pages numbers key png jpg gif bmp tif\n");
  return 2;
}

// Prints the page models' text of every file; 0 when every file opened.
int PrintModelWords(const std::vector<std::string>& inputs, const std::string& password) {
  int status = 0;
  for (const std::string& input : inputs) {
    CMuInterface reader;
    brisktest::SetUpModelReader(reader);
    std::wstring path;
    LocaleMbsToWString(input, path);
    int pages = reader.Open(path, password, password);
    if (pages < 0) pages = reader.Open(path, "", "");
    if (pages < 0) {
      std::printf("failed %s\n", input.c_str());
      status = 1;
      continue;
    }
    std::printf("file %s\n", input.c_str());
    for (int p = 1; p <= pages; ++p) {
      const nsPDFData::CTextPage* page = reader.ConvertPage(p, true, false, false);
      if (page == nullptr) continue;
      std::printf("%s", WStringToUtf8Lossy(nsPDFData::CollectPageText(page)).c_str());
    }
  }
  std::fflush(stdout);
  return status;
}

struct Target {
  int destType;
  int imageFormat;
};

const std::map<std::string, Target>& Targets() {
  static const std::map<std::string, Target> targets = {
      {"docx", {kDestDocx, 0}},   {"doc", {kDestDoc, 0}},         {"xlsx", {kDestXlsx, 0}},
      {"pptx", {kDestPptx, 0}},   {"epub", {kDestEpub, 0}},       {"pages", {kDestPages, 0}},
      {"numbers", {kDestNumbers, 0}}, {"key", {kDestKeynote, 0}}, {"png", {kDestImages, kImagePng}},
      {"jpg", {kDestImages, kImageJpeg}}, {"gif", {kDestImages, kImageGif}}, {"bmp", {kDestImages, kImageBmp}},
      {"tif", {kDestImages, kImageTiff}},
  };
  return targets;
}

bool ParseInt(const char* text, int& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
  out = static_cast<int>(v);
  return true;
}

// Prints the messages and the files' ends on the main thread.
class CToolDelegate : public IConverterDelegate {
 public:
  explicit CToolDelegate(std::vector<PDFFileInfo*> files) : m_files(std::move(files)) {}
  std::vector<PDFFileInfo*> getFileList() override { return m_files; }
  void updateProgress(const CProgressMessage& m) override {
    std::printf("progress %u %d\n", m.m_nItem, m.m_nValue);
    if (m.m_nValue == kProgressJobEnded) m_bEnded = true;
    if (m.m_nValue != kProgressFileDone && m.m_nValue != kProgressFileSkipped) {
      std::fflush(stdout);
      return;
    }
    for (PDFFileInfo* f : m_files) {
      if (f->index() != m.m_nItem) continue;
      const int code = f->stateIndex();
      std::printf("state %u %d %s\n", f->index(), code, code == kStateDone ? f->destFilePathName().c_str() : "");
      if (code != kStateDone) std::fprintf(stderr, "reason %u %s\n", f->index(), f->failReason().c_str());
      if (code == kStateDone && !f->note().empty()) std::fprintf(stderr, "note %u %s\n", f->index(), f->note().c_str());
    }
    std::fflush(stdout);
  }
  bool ended() const { return m_bEnded; }

 private:
  std::vector<PDFFileInfo*> m_files;
  bool m_bEnded = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Like the application: a signal removes the work folder (and temporary outputs) first, and the
  // work folders of runs that were killed go now.
  InstallCleanupOnSignals();
  RemoveStaleWorkDirs();
  std::string to, out, pages, password;
  bool havePages = false, havePassword = false, words = false;
  int dpi = -1, quality = -1, detect = -1;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    auto number = [&](int& v) { return i + 1 < argc && ParseInt(argv[++i], v); };
    if (a == "--words") {
      words = true;
    } else if (a == "--to") {
      if (!value(to)) return Usage("--to needs a target");
    } else if (a == "--out") {
      if (!value(out)) return Usage("--out needs a folder");
    } else if (a == "--pages") {
      if (!value(pages)) return Usage("--pages needs a range");
      havePages = true;
    } else if (a == "--password") {
      if (!value(password)) return Usage("--password needs a password");
      havePassword = true;
    } else if (a == "--dpi") {
      if (!number(dpi) || dpi < 1) return Usage("--dpi needs a positive number");
    } else if (a == "--quality") {
      if (!number(quality) || quality < 1 || quality > 100) return Usage("--quality needs a number from 1 to 100");
    } else if (a == "--detect-method") {
      if (!number(detect) || (detect != 1 && detect != 2)) return Usage("--detect-method needs 1 or 2");
    } else if (a.rfind("--", 0) == 0) {
      return Usage(("unknown option " + a).c_str());
    } else {
      inputs.push_back(a);
    }
  }
  if (words) return inputs.empty() ? Usage("no input files") : PrintModelWords(inputs, password);
  const auto target = Targets().find(to);
  if (target == Targets().end()) return Usage("unknown or missing --to");
  if (out.empty()) return Usage("missing --out");
  if (inputs.empty()) return Usage("no input files");

  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (!std::filesystem::is_directory(out, ec)) return Usage(("cannot use the output folder " + out).c_str());
  SetOutputDirectory(std::filesystem::absolute(out, ec).string());

  std::vector<std::unique_ptr<PDFFileInfo>> records;
  std::vector<PDFFileInfo*> list;
  for (size_t i = 0; i < inputs.size(); ++i) {
    auto rec = std::make_unique<PDFFileInfo>();
    rec->setFilePathName(inputs[i]);
    rec->setIndex(static_cast<unsigned>(i + 1));
    rec->setDestType(target->second.destType);
    rec->setStateIndex(kStateWaiting);
    std::wstring wide;
    LocaleMbsToWString(inputs[i], wide);
    int count = CMuInterface::CheckPassword(wide, "", "");
    if (count == -4) {
      rec->setEncrypted(true);
      rec->setPageCount(1);
      if (havePassword) {
        rec->setUserPassword(password);
        const int unlocked = CMuInterface::CheckPassword(wide, password, "");
        if (unlocked >= 0) rec->setPageCount(unlocked);
        count = unlocked;
      }
    } else if (count >= 0) {
      rec->setPageCount(count);
    }
    if (havePages) {
      if (count >= 0 && !IsValidPageRange(pages, count))
        return Usage(("the range " + pages + " does not fit " + inputs[i]).c_str());
      rec->setConvertPages(pages);
    }
    ImageConvertOption image = rec->imageOption();
    if (target->second.imageFormat) image.m_imageFormat = target->second.imageFormat;
    if (dpi > 0) image.m_dpi = dpi;
    if (quality > 0) image.m_imageQuality = quality;
    rec->setImageOption(image);
    if (detect > 0) {
      ExcelConvertOption excel = rec->excelOption();
      excel.m_detectMethod = detect;
      rec->setExcelOption(excel);
    }
    list.push_back(rec.get());
    records.push_back(std::move(rec));
  }

  CTaskQueue mainThread;
  CToolDelegate delegate(list);
  PDFConverterImp job;
  job.setDelegateObj(&delegate);
  job.setMainThreadPoster(&mainThread);
  job.start();
  while (!delegate.ended()) mainThread.WaitAndRunOne(std::chrono::milliseconds(200));
  job.stop();
  mainThread.RunPending();

  for (const PDFFileInfo* r : list)
    if (r->stateIndex() != kStateDone) return 1;
  return 0;
}
