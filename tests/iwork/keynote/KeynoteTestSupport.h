// Checks of Keynote document text and packages for the Keynote writer's tests.
#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

namespace keynotetest {

using docxtest::Narrow;

inline std::string Namespaces() {
  return " xmlns:key=\"http://developer.apple.com/namespaces/keynote2\""
         " xmlns:sf=\"http://developer.apple.com/namespaces/sf\""
         " xmlns:sfa=\"http://developer.apple.com/namespaces/sfa\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
}

// Parses a fragment inside a root element that declares the Keynote namespaces.
inline pugi::xml_parse_result ParseFragment(const std::wstring& fragment, pugi::xml_document& doc) {
  const std::string xml = "<root" + Namespaces() + ">" + Narrow(fragment) + "</root>";
  return doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
}

// Every value of the attribute `name` in the tree, in document order.
inline std::vector<std::string> AttributeValues(const pugi::xml_node& root, const char* name) {
  std::vector<std::string> values;
  struct Walker : pugi::xml_tree_walker {
    const char* name;
    std::vector<std::string>* out;
    bool for_each(pugi::xml_node& node) override {
      if (pugi::xml_attribute a = node.attribute(name)) out->push_back(a.value());
      return true;
    }
  } walker;
  walker.name = name;
  walker.out = &values;
  pugi::xml_node(root).traverse(walker);
  return values;
}

// The problems of a parsed document (empty when sound): archive ids defined twice, id references
// that name no id, parent idents that name no ident, and style attributes of paragraphs and text
// frames (sf:style, sf:layoutstyle) that name neither an id nor an ident.
inline std::vector<std::string> CheckReferences(const pugi::xml_node& root) {
  std::vector<std::string> problems;
  std::set<std::string> ids, idents;
  for (const std::string& id : AttributeValues(root, "sfa:ID"))
    if (!ids.insert(id).second) problems.push_back("id defined twice: " + id);
  for (const std::string& ident : AttributeValues(root, "sf:ident")) idents.insert(ident);
  for (const std::string& ref : AttributeValues(root, "sfa:IDREF"))
    if (ids.count(ref) == 0) problems.push_back("dangling reference: " + ref);
  for (const std::string& parent : AttributeValues(root, "sf:parent-ident"))
    if (idents.count(parent) == 0) problems.push_back("unknown parent ident: " + parent);
  for (const char* attribute : {"sf:style", "sf:layoutstyle"})
    for (const std::string& style : AttributeValues(root, attribute))
      if (ids.count(style) == 0 && idents.count(style) == 0)
        problems.push_back(std::string("unknown ") + attribute + ": " + style);
  return problems;
}

// Occurrences of `needle` in `text`.
inline size_t Count(const std::wstring& text, const std::wstring& needle) { return docxtest::Count(text, needle); }

}  // namespace keynotetest
