#include "xlsx/XlsxPackage.h"

#include <vector>

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "xlsx/XlsxCommon.h"

namespace {

std::wstring Num(long value) { return LongToWString(value, 10); }

// Template parts: source below "Resource/XlsxRes" and name in the package.
struct TemplatePart {
  const wchar_t* source;
  const wchar_t* target;
};
const TemplatePart kTemplateParts[] = {
    {L"/_rels/temp.rels", L"/_rels/.rels"},
    {L"/docProps/core.xml", L"/docProps/core.xml"},
    {L"/xl/printerSettings/printerSettings1.bin", L"/xl/printerSettings/printerSettings1.bin"},
    {L"/xl/printerSettings/printerSettings2.bin", L"/xl/printerSettings/printerSettings2.bin"},
    {L"/xl/printerSettings/printerSettings3.bin", L"/xl/printerSettings/printerSettings3.bin"},
    {L"/xl/theme/theme1.xml", L"/xl/theme/theme1.xml"},
};

const wchar_t* const kSubFolders[] = {L"_rels",           L"docProps",           L"xl",           L"xl/_rels",
                                      L"xl/theme",        L"xl/printerSettings", L"xl/worksheets", L"xl/worksheets/_rels"};

}  // namespace

bool CXlsxPackageDir::Create(const std::wstring& tempBase, const std::wstring& resourcesFolder) {
  std::wstring base = tempBase;
  if (base.empty()) LocaleMbsToWString(GetWorkDir(), base);
  m_strTemplateDir = resourcesFolder + L"/Resource/XlsxRes";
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
  for (const TemplatePart& part : kTemplateParts)
    ok = ok && ShellCopyFile(m_strTemplateDir + part.source, m_strPackageDir + part.target);
  return ok;
}

bool CXlsxPackageDir::ZipAndRemove(const std::wstring& destination) {
  const bool ok = !m_strPackageDir.empty() && ShellZipFolder(m_strPackageDir, destination);
  Remove();
  return ok;
}

void CXlsxPackageDir::Remove() {
  if (!m_strPackageDir.empty()) ShellRemoveDir(m_strPackageDir);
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

void CXlsxPartsWriter::AddSharedString(const std::wstring& runs) { m_strSharedStrings += L"<si>" + runs + L"</si>"; }

bool CXlsxPartsWriter::WriteSheet(const std::wstring& body, int k) {
  std::wstring root = m_pBuilder->MakeElement2(false, L"worksheet", L"xmlns", kXlsxMainNs, L"xmlns:r", kXlsxRelNs);
  m_pBuilder->InsertBefore(root, body, L"</");
  return WriteUtf8File(m_strPackageDir + L"/xl/worksheets/sheet" + Num(k) + L".xml", m_pBuilder->MakeDeclaration() + root);
}

bool CXlsxPartsWriter::WriteSheetRels(const std::wstring& rels, int k) {
  return WriteUtf8File(m_strPackageDir + L"/xl/worksheets/_rels/sheet" + Num(k) + L".xml.rels",
                       m_pBuilder->MakeDeclaration() + rels);
}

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

bool CXlsxPartsWriter::WriteSharedStrings(int sharedStringCount, int referencedStrings) {
  std::wstring sst = m_pBuilder->MakeElement3(false, L"sst", L"xmlns", kXlsxMainNs, L"count", Num(referencedStrings),
                                              L"uniqueCount", Num(sharedStringCount));
  m_pBuilder->InsertBefore(sst, m_strSharedStrings, L"</");
  return WriteUtf8File(m_strPackageDir + L"/xl/sharedStrings.xml", m_pBuilder->MakeDeclaration() + sst);
}

bool CXlsxPartsWriter::WriteStyles(const std::wstring& styleXml) {
  std::wstring root = m_pBuilder->MakeElement1(false, L"styleSheet", L"xmlns", kXlsxMainNs);
  m_pBuilder->InsertBefore(root,
                           styleXml + m_pBuilder->MakeElement1(true, L"dxfs", L"count", L"0") +
                               m_pBuilder->MakeElement3(true, L"tableStyles", L"count", L"0", L"defaultTableStyle",
                                                        L"TableStyleMedium9", L"defaultPivotStyle", L"PivotStyleLight16"),
                           L"</");
  return WriteUtf8File(m_strPackageDir + L"/xl/styles.xml", m_pBuilder->MakeDeclaration() + root);
}
