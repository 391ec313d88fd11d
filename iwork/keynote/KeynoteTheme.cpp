#include "iwork/keynote/KeynoteTheme.h"

#include <map>

namespace {

// One style of the theme's style sheet.
struct ThemeStyle {
  const wchar_t* element;     // sf:paragraphstyle, sf:layoutstyle ...
  const wchar_t* classWord;   // the class word of its archive id
  const wchar_t* ident;
  const wchar_t* properties;  // the property map's content
};

// The text properties of the theme's paragraph styles.
constexpr const wchar_t* kBodyText =
    L"<sf:fontName><sf:string sfa:string=\"Helvetica\"/></sf:fontName>"
    L"<sf:fontSize><sf:number sfa:number=\"18\" sfa:type=\"f\"/></sf:fontSize>"
    L"<sf:fontColor><sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"0\" sfa:g=\"0\" sfa:b=\"0\" "
    L"sfa:a=\"1\"/></sf:fontColor>"
    L"<sf:alignment><sf:number sfa:number=\"0\" sfa:type=\"i\"/></sf:alignment>";
constexpr const wchar_t* kTitleText =
    L"<sf:fontName><sf:string sfa:string=\"Helvetica-Bold\"/></sf:fontName>"
    L"<sf:fontSize><sf:number sfa:number=\"36\" sfa:type=\"f\"/></sf:fontSize>"
    L"<sf:alignment><sf:number sfa:number=\"2\" sfa:type=\"i\"/></sf:alignment>";
constexpr const wchar_t* kNoteText =
    L"<sf:fontName><sf:string sfa:string=\"Helvetica\"/></sf:fontName>"
    L"<sf:fontSize><sf:number sfa:number=\"12\" sfa:type=\"f\"/></sf:fontSize>";
constexpr const wchar_t* kWhiteFill =
    L"<sf:fill><sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"1\" sfa:g=\"1\" sfa:b=\"1\" "
    L"sfa:a=\"1\"/></sf:fill>";
constexpr const wchar_t* kNoStroke =
    L"<sf:stroke><sf:null/></sf:stroke><sf:fill><sf:null/></sf:fill>";
constexpr const wchar_t* kThinBlackStroke =
    L"<sf:SFTStrokeProperty><sf:stroke sf:miter-limit=\"4\" sf:width=\"1\" sf:cap=\"butt\" sf:join=\"miter\">"
    L"<sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"0\" sfa:g=\"0\" sfa:b=\"0\" sfa:a=\"1\"/>"
    L"<sf:pattern sf:phase=\"0\" sf:type=\"solid\"><sf:pattern/></sf:pattern></sf:stroke></sf:SFTStrokeProperty>";

const std::vector<ThemeStyle>& Styles() {
  static const std::vector<ThemeStyle> styles = [] {
    std::vector<ThemeStyle> s = {
        {L"sf:slide-style", L"BGSlideStyle", L"slideStyleID", kWhiteFill},
        {L"sf:characterstyle", L"SFWPCharacterStyle", L"character-style-null", L""},
        {L"sf:liststyle", L"SFWPListStyle", L"list-style-default", L""},
        {L"sf:layoutstyle", L"SFWPLayoutStyle", L"layout-style-default", L""},
        {L"sf:paragraphstyle", L"SFWPParagraphStyle", L"paragraph-style-default", kBodyText},
        {L"sf:paragraphstyle", L"SFWPParagraphStyle", L"textboxParagraphStyleID", kBodyText},
        {L"sf:paragraphstyle", L"SFWPParagraphStyle", L"titleHeadlineParagraphStyleID", kTitleText},
        {L"sf:paragraphstyle", L"SFWPParagraphStyle", L"level1HeadlineParagraphStyleID", kBodyText},
        {L"sf:paragraphstyle", L"SFWPParagraphStyle", L"kBGObjectPlaceholderParagraphStyleID", kBodyText},
        {L"sf:paragraphstyle", L"SFWPParagraphStyle", L"kBGSlideNumberPlaceholderParagraphStyleID", kNoteText},
        {L"sf:paragraphstyle", L"SFWPParagraphStyle", L"slideNotesParagraphStyleID", kNoteText},
        {L"sf:layoutstyle", L"SFWPLayoutStyle", L"textboxLayoutStyleID", L""},
        {L"sf:layoutstyle", L"SFWPLayoutStyle", L"titlePlaceholderLayoutStyleID", L""},
        {L"sf:layoutstyle", L"SFWPLayoutStyle", L"bodyPlaceholderLayoutStyleID", L""},
        {L"sf:layoutstyle", L"SFWPLayoutStyle", L"kBGObjectPlaceholderLayoutStyleID", L""},
        {L"sf:layoutstyle", L"SFWPLayoutStyle", L"kBGSlideNumberPlaceholderLayoutStyleID", L""},
        {L"sf:graphic-style", L"SFDGraphicStyle", L"textboxStyleID", kNoStroke},
        {L"sf:graphic-style", L"SFDGraphicStyle", L"imageStyleID", L""},
        {L"sf:graphic-style", L"SFDGraphicStyle", L"shapeStyleID", L""},
        {L"sf:graphic-style", L"SFDGraphicStyle", L"graphic-shape-style-default", L""},
        {L"sf:placeholder-style", L"BGPlaceholderStyle", L"titlePlaceholderStyleID", L""},
        {L"sf:placeholder-style", L"BGPlaceholderStyle", L"bodyPlaceholderStyleID", L""},
        {L"sf:placeholder-style", L"BGPlaceholderStyle", L"objectPlaceholderStyleID", L""},
        {L"sf:placeholder-style", L"BGPlaceholderStyle", L"slideNumberPlaceholderStyleID", L""},
        {L"sf:tabular-style", L"SFTTableStyle", L"tabular-default-style-id", L""},
    };
    // The table defaults: cells, their paragraphs and layouts, and the grid's vector styles, for the
    // body, the headers, the footer and the five grouping levels.
    static const wchar_t* const kCellIdents[] = {
        L"tabular-default-body-cell-style-id",         L"tabular-default-header-row-cell-style-id",
        L"tabular-default-header-column-cell-style-id", L"tabular-default-footer-row-cell-style-id",
        L"tabular-default-grl-0-cell-style-id",        L"tabular-default-grl-1-cell-style-id",
        L"tabular-default-grl-2-cell-style-id",        L"tabular-default-grl-3-cell-style-id",
        L"tabular-default-grl-4-cell-style-id"};
    static const wchar_t* const kTextIdents[][2] = {
        {L"tabular-default-body-cell-paragraph-style-id", L"tabular-default-body-cell-layout-style-id"},
        {L"tabular-default-header-row-cell-paragraph-style-id", L"tabular-default-header-row-cell-layout-style-id"},
        {L"tabular-default-header-col-cell-paragraph-style-id", L"tabular-default-header-col-cell-layout-style-id"},
        {L"tabular-default-footer-cell-paragraph-style-id", L"tabular-default-footer-cell-layout-style-id"},
        {L"tabular-default-grl-0-cell-paragraph-style-id", L"tabular-default-grl-0-cell-layout-style-id"},
        {L"tabular-default-grl-1-cell-paragraph-style-id", L"tabular-default-grl-1-cell-layout-style-id"},
        {L"tabular-default-grl-2-cell-paragraph-style-id", L"tabular-default-grl-2-cell-layout-style-id"},
        {L"tabular-default-grl-3-cell-paragraph-style-id", L"tabular-default-grl-3-cell-layout-style-id"},
        {L"tabular-default-grl-4-cell-paragraph-style-id", L"tabular-default-grl-4-cell-layout-style-id"}};
    static const wchar_t* const kVectorIdents[] = {
        L"tabular-default-border-vector-style-id",          L"tabular-default-body-vector-style-id",
        L"tabular-default-header-border-vector-style-id",   L"tabular-default-header-body-vector-style-id",
        L"tabular-default-header-separator-vector-style-id", L"tabular-default-footer-border-vector-style-id",
        L"tabular-default-footer-body-vector-style-id",     L"tabular-default-footer-separator-vector-style-id",
        L"tabular-default-grl-0-vector-style-id",           L"tabular-default-grl-1-vector-style-id",
        L"tabular-default-grl-2-vector-style-id",           L"tabular-default-grl-3-vector-style-id",
        L"tabular-default-grl-4-vector-style-id"};
    for (const wchar_t* ident : kCellIdents) s.push_back({L"sf:cell-style", L"SFTCellStyle", ident, L""});
    for (const auto& pair : kTextIdents) {
      s.push_back({L"sf:paragraphstyle", L"SFWPParagraphStyle", pair[0], kBodyText});
      s.push_back({L"sf:layoutstyle", L"SFWPLayoutStyle", pair[1], L""});
    }
    for (const wchar_t* ident : kVectorIdents)
      s.push_back({L"sf:vector-style", L"SFTVectorStyle", ident, kThinBlackStroke});
    return s;
  }();
  return styles;
}

// Hands out the theme's archive ids: class word, hyphen, the class's next number. Numbers that the
// document file uses for its own fixed ids are passed over.
class ThemeIds {
 public:
  std::wstring Next(const std::wstring& classWord) {
    int& n = m_next[classWord];
    while (Reserved(classWord, n)) ++n;
    return classWord + L"-" + IWorkIntText(n++);
  }

 private:
  static bool Reserved(const std::wstring& classWord, int n) {
    if (classWord == L"NSMutableArray") return n < 11 || n == 42 || n == 199 || n == 208 || n == 209 || n == 322;
    if (classWord == L"NSArray") return n == 131;
    if (classWord == L"SFEData") return n == 34;
    return false;
  }
  std::map<std::wstring, int> m_next;
};

// Master k in id order; "&" already written as an entity.
constexpr const wchar_t* kMasterNames[14] = {
    L"Bullets",
    L"Title &amp; Bullets",
    L"Title - Center",
    L"Title &amp; Subtitle",
    L"Photo - Horizontal",
    L"Photo - Horizontal Reflection",
    L"Photo - Vertical",
    L"Photo - Vertical Reflection",
    L"Title - Top",
    L"Blank",
    L"Title &amp; Bullets - Left",
    L"Title &amp; Bullets - 2 Column",
    L"Title &amp; Bullets - Right",
    L"Title, Bullets &amp; Photo",
};
constexpr int kMasterOrder[14] = {3, 1, 11, 0, 9, 8, 2, 4, 5, 6, 7, 13, 10, 12};

std::wstring With(const CIWorkXmlHelper& x, std::wstring element, const std::wstring& content) {
  x.InsertBefore(element, content, L"</");
  return element;
}

std::wstring Geometry(const CIWorkXmlHelper& x, ThemeIds& ids, int px, int py, int w, int h) {
  return With(x, x.Element(false, L"sf:geometry", L"sf:sizesLocked", L"true", L"sfa:ID", ids.Next(L"SFDAffineGeometry")),
              x.Element(true, L"sf:naturalSize", L"sfa:w", IWorkIntText(w), L"sfa:h", IWorkIntText(h)) +
                  x.Element(true, L"sf:size", L"sfa:w", IWorkIntText(w), L"sfa:h", IWorkIntText(h)) +
                  x.Element(true, L"sf:position", L"sfa:x", IWorkIntText(px), L"sfa:y", IWorkIntText(py)));
}

}  // namespace

const std::vector<std::wstring>& CKeynoeteHelper::ThemeIdents() {
  static const std::vector<std::wstring> idents = [] {
    std::vector<std::wstring> out;
    for (const ThemeStyle& style : Styles()) out.emplace_back(style.ident);
    return out;
  }();
  return idents;
}

const std::wstring& CKeynoeteHelper::ThemeText() {
  static const std::wstring text = [] {
    const CIWorkXmlHelper x;
    ThemeIds ids;
    std::map<std::wstring, std::wstring> idOfIdent;
    std::wstring styles;
    for (const ThemeStyle& style : Styles()) {
      const std::wstring id = ids.Next(style.classWord);
      idOfIdent[style.ident] = id;
      const std::wstring map =
          *style.properties ? x.ElementWithContent(L"sf:property-map", style.properties) : L"<sf:property-map/>";
      styles += With(x, x.Element(false, style.element, L"sf:ident", style.ident, L"sfa:ID", id), map);
    }
    std::wstring out = L"\"/>";
    out += With(x, x.Element(false, L"key:stylesheet", L"sfa:ID", L"SFSStylesheet-0"),
                x.ElementWithContent(L"sf:styles", styles) + L"<sf:anon-styles/>");

    // A placeholder of a master: geometry, its style, and for title and body a text frame with one
    // empty paragraph of the given paragraph style.
    auto placeholder = [&](const wchar_t* element, const wchar_t* infoClass, const wchar_t* styleIdent,
                           const wchar_t* layoutIdent, const wchar_t* paragraphIdent, int sheet, int px, int py, int w,
                           int h) {
      std::wstring content =
          Geometry(x, ids, px, py, w, h) +
          x.ElementWithContent(L"sf:style", x.Element(true, L"sf:placeholder-style-ref", L"sfa:IDREF",
                                                      idOfIdent[styleIdent]));
      if (paragraphIdent != nullptr) {
        const std::wstring storage = With(
            x,
            x.Element(false, L"sf:text-storage", L"sf:excl", L"G", L"sf:kind", L"textbox", L"sfa:ID",
                      ids.Next(L"SFWPStorage")),
            x.Element(true, L"sf:stylesheet-ref", L"sfa:IDREF", L"SFSStylesheet-" + IWorkIntText(sheet)) +
                x.ElementWithContent(L"sf:text-body",
                                     x.Element(true, L"sf:p", L"sf:style", idOfIdent[paragraphIdent])));
        content += With(x,
                        x.Element(false, L"key:text", L"sf:layoutstyle", idOfIdent[layoutIdent], L"sfa:ID",
                                  ids.Next(L"SFWPFrame")),
                        storage);
      }
      return With(x, x.Element(false, element, L"sfa:ID", ids.Next(infoClass)), content);
    };

    std::wstring masters;
    for (int k = 0; k < 14; ++k) {
      const int sheet = k + 1;
      std::wstring master = x.Element(false, L"key:master-slide", L"key:name", kMasterNames[k], L"sfa:ID",
                                      L"BGMasterSlide-" + IWorkIntText(k));
      std::wstring content =
          With(x, x.Element(false, L"key:stylesheet", L"sfa:ID", L"SFSStylesheet-" + IWorkIntText(sheet)),
               L"<sf:styles/><sf:anon-styles/>" + x.Element(true, L"sf:parent-ref", L"sfa:IDREF", L"SFSStylesheet-0"));
      content += x.Element(true, L"key:style-ref", L"sfa:IDREF", idOfIdent[L"slideStyleID"]);
      content += placeholder(L"key:title-placeholder", L"BGTitlePlaceholderInfo", L"titlePlaceholderStyleID",
                             L"titlePlaceholderLayoutStyleID", L"titleHeadlineParagraphStyleID", sheet, 40, 30, 944, 120);
      content += placeholder(L"key:body-placeholder", L"BGBodyPlaceholderInfo", L"bodyPlaceholderStyleID",
                             L"bodyPlaceholderLayoutStyleID", L"level1HeadlineParagraphStyleID", sheet, 40, 170, 944,
                             520);
      content += placeholder(L"key:object-placeholder", L"BGObjectPlaceholderInfo", L"objectPlaceholderStyleID",
                             nullptr, nullptr, sheet, 40, 170, 944, 520);
      content += placeholder(L"key:slide-number-placeholder", L"BGSlideNumberPlaceholderInfo",
                             L"slideNumberPlaceholderStyleID", nullptr, nullptr, sheet, 492, 720, 40, 30);
      const std::wstring layerType = With(x, x.Element(false, L"sf:type", L"sfa:ID", ids.Next(L"NSArray")),
                                          x.Element(true, L"sf:string", L"sfa:string", L"BGMasterSlideLayer"));
      const std::wstring layer =
          With(x, x.Element(false, L"sf:layer", L"sfa:ID", ids.Next(L"SFDLayerInfo")),
               layerType + x.Element(true, L"sf:drawables", L"sfa:ID", ids.Next(L"NSMutableArray")) +
                   x.Element(true, L"sf:guides", L"sfa:ID", ids.Next(L"NSMutableSet")));
      content += With(x, x.Element(false, L"key:page", L"sfa:ID", ids.Next(L"SFDPageInfo")),
                      Geometry(x, ids, 0, 0, 0, 0) +
                          With(x, x.Element(false, L"sf:layers", L"sfa:ID", ids.Next(L"NSMutableArray")), layer));
      content += x.Element(true, L"key:thumbnails", L"sfa:ID", ids.Next(L"NSMutableArray")) +
                 x.Element(true, L"key:events", L"sfa:ID", ids.Next(L"NSMutableArray")) +
                 x.Element(true, L"key:sticky-notes", L"sfa:ID", ids.Next(L"NSMutableArray")) +
                 x.Element(true, L"key:build-chunks", L"sfa:ID", ids.Next(L"NSMutableArray"));
      masters += With(x, master, content);
    }
    out += With(x, x.Element(false, L"key:master-slides", L"sfa:ID", L"NSMutableArray-42"), masters);
    out += L"</key:theme></key:theme-list>";
    std::wstring order;
    for (int k : kMasterOrder)
      order += x.Element(true, L"key:master-slide-ref", L"sfa:IDREF", L"BGMasterSlide-" + IWorkIntText(k));
    out += With(x, x.Element(false, L"key:master-order", L"sfa:ID", L"NSMutableArray-199"), order);
    return out;
  }();
  return text;
}

std::wstring CKeynoeteHelper::ThemeList(float width, float height) const {
  const std::wstring themeNames[] = {L"sfa:ID", L"key:name", L"key:group-uuid", L"key:decimal-tab"};
  const std::wstring themeValues[] = {L"BGTheme-0", L"Theme", L"2633E368-B891-452E-BDE3-9B68008B2C68", L"."};
  std::wstring theme = m_xml.Element(false, 4, L"key:theme", themeNames, themeValues);
  theme.resize(theme.find(L"></") + 1);  // the start tag alone
  std::wstring list = m_xml.Element(false, L"key:theme-list", L"sfa:ID", L"NSMutableArray-0");
  list.resize(list.find(L"></") + 1);
  return list + theme + L"<key:size sfa:w=\"" + IWorkFloatText(width) + L"\" sfa:h=\"" + IWorkFloatText(height) +
         ThemeText();
}
