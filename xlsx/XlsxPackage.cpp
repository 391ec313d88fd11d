/*
 * Builds the package in three cooperating pieces. The folder class lays out sub-folders and
 * template parts, and later packs the tree and removes it. The parts writer puts sheets and
 * workbook-level parts into that tree, all of them named and counted through SheetCount and
 * SheetName so that they agree. Shared strings gather in memory and overflow into the spool, whose
 * failure flag is sticky, so a write that fails midway still surfaces when the shared-string part
 * is written. WriteParts therefore has to come after the last AddSharedString, and packing after
 * WriteParts.
 */
#include "xlsx/XlsxPackage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "xlsx/XlsxCommon.h"

namespace {

std::wstring Num(long value) { return LongToWString(value, 10); }

// Shared-string text gathered in memory before it goes to the spool file.
constexpr size_t kSpoolChunk = 1 << 16;

// Template parts: source below "Resource/XlsxRes" and name in the package.
struct TemplatePart {
  const wchar_t* source;
  const wchar_t* target;
};
// The folder of each target must also be in kSubFolders, because Create only copies files here.
// The first entry changes its name on the way, from temp.rels to .rels.
const TemplatePart kTemplateParts[] = {
    {L"/_rels/temp.rels", L"/_rels/.rels"},
    {L"/docProps/core.xml", L"/docProps/core.xml"},
    {L"/xl/printerSettings/printerSettings1.bin", L"/xl/printerSettings/printerSettings1.bin"},
    {L"/xl/printerSettings/printerSettings2.bin", L"/xl/printerSettings/printerSettings2.bin"},
    {L"/xl/printerSettings/printerSettings3.bin", L"/xl/printerSettings/printerSettings3.bin"},
    {L"/xl/theme/theme1.xml", L"/xl/theme/theme1.xml"},
};

// Parents stand before their children, so that "xl" exists by the time "xl/_rels" is made inside
// it. Keep that order when adding a folder.
const wchar_t* const kSubFolders[] = {L"_rels",           L"docProps",           L"xl",           L"xl/_rels",
                                      L"xl/theme",        L"xl/printerSettings", L"xl/worksheets", L"xl/worksheets/_rels"};

}  // namespace

bool CXlsxPackageDir::Create(const std::wstring& tempBase, const std::wstring& resourcesFolder) {
  std::wstring base = tempBase;
  if (base.empty()) LocaleMbsToWString(GetWorkDir(), base);
  m_strTemplateDir = resourcesFolder + L"/Resource/XlsxRes";
  // Without a base there is no place to build. Clearing the path also makes a later ZipAndRemove
  // return false and a later Remove do nothing, instead of acting on the folder of an earlier
  // Create.
  if (base.empty()) {
    m_strPackageDir.clear();
    return false;
  }
  while (base.size() > 1 && base.back() == L'/') base.pop_back();
  std::wstring name;
  LocaleMbsToWString(kWorkDirTempCreate, name);
  m_strPackageDir = base + L"/" + name;
  // A folder left by a conversion that did not finish goes first.
  bool ok = ShellRemoveDir(m_strPackageDir) && ShellMakeDir(m_strPackageDir);
  for (const wchar_t* sub : kSubFolders) ok = ok && ShellMakeDir(m_strPackageDir + L"/" + sub);
  // Once a step has failed, ok stops the remaining copies. The folder may then be half filled, and
  // it stays until Remove or the next Create at the same place.
  for (const TemplatePart& part : kTemplateParts)
    ok = ok && ShellCopyFile(m_strTemplateDir + part.source, m_strPackageDir + part.target);
  return ok;
}

// The folder goes whether or not packing worked, so a failed attempt cannot be repeated without
// building the package again. An empty path, as after a failed Create without a base, gives false.
bool CXlsxPackageDir::ZipAndRemove(const std::wstring& destination) {
  const bool ok = !m_strPackageDir.empty() && ShellZipFolder(m_strPackageDir, destination);
  Remove();
  return ok;
}

void CXlsxPackageDir::Remove() {
  if (!m_strPackageDir.empty()) ShellRemoveDir(m_strPackageDir);
}

// ---- CXlsxSpool ----------------------------------------------------------------------------------

CXlsxSpool::~CXlsxSpool() { Remove(); }

// Drops the file this spool held before, which also resets the failure flag. Take checks that flag
// before it calls here, so a failed spool is not silently started afresh.
bool CXlsxSpool::Open(const std::wstring& path) {
  Remove();
  m_nSize = 0;
  m_bFailed = !WStringToUtf8(path, m_strPath) || m_strPath.empty();
  if (!m_bFailed) m_fd = open(m_strPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (m_fd < 0) {
    m_bFailed = true;
    // With the path cleared, Remove will not unlink a file that this spool did not open.
    m_strPath.clear();
  }
  return !m_bFailed;
}

bool CXlsxSpool::Append(const std::wstring& text) {
  if (m_bFailed || m_fd < 0) return false;
  if (text.empty()) return true;
  std::string bytes;
  // A failed write may leave part of the text in the file. The flag set here makes WriteInto
  // refuse the spool, so such a fragment does not reach the package.
  if (!WStringToUtf8(text, bytes) || !WriteAll(m_fd, bytes.data(), bytes.size())) {
    m_bFailed = true;
    return false;
  }
  // Counts UTF-8 bytes, not characters, because WriteInto uses the size as the end of its copy.
  m_nSize += bytes.size();
  return true;
}

bool CXlsxSpool::Take(std::wstring& text, const std::wstring& path) {
  const bool ok = !m_bFailed && (m_fd >= 0 || Open(path)) && Append(text);
  text.clear();
  text.shrink_to_fit();
  return ok;
}

// Copies the spool in blocks, so memory use does not depend on its size. With full reads, 150000
// bytes go out as 65536, 65536 and 18928. The spool is removed on failure too, so this works once
// per filling.
bool CXlsxSpool::WriteInto(const std::wstring& path, const std::wstring& head, const std::wstring& tail) {
  std::string headBytes, tailBytes, target;
  bool ok = !m_bFailed && m_fd >= 0 && WStringToUtf8(head, headBytes) && WStringToUtf8(tail, tailBytes) &&
            WStringToUtf8(path, target);
  ok = ok && WriteFileThrough(target, [&](int out) {
         if (!WriteAll(out, headBytes.data(), headBytes.size())) return false;
         std::vector<char> buf(kSpoolChunk);
         for (off_t at = 0; static_cast<size_t>(at) < m_nSize;) {
           const ssize_t n = pread(m_fd, buf.data(), buf.size(), at);
           // A read interrupted by a signal is repeated at the same offset. A return of 0 before
           // m_nSize means the file is shorter than what was appended and counts as a failure.
           if (n < 0 && errno == EINTR) continue;
           if (n <= 0 || !WriteAll(out, buf.data(), static_cast<size_t>(n))) return false;
           at += n;
         }
         return WriteAll(out, tailBytes.data(), tailBytes.size());
       });
  Remove();
  return ok;
}

void CXlsxSpool::Remove() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (!m_strPath.empty()) unlink(m_strPath.c_str());
  m_strPath.clear();
  m_nSize = 0;
  m_bFailed = false;
}

// ---- CXlsxPartsWriter ----------------------------------------------------------------------------

CXlsxPartsWriter::CXlsxPartsWriter(const std::wstring& packageDir, int pageCount, bool allInOneSheet,
                                   bool onePagePerSheet)
    : m_strPackageDir(packageDir),
      m_nPageCount(pageCount),
      m_bAllInOneSheet(allInOneSheet),
      m_bOnePagePerSheet(onePagePerSheet),
      m_pBuilder(std::make_unique<CXlsxXmlBuilder>()) {}

CXlsxPartsWriter::~CXlsxPartsWriter() = default;

int CXlsxPartsWriter::SheetCount() const {
  // A workbook holds at least one sheet.
  if (m_bAllInOneSheet || m_nPageCount < 1) return 1;
  return m_nPageCount;
}

std::wstring CXlsxPartsWriter::SheetName(int k) const { return m_bAllInOneSheet ? L"Sheet1" : L"Page" + Num(k); }

// The order of calls fixes the index by which cells refer to a string, and spooling keeps that
// order. The result of the flush is not needed here: the spool remembers a failure, and
// WriteSharedStrings then returns false.
void CXlsxPartsWriter::AddSharedString(const std::wstring& runs) {
  m_strSharedStrings += L"<si>" + runs + L"</si>";
  if (m_strSharedStrings.size() >= kSpoolChunk) FlushSharedStrings();
}

bool CXlsxPartsWriter::FlushSharedStrings() {
  if (m_strSharedStrings.empty()) return !m_sharedSpool.Failed();
  // The spool lies beside the package folder, so that packing the folder never takes it in.
  return m_sharedSpool.Take(m_strSharedStrings, m_strPackageDir + L".sst");
}

// The body goes in as ready XML, just before the closing tag of the root. k counts from 1 and has
// to stay within SheetCount, since the content types and workbook relationships are made from that
// count.
bool CXlsxPartsWriter::WriteSheet(const std::wstring& body, int k) {
  std::wstring root = m_pBuilder->MakeElement2(false, L"worksheet", L"xmlns", kXlsxMainNs, L"xmlns:r", kXlsxRelNs);
  m_pBuilder->InsertBefore(root, body, L"</");
  return WriteUtf8File(m_strPackageDir + L"/xl/worksheets/sheet" + Num(k) + L".xml", m_pBuilder->MakeDeclaration() + root);
}

bool CXlsxPartsWriter::WriteSheetRels(const std::wstring& rels, int k) {
  return WriteUtf8File(m_strPackageDir + L"/xl/worksheets/_rels/sheet" + Num(k) + L".xml.rels",
                       m_pBuilder->MakeDeclaration() + rels);
}

// Each call stands to the left of "&& ok", so the later parts are still written after one has
// failed, and the result is true only if all succeeded.
bool CXlsxPartsWriter::WriteParts(const std::wstring& styleXml, int sharedStringCount, int referencedStrings) {
  bool ok = WriteContentTypes();
  ok = WriteAppXml() && ok;
  ok = WriteWorkbookRels() && ok;
  ok = WriteWorkbook() && ok;
  ok = WriteSharedStrings(sharedStringCount, referencedStrings) && ok;
  ok = WriteStyles(styleXml) && ok;
  return ok;
}

bool CXlsxPartsWriter::WriteContentTypes() {
  return WriteUtf8File(m_strPackageDir + L"/[Content_Types].xml", MakeXlsxContentTypes(SheetCount(), EXlsxLayout::Compact));
}

bool CXlsxPartsWriter::WriteAppXml() {
  std::vector<std::wstring> names;
  for (int k = 1; k <= SheetCount(); ++k) names.push_back(SheetName(k));
  return WriteUtf8File(m_strPackageDir + L"/docProps/app.xml", MakeXlsxAppProperties(names, EXlsxLayout::Compact));
}

bool CXlsxPartsWriter::WriteWorkbookRels() {
  return WriteUtf8File(m_strPackageDir + L"/xl/_rels/workbook.xml.rels",
                       MakeXlsxWorkbookRels(SheetCount(), EXlsxLayout::Compact));
}

bool CXlsxPartsWriter::WriteWorkbook() {
  std::vector<std::wstring> names;
  for (int k = 1; k <= SheetCount(); ++k) names.push_back(SheetName(k));
  return WriteUtf8File(m_strPackageDir + L"/xl/workbook.xml", MakeXlsxWorkbook(names, EXlsxLayout::Compact));
}

// "count" is the number of cells that show a string and "uniqueCount" the number of items: three
// cells sharing two texts give 3 and 2. Both come from the caller and are not checked against the
// items gathered.
bool CXlsxPartsWriter::WriteSharedStrings(int sharedStringCount, int referencedStrings) {
  std::wstring sst = m_pBuilder->MakeElement3(false, L"sst", L"xmlns", kXlsxMainNs, L"count", Num(referencedStrings),
                                              L"uniqueCount", Num(sharedStringCount));
  const std::wstring path = m_strPackageDir + L"/xl/sharedStrings.xml";
  // Size 0 without a failure means that nothing was ever flushed. A failed spool must take the
  // other path, where the flush reports it.
  if (m_sharedSpool.Size() == 0 && !m_sharedSpool.Failed()) {
    // Everything is still in memory: one piece.
    m_pBuilder->InsertBefore(sst, m_strSharedStrings, L"</");
    m_strSharedStrings.clear();
    return WriteUtf8File(path, m_pBuilder->MakeDeclaration() + sst);
  }
  if (!FlushSharedStrings()) return false;
  // Splits the empty root at its closing tag: the opening tag becomes the head, the closing tag
  // the tail, and the spooled items go between them.
  const size_t close = sst.find(L"</");
  return m_sharedSpool.WriteInto(path, m_pBuilder->MakeDeclaration() + sst.substr(0, close), sst.substr(close));
}

bool CXlsxPartsWriter::WriteStyles(const std::wstring& styleXml) {
  std::wstring root = m_pBuilder->MakeElement1(false, L"styleSheet", L"xmlns", kXlsxMainNs);
  // The styles schema fixes the order of children, so dxfs and tableStyles have to follow the
  // lists in styleXml.
  m_pBuilder->InsertBefore(root,
                           styleXml + m_pBuilder->MakeElement1(true, L"dxfs", L"count", L"0") +
                               m_pBuilder->MakeElement3(true, L"tableStyles", L"count", L"0", L"defaultTableStyle",
                                                        L"TableStyleMedium9", L"defaultPivotStyle", L"PivotStyleLight16"),
                           L"</");
  return WriteUtf8File(m_strPackageDir + L"/xl/styles.xml", m_pBuilder->MakeDeclaration() + root);
}
