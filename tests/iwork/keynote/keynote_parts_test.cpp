// The fixed parts of Keynote documents: slide scaffolding, the slide style sheet, the picture
// drawable and the built-in theme.
#include <gtest/gtest.h>

#include <regex>

#include "iwork/keynote/KeynoteImageHelper.h"
#include "iwork/keynote/KeynoteSlideHelper.h"
#include "iwork/keynote/KeynoteStyleSheetHelper.h"
#include "iwork/keynote/KeynoteTheme.h"
#include "tests/iwork/keynote/KeynoteTestSupport.h"

using namespace keynotetest;

namespace {

// Checks the generated slide, style sheet, picture and theme XML in two ways: as raw text where
// the exact characters count, and as a parsed tree where structure counts. The function below
// chains two helpers: the style sheet of slide i, numbered s, is written first and its text is
// then handed to WriteSlide together with the drawables. Each call builds new helpers, so no state
// passes from one slide to the next. The helpers return fragments with undeclared prefixes, which
// ParseFragment wraps in a root element, so tree lookups start below that root. Expected ids tie
// the tests together, since slides refer to masters and style sheets that the theme test finds in
// the theme.
std::wstring Slide(int i, int s, const std::wstring& drawables = L"") {
  CKeynotSlideHelper slides;
  CKeynoteStyleSheetHelepr styles;
  return slides.WriteSlide(i, drawables, styles.WriteSlideStylesheet(L"", s, i), s);
}

TEST(KeynoteSlide, SlidesDifferOnlyInTheirNumbers) {
  // The second slide is rewritten into the first and the two texts must then match character for
  // character. The master reference is not rewritten, so a match also shows that both slides name
  // the same master, whatever their index.
  const std::wstring first = Slide(0, 15), second = Slide(1, 16);
  // Every per-slide id carries the slide index between two hyphens ("SFWPFrame-1-4"); the style
  // sheet number and the slide id are the only other numbers that change.
  std::wstring renumbered = std::regex_replace(second, std::wregex(L"-1-"), L"-0-");
  // The style sheet number and the slide id end in their number, with no hyphen after it, so the
  // "-1-" pattern misses them and each needs its own replacement.
  renumbered = std::regex_replace(renumbered, std::wregex(L"SFSStylesheet-16"), L"SFSStylesheet-15");
  renumbered = std::regex_replace(renumbered, std::wregex(L"\"BGSlide-1\""), L"\"BGSlide-0\"");
  EXPECT_EQ(renumbered, first);
  // Guards the comparison above against passing for nothing: if the index were ignored, both texts
  // would be equal before any replacement.
  EXPECT_NE(second, first);
}

TEST(KeynoteSlide, ElementOrderIdsAndEmptyDrawables) {
  // Sheet numbers run 15 above the slide index, here 3 + 15 = 18. The theme test finds 0 to 14
  // taken by the theme and its fourteen masters, so slide 0 gets the first free number.
  const std::wstring slide = Slide(3, 18);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(slide, doc));
  const pugi::xml_node root = doc.child("root").child("key:slide");
  EXPECT_STREQ(root.attribute("sfa:ID").value(), "BGSlide-3");
  EXPECT_STREQ(root.attribute("key:depth").value(), "0");
  std::vector<std::string> children;
  for (const pugi::xml_node& child : root.children()) children.push_back(child.name());
  const std::vector<std::string> expected = {
      "key:stylesheet", "key:style-ref",      "key:title-placeholder", "key:body-placeholder",
      "key:object-placeholder", "key:slide-number-placeholder", "key:page", "key:thumbnails",
      "key:events",     "key:sticky-notes",   "key:build-chunks",      "key:master-ref",
      "key:notes"};
  // Comparing the whole list checks the order and also that no child is missing or added.
  EXPECT_EQ(children, expected);

  // An empty drawables list must still be written, with its id and in the self-closing form. This
  // is checked on the text because the parsed tree cannot tell that form from an opening and
  // closing pair.
  EXPECT_NE(slide.find(L"<sf:drawables sfa:ID=\"NSMutableArray-3-317\"/>"), std::wstring::npos);
  EXPECT_NE(slide.find(L"<key:master-ref sfa:IDREF=\"BGMasterSlide-3\"/>"), std::wstring::npos);
  const pugi::xml_node title = root.child("key:title-placeholder");
  EXPECT_STREQ(title.attribute("sfa:ID").value(), "BGTitlePlaceholderInfo-3-15");
  EXPECT_STREQ(title.child("sf:geometry").attribute("sfa:ID").value(), "SFDAffineGeometry-3-87");
  EXPECT_STREQ(title.child("key:text").attribute("sf:layoutstyle").value(), "SFWPLayoutStyle-3-273");
  const pugi::xml_node storage = title.child("key:text").child("sf:text-storage");
  EXPECT_STREQ(storage.attribute("sfa:ID").value(), "SFWPStorage-3-4");
  EXPECT_STREQ(storage.child("sf:stylesheet-ref").attribute("sfa:IDREF").value(), "SFSStylesheet-18");
  const pugi::xml_node body = root.child("key:body-placeholder").child("key:text").child("sf:text-storage");
  EXPECT_STREQ(body.child("sf:text-body").child("sf:p").attribute("sf:list-level").value(), "1");
  EXPECT_STREQ(body.child("sf:text-body").child("sf:p").attribute("sf:style").value(), "SFWPParagraphStyle-3-386");
  // Unlike the title and body placeholders, the object placeholder carries no text element.
  EXPECT_FALSE(root.child("key:object-placeholder").child("key:text"));
  const pugi::xml_node notes = root.child("key:notes");
  EXPECT_STREQ(notes.attribute("sf:layoutstyle").value(), "layout-style-default");
  EXPECT_STREQ(notes.child("sf:text-storage").attribute("sf:kind").value(), "note");
  EXPECT_STREQ(root.child("key:thumbnails").child("key:binary").child("sf:data").attribute("sf:path").value(),
               "thumbs/st0.jpg");
  // The thumbnail data is defined once per slide: its id carries the slide index.
  EXPECT_STREQ(root.child("key:thumbnails").child("key:binary").child("sf:data").attribute("sfa:ID").value(),
               "SFEData-3-34");

  // The placeholders, the page and the trailer name only what the slide's own style sheet, the
  // slide itself or the theme define.
  std::set<std::string> ids;
  // All ids are collected before any reference is looked up, because a reference may stand ahead
  // of the element it names. The walk covers the descendants of the slide but not the slide
  // element itself, so "BGSlide-3" is not in the set.
  for (const std::string& id : AttributeValues(root, "sfa:ID")) EXPECT_TRUE(ids.insert(id).second) << id;
  // Two targets lie outside the slide and are exempt: the master, and the parent of the slide's
  // style sheet. Both come from the theme, where the sheet of a master is numbered one above it,
  // so master 3 owns sheet 4.
  for (const std::string& ref : AttributeValues(root, "sfa:IDREF"))
    if (ref != "BGMasterSlide-3" && ref != "SFSStylesheet-4") {
      EXPECT_EQ(ids.count(ref), 1u) << ref;
    }
}

TEST(KeynoteSlide, DrawablesGoToTheForegroundLayerOnly) {
  const std::wstring slide = Slide(0, 15, L"<sf:media sfa:ID=\"sf:media-0\"/>");
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(slide, doc));
  const pugi::xml_node layers = doc.child("root").child("key:slide").child("key:page").child("sf:layers");
  std::vector<std::string> order;
  // The kind of a layer is not an attribute of the layer but a string element nested in its type
  // element.
  for (const pugi::xml_node& layer : layers.children()) order.push_back(layer.child("sf:type").child("sf:string").attribute("sfa:string").value());
  EXPECT_EQ(order, (std::vector<std::string>{"BGSlideBackgroundLayer", "BGMasterSlideLayer", "BGSlideForegroundLayer"}));
  // pugixml answers a missing child with an empty node, so the chain needs no null tests. The
  // order check above has already shown that the first layer is the background and the last one
  // the foreground.
  EXPECT_FALSE(layers.first_child().child("sf:drawables").first_child());
  EXPECT_TRUE(layers.last_child().child("sf:drawables").child("sf:media"));
}

TEST(KeynoteSlide, SizeAndUserInterfaceBlock) {
  CKeynotSlideHelper slides;
  EXPECT_EQ(slides.SlideSize(612, 792), L"<key:size sfa:w=\"612\" sfa:h=\"792\"/>");
  // Sizes are written with six significant digits and no trailing zeros: 595.2756 becomes 595.276,
  // and 841.8898 rounds to 841.890, written 841.89. Whole numbers get no decimal point.
  EXPECT_EQ(slides.SlideSize(595.2756f, 841.8898f), L"<key:size sfa:w=\"595.276\" sfa:h=\"841.89\"/>");
  const std::wstring ui = slides.UiState();
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(ui, doc));
  // The block names slide 0 twice, so these references resolve only in a document that has a slide
  // of index 0.
  EXPECT_EQ(Count(ui, L"<key:slide-ref sfa:IDREF=\"BGSlide-0\"/>"), 2u);
  std::vector<std::string> top;
  for (const pugi::xml_node& child : doc.child("root").children()) top.push_back(child.name());
  // The text is a run of five sibling elements without a common parent, which can be parsed only
  // because ParseFragment adds a root.
  EXPECT_EQ(top, (std::vector<std::string>{"key:ui-state", "key:metadata", "key:soundtrack-list", "sf:calc-engine",
                                           "key:version-history"}));
}

TEST(KeynoteSlideStylesheet, FixedStylesAroundTheGeneratedOnes) {
  CKeynoteStyleSheetHelepr styles;
  const std::wstring generated = L"<sf:paragraphstyle sfa:ID=\"generated\"/>";
  const std::wstring sheet = styles.WriteSlideStylesheet(generated, 15, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(sheet.rfind(L"<key:stylesheet sfa:ID=\"SFSStylesheet-15\">", 0), 0u);
  const std::wstring tail = L"</key:stylesheet><key:style-ref sfa:IDREF=\"BGSlideStyle-0-14\"/>";
  // Without this check a shorter text would make the unsigned subtraction below wrap around, and
  // substr would throw instead of reporting a failed comparison.
  ASSERT_GE(sheet.size(), tail.size());
  EXPECT_EQ(sheet.substr(sheet.size() - tail.size()), tail);

  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(sheet, doc));
  const pugi::xml_node root = doc.child("root").child("key:stylesheet");
  const pugi::xml_node fixed = root.child("sf:styles");
  EXPECT_STREQ(fixed.first_child().name(), "sf:slide-style");
  // This is the id that the style reference after the closing stylesheet tag names, so the two
  // must change together.
  EXPECT_STREQ(fixed.first_child().attribute("sfa:ID").value(), "BGSlideStyle-0-14");
  EXPECT_EQ(std::distance(fixed.children().begin(), fixed.children().end()), 13);
  EXPECT_STREQ(root.last_child().name(), "sf:parent-ref");
  // The parent is the sheet of master 3, the master the slides refer to, so styles missing here
  // can be sought there.
  EXPECT_STREQ(root.last_child().attribute("sfa:IDREF").value(), "SFSStylesheet-4");

  // The derived theme styles come first among the anonymous styles, the generated ones after them.
  const pugi::xml_node anon = root.child("sf:anon-styles");
  std::vector<std::string> ids;
  for (const pugi::xml_node& style : anon.children()) ids.push_back(style.attribute("sfa:ID").value());
  // The one generated style passed in serves as a marker: its place at the end shows where
  // WriteSlideStylesheet inserts the caller's text.
  EXPECT_EQ(ids, (std::vector<std::string>{"SFWPParagraphStyle-0-386", "SFWPParagraphStyle-0-387",
                                           "SFWPLayoutStyle-0-273", "SFWPParagraphStyle-0-388",
                                           "SFWPLayoutStyle-0-274", "SFWPLayoutStyle-0-258", "SFDGraphicStyle-0-57",
                                           "generated"}));

  // The default paragraph style lists all 54 properties; nine hold sf:null.
  const pugi::xml_node defaults =
      fixed.find_child_by_attribute("sf:paragraphstyle", "sf:ident", "paragraph-style-default").child("sf:property-map");
  int count = 0, nulls = 0;
  for (const pugi::xml_node& property : defaults.children()) {
    ++count;
    if (property.child("sf:null")) ++nulls;
  }
  EXPECT_EQ(count, 54);
  EXPECT_EQ(nulls, 9);
  // The slide style hides the title and body placeholders.
  EXPECT_STREQ(fixed.first_child()
                   .child("sf:property-map")
                   .child("sf:titlePlaceholderVisibility")
                   .child("sf:number")
                   .attribute("sfa:number")
                   .value(),
               "0");
}

TEST(KeynoteSlideStylesheet, ListStyleIdsCarryTheSlideIndex) {
  CKeynoteStyleSheetHelepr styles;
  // A two-digit index shows that the ids take the whole number. SlideStyles is called directly
  // here, without the enclosing style sheet element.
  const std::wstring sheet = styles.SlideStyles(12);
  // Nine geometries, 262 to 270, must each be defined exactly once. The searched text starts with
  // the ID attribute and ends with the closing quote, so neither references nor longer numbers are
  // counted.
  for (int j = 262; j <= 270; ++j)
    EXPECT_EQ(Count(sheet, L"sfa:ID=\"SFWPListLabelGeometry-12-" + std::to_wstring(j) + L"\""), 1u) << j;
  for (int a = 88; a <= 91; ++a) EXPECT_EQ(Count(sheet, L"sfa:ID=\"NSArray-12-" + std::to_wstring(a) + L"\""), 1u);
  EXPECT_EQ(Count(sheet, L"<sf:list-label-typeinfo-ref sfa:IDREF=\"SFWPListLabelTypeInfo-12-262\"/>"), 8u);
  EXPECT_NE(sheet.find(L"<sf:number sfa:number=\"288\" sfa:type=\"f\"/>"), std::wstring::npos);
  pugi::xml_document doc;
  EXPECT_TRUE(ParseFragment(sheet, doc));
}

TEST(KeynoteSlideStylesheet, SpacerAndPictureStyles) {
  // One helper serves both spacer calls below because it holds the line spacing counter: the ids
  // go from sf:linespacing-0-page-3 to sf:linespacing-1-page-3. A new helper for each paragraph
  // would start at 0 again and define the same id twice on a page.
  CKeynoteStyleSheetHelepr styles;
  EXPECT_EQ(styles.WriteEmptySpaceParagraphStyle(L"paragraph-style-emptyspace-page-3", 3, 10),
            L"<sf:paragraphstyle sf:parent-ident=\"textboxParagraphStyleID\" "
            L"sfa:ID=\"paragraph-style-emptyspace-page-3\"><sf:property-map><sf:lineSpacing><sf:linespacing "
            L"sfa:ID=\"sf:linespacing-0-page-3\" sf:amt=\"10\" sf:mode=\"absolute\"/></sf:lineSpacing>"
            L"<sf:alignment/></sf:property-map></sf:paragraphstyle>");
  // Line spacings are numbered on through the slide.
  EXPECT_NE(styles.WriteEmptySpaceParagraphStyle(L"x", 3, 12.5f).find(L"sf:linespacing-1-page-3\" sf:amt=\"12.5\""),
            std::wstring::npos);
  // The id holds the slide index and no running number, so it suits one style per slide, which
  // pictures share by passing this id to WriteImage.
  EXPECT_EQ(styles.WriteImageGraphicStyle(2),
            L"<sf:graphic-style sf:parent-ident=\"imageStyleID\" sfa:ID=\"SFDGraphicStyle-2-image\">"
            L"<sf:property-map/></sf:graphic-style>");
}

TEST(KeynoteImage, MediaChainNamesTheFile) {
  CKeynoteImageHelper images;
  // The arguments after the file name are the picture number, the geometry number, the position,
  // the natural size and the shown size. The picture number goes into the media, unfiltered and
  // data ids. The geometry number is separate because tables use the same "sf:geometry-" ids, so a
  // caller must not give one number to both.
  const std::wstring xml =
      images.WriteImage(L"SFDGraphicStyle-0-image", L"picture-0.jpeg", 0, 21, 36, 72.5f, 640, 480, 320, 240);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(xml, doc));
  const pugi::xml_node media = doc.child("root").child("sf:media");
  EXPECT_STREQ(media.attribute("sfa:ID").value(), "sf:media-0");
  const pugi::xml_node geometry = media.child("sf:geometry");
  EXPECT_STREQ(geometry.attribute("sfa:ID").value(), "sf:geometry-21");
  // The natural size, 640 by 480, appears here and again at the unfiltered image, while the shown
  // size, 320 by 240, is used for the geometry's size alone.
  EXPECT_STREQ(geometry.child("sf:naturalSize").attribute("sfa:w").value(), "640");
  EXPECT_STREQ(geometry.child("sf:naturalSize").attribute("sfa:h").value(), "480");
  EXPECT_STREQ(geometry.child("sf:size").attribute("sfa:w").value(), "320");
  EXPECT_STREQ(geometry.child("sf:position").attribute("sfa:x").value(), "36");
  EXPECT_STREQ(geometry.child("sf:position").attribute("sfa:y").value(), "72.5");
  EXPECT_STREQ(media.child("sf:style").child("sf:graphic-style-ref").attribute("sfa:IDREF").value(),
               "SFDGraphicStyle-0-image");
  const pugi::xml_node unfiltered =
      media.child("sf:content").child("sf:image-media").child("sf:filtered-image").child("sf:unfiltered");
  EXPECT_STREQ(unfiltered.attribute("sfa:ID").value(), "sf:unfiltered-0");
  EXPECT_STREQ(unfiltered.child("sf:size").attribute("sfa:w").value(), "640");
  const pugi::xml_node data = unfiltered.child("sf:data");
  EXPECT_STREQ(data.attribute("sfa:ID").value(), "sf:data-0");
  EXPECT_STREQ(data.attribute("sf:path").value(), "picture-0.jpeg");
  EXPECT_STREQ(data.attribute("sf:displayname").value(), "picture-0.jpeg");
  // The natural size is not rounded.
  EXPECT_NE(images.WriteImage(L"s", L"f", 4, 30, 0, 0, 1000.5f, 2, 1, 1).find(L"sfa:w=\"1000.5\""), std::wstring::npos);
}

TEST(KeynoteTheme, ThemeListStructureIdsAndIdents) {
  std::wstring text;
  ASSERT_TRUE(CKeynoeteHelper::LoadTheme(docxtest::ResourceFolder(), text));
  // The loaded text has no line feeds, which lets the prefix below be compared as one unbroken
  // string across several elements.
  EXPECT_EQ(text.find(L'\n'), std::wstring::npos);
  CKeynoeteHelper theme(text);
  const std::wstring list = theme.ThemeList(612, 792);
  EXPECT_EQ(list.rfind(L"<key:theme-list sfa:ID=\"NSMutableArray-0\"><key:theme sfa:ID=\"BGTheme-0\" "
                       L"key:name=\"Theme\" key:group-uuid=\"2633E368-B891-452E-BDE3-9B68008B2C68\" "
                       L"key:decimal-tab=\".\"><key:size sfa:w=\"612\" sfa:h=\"792\"/>",
                       0),
            0u);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(list, doc));
  const pugi::xml_node root = doc.child("root");
  const pugi::xml_node themeNode = root.child("key:theme-list").child("key:theme");
  EXPECT_STREQ(themeNode.child("key:stylesheet").attribute("sfa:ID").value(), "SFSStylesheet-0");

  // Fourteen masters, each with its own style sheet numbered one above it.
  const pugi::xml_node masters = themeNode.child("key:master-slides");
  int k = 0;
  // Counting in document order makes the numbering strict: masters 0 to 13 must come in sequence
  // with sheets 1 to 14, because sheet 0 belongs to the theme itself.
  for (const pugi::xml_node& master : masters.children("key:master-slide")) {
    EXPECT_EQ(master.attribute("sfa:ID").value(), "BGMasterSlide-" + std::to_string(k));
    EXPECT_EQ(master.child("key:stylesheet").attribute("sfa:ID").value(), "SFSStylesheet-" + std::to_string(k + 1));
    ++k;
  }
  EXPECT_EQ(k, 14);
  EXPECT_STREQ(masters.find_child_by_attribute("sfa:ID", "BGMasterSlide-3").attribute("key:name").value(),
               "Title & Subtitle");
  // The master order follows the theme list.
  const pugi::xml_node order = root.child("key:master-order");
  // Node equality means the same node, so nothing may stand between the theme list and the order.
  // Two empty nodes would also be equal, but the size check below rules that out.
  EXPECT_EQ(themeNode.parent().next_sibling(), order);
  std::vector<std::string> refs;
  for (const pugi::xml_node& ref : order.children()) refs.push_back(ref.attribute("sfa:IDREF").value());
  ASSERT_EQ(refs.size(), 14u);
  // The order is not numeric: it begins with master 3, the one the slides use.
  EXPECT_EQ(refs.front(), "BGMasterSlide-3");
  EXPECT_EQ(refs.back(), "BGMasterSlide-12");

  // Ids: a class word and one number, all distinct, none of the document file's own; every
  // reference resolves; the idents the generated styles name are there.
  EXPECT_TRUE(CheckReferences(root).empty());
  const std::set<std::string> documentIds = {"BGShow-0", "BGSlideTree-0", "NSMutableArray-208",
                                             "NSMutableArray-209", "NSMutableArray-322", "NSArray-131",
                                             "SFUPointerKeyDictionary-1", "SFTCalculationEngine-0", "SFEData-34"};
  // regex_match must cover the whole id, so an id with two numbers such as "SFWPFrame-1-4" fails.
  // Theme ids therefore cannot collide with the two-number ids of the slides.
  const std::regex form("[A-Za-z]+-[0-9]+");
  for (const std::string& id : AttributeValues(root, "sfa:ID")) {
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    EXPECT_EQ(documentIds.count(id), 0u) << id;
  }
  std::set<std::string> idents;
  // CheckReferences puts idents into a set without reporting repeats, so duplicates have to be
  // looked for here.
  for (const std::string& ident : AttributeValues(root, "sf:ident"))
    EXPECT_TRUE(idents.insert(ident).second) << "ident declared twice: " << ident;
  // Generated styles find their parents by these names: the spacer style names
  // textboxParagraphStyleID and the picture style imageStyleID. Renaming one in the theme would
  // leave such a parent ident without a target.
  for (const char* needed :
       {"textboxParagraphStyleID", "textboxLayoutStyleID", "textboxStyleID", "imageStyleID", "slideStyleID",
        "character-style-null", "layout-style-default", "titlePlaceholderStyleID", "titlePlaceholderLayoutStyleID",
        "titleHeadlineParagraphStyleID", "bodyPlaceholderStyleID", "bodyPlaceholderLayoutStyleID",
        "level1HeadlineParagraphStyleID", "objectPlaceholderStyleID", "kBGObjectPlaceholderLayoutStyleID",
        "kBGObjectPlaceholderParagraphStyleID", "slideNumberPlaceholderStyleID",
        "kBGSlideNumberPlaceholderLayoutStyleID", "kBGSlideNumberPlaceholderParagraphStyleID",
        "slideNotesParagraphStyleID", "tabular-default-style-id", "tabular-default-body-cell-style-id",
        "tabular-default-body-cell-paragraph-style-id", "tabular-default-border-vector-style-id",
        "tabular-default-header-separator-vector-style-id", "tabular-default-grl-4-cell-layout-style-id",
        "tabular-default-footer-body-vector-style-id", "graphic-shape-style-default"})
    EXPECT_EQ(idents.count(needed), 1u) << needed;
  // The theme names no picture files.
  EXPECT_TRUE(AttributeValues(root, "sf:path").empty());
}

}  // namespace
