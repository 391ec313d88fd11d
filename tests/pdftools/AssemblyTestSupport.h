// Shared helpers of the assembly tools' tests: marker PDFs, test images, and the independent
// checkers (qpdf, pdfinfo, pdftotext, pdfimages) run on the outputs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/ImageCodec/ImageCodec.h"
#include "Common/TextHelper.h"
#include "pdftools/RearrangePDFImp.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace assemblytest {

namespace fs = std::filesystem;

inline std::string Quote(const fs::path& p) {
  std::string out = "'";
  for (char c : p.string()) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  return out + "'";
}

// Runs a shell command; its exit status, with its standard output in `output`.
inline int RunCommand(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveTool(const char* name) { return RunCommand(std::string("command -v ") + name + " >/dev/null") == 0; }

// Rearranges `source` into `out` with the pages listed (numbers from 1, upright); false when it
// failed, with the job's reason in *reason.
inline bool RearrangeInto(const fs::path& source, const fs::path& out, const std::vector<int>& pages,
                          std::string* reason = nullptr) {
  RearrangePDFImp job;
  job.setSourceFilePath(source.string());
  job.setOutputFilePath(out.string());
  std::vector<CRearrangePage> list;
  for (int p : pages) list.push_back({p, 0});
  job.setPages(list);
  job.start();
  while (job.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  job.stop();
  if (reason) *reason = job.failReason();
  return fs::exists(out);
}

inline std::wstring W(const fs::path& p) {
  std::wstring out;
  Utf8ToWString(p.string(), out);
  return out;
}

// A PDF whose page k (from 1) shows the text "MARKERk".
inline bool WriteMarkerPdf(const fs::path& path, int pages, const std::string& prefix = "MARKER",
                           const std::string& user = "", const std::string& owner = "") {
  brisktest::PdfFixture pdf;
  for (int k = 1; k <= pages; ++k)
    pdf.page("BT /F1 24 Tf 72 700 Td (" + prefix + std::to_string(k) + ") Tj ET");
  if (!user.empty() || !owner.empty()) pdf.encrypt(user, owner);
  return pdf.save(path);
}

// `qpdf --check` passes (exit 0; 3 means warnings only, which also passes).
inline bool QpdfCheck(const fs::path& pdf) {
  const int status = RunCommand("qpdf --check " + Quote(pdf) + " >/dev/null");
  return status == 0 || status == 3;
}

inline bool QpdfEncrypted(const fs::path& pdf, const std::string& password = "") {
  std::string out;
  RunCommand("qpdf --show-encryption " + (password.empty() ? std::string() : "--password=" + Quote(password) + " ") +
          Quote(pdf),
      &out);
  return out.find("File is not encrypted") == std::string::npos;
}

inline int PdfInfoPages(const fs::path& pdf) {
  std::string out;
  if (RunCommand("pdfinfo " + Quote(pdf), &out) != 0) return -1;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  return -1;
}

// Page sizes in points, "W x H" per page, from pdfinfo.
inline std::vector<std::pair<double, double>> PdfInfoPageSizes(const fs::path& pdf) {
  std::vector<std::pair<double, double>> sizes;
  const int pages = PdfInfoPages(pdf);
  std::string out;
  if (pages <= 0 || RunCommand("pdfinfo -f 1 -l " + std::to_string(pages) + " " + Quote(pdf), &out) != 0) return sizes;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find("size:");
    if (line.rfind("Page ", 0) != 0 || at == std::string::npos) continue;
    double w = 0, h = 0;
    if (std::sscanf(line.c_str() + at + 5, " %lf x %lf", &w, &h) == 2) sizes.emplace_back(w, h);
  }
  return sizes;
}

// The marker number printed on each page, in page order (0 for a page without one).
inline std::vector<int> PageMarkers(const fs::path& pdf, const std::string& prefix = "MARKER") {
  std::vector<int> markers;
  const int pages = PdfInfoPages(pdf);
  for (int p = 1; p <= pages; ++p) {
    std::string text;
    RunCommand("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " " + Quote(pdf) + " -", &text);
    const size_t at = text.find(prefix);
    markers.push_back(at == std::string::npos ? 0 : std::atoi(text.c_str() + at + prefix.size()));
  }
  return markers;
}

struct PdfImageRow {
  int page;
  std::string type;
  int width;
  int height;
  std::string enc;
  int object;
};

// The rows of `pdfimages -list`.
inline std::vector<PdfImageRow> PdfImagesList(const fs::path& pdf) {
  std::vector<PdfImageRow> rows;
  std::string out;
  if (RunCommand("pdfimages -list " + Quote(pdf), &out) != 0) return rows;
  std::istringstream lines(out);
  std::string line;
  int lineNo = 0;
  while (std::getline(lines, line)) {
    if (++lineNo <= 2) continue;
    std::istringstream f(line);
    PdfImageRow row;
    int num, comp, bpc;
    std::string color, interp;
    if (f >> row.page >> num >> row.type >> row.width >> row.height >> color >> comp >> bpc >> row.enc >> interp >>
        row.object)
      rows.push_back(row);
  }
  return rows;
}

// Image objects pdfimages finds (images and stencil masks; soft masks belong to their image).
inline size_t DistinctImageObjects(const std::vector<PdfImageRow>& rows) {
  std::set<int> objects;
  for (const auto& r : rows)
    if (r.type == "image" || r.type == "stencil") objects.insert(r.object);
  return objects.size();
}

// A w x h RGB bitmap whose left half is red and right half blue, with a green top-left pixel.
inline CRgbImage TwoColourImage(int w, int h, float dpi = 72) {
  CRgbImage img;
  img.m_nWidth = w;
  img.m_nHeight = h;
  img.m_fDpi = dpi;
  img.m_vecPixels.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &img.m_vecPixels[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = x < w / 2 ? 255 : 0;
      p[1] = 0;
      p[2] = x < w / 2 ? 0 : 255;
    }
  img.m_vecPixels[1] = 255;
  img.m_vecPixels[0] = 0;
  return img;
}

inline std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace assemblytest
