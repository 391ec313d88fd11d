// Helpers of the page tools' tests: running the checking programs (qpdf, pdfinfo, pdftotext) on
// outputs, and running one worker over records to its end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pdftools/ToolWorker.h"
#include "job/PDFFileInfo.h"
#include "support/HostilePdfs.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace tooltest {

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the command through the shell; its standard output (standard error dropped) and exit status.
inline std::string RunShell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// qpdf --check passes (exit 0, or 3 for warnings only).
inline bool QpdfCheck(const std::filesystem::path& pdf, const std::string& password = std::string()) {
  int status = -1;
  RunShell("qpdf --check " + (password.empty() ? std::string() : "--password=" + Quote(password) + " ") +
          Quote(pdf.string()),
      &status);
  return status == 0 || status == 3;
}

inline std::string PdfText(const std::filesystem::path& pdf, int page = 0, const std::string& password = "") {
  std::string cmd = "pdftotext -layout ";
  if (page > 0) cmd += "-f " + std::to_string(page) + " -l " + std::to_string(page) + " ";
  if (!password.empty()) cmd += "-upw " + Quote(password) + " ";
  return RunShell(cmd + Quote(pdf.string()) + " -");
}

inline std::string PdfInfoField(const std::filesystem::path& pdf, const std::string& field,
                                const std::string& password = "") {
  const std::string out =
      RunShell("pdfinfo " + (password.empty() ? std::string() : "-upw " + Quote(password) + " ") + Quote(pdf.string()));
  const size_t at = out.find(field + ":");
  if (at == std::string::npos) return std::string();
  size_t start = at + field.size() + 1;
  while (start < out.size() && out[start] == ' ') ++start;
  return out.substr(start, out.find('\n', start) - start);
}

// Records for a worker and a delegate that keeps the messages.
struct Job : IToolWorkerDelegate {
  std::vector<std::unique_ptr<PDFFileInfo>> items;
  std::vector<std::pair<unsigned, int>> messages;
  PDFFileInfo* Add(const std::filesystem::path& path, const std::string& password = std::string()) {
    auto item = std::make_unique<PDFFileInfo>();
    item->setIndex(static_cast<unsigned>(items.size() + 1));
    item->setFilePathName(path.string());
    if (!password.empty()) {
      item->setEncrypted(true);
      item->setUserPassword(password);
    }
    items.push_back(std::move(item));
    return items.back().get();
  }
  std::vector<PDFFileInfo*> getFileList() override {
    std::vector<PDFFileInfo*> out;
    for (auto& i : items) out.push_back(i.get());
    return out;
  }
  void updateProgress(const CProgressMessage& m) override { messages.emplace_back(m.m_nItem, m.m_nValue); }
  // Runs the worker over the records into `folder` and waits for its end.
  void RunWith(CFileToolWorker& worker, const std::string& folder) {
    worker.setDelegateObj(this);
    worker.setOutputFolder(folder);
    worker.start();
    while (worker.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    worker.stop();
  }
};

// Runs a worker with no delegate of the test's (a single-output job) to its end.
inline void RunToEnd(ToolWorker& worker) {
  worker.start();
  while (worker.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  worker.stop();
}

// A PDF whose page k (from 1) shows "Page k" in Helvetica.
inline bool MarkedPdf(const std::filesystem::path& path, int pages, int rotate = 0, const std::string& user = "",
                      const std::string& owner = "", float w = 612, float h = 792) {
  brisktest::PdfFixture pdf;
  for (int i = 1; i <= pages; ++i)
    pdf.page("BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i) + ") Tj ET", w, h, rotate);
  if (!user.empty() || !owner.empty()) pdf.encrypt(user, owner);
  return pdf.save(path);
}

// Writes a PDF made of the given objects as they are (object k + 1 is objects[k]; object 1 the
// catalogue): inputs with faults that a PDF writer would not make, such as a resource whose object
// is missing or pages that are equal dictionaries.
inline bool RawPdf(const std::filesystem::path& path, const std::vector<std::string>& objects) {
  const std::string pdf = brisktest::AssemblePdf(objects);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(pdf.data(), 1, pdf.size(), f) == pdf.size();
  return std::fclose(f) == 0 && ok;
}

// An uncompressed content stream object.
inline std::string RawStream(const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// A one-page PDF drawing `content` with the resources `resources` (objects 1 to 4: catalogue,
// pages, page, content; object 5 a Helvetica font for those that name it).
inline bool OnePageRawPdf(const std::filesystem::path& path, const std::string& resources, const std::string& content) {
  return RawPdf(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                           " /Contents 4 0 R >>",
                       RawStream(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

}  // namespace tooltest
