// Runs the conversion job in tests: an output folder, a recording delegate, a main-thread queue
// that the test thread drains, and records made the way the converter screen makes them.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/TextHelper.h"
#include "shell/AppHelper.h"
#include "job/ConverterServices.h"
#include "job/ImageCheck.h"
#include "job/PDFConverterImp.h"
#include "job/PDFFileInfo.h"
#include "reader/MuInterface.h"
#include "support/TestDirs.h"

namespace jobtest {

class CRecordingDelegate : public IConverterDelegate {
 public:
  std::vector<PDFFileInfo*> m_files;
  std::vector<CProgressMessage> m_messages;
  bool m_bEnded = false;

  std::vector<PDFFileInfo*> getFileList() override { return m_files; }
  void updateProgress(const CProgressMessage& m) override {
    m_messages.push_back(m);
    if (m.m_nValue == kProgressJobEnded) m_bEnded = true;
  }
  // The values sent for one record, in order.
  std::vector<int> ValuesFor(unsigned int item) const {
    std::vector<int> v;
    for (const CProgressMessage& m : m_messages)
      if (m.m_nItem == item && m.m_nValue != kProgressJobEnded) v.push_back(m.m_nValue);
    return v;
  }
};

class CJobHarness {
 public:
  brisktest::TempDir m_out;
  CTaskQueue m_queue;
  CRecordingDelegate m_delegate;
  std::vector<std::unique_ptr<PDFFileInfo>> m_records;
  std::unique_ptr<PDFConverterImp> m_job = std::make_unique<PDFConverterImp>();

  CJobHarness() {
    SetOutputDirectory(m_out.str());
    m_job->setDelegateObj(&m_delegate);
    m_job->setMainThreadPoster(&m_queue);
  }

  // A record of the file for the target; for Excel with table method `excelMethod` (1: by ruling
  // lines, 2: by text position) when it is not 0.
  PDFFileInfo* AddTarget(const std::filesystem::path& pdf, int destType, int excelMethod) {
    PDFFileInfo* rec = Add(pdf, destType);
    if (excelMethod) {
      ExcelConvertOption option;
      option.m_detectMethod = excelMethod;
      rec->setExcelOption(option);
    }
    return rec;
  }

  // A record of the file as the screen makes it: page count from the password test, encrypted when
  // the file needs a password, the password stored when given.
  PDFFileInfo* Add(const std::filesystem::path& pdf, int destType, const std::string& password = std::string()) {
    auto rec = std::make_unique<PDFFileInfo>();
    rec->setFilePathName(pdf.string());
    rec->setIndex(static_cast<unsigned>(m_records.size() + 1));
    rec->setDestType(destType);
    std::wstring wide;
    LocaleMbsToWString(pdf.string(), wide);
    int pages = CMuInterface::CheckPassword(wide, "", "");
    if (pages == -4) {
      rec->setEncrypted(true);
      pages = 1;
      if (!password.empty()) {
        rec->setUserPassword(password);
        const int unlocked = CMuInterface::CheckPassword(wide, password, "");
        if (unlocked >= 0) pages = unlocked;
      }
    }
    rec->setPageCount(pages < 0 ? 0 : pages);
    m_records.push_back(std::move(rec));
    m_delegate.m_files.push_back(m_records.back().get());
    return m_records.back().get();
  }

  // Starts the job and runs the posted messages until the end message (or the time limit), then
  // waits for the job's thread.
  void Run(std::chrono::seconds limit = std::chrono::seconds(600)) {
    m_job->start();
    WaitForEnd(limit);
    m_job->stop();
    m_queue.RunPending();
  }

  void WaitForEnd(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!m_delegate.m_bEnded && std::chrono::steady_clock::now() < until)
      m_queue.WaitAndRunOne(std::chrono::milliseconds(100));
  }

  // Names in the output folder, hidden ones included, sorted.
  std::vector<std::string> OutputNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_out.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// What a user reads in an output as its client shows it (tests/job/output_words.py `kind`: docx
// through python-docx, xlsx through openpyxl, epub, ...), with any error the reading printed.
inline std::string OutputText(const std::string& kind, const std::filesystem::path& output) {
  const std::string script = std::string(BRISK_SOURCE_DIR) + "/tests/job/output_words.py";
  return RunCommand("/usr/bin/python3 " + Quote(script) + " " + kind + " " + Quote(output.string()) + " 2>&1");
}

// Starts the harness's job and cancels it when it reaches `point` at page `position` of `rec`: the
// job waits there until stop() has raised its cancel flag. False when the job never got there.
inline bool CancelJobAt(CJobHarness& h, const PDFFileInfo* rec, EJobCheckpoint point, int position) {
  std::promise<void> reached;
  std::atomic<bool> fired{false};
  PDFConverterImp* job = h.m_job.get();
  job->setCheckpointHook([&, job](const PDFFileInfo& r, int at, EJobCheckpoint p) {
    if (&r != rec || p != point || at != position || fired.exchange(true)) return;
    reached.set_value();
    while (!job->isCanceled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  job->start();
  const bool got = reached.get_future().wait_for(std::chrono::seconds(120)) == std::future_status::ready;
  job->stop();
  h.m_queue.RunPending();
  return got;
}

}  // namespace jobtest
