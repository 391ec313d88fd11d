/*
 * Reads the theme resource into one string without line breaks and later wraps it in the elements
 * that surround it in the document file. LoadTheme is static because its result is what the
 * constructor takes; ThemeList then places that text unchanged between the tags it builds.
 */
#include "iwork/keynote/KeynoteTheme.h"

#include <cstdio>

#include "Common/TextHelper.h"

namespace {

// The masters in the order the presentation lists them.
constexpr int kMasterOrder[14] = {3, 1, 11, 0, 9, 8, 2, 4, 5, 6, 7, 13, 10, 12};

}  // namespace

bool CKeynoeteHelper::LoadTheme(const std::wstring& resourcesDir, std::wstring& theme) {
  theme.clear();
  std::string path;
  // std::fopen takes a narrow path, so the name is converted to the locale's encoding first.
  WStringToLocaleMbs(resourcesDir + L"/Resource/KeynoteRes/theme.xml", path);
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  // Asked before the file is closed: fread returns 0 both at the end and on an error, and a
  // cut-off theme must not pass for a whole one.
  const bool readAll = !std::ferror(file);
  std::fclose(file);
  if (!readAll) return false;
  std::wstring text;
  if (!Utf8ToWString(bytes, text)) return false;
  // One element per line in the file; the document file has no line breaks.
  theme.reserve(text.size());
  for (wchar_t c : text)
    if (c != L'\n' && c != L'\r') theme += c;
  return !theme.empty();
}

std::wstring CKeynoeteHelper::ThemeList(float width, float height) const {
  const std::wstring themeNames[] = {L"sfa:ID", L"key:name", L"key:group-uuid", L"key:decimal-tab"};
  const std::wstring themeValues[] = {L"BGTheme-0", L"Theme", L"2633E368-B891-452E-BDE3-9B68008B2C68", L"."};
  std::wstring theme = m_xml.Element(false, 4, L"key:theme", themeNames, themeValues);
  // Cuts off the end tag, which is written after the theme text in the return statement; the
  // list's tag below is treated alike.
  theme.resize(theme.find(L"></") + 1);  // the start tag alone
  std::wstring list = m_xml.Element(false, L"key:theme-list", L"sfa:ID", L"NSMutableArray-0");
  list.resize(list.find(L"></") + 1);
  std::wstring order;
  for (int k : kMasterOrder)
    order += m_xml.Element(true, L"key:master-slide-ref", L"sfa:IDREF", L"BGMasterSlide-" + IWorkIntText(k));
  std::wstring masterOrder = m_xml.Element(false, L"key:master-order", L"sfa:ID", L"NSMutableArray-199");
  m_xml.InsertBefore(masterOrder, order, L"</");
  return list + theme +
         m_xml.Element(true, L"key:size", L"sfa:w", IWorkFloatText(width), L"sfa:h", IWorkFloatText(height)) +
         m_theme + L"</key:theme></key:theme-list>" + masterOrder;
}
