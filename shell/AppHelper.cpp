/*
 * Keeps the output folder in a mutex-guarded string mirrored in the settings store, formats
 * numbers and sizes, parses page-range items and makes password-free temporary copies of PDFs.
 * InitOutputDirectory has to run before GetOutputDirectory has a folder to return. The range
 * functions share SubstringToInt, and GetPageRangeBounds relies on the item having passed
 * IsValidPageRangeItem. Temporary copies go through an installed remover or, when none is set,
 * through RemovePdfPassword.
 */
#include "shell/AppHelper.h"

#include "Common/WorkDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "shell/PdfUnlock.h"
#include "shell/Settings.h"
#include "shell/StringTable.h"

namespace fs = std::filesystem;

namespace {

const char kOutputDirKey[] = "CustomizeOutputDir";
// The folder of unlocked copies inside the process's private work folder.
const char kUnlockedCopiesDir[] = "UnlockedCopies";

std::mutex g_outputMutex;
std::string g_outputDir;

std::mutex g_removerMutex;
RemovePasswordFunc g_remover;

void StoreOutputDirectory(const std::string& path) {
  {
    // The lock covers only the string, so a slow settings write does not hold up threads calling
    // GetOutputDirectory.
    std::lock_guard<std::mutex> lock(g_outputMutex);
    g_outputDir = path;
  }
  AppSettings().SetString(kOutputDirKey, path);
  AppSettings().Sync();
}

// Fixed-point text of a non-negative value with two decimals, independent of the C locale.
std::string FixedTwo(double value) {
  // The largest double has 309 integer digits; with the point and two decimals that is 312
  // characters, so 400 is enough.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  if (ec != std::errc()) return "0.00";
  return std::string(buf, end);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- Output folder --------------------------------------------------------------------------------

std::string HomeDirectory() {
  std::string home;
  // An empty HOME counts as unset and leads to the password database.
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

void InitOutputDirectory() { InitOutputDirectory(HomeDirectory()); }

void InitOutputDirectory(const std::string& homeDir) {
  std::string stored = AppSettings().GetString(kOutputDirKey, "");
  if (!stored.empty()) {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    g_outputDir = stored;
    return;
  }
  std::string documents = homeDir + "/Documents";
  std::string folder = documents + "/BriskPDF Output";
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing and no folder
  // creation is tried. The is_directory test below does follow them, so a link to a real folder is
  // accepted.
  fs::file_status st = fs::symlink_status(folder, ec);
  if (!fs::exists(st)) {
    fs::create_directories(folder, ec);
  }
  // Anything other than a folder (a file, a dangling link) cannot serve as the output folder.
  if (!fs::is_directory(folder, ec)) folder = documents;
  // The Documents fallback is stored as well, so the next start takes the stored branch and does
  // not try to create the folder again.
  StoreOutputDirectory(folder);
}

std::string GetOutputDirectory() {
  std::lock_guard<std::mutex> lock(g_outputMutex);
  return g_outputDir;
}

void SetOutputDirectory(const std::string& path) { StoreOutputDirectory(path); }

// ---- Texts ------------------------------------------------------------------------------------------

bool UseBoldFont() { return LoadString("Use Bold") == "YES"; }

std::string LongToString(long value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

std::string IntToString(int value) { return LongToString(value); }

std::string FloatToString(float value) {
  double v = value;
  // Returned before the sign test. Negative zero is not below zero, so it gives "0.00".
  if (std::isnan(v)) return "nan";
  std::string text = FixedTwo(std::fabs(v));
  return v < 0 ? "-" + text : text;
}

std::string FormatFileSize(int size) {
  if (size <= 1024) return "4 KB";
  // Integer division drops the remainder: 1048575 bytes give "1023 KB", while 1572864 bytes give
  // "1.50 MB".
  if (size < 1048576) return LongToString(size / 1024) + " KB";
  return FixedTwo(size / 1048576.0) + " MB";
}

// ---- Page-range items -----------------------------------------------------------------------------

int SubstringToInt(const std::string& text, int from, int to) {
  // Both ends are clamped to the text. An empty text makes `to` -1, which is below `from`, so the
  // result is 0.
  if (from < 0) from = 0;
  if (to >= static_cast<int>(text.size())) to = static_cast<int>(text.size()) - 1;
  if (to < from) return 0;
  size_t i = static_cast<size_t>(from);
  size_t end = static_cast<size_t>(to) + 1;
  while (i < end && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < end && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping just past the limit keeps the long long from overflowing on long digit runs.
    // INT_MAX + 1 itself does not stop the loop, because with a minus sign it is exactly INT_MIN.
    if (value > static_cast<long long>(INT_MAX) + 1) break;  // saturated; the rest cannot matter
  }
  if (negative) return value > static_cast<long long>(INT_MAX) ? INT_MIN : static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool IsValidPageRangeItem(const std::string& item, int pageCount) {
  if (item.empty()) return false;
  const int last = static_cast<int>(item.size()) - 1;
  // -1 means no dash seen yet; an accepted first page is above 0, so the two cannot be confused.
  int first = -1;
  int secondStart = 0;
  for (int i = 0; i <= last; ++i) {
    char c = item[static_cast<size_t>(i)];
    if (c == '-') {
      if (i == 0) return false;
      // Parsing starts at 0 for each dash and stops at the first one. In "1-2-3" both dashes give
      // first = 1, while secondStart moves from 2 to 4, so the second number is 3.
      first = SubstringToInt(item, 0, i - 1);
      if (first > 0 && first <= pageCount)
        secondStart = i + 1;
      else
        return false;
    } else if (!IsDigit(c) && c != 'N' && c != 'n') {
      return false;
    }
  }
  if (first == -1) {
    // A lone "N" has no digits, reads as 0 and is rejected here; N stands for the last page only
    // after a dash.
    int v = SubstringToInt(item, 0, last);
    return v >= 1 && v <= pageCount;
  }
  if (item[static_cast<size_t>(last)] == '-') return false;
  if (secondStart == last && (item[static_cast<size_t>(last)] == 'N' || item[static_cast<size_t>(last)] == 'n'))
    return true;
  // As first is at least 1, this also rules out a second page of 0. "5-3" fails here.
  int second = SubstringToInt(item, secondStart, last);
  return first <= second && second <= pageCount;
}

void GetPageRangeBounds(const std::string& item, int pageCount, int& firstPage, int& lastPage) {
  firstPage = 0;
  lastPage = 0;
  if (item.empty()) return;
  // The last dash is used, in step with the validator: "1-2-3" gives 1 and 3.
  size_t dash = item.rfind('-');
  if (dash == std::string::npos) {
    firstPage = lastPage = SubstringToInt(item, 0, static_cast<int>(item.size()) - 1);
    return;
  }
  // The whole item can be passed because parsing stops at the first dash.
  firstPage = SubstringToInt(item, 0, static_cast<int>(item.size()) - 1);
  std::string tail = item.substr(dash + 1);
  if (tail == "N" || tail == "n")
    lastPage = pageCount;
  else
    lastPage = SubstringToInt(item, static_cast<int>(dash) + 1, static_cast<int>(item.size()) - 1);
}

// ---- Password-free temporary copies ----------------------------------------------------------------

void SetRemovePasswordFunc(RemovePasswordFunc func) {
  std::lock_guard<std::mutex> lock(g_removerMutex);
  g_remover = std::move(func);
}

std::string CreateUnlockedTempCopy(const std::string& pdfPath, const std::string& password) {
  std::string folder = GetWorkSubDir(kUnlockedCopiesDir);
  if (folder.empty() || pdfPath.empty()) return std::string();
  // Dropping the directories puts the copy directly in the work folder. A path ending in "/" has
  // no file name and is refused below.
  std::string name = fs::path(pdfPath).filename().string();
  if (name.empty()) return std::string();

  // Reserve a fresh name: the source's own name first, then "<n><name>.pdf".
  std::string copy;
  for (long n = 0; n < 100000; ++n) {
    std::string candidate = n == 0 ? folder + "/" + name : folder + "/" + LongToString(n) + name + ".pdf";
    // O_EXCL makes the existence check and the creation one atomic step, so two callers cannot
    // reserve the same name. The empty file holds the name until the remover writes to it.
    int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      copy = candidate;
      break;
    }
    // Only a taken name is worth another number; other errors, such as a full disk, end the
    // search.
    if (errno != EEXIST) return std::string();
  }
  if (copy.empty()) return std::string();

  RemovePasswordFunc remover;
  {
    std::lock_guard<std::mutex> lock(g_removerMutex);
    // The remover is copied under the lock and called outside it, so a long unlock does not block
    // SetRemovePasswordFunc.
    remover = g_remover;
  }
  bool ok = remover ? remover(pdfPath, copy, password) : RemovePdfPassword(pdfPath, copy, password);
  std::error_code ec;
  // The reserved file starts empty, so the size test catches a remover that reports success
  // without writing anything.
  if (ok && fs::is_regular_file(copy, ec) && fs::file_size(copy, ec) > 0) {
    // A remover may replace the reserved file instead of filling it, which could change its mode,
    // so the mode is set again.
    chmod(copy.c_str(), 0600);
    return copy;
  }
  fs::remove(copy, ec);
  return std::string();
}

void RemoveUnlockedTempCopy(const std::string& copyPath) {
  if (copyPath.empty()) return;
  std::error_code ec;
  // The error_code form does not throw on a failed removal, which matters because the destructor
  // of CUnlockedTempCopy calls this.
  fs::remove(copyPath, ec);
}
