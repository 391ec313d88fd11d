/*
 * Collects the pieces of an RTF document and writes them out as one file. Fonts, colours and paper
 * sizes are numbered by lookups that add a value on its first request; the font and colour table
 * texts are extended separately. Body text gathers in memory and moves to a work file when it
 * grows large, and a failed move blocks further appending and saving. Saving joins head, spilled
 * text, text in memory and the closing brace, in that order.
 */
#include "RtfLib/RTFConvert/RTFConvert.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "RtfLib/RTFConvert/RTFCreate.h"
#include "RtfLib/RTFConvert/RTFTextHelper.h"

namespace {

// NaN never equals itself, so an unfiltered one would miss its own entry in the colour lookup and
// add a new one each time.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// An interrupted read is retried; another read error or a failed write gives false, with part of
// the file possibly already copied. The caller keeps ownership of fd.
bool CopyInto(int fd, const std::string& path) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!WriteAll(fd, buffer, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return ok;
}

void InsertBeforeLastBrace(std::string& table, const std::string& entry) {
  const size_t pos = table.rfind('}');
  if (pos != std::string::npos) table.insert(pos, entry);
}

}  // namespace

RTFConvert::RTFConvert() = default;

RTFConvert::~RTFConvert() {
  if (!m_strBodyFile.empty()) ShellRemoveFile(m_strBodyFile);
}

// A `found` of false means that the name was only now added to the list; its entry in the font
// table text is made through AddFontEntry.
int RTFConvert::GetFontNamesIndex(const std::wstring& name, bool& found) {
  for (size_t i = 0; i < m_vecFontNames.size(); ++i) {
    if (m_vecFontNames[i] == name) {
      found = true;
      return static_cast<int>(i);
    }
  }
  m_vecFontNames.push_back(name);
  found = false;
  const size_t outIndex = m_vecFontNames.size() - 1;
  assert(outIndex < m_vecFontNames.size());
  return static_cast<int>(outIndex);
}

int RTFConvert::GetColorInfoInTblIndex(bool& found, bool scale, double red, double green, double blue) {
  const double f = scale ? 255.0 : 1.0;
  const RTFColorInfo colour{f * Finite(red), f * Finite(green), f * Finite(blue)};
  for (size_t i = 0; i < m_vecColorInfos.size(); ++i) {
    const RTFColorInfo& c = m_vecColorInfos[i];
    if (c.red == colour.red && c.green == colour.green && c.blue == colour.blue) {
      found = true;
      return static_cast<int>(i);
    }
  }
  m_vecColorInfos.push_back(colour);
  found = false;
  return static_cast<int>(m_vecColorInfos.size() - 1);
}

int RTFConvert::GetPaperInfoInTblIndex(bool& found, float width, float height) {
  for (size_t i = 0; i < m_vecPagerInfos.size(); ++i) {
    if (m_vecPagerInfos[i].width == width && m_vecPagerInfos[i].height == height) {
      found = true;
      return static_cast<int>(i);
    }
  }
  m_vecPagerInfos.push_back(RTFPaperInfo{width, height});
  found = false;
  const size_t outIndex = m_vecPagerInfos.size() - 1;
  assert(outIndex < m_vecPagerInfos.size());
  return static_cast<int>(outIndex);
}

void RTFConvert::AddFontEntry(const std::string& entry) { InsertBeforeLastBrace(m_strFontTable, entry); }

void RTFConvert::AddColorEntry(const std::string& entry) {
  InsertBeforeLastBrace(m_strColorTable, entry);
  m_bColorTableUsed = true;
}

// The limit is tested after the text is added, so the body may pass it by one piece. The first
// failed spill is final: later calls return false.
bool RTFConvert::AppendBody(const std::string& text) {
  if (m_bFailed) return false;
  m_strBody += text;
  if (m_strBody.size() >= m_nSpillBytes && !SpillBody()) {
    m_bFailed = true;
    m_strBody.clear();
    return false;
  }
  return true;
}

bool RTFConvert::SpillBody() {
  if (m_strBodyFile.empty()) {
    m_strBodyFile = CreateWorkFile("rtfbody", ".tmp");
    if (m_strBodyFile.empty()) return false;
  }
  const int fd = ::open(m_strBodyFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, m_strBody.data(), m_strBody.size());
  // close runs even after a failed write, and its own error counts, since a write error may be
  // reported only then. The text in memory is dropped only when both succeeded.
  ok = ::close(fd) == 0 && ok;
  if (ok) m_strBody.clear();
  return ok;
}

std::string RTFConvert::BuildDocumentHead() const {
  std::string head = "{\\rtf1\\ansi\\ansicpg936 ";
  head += m_strFontTable;
  head += kRtfStyleSheet;
  if (m_bColorTableUsed) head += m_strColorTable;
  head += m_strSettings;
  return head;
}

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool RTFConvert::Save() {
  if (m_bFailed || m_strFilePath.empty()) return false;
  std::string path;
  WStringToLocaleMbs(m_strFilePath, path);
  const std::string head = BuildDocumentHead();
  const bool ok = WriteFileThrough(path, [&](int fd) {
    if (!WriteAll(fd, head.data(), head.size())) return false;
    if (!m_strBodyFile.empty() && !CopyInto(fd, m_strBodyFile)) return false;
    // The document's last paragraph is empty after a paragraph end or a table: it is written thin,
    // and ended, since a reader gives a last paragraph without its end the default format (a line
    // of the default size that carries a table reaching down to the page's foot onto a new page).
    std::string end = "}";
    if (EndsWith(m_strBody, "\\par") || EndsWith(m_strBody, "\\pard")) end = RTFCreate::kThinParagraph + std::string("\\par") + end;
    return WriteAll(fd, m_strBody.data(), m_strBody.size()) && WriteAll(fd, end.data(), end.size());
  });
  // The work file goes whether or not the write succeeded, so spilled text can be saved only once.
  // The cleared name keeps the destructor from removing it again.
  if (!m_strBodyFile.empty()) {
    ShellRemoveFile(m_strBodyFile);
    m_strBodyFile.clear();
  }
  return ok;
}

// Backslash and braces are RTF syntax and get a backslash; a semicolon would end the font entry
// and is dropped, as control characters are. A{B;C becomes A\{BC, and a zero character ends the
// name.
std::string RTFConvert::EscapeFontName(const std::wstring& name) {
  std::string out;
  for (wchar_t ch : name) {
    const long c = static_cast<long>(ch);
    if (c == 0) break;
    if (c == L'\\' || c == L'{' || c == L'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == L';' || (c >= 0x01 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F)) {
      continue;
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      RTFTextHelper::AppendUnicodeEscape(out, c, "\\?");
    }
  }
  return out;
}
