// Checks of SpreadsheetML packages for the spreadsheet writer tests: package integrity, the cells of
// a worksheet with their shared-string texts, and hand-made page models (from the Word tests'
// builders).
#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cwchar>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/TextHelper.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

namespace xlsxtest {

using docxtest::EndsWith;
using docxtest::PartFolder;
using docxtest::ReadZip;
using docxtest::ResolveTarget;

inline std::string Narrow(const std::wstring& s) { return WStringToUtf8Lossy(s); }

// Parses UTF-8 XML; fails the test when it is not well-formed.
inline bool Parse(const std::string& xml, pugi::xml_document& doc) {
  const auto result = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
  EXPECT_TRUE(result) << result.description() << "\n" << xml.substr(0, 2000);
  return static_cast<bool>(result);
}
inline bool Parse(const std::wstring& xml, pugi::xml_document& doc) { return Parse(Narrow(xml), doc); }

// The texts of the shared-string items (runs joined).
inline std::vector<std::string> SharedStrings(const pugi::xml_document& sst) {
  std::vector<std::string> texts;
  for (pugi::xml_node si : sst.child("sst").children("si")) {
    std::string text;
    for (pugi::xpath_node t : si.select_nodes(".//t")) text += t.node().text().get();
    texts.push_back(text);
  }
  return texts;
}

// One cell of a worksheet as a reader sees it.
struct CellValue {
  std::string text;  // the shared string, the number, or empty
  bool number = false;
  int style = 0;
};

// The cells of a worksheet by reference ("B7"), shared strings resolved.
inline std::map<std::string, CellValue> SheetCells(const pugi::xml_document& sheet, const std::vector<std::string>& strings) {
  std::map<std::string, CellValue> cells;
  for (pugi::xpath_node c : sheet.select_nodes("/worksheet/sheetData/row/c")) {
    CellValue v;
    v.style = c.node().attribute("s").as_int();
    const pugi::xml_node value = c.node().child("v");
    if (value) {
      if (std::string(c.node().attribute("t").value()) == "s") {
        const size_t index = value.text().as_uint();
        v.text = index < strings.size() ? strings[index] : "<bad index>";
      } else {
        v.number = true;
        v.text = value.text().get();
      }
    }
    cells[c.node().attribute("r").value()] = v;
  }
  return cells;
}

// The problems of a SpreadsheetML package (empty when sound): parts that are not well-formed,
// parts without a content type, content types or relationships naming missing parts, worksheets
// that refer to unknown relationship ids, shared-string indexes out of range, uniqueCount not the
// number of items, more than one selected sheet tab, work files in the package.
inline std::vector<std::string> CheckXlsxPackage(const std::filesystem::path& archive) {
  std::vector<std::string> problems;
  const auto entries = ReadZip(archive);
  if (entries.empty()) return {"the archive cannot be read"};
  std::map<std::string, pugi::xml_document> xml;
  for (const auto& [name, data] : entries) {
    if (EndsWith(name, "/")) continue;
    if (name.find("TempCreateDir") != std::string::npos || name.find(".DS_Store") != std::string::npos)
      problems.push_back("work file in the package: " + name);
    if (EndsWith(name, ".xml") || EndsWith(name, ".rels")) {
      const auto result = xml[name].load_buffer(data.data(), data.size());
      if (!result) problems.push_back(name + " is not well-formed: " + result.description());
    }
  }
  std::map<std::string, std::string> defaults, overrides;
  const pugi::xml_node types = xml["[Content_Types].xml"].child("Types");
  for (pugi::xml_node d : types.children("Default")) defaults[d.attribute("Extension").value()] = d.attribute("ContentType").value();
  for (pugi::xml_node o : types.children("Override")) overrides[o.attribute("PartName").value()] = o.attribute("ContentType").value();
  for (const auto& [name, data] : entries) {
    if (EndsWith(name, "/") || name == "[Content_Types].xml") continue;
    const std::string ext = name.substr(name.rfind('.') + 1);
    if (overrides.count("/" + name) == 0 && defaults.count(ext) == 0) problems.push_back("no content type for " + name);
  }
  for (const auto& [part, type] : overrides)
    if (entries.count(part.substr(1)) == 0) problems.push_back("content type for a missing part " + part);
  if (overrides["/xl/workbook.xml"] != "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")
    problems.push_back("the workbook has no main content type");

  std::map<std::string, std::set<std::string>> relIds;  // rels part -> ids
  for (auto& [name, doc] : xml) {
    if (!EndsWith(name, ".rels")) continue;
    const std::string relsFolder = PartFolder(name);
    const std::string sourceFolder = relsFolder.substr(0, relsFolder.size() - std::string("_rels/").size());
    for (pugi::xml_node rel : doc.child("Relationships").children("Relationship")) {
      const std::string id = rel.attribute("Id").value();
      if (!relIds[name].insert(id).second) problems.push_back(name + ": duplicate id " + id);
      if (std::string(rel.attribute("TargetMode").value()) == "External") continue;
      const std::string target = ResolveTarget(sourceFolder, rel.attribute("Target").value());
      if (entries.count(target) == 0) problems.push_back(name + ": missing target " + target);
    }
  }
  bool mainFound = false;
  for (pugi::xml_node rel : xml["_rels/.rels"].child("Relationships").children("Relationship"))
    if (EndsWith(rel.attribute("Type").value(), "/officeDocument") && std::string(rel.attribute("Target").value()) == "xl/workbook.xml")
      mainFound = true;
  if (!mainFound) problems.push_back("_rels/.rels does not name xl/workbook.xml");

  for (pugi::xml_node sheet : xml["xl/workbook.xml"].child("workbook").child("sheets").children("sheet"))
    if (relIds["xl/_rels/workbook.xml.rels"].count(sheet.attribute("r:id").value()) == 0)
      problems.push_back(std::string("workbook: unknown sheet id ") + sheet.attribute("r:id").value());

  const pugi::xml_node sst = xml["xl/sharedStrings.xml"].child("sst");
  const size_t items = static_cast<size_t>(std::distance(sst.children("si").begin(), sst.children("si").end()));
  if (sst.attribute("uniqueCount").as_uint() != items) problems.push_back("uniqueCount is not the number of items");
  int selected = 0;
  for (auto& [name, doc] : xml) {
    if (name.rfind("xl/worksheets/sheet", 0) != 0) continue;
    const std::string rels = "xl/worksheets/_rels/" + name.substr(std::string("xl/worksheets/").size()) + ".rels";
    for (pugi::xpath_node n : doc.select_nodes("//*[@r:id]"))
      if (relIds[rels].count(n.node().attribute("r:id").value()) == 0)
        problems.push_back(name + ": unknown relationship id " + n.node().attribute("r:id").value());
    for (pugi::xpath_node v : doc.select_nodes("//c[@t='s']/v"))
      if (v.node().text().as_uint() >= items) problems.push_back(name + ": shared string index out of range");
    if (doc.select_node("//sheetView[@tabSelected='1']")) ++selected;
  }
  if (selected > 1) problems.push_back("more than one selected sheet tab");
  return problems;
}

// A line of words placed left to right at x, `height` points high at y; each word 6 points per
// character, `gap` points apart.
inline nsPDFData::CTextLine* PlacedLine(std::initializer_list<const wchar_t*> words, float x, float y, float gap = 10,
                                        float height = 12) {
  auto* line = new nsPDFData::CTextLine(nsPDFData::emLine);
  float at = x;
  for (const wchar_t* text : words) {
    nsPDFData::CTextWord* w = docxtest::Word(text, 1, 12);
    w->m_layout = docxtest::Rect(at, y, 6.0f * static_cast<float>(std::wcslen(text)), height);
    at += w->m_layout.siz.sx + gap;
    line->m_lstWords.push_back(w);
  }
  line->m_layout = docxtest::Rect(x, y, at - gap - x, height);
  return line;
}

// A block holding the given children (lines and tables).
inline nsPDFData::CTextLine* PlainBlock(std::initializer_list<nsPDFData::CTextLine*> children) {
  return docxtest::Block(docxtest::Rect(0, 0, 500, 100), children);
}

// The parsed parts of a package by name.
inline std::map<std::string, std::string> Parts(const std::filesystem::path& archive) { return ReadZip(archive); }

}  // namespace xlsxtest
