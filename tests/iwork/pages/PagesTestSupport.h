// Checks of Pages packages and a PDF-to-Pages pipeline for the Pages writer's tests.
#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fonts/TextMeasure.h"
#include "iwork/pages/PagesWriter.h"
#include "reader/MuInterface.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

namespace pagestest {

using docxtest::Narrow;
using docxtest::ReadZip;

// The namespaces of index.xml, for parsing fragments.
inline std::string Namespaces() {
  return " xmlns:sf=\"http://developer.apple.com/namespaces/sf\" xmlns:sfa=\"http://developer.apple.com/namespaces/sfa\""
         " xmlns:sl=\"http://developer.apple.com/namespaces/sl\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
}

// Parses a fragment inside a root element that declares the iWork namespaces.
inline pugi::xml_parse_result ParseFragment(const std::wstring& fragment, pugi::xml_document& doc) {
  const std::string xml = "<root" + Namespaces() + ">" + Narrow(fragment) + "</root>";
  return doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
}

// The problems of a parsed index.xml (empty when sound): sfa:ID values defined twice; sfa:IDREF
// values that name no sfa:ID; sf:parent-ident values that name no sf:ident; style attributes of
// text, sections, layouts, frames and cells (sf:style, sf:layoutstyle, sf:s) that name no style;
// the relied-on styles missing.
inline std::vector<std::string> CheckReferences(const pugi::xml_document& doc) {
  std::vector<std::string> problems;
  std::set<std::string> ids, idents;
  std::vector<std::pair<std::string, std::string>> idrefs, parents, styles;  // (element, value)
  struct Walker : pugi::xml_tree_walker {
    std::vector<std::string>* problems;
    std::set<std::string>*ids, *idents;
    std::vector<std::pair<std::string, std::string>>*idrefs, *parents, *styles;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() != pugi::node_element) return true;
      const std::string name = node.name();
      if (auto a = node.attribute("sfa:ID"))
        if (!ids->insert(a.value()).second) problems->push_back(std::string("sfa:ID defined twice: ") + a.value());
      if (auto a = node.attribute("sf:ident")) idents->insert(a.value());
      if (auto a = node.attribute("sfa:IDREF")) idrefs->emplace_back(name, a.value());
      if (auto a = node.attribute("sf:parent-ident")) parents->emplace_back(name, a.value());
      for (const char* attr : {"sf:style", "sf:layoutstyle"})
        if (auto a = node.attribute(attr)) styles->emplace_back(name, a.value());
      if (name == "sf:t" || name == "sf:g" || name == "sf:s")
        if (auto a = node.attribute("sf:s")) styles->emplace_back(name, a.value());
      return true;
    }
  } walker;
  walker.problems = &problems;
  walker.ids = &ids;
  walker.idents = &idents;
  walker.idrefs = &idrefs;
  walker.parents = &parents;
  walker.styles = &styles;
  const_cast<pugi::xml_document&>(doc).traverse(walker);
  for (const auto& [element, value] : idrefs)
    if (!ids.count(value)) problems.push_back(element + " refers to the undefined ID " + value);
  for (const auto& [element, value] : parents)
    if (!idents.count(value)) problems.push_back(element + " inherits from the undefined ident " + value);
  for (const auto& [element, value] : styles)
    if (!ids.count(value) && !idents.count(value)) problems.push_back(element + " names the undefined style " + value);
  return problems;
}

// The problems of a Pages package: unreadable archive, entries other than index.xml and
// "picture-<k>.jpeg", index.xml not well-formed, unresolved references (CheckReferences), picture
// paths without an entry, pictures that are not JPEG. `doc` receives index.xml.
inline std::vector<std::string> CheckPackage(const std::filesystem::path& archive, pugi::xml_document& doc) {
  const auto entries = ReadZip(archive);
  if (entries.empty()) return {"the archive cannot be read"};
  std::vector<std::string> problems;
  for (const auto& [name, data] : entries) {
    if (name == "index.xml") continue;
    if (name.rfind("picture-", 0) != 0 || !docxtest::EndsWith(name, ".jpeg"))
      problems.push_back("unexpected entry " + name);
    else if (data.size() < 3 || static_cast<unsigned char>(data[0]) != 0xFF || static_cast<unsigned char>(data[1]) != 0xD8)
      problems.push_back(name + " is not a JPEG file");
  }
  const auto found = entries.find("index.xml");
  if (found == entries.end()) return {"no index.xml"};
  const auto result = doc.load_buffer(found->second.data(), found->second.size());
  if (!result) return {std::string("index.xml is not well-formed: ") + result.description()};
  for (const std::string& p : CheckReferences(doc)) problems.push_back(p);
  for (pugi::xpath_node data : doc.select_nodes("//sf:data"))
    if (!entries.count(data.node().attribute("sf:path").value()))
      problems.push_back(std::string("picture entry missing: ") + data.node().attribute("sf:path").value());
  return problems;
}

// Converts every page of a PDF to a Pages package as the conversion job does; a `pieceChars` above
// 0 replaces the writer's piece size.
inline bool ConvertPdfToPages(const std::filesystem::path& pdf, const std::filesystem::path& out, bool useTextbox,
                              const std::filesystem::path& imageDir, size_t pieceChars = 0) {
  CMuInterface reader;
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(kDestPages, 1);
  const int pages = reader.Open(pdf.wstring(), "", "");
  if (pages <= 0) return false;
  CPagesWriter writer;
  if (!writer.StartDocument(pages, kDestPages, 1, out.wstring(), L"", L"", GetWidthOfString, useTextbox)) return false;
  if (pieceChars > 0) writer.m_nSpillPieceChars = pieceChars;
  for (int n = 1; n <= pages; ++n) {
    reader.SetTempDir(imageDir.wstring());
    nsPDFData::CTextPage* page = reader.ConvertPage(n, true, false, false);
    if (!page || !writer.WritePage(page, n)) return false;
  }
  const bool ok = writer.Finish(out.parent_path().wstring());
  writer.ReleaseHelpers();
  return ok;
}

}  // namespace pagestest
