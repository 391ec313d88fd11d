// Pieces the benchmarks share: converting one file through the real job, and running a program
// as a child process with its wall time and peak memory.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/TextHelper.h"
#include "shell/AppHelper.h"
#include "job/ConverterServices.h"
#include "job/PDFConverterImp.h"
#include "job/PDFFileInfo.h"
#include "reader/MuInterface.h"

namespace benchsupport {

namespace fs = std::filesystem;

class CBenchDelegate : public IConverterDelegate {
 public:
  std::vector<PDFFileInfo*> m_files;
  bool m_bEnded = false;
  std::vector<PDFFileInfo*> getFileList() override { return m_files; }
  void updateProgress(const CProgressMessage& m) override { m_bEnded = m_bEnded || m.m_nValue == kProgressJobEnded; }
};

struct JobResult {
  int pages = 0;
  double seconds = 0;
  int state = 0;
  std::string reason;
};

// Converts one file to destType in this process, into a temporary folder removed afterwards; for
// Excel, detectMethod 1 or 2 chooses how tables are found, for page images imageFormat the format
// (0 keeps the default); `layout` 1 gives Numbers a sheet per page and Pages flowing text, 2 gives
// Numbers one sheet for all pages and Pages text boxes (0 keeps the default). With `keepIn` the
// output goes to that folder and stays there.
inline JobResult ConvertWithJob(const std::string& path, int destType, int detectMethod = 0, int imageFormat = 0,
                                int layout = 0, const std::string& keepIn = std::string()) {
  JobResult r;
  char templ[] = "/tmp/brisk_bench_XXXXXX";
  if (keepIn.empty() && !mkdtemp(templ)) return r;
  SetOutputDirectory(keepIn.empty() ? std::string(templ) : keepIn);
  std::wstring wide;
  LocaleMbsToWString(path, wide);
  const int pages = CMuInterface::CheckPassword(wide, "", "");
  PDFFileInfo rec;
  rec.setFilePathName(path);
  rec.setIndex(1);
  rec.setDestType(destType);
  rec.setPageCount(pages < 0 ? 0 : pages);
  if (imageFormat != 0) {
    ImageConvertOption image = rec.imageOption();
    image.m_imageFormat = imageFormat;
    rec.setImageOption(image);
  }
  if (detectMethod != 0) {
    ExcelConvertOption excel = rec.excelOption();
    excel.m_detectMethod = detectMethod;
    rec.setExcelOption(excel);
  }
  if (layout != 0) {
    NumbersOption numbers = rec.numbersOption();
    numbers.bOnePageOneSheet = layout == 1;
    rec.setNumbersOption(numbers);
    rec.setPagesUseTextbox(layout == 2);
  }
  CBenchDelegate delegate;
  delegate.m_files.push_back(&rec);
  CTaskQueue queue;
  PDFConverterImp job;
  job.setDelegateObj(&delegate);
  job.setMainThreadPoster(&queue);
  const auto t0 = std::chrono::steady_clock::now();
  job.start();
  while (!delegate.m_bEnded) queue.WaitAndRunOne(std::chrono::milliseconds(50));
  job.stop();
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.pages = pages;
  r.state = rec.stateIndex();
  r.reason = rec.failReason();
  std::error_code ec;
  if (keepIn.empty()) fs::remove_all(templ, ec);
  return r;
}

struct ChildResult {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the child
  double peakMb = 0;
  int status = -1;
  std::string out;
};

// Runs a program, collecting its standard output, wall and processor time and peak memory; its error output is
// dropped when `quiet`; its address space is limited to `addressSpaceMb` when that is not 0.
inline ChildResult RunChild(const std::vector<std::string>& args, bool quiet = false, size_t addressSpaceMb = 0) {
  ChildResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (addressSpaceMb > 0) {
      const rlimit limit{addressSpaceMb << 20, addressSpaceMb << 20};
      setrlimit(RLIMIT_AS, &limit);
    }
    dup2(fds[1], 1);
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
    }
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  struct rusage ru {};
  if (pid > 0 && wait4(pid, &status, 0, &ru) == pid) {
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    r.cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

}  // namespace benchsupport
