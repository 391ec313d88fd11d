// Checks of generated PresentationML for the PowerPoint writer's tests: fragments parsed inside a
// slide, whole packages checked for the rules a strict reader applies, PDFs converted as the
// conversion job does, and the real clients that read the results. The page-model builders are
// the Word writer tests' (DocxTestSupport.h).
#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/ConvertContext.h"
#include "fonts/TextMeasure.h"
#include "pptx/PptxWriter.h"
#include "reader/MuInterface.h"
#include "tests/DocxLib/DocxGenerate/DocxConvertSupport.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

namespace pptxtest {

using docxtest::Narrow;
using docxtest::ReadZip;
using docxtest::Rect;

inline const char* SlideNamespaces() {
  return " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
         " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
}

// Parses generated slide content (shapes, paragraphs, runs ...) inside a p:spTree. The result
// reports whether it is well-formed; `doc` receives the tree.
inline pugi::xml_parse_result ParseFragment(const std::wstring& fragment, pugi::xml_document& doc) {
  const std::string xml = std::string("<p:spTree") + SlideNamespaces() + ">" + Narrow(fragment) + "</p:spTree>";
  return doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
}

// The first element found by the XPath query below the fragment's root (empty when none).
inline pugi::xml_node Find(const pugi::xml_document& doc, const char* query) {
  return doc.select_node(query).node();
}

inline std::string Attr(const pugi::xml_node& node, const char* name) { return node.attribute(name).value(); }

// The attribute's value on every node the query selects, in document order.
inline std::vector<std::string> Values(const pugi::xml_document& doc, const char* query, const char* attribute) {
  std::vector<std::string> values;
  for (const auto& n : doc.select_nodes(query)) values.push_back(n.node().attribute(attribute).value());
  return values;
}

// The package's problems, empty when it is sound: the archive cannot be read; a part that is not
// well-formed XML; a part without a content type, or a content type for a missing part; a
// relationship whose internal target is missing, or a duplicate relationship id; an r:id or r:embed
// in a part that its relationships lack; two objects of one slide with the same id; a slide list
// that does not match the slide parts; a work file or stray hidden file in the package; a thumbnail
// that is not JPEG data.
inline std::vector<std::string> CheckPptxPackage(const std::filesystem::path& archive) {
  using docxtest::EndsWith;
  using docxtest::PartFolder;
  using docxtest::ResolveTarget;
  std::vector<std::string> problems;
  const auto entries = ReadZip(archive);
  if (entries.empty()) return {"the archive cannot be read"};
  std::map<std::string, pugi::xml_document> xml;
  for (const auto& [name, data] : entries) {
    if (EndsWith(name, "/")) continue;
    const std::string base = name.substr(name.rfind('/') + 1);
    if (!base.empty() && base[0] == '.' && name != "_rels/.rels") problems.push_back("hidden file in the package: " + name);
    if (EndsWith(name, ".xml") || EndsWith(name, ".rels")) {
      const auto result = xml[name].load_buffer(data.data(), data.size());
      if (!result) problems.push_back(name + " is not well-formed: " + result.description());
    }
  }
  // Content types.
  std::map<std::string, std::string> defaults, overrides;
  const pugi::xml_node types = xml["[Content_Types].xml"].child("Types");
  for (pugi::xml_node d : types.children("Default")) defaults[d.attribute("Extension").value()] = d.attribute("ContentType").value();
  for (pugi::xml_node o : types.children("Override")) {
    if (!overrides.emplace(o.attribute("PartName").value(), o.attribute("ContentType").value()).second)
      problems.push_back(std::string("two content types for ") + o.attribute("PartName").value());
  }
  for (const auto& [name, data] : entries) {
    if (EndsWith(name, "/") || name == "[Content_Types].xml") continue;
    const std::string ext = name.substr(name.rfind('.') + 1);
    if (overrides.count("/" + name) == 0 && defaults.count(ext) == 0) problems.push_back("no content type for " + name);
  }
  for (const auto& [part, type] : overrides)
    if (entries.count(part.substr(1)) == 0) problems.push_back("content type for a missing part " + part);
  if (overrides["/ppt/presentation.xml"] != "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml")
    problems.push_back("the presentation part has no main content type");
  // Relationships, and the ids each part uses.
  std::map<std::string, std::set<std::string>> idsOfPart;  // part name -> relationship ids
  for (auto& [name, doc] : xml) {
    if (!EndsWith(name, ".rels")) continue;
    const std::string relsFolder = PartFolder(name);
    const std::string sourceFolder = relsFolder.substr(0, relsFolder.size() - std::string("_rels/").size());
    const std::string source = sourceFolder + name.substr(relsFolder.size(), name.size() - relsFolder.size() - 5);
    for (pugi::xml_node rel : doc.child("Relationships").children("Relationship")) {
      const std::string id = rel.attribute("Id").value();
      if (!idsOfPart[source].insert(id).second) problems.push_back(name + ": duplicate id " + id);
      if (std::string(rel.attribute("TargetMode").value()) == "External") continue;
      const std::string target = ResolveTarget(sourceFolder, rel.attribute("Target").value());
      if (entries.count(target) == 0) problems.push_back(name + ": missing target " + target);
    }
  }
  for (auto& [name, doc] : xml) {
    if (!EndsWith(name, ".xml") || name == "[Content_Types].xml") continue;
    std::set<std::string> used;
    for (pugi::xpath_node n : doc.select_nodes("//@r:id | //@r:embed | //@r:link")) used.insert(n.attribute().value());
    for (const std::string& id : used)
      if (idsOfPart[name].count(id) == 0) problems.push_back(name + " refers to a missing relationship " + id);
    if (name.rfind("ppt/slides/slide", 0) == 0) {
      std::set<std::string> objectIds;
      for (pugi::xpath_node n : doc.select_nodes("//p:cNvPr"))
        if (!objectIds.insert(n.node().attribute("id").value()).second)
          problems.push_back(name + ": two objects with id " + n.node().attribute("id").value());
    }
  }
  // Slides listed in the presentation are the slide parts.
  size_t slideParts = 0;
  for (const auto& [name, data] : entries)
    if (name.rfind("ppt/slides/slide", 0) == 0 && EndsWith(name, ".xml")) ++slideParts;
  const size_t listed = xml["ppt/presentation.xml"].select_nodes("//p:sldId").size();
  if (listed != slideParts)
    problems.push_back("the presentation lists " + std::to_string(listed) + " slides, the package holds " +
                       std::to_string(slideParts));
  const auto thumb = entries.find("docProps/thumbnail.jpeg");
  if (thumb != entries.end() && thumb->second.compare(0, 3, "\xFF\xD8\xFF") != 0)
    problems.push_back("the thumbnail is not JPEG data");
  return problems;
}

// A part of an archive as text (empty when missing).
inline std::string Part(const std::filesystem::path& archive, const std::string& name) {
  const auto entries = ReadZip(archive);
  const auto it = entries.find(name);
  return it == entries.end() ? std::string() : it->second;
}

// Converts the pages of a PDF (all of them when `pages` is empty) to a PPTX package the way the
// conversion job does: the reader prepared for PowerPoint, fixed line heights while measuring.
inline bool ConvertPdfToPptx(const std::filesystem::path& pdf, const std::filesystem::path& pptx,
                             std::vector<int> pages = {}) {
  CMuInterface reader;
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(kDestPptx, 1);
  const int count = reader.Open(pdf.wstring(), "", "");
  if (count <= 0) return false;
  if (pages.empty())
    for (int p = 1; p <= count; ++p) pages.push_back(p);
  SetFixedLineHeight(1);
  CPptxWriter writer;
  bool ok = writer.StartDocument(static_cast<int>(pages.size()), pptx.wstring(), docxtest::ResourceFolder(), L"",
                                 GetWidthOfString);
  for (size_t k = 0; k < pages.size() && ok; ++k) {
    nsPDFData::CTextPage* page = reader.ConvertPage(pages[k], true, false, false);
    if (page != nullptr) page->m_nPageNum = pages[k];
    ok = page != nullptr && writer.WritePage(page, static_cast<int>(k) + 1);
  }
  ok = writer.Finish(pptx.parent_path().wstring()) && ok;
  SetFixedLineHeight(0);
  return ok;
}

// LibreOffice (Impress, headless, with a profile of its own) converts the presentation to PDF in
// `outDir`. Returns the PDF's path, empty when LibreOffice is missing or wrote nothing.
inline std::filesystem::path ImpressToPdf(const std::filesystem::path& pptx, const std::filesystem::path& outDir) {
  const std::filesystem::path profile = outDir / "lo-profile";
  const std::string command = "soffice -env:UserInstallation=file://" + profile.string() +
                              " --headless --norestore --convert-to pdf:impress_pdf_Export --outdir " +
                              docxtest::ShellQuote(outDir) + " " + docxtest::ShellQuote(pptx);
  docxtest::RunShell("timeout 240 " + command);
  std::filesystem::path pdf = outDir / pptx.filename();
  pdf.replace_extension(".pdf");
  return std::filesystem::exists(pdf) ? pdf : std::filesystem::path();
}

inline bool HaveCommand(const std::string& name) { return docxtest::RunShell("command -v " + name) == 0; }

}  // namespace pptxtest
