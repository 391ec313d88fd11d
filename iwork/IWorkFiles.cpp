/*
 * Writes wide texts as UTF-8 and copies work files into an open stream. A gathered text can be
 * moved to a spill file several times and later copied whole into the final part. Failures come
 * back as false; files opened here are closed here, while a stream passed in stays open.
 */
#include "iwork/IWorkFiles.h"

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"

bool IWorkWriteAll(FILE* file, const std::string& bytes) {
  return WriteAll(file, bytes.data(), bytes.size());
}

bool IWorkWriteWide(FILE* file, const std::wstring& text) {
  // wchar_t holds whole code points, so a piece may end anywhere.
  constexpr size_t kPiece = 1 << 16;
  for (size_t at = 0; at < text.size(); at += kPiece)
    if (!IWorkWriteAll(file, WStringToUtf8Lossy(text.substr(at, kPiece)))) return false;
  return true;
}

bool IWorkAppendWideFile(const std::string& path, bool create, std::initializer_list<const std::wstring*> texts) {
  FILE* file = std::fopen(path.c_str(), create ? "wb" : "ab");
  if (file == nullptr) return false;
  bool ok = true;
  // After a failed write the remaining texts are skipped, but the loop still runs out so that the
  // file gets closed.
  for (const std::wstring* text : texts) ok = ok && IWorkWriteWide(file, *text);
  ok = CloseWrittenFile(file) && ok;
  return ok;
}

bool IWorkAppendFile(FILE* file, const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  char buffer[65536];
  bool ok = true;
  size_t n;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = WriteAll(file, buffer, n);
  // fread returns 0 both at the end and on a read error; only ferror tells a complete copy from a
  // broken one.
  ok = ok && !std::ferror(in);
  std::fclose(in);
  return ok;
}

bool IWorkMoveToSpill(IWorkSpillFile& spill, std::wstring& text, const std::wstring& head) {
  if (text.empty()) return true;
  const std::wstring none;
  // The first move creates the file and writes the head; later ones append only the text.
  const bool ok = IWorkAppendWideFile(spill.path, !spill.started, {spill.started ? &none : &head, &text});
  // Set even after a failed write, and the text is emptied too, so the result is the only sign of
  // the loss.
  spill.started = true;
  text.clear();
  return ok;
}

bool IWorkAppendSpill(FILE* file, const IWorkSpillFile& spill) {
  return !spill.started || IWorkAppendFile(file, spill.path);
}

std::wstring IWorkPackageFolder(const std::wstring& tempRoot) {
  std::wstring folder;
  if (tempRoot.empty()) {
    LocaleMbsToWString(GetWorkSubDir(kWorkDirTempCreate), folder);
    return folder;
  }
  std::wstring root = tempRoot;
  while (root.size() > 1 && root.back() == L'/') root.pop_back();
  return root + L"/TempCreateDir";
}
