// The built-in style sheet and table prototypes that every Numbers document carries: their
// structure, that every reference and parent resolves, and that the writer's own numbering never
// meets one of their ids.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "iwork/numbers/NumbersStyleSheetHelper.h"

namespace {

// Loads the built-in style sheet and table prototypes from the source tree, parses them and checks
// counts, names and references against what the writer expects. The Templates struct does the
// loading and parsing anew for each test, and a test has to assert its loaded flag before it
// touches the documents. The two texts are fragments, so this opening tag gives each a single root
// element, closed again in the constructor. The last test looks at both documents together,
// because their ids must not meet each other or the numbers the writer hands out.
const char* const kRoot =
    "<root xmlns:ls=\"http://developer.apple.com/namespaces/ls\" xmlns:sf=\"http://developer.apple.com/namespaces/sf\""
    " xmlns:sfa=\"http://developer.apple.com/namespaces/sfa\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";

// A constructor cannot return a result, so failure to load or to parse ends up in loaded. After a
// failed load both documents stay empty.
struct Templates {
  CNumbersStyleSheetHelepr helper;
  pugi::xml_document styles, prototypes;
  bool loaded = false;
  Templates() {
    // BRISK_SOURCE_DIR has to be defined by the build, because the templates are looked up under
    // that directory and not beside the test program.
    loaded = helper.LoadTemplates(std::filesystem::path(BRISK_SOURCE_DIR).wstring());
    if (!loaded) return;
    const std::string a = kRoot + helper.DefaultStyles() + "</root>";
    const std::string b = kRoot + helper.TablePrototypes() + "</root>";
    // load_buffer copies the text, so the strings a and b may end with the constructor while the
    // documents live on.
    loaded = styles.load_buffer(a.data(), a.size()) && prototypes.load_buffer(b.data(), b.size());
  }
};

// The family (prefix) and number of an id such as "sf:stroke-40".
bool SplitId(const std::string& id, std::string& family, long& number) {
  // The first group is greedy, so the split is at the last hyphen: "sf:tabular-style-new-1" gives
  // the family "sf:tabular-style-new" and the number 1. The pattern is static so that it is
  // compiled once rather than for every id.
  static const std::regex pattern("^(.*)-([0-9]+)$");
  std::smatch m;
  // Without a trailing number the outputs are left untouched, so callers have to check the result
  // before using them.
  if (!std::regex_match(id, m, pattern)) return false;
  family = m[1];
  number = std::stol(m[2]);
  return true;
}

// Every IDREF names an element of the right kind that opens earlier in the text.
void ExpectReferencesBackward(const pugi::xml_node& root) {
  std::map<std::string, std::string> seen;  // id -> element name
  bool ok = true;
  // A std::function, so that the lambda can call itself through the captured name.
  std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node node) {
    for (pugi::xml_node child : node.children()) {
      if (pugi::xml_attribute id = child.attribute("sfa:ID")) {
        // The id is recorded before the element's children are visited, so a nested reference to
        // an enclosing element also counts as backward.
        EXPECT_TRUE(seen.emplace(id.value(), child.name()).second) << "id twice: " << id.value();
      }
      if (pugi::xml_attribute ref = child.attribute("sfa:IDREF")) {
        const auto found = seen.find(ref.value());
        // The element name has to be that of the target plus "-ref": sf:cell-style-ref may point
        // to an sf:cell-style but not to an sf:vector-style. A miss is reported and the walk goes
        // on, so one run lists every bad reference.
        if (found == seen.end() || std::string(child.name()) != found->second + "-ref") {
          ADD_FAILURE() << child.name() << " -> " << ref.value();
          ok = false;
        }
      }
      walk(child);
    }
  };
  walk(root);
  EXPECT_TRUE(ok);
}

TEST(NumbersTemplates, StyleSheetHoldsTheNamedStylesEveryGeneratedStyleNames) {
  Templates t;
  ASSERT_TRUE(t.loaded);
  EXPECT_EQ(t.helper.DefaultStyles().find('\n'), std::string::npos);
  // The cast is needed where char is signed: a byte of 128 or more would be negative there and
  // would pass the comparison.
  for (char c : t.helper.DefaultStyles() + t.helper.TablePrototypes()) ASSERT_TRUE(static_cast<unsigned char>(c) < 128);
  pugi::xml_node styles = t.styles.child("root").child("sf:styles");
  ASSERT_TRUE(styles);
  EXPECT_EQ(std::distance(styles.children().begin(), styles.children().end()), 115);
  ExpectReferencesBackward(t.styles.child("root"));

  std::map<std::string, std::string> idents;  // ident -> id
  for (pugi::xpath_node n : t.styles.select_nodes("//*[@sf:ident]"))
    EXPECT_TRUE(idents.emplace(n.node().attribute("sf:ident").value(), n.node().attribute("sfa:ID").value()).second);
  EXPECT_EQ(idents.size(), 115u);
  for (pugi::xpath_node n : t.styles.select_nodes("//*[@sf:parent-ident]"))
    EXPECT_TRUE(idents.count(n.node().attribute("sf:parent-ident").value())) << n.node().attribute("sf:parent-ident").value();
  // Nested styles are each registered once at the top.
  std::multiset<std::string> registered;
  // A multiset keeps repeats, which a set would swallow, so the count below can reveal a style
  // registered twice. Of the 115 children 49 are such references, which leaves 66 that are not.
  for (pugi::xml_node child : styles.children())
    if (child.attribute("sfa:IDREF")) registered.insert(child.attribute("sfa:IDREF").value());
  EXPECT_EQ(registered.size(), 49u);
  for (const std::string& id : registered) EXPECT_EQ(registered.count(id), 1u) << id;

  // What the writer's styles, text boxes and sheets name.
  const std::map<std::string, std::string> named = {
      {"workspace-style", "ls:workspace-style-0"},
      {"graphic-textbox-layout-style-default", "sf:layoutstyle-4"},
      {"graphic-textbox-paragraph-style-default", "sf:paragraphstyle-16"},
      {"graphic-textbox-style-default", "sf:graphic-style-0"},
      {"graphic-image-style-default", "sf:graphic-style-3"},
      {"graphic-shape-style-default", "sf:graphic-style-2"},
      {"tabular-default-body-cell-style-id", "sf:cell-style-2"},
      {"tabular-default-border-vector-style-id", "sf:vector-style-7"},
      {"tabular-default-style-id", "sf:tabular-style-0"},
      {"tabular-default-table-name-layout-style-id", "sf:layoutstyle-12"},
      {"tabular-default-table-name-paragraph-style-id", "sf:paragraphstyle-36"},
  };
  // A missing ident makes operator[] insert an empty id, which then fails the comparison. That
  // adds to the map, so its size has to be checked before this point.
  for (const auto& [ident, id] : named) EXPECT_EQ(idents[ident], id) << ident;
  // The per-table style block refers to cell and vector styles by fixed ids such as
  // sf:cell-style-2 and sf:vector-style-12, so these numbers cannot be reassigned in the template
  // alone.
  for (int k = 0; k <= 8; ++k)
    EXPECT_TRUE(t.styles.select_node(("//sf:cell-style[@sfa:ID='sf:cell-style-" + std::to_string(k) + "']").c_str()));
  for (int k = 0; k <= 12; ++k)
    EXPECT_TRUE(
        t.styles.select_node(("//sf:vector-style[@sfa:ID='sf:vector-style-" + std::to_string(k) + "']").c_str()));
}

TEST(NumbersTemplates, PrototypesHoldSixTablesAndTheDocumentInformation) {
  Templates t;
  ASSERT_TRUE(t.loaded);
  pugi::xml_node root = t.prototypes.child("root");
  std::vector<std::string> top;
  for (pugi::xml_node child : root.children()) top.push_back(child.name());
  // Compares the sequence as well as the names, so swapping two of the top elements fails.
  EXPECT_EQ(top, (std::vector<std::string>{"ls:tabular-prototypes", "ls:doc-info", "sf:custom-cell-formats"}));
  ExpectReferencesBackward(root);
  std::vector<std::string> names;
  for (pugi::xpath_node n : t.prototypes.select_nodes("//ls:tree-node/ls:tree-node-name"))
    names.push_back(n.node().attribute("sfa:string").value());
  EXPECT_EQ(names, (std::vector<std::string>{"Headers", "Basic", "Sums", "Plain", "Checklist", "Sums Checklist"}));
  for (pugi::xpath_node n : t.prototypes.select_nodes("//ls:stylesheet/sf:styles"))
    EXPECT_EQ(std::distance(n.node().children().begin(), n.node().children().end()), 47);
  // Parents resolve inside their own prototype.
  for (pugi::xpath_node sheet : t.prototypes.select_nodes("//ls:stylesheet")) {
    std::set<std::string> idents;
    // The leading dot keeps the search inside this style sheet. A plain "//" would start from the
    // document root and let a parent in another prototype satisfy the check.
    for (pugi::xpath_node n : sheet.node().select_nodes(".//*[@sf:ident]")) idents.insert(n.node().attribute("sf:ident").value());
    for (pugi::xpath_node n : sheet.node().select_nodes(".//*[@sf:parent-ident]"))
      EXPECT_TRUE(idents.count(n.node().attribute("sf:parent-ident").value()));
  }
  // When the node is missing, pugixml gives an empty string rather than a null pointer, so the
  // comparison fails normally instead of crashing.
  EXPECT_STREQ(t.prototypes.select_node("//ls:LSFormattingPaperIDProperty/sf:string").node().attribute("sfa:string").value(),
               "iso-a4");
}

TEST(NumbersTemplates, WritersNumberingStaysClearOfTheBuiltInIds) {
  Templates t;
  ASSERT_TRUE(t.loaded);
  std::map<std::string, long> highest;
  std::set<std::string> all;
  for (pugi::xml_document* doc : {&t.styles, &t.prototypes}) {
    for (pugi::xpath_node n : doc->select_nodes("//*[@sfa:ID]")) {
      const std::string id = n.node().attribute("sfa:ID").value();
      // The set spans both documents, so an id used once in each text is caught here although each
      // text is unique in itself.
      EXPECT_TRUE(all.insert(id).second) << "in both texts: " << id;
      std::string family;
      long number = 0;
      // Each built-in id has to end in a number; one that did not would be left out of the
      // highest-number comparison, so the test stops there.
      ASSERT_TRUE(SplitId(id, family, number)) << id;
      highest[family] = std::max(highest[family], number);
    }
  }
  // The writer's families and the first number it gives each (geometries from 21, strokes and
  // patterns from 225, table models, grids and data sources at the table number + 7, picture data
  // at the picture number + 7, sheets' own families from 0).
  const std::map<std::string, long> writerStarts = {
      {"sf:geometry", 21},      {"sf:pattern", 225},    {"sf:strok", 225},       {"sf:tabular-model", 7},
      {"sf:grid", 7},           {"sf:datasource", 7},   {"sf:data", 7},          {"sf:tabs", 1},
      {"sf:linespacing", 0},    {"sf:shape", 0},        {"sf:media", 0},         {"sf:tabular-info", 0},
      {"sf:text-storage", 21},  {"sf:text", 21},        {"sf:bezier-path", 0},   {"ls:workspace", 0},
      {"ls:page-info", 0},      {"sf:layers", 0},       {"sf:layer", 0},         {"sf:type", 0},
      {"sf:drawables", 0},      {"sf:guides", 0},       {"ls:z-order", 0},       {"ls:workspace-id", 0},
      {"sf:image-media", 0},    {"sf:filtered-image", 0}, {"sf:unfiltered", 0}, {"ls:workspace-array", 0},
  };
  // A family passes if its highest built-in number is below the writer's first: with strokes
  // starting at 225, sf:strok-224 would be the last one allowed. A start of 0 means the family may
  // not occur in the templates at all, since even number 0 fails. Families missing from the
  // templates are skipped. When the writer's starting numbers or the templates change, the table
  // above has to be kept in step.
  for (const auto& [family, start] : writerStarts) {
    const auto found = highest.find(family);
    if (found != highest.end()) {
      EXPECT_LT(found->second, start) << family;
    }
  }
  // The fixed ids of the writer's own texts are not built-in ids.
  for (const char* id : {"SFSStylesheet-2", "ls:workspace-style-1", "sf:tabular-style-new-1", "sf:layoutstyle-new-23",
                         "sf:external-text-wrap-6"})
    EXPECT_FALSE(all.count(id)) << id;
}

}  // namespace
