/*
 * Does the file work of the PDF and image tools: four workers that turn one record at a time into
 * a file or folder, and one that merges a list of PDFs into a single file. Each per-record worker
 * names its output in outputName and does the work in processItem, which returns true or leaves a
 * reason on the record and returns false. Paths stay UTF-8 for file system calls and are widened
 * for the PDF library. The merge lives inside the library between StartMergeFile and CancelCreate,
 * so its steps depend on running in order.
 */
#include "pdftools/AssemblyWorkers.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "job/PDFFileInfo.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/ImageFiles.h"
#include "pdftools/PdfPageDocument.h"
#include "shell/StringTable.h"

namespace {

// A path that cannot be converted becomes an empty string, not whatever part was converted before
// the error.
std::wstring Wide(const std::string& path) {
  std::wstring out;
  if (!Utf8ToWString(path, out)) out.clear();
  return out;
}

// Makes the output folder (the job's fresh temporary name), mode 0755 less the umask. False when it
// cannot be made or something is in the way.
bool MakeOutputFolder(const std::string& path) {
  const COutputWriteScope scope;  // never made once a signal's clean-up has begun
  // mkdir fails on a path that already exists, so true means the folder is new and the caller may
  // delete it whole on failure.
  return scope.open() && ::mkdir(path.c_str(), 0755) == 0;
}

// The library's reason for the record, or `fallback` when it gave none.
bool Failed(PDFFileInfo& item, const char* fallback) {
  const std::string& reason = BriskPDFLastError();
  item.setFailReason(reason.empty() ? fallback : reason);
  // The constant false lets callers write `work || Failed(...)` and return the result directly.
  return false;
}

// A folder that cannot be opened counts as having no entries. The iterator skips "." and "..", so
// an empty folder compares equal to the end at once.
bool FolderHasEntries(const std::string& path) {
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec);
  return !ec && it != std::filesystem::directory_iterator();
}

}  // namespace

// ---- Unlock --------------------------------------------------------------------------------------

OutputName UnlockPDFImp::outputName(const std::string& folder, const std::string& base) {
  return ToolOutputName(folder, base, "-unlocked", ".pdf", false);
}

bool UnlockPDFImp::processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                               const std::string& password) {
  return RemovePassword(Wide(source), Wide(destination), password, cancelFlag()) ||
         Failed(item, "the file could not be unlocked");
}

// ---- Split ---------------------------------------------------------------------------------------

std::string CleanSplitPageList(const std::string& specifiedPages) {
  static const std::string kFullWidthComma = "\xEF\xBC\x8C";  // U+FF0C
  std::string out;
  for (size_t i = 0; i < specifiedPages.size();) {
    // Near the end of the string compare() looks only at the bytes left, so it cannot read past
    // them. "1 - 3,5" with a full-width comma comes out as "1-3,5".
    if (specifiedPages.compare(i, kFullWidthComma.size(), kFullWidthComma) == 0) {
      out.push_back(',');
      i += kFullWidthComma.size();
    } else {
      if (specifiedPages[i] != ' ') out.push_back(specifiedPages[i]);
      ++i;
    }
  }
  return out;
}

void SplitPDFImp::beforeJob() { m_pageList = CleanSplitPageList(m_specifiedPages); }

OutputName SplitPDFImp::outputName(const std::string& folder, const std::string& base) {
  // The empty extension is because this method's destination is a folder, not a PDF.
  if (m_splitMethod == kSplitEveryPage) return ToolOutputName(folder, base, "-splitted", "", false);
  return ToolOutputName(folder, base, "-splitted", ".pdf", false);
}

bool SplitPDFImp::processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                              const std::string& password) {
  const unsigned method = static_cast<unsigned>(m_splitMethod);
  if (m_splitMethod != kSplitEveryPage)
    return SplitFile(Wide(source), Wide(destination), password, method, m_pageRange, m_pageList, cancelFlag()) ||
           Failed(item, "the file could not be split");
  if (!MakeOutputFolder(destination)) {
    item.setFailReason("the output folder cannot be written");
    return false;
  }
  // Success from the library is not enough: a folder left empty also counts as a failed split.
  const bool ok = SplitFile(Wide(source), Wide(destination), password, method, m_pageRange, m_pageList,
                            cancelFlag()) &&
                  FolderHasEntries(destination);
  if (!ok) {
    // Only this call's own output can be lost here, since MakeOutputFolder refuses a folder that
    // was already there.
    ShellRemoveDir(destination);
    return Failed(item, "the file could not be split");
  }
  return ok;
}

// ---- Extract images ------------------------------------------------------------------------------

OutputName ExtractImagesImp::outputName(const std::string& folder, const std::string& base) {
  return ToolOutputName(folder, base, "", "", false);
}

bool ExtractImagesImp::processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                                   const std::string& password) {
  if (!MakeOutputFolder(destination)) {
    item.setFailReason("the output folder cannot be written");
    return false;
  }
  bool ok = ExtractImages(Wide(source), Wide(destination + "/"), password, cancelFlag());
  if (!ok) {
    ShellRemoveDir(destination);
    return Failed(item, "the images could not be extracted");
  }
  // A PDF without images gives no folder and says so, never an empty folder reported as done.
  if (!FolderHasEntries(destination)) {
    ShellRemoveDir(destination);
    // The reason is set directly, not through Failed, because the library reported success and its
    // last error would not describe this case.
    item.setFailReason(LoadString("IDS_NO_IMAGE_FOUND"));
    return false;
  }
  return ok;
}

// ---- Image converter -----------------------------------------------------------------------------

OutputName ImageConverterImp::outputName(const std::string& folder, const std::string& base) {
  // Without a type there is no extension to build, and the name would end in a bare dot.
  if (m_imageType.empty()) return OutputName();
  return ToolOutputName(folder, base, "", "." + m_imageType, false);
}

bool ImageConverterImp::processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                                    const std::string&) {
  std::string reason;
  if (ConvertImageFile(source, destination, m_imageType, m_quality, &reason)) return true;
  item.setFailReason(reason);
  return false;
}

// ---- Combine -------------------------------------------------------------------------------------

size_t CombinePDFImp::takeItems() {
  // The job works on its own copy, so a later setFiles cannot shift the indexes that addItem
  // receives.
  m_jobFiles = m_files;
  return m_jobFiles.size();
}

bool CombinePDFImp::prepareOutput() { return StartMergeFile(); }

bool CombinePDFImp::addItem(size_t k) {
  if (k >= m_jobFiles.size()) return false;
  const std::string& file = m_jobFiles[k];
  const std::string fault = InputFileFault(file);
  // A fault found beforehand skips the library call, and the reason below then comes from that
  // fault, not from an older library error.
  if (fault.empty() && AddPDFFile(Wide(file), "1-N", cancelFlag())) return true;
  // A cancelled add sets no reason, so the stop is not blamed on the file being added.
  if (isCanceled()) return false;
  m_strFailReason = InputReason(file, fault.empty() ? BriskPDFLastError() : fault);
  return false;
}

bool CombinePDFImp::writeOutput() {
  std::string reason;
  const std::string placed = WriteAndPlaceOutput(
      m_outputFilePath,
      [&](const std::string& temporary) {
        const bool ok = EndMergeFile(Wide(temporary), cancelFlag());
        // The error is read here, before CancelCreate runs, and the temporary name in it is
        // replaced by the output path the user knows.
        if (!ok) reason = NameOutputAsShown(BriskPDFLastError(), temporary, m_outputFilePath);
        return ok;
      },
      cancelFlag());
  // Runs after success, failure and cancel alike, ahead of every return, so no merge stays open in
  // the library.
  CancelCreate();
  if (!placed.empty()) {
    // The file may have been placed under another name than the one asked for, so outputFilePath()
    // must report the actual one.
    m_outputFilePath = placed;
    return true;
  }
  if (isCanceled()) return false;
  // What the merged pages carried over from a damaged input is that input's fault.
  for (const std::string& file : m_jobFiles) {
    // Inputs are checked in list order and the first faulty one is named, in preference to the
    // write error kept in `reason`.
    const std::string fault = SourcePdfFault(file, std::string());
    if (!fault.empty()) {
      m_strFailReason = InputReason(file, fault);
      return false;
    }
  }
  m_strFailReason = reason.empty() ? "the output could not be written" : reason;
  return false;
}

void CombinePDFImp::discardOutput() { CancelCreate(); }

// ---- Output names of the thumbnail screens -------------------------------------------------------

bool IsValidOutputName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string MakeNamedOutputPath(const std::string& folder, const std::string& name, std::string& rememberedBase,
                                std::string& shownName) {
  if (!IsValidOutputName(name)) return std::string();
  bool isBase = !rememberedBase.empty() && name == rememberedBase;
  // The length test demands at least one character between the brackets and keeps the index below
  // in range. With the base "Merged File" (11), "Merged File(2)" has 14 characters, more than 13,
  // and yields "2"; "Merged File()" has 13 and becomes a new base.
  if (!isBase && !rememberedBase.empty() && name.size() > rememberedBase.size() + 2 &&
      name.compare(0, rememberedBase.size(), rememberedBase) == 0 && name.back() == ')' &&
      name[rememberedBase.size()] == '(') {
    const std::string digits = name.substr(rememberedBase.size() + 1, name.size() - rememberedBase.size() - 2);
    isBase = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
  }
  // The new base is remembered even if no free path is found below; shownName is then left
  // unchanged.
  if (!isBase) rememberedBase = name;
  const std::string path = MakeToolOutputPath(folder, rememberedBase, "", ".pdf", false);
  if (path.empty()) return path;
  // The name shown is the file name without ".pdf".
  const size_t slash = path.rfind('/');
  // The final 4 is the length of ".pdf". For "/out/Merged File(2).pdf" the slash is at 4 and the
  // size is 23, so 14 characters are taken from 5: "Merged File(2)". Without a slash, npos + 1
  // wraps to 0 and the whole name is used.
  shownName = path.substr(slash + 1, path.size() - slash - 1 - 4);
  return path;
}
