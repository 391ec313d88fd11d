// The two constant blocks of every Pages document: the named styles from which the generated
// styles inherit (the document style sheet's sf:styles), and the section prototypes. They define
// what the generated XML refers to: the character style "character-style-null"; the paragraph
// styles "paragraph-style-32" (Body) and "paragraph-style-default" (Free Form); the graphic styles
// of text boxes, pictures and shapes; the text-box layout, the section style "section-style-0" and
// the layout style "layout-style-20" of the page sections; the anonymous styles listed at the head
// of the anonymous styles (SFWPLayoutStyle-13, -14, -16 and SFWPParagraphStyle-12); and the
// tabular, cell and vector styles that the tables and "SFTTableStyle-1" name. Their identifiers
// keep clear of the generated ones (column layouts from SFWPLayoutStyle-24 on, the document's
// style sheet SFSStylesheet-2).
#include "iwork/pages/PageStyleSheetHelper.h"

namespace {

// The block as written below without its line breaks and indentation.
std::wstring Compact(const wchar_t* text) {
  // Copies the text character by character and drops just two things: line feeds, and the run of
  // spaces that follows one. Nothing is parsed, so tags, attribute values and entities come out as
  // written, and a character that XML wants escaped must already be escaped in the block, like the
  // ampersand in the name of the header and footer style. An empty text gives an empty string.
  std::wstring out;
  // True from a line feed until the first character after it that is not a space. It starts false,
  // so spaces ahead of the first line feed would be kept; both blocks open with a line feed, right
  // after the parenthesis of the raw string, so their first tag is reached with the flag set.
  bool lineStart = false;
  // Runs to the terminating zero, so the text must be null-terminated and hold no zero character
  // of its own, as is the case with the two literals below.
  for (const wchar_t* p = text; *p; ++p) {
    // A line break leaves nothing behind, not even a blank. That suits a break between two tags
    // but would damage one inside a tag: a tag name at the end of a line and an attribute at the
    // start of the next would fuse into one name. Keep each tag on a single line when editing the
    // blocks.
    if (*p == L'\n') {
      // Set anew at each line feed, so empty lines vanish too: of two line feeds in a row the
      // second is dropped like the first, and the flag stays set for the indentation after it.
      lineStart = true;
      continue;
    }
    // Blanks further along a line are needed, since they separate attributes and belong to values
    // such as "Heading 1" or "Text Box Layout". Tabs are not tested here: a tab used for
    // indentation would be copied and would also end the skipping, so that blanks after it stay.
    // Blanks at the end of a line are kept as well.
    if (lineStart && *p == L' ') continue;
    // The first other character ends the indentation. Traced with the opening of the style block:
    // the line feed sets the flag, the sf:styles tag clears it and is copied, the next line feed
    // sets it again, two spaces are skipped, and the sf:characterstyle tag lands directly behind
    // sf:styles. The spaces between its attributes then meet a cleared flag and stay.
    lineStart = false;
    out += *p;
  }
  return out;
}

// Two kinds of names link the styles: sf:parent-ident names the sf:ident of another style, while
// sfa:IDREF, as in the tabular style, names an sfa:ID. "layout-style-20" and
// "graphic-textbox-layout-style-default" have no sfa:ID, but their empty children
// SFWPLayoutStyle-14 and -16 do and can be referred to that way. Parents stand before their
// children, and the tabular style comes after the cell and vector styles it refers to. Inheritance
// fills the gaps: "paragraph-style-heading-1" sets size 18 and bold and gets Helvetica through
// "paragraph-style-32" from "paragraph-style-default".
const wchar_t kDefaultStyles[] = LR"XML(
<sf:styles>
  <sf:characterstyle sf:ident="character-style-null" sf:name="None" sfa:ID="SFWPCharacterStyle-0"><sf:property-map/></sf:characterstyle>
  <sf:characterstyle sf:ident="character-style-emphasis" sf:name="Emphasis" sf:parent-ident="character-style-null" sfa:ID="SFWPCharacterStyle-1"><sf:property-map>
    <sf:italic><sf:number sfa:number="1" sfa:type="c"/></sf:italic>
  </sf:property-map></sf:characterstyle>
  <sf:characterstyle sf:ident="character-style-underline" sf:name="Underline" sf:parent-ident="character-style-null" sfa:ID="SFWPCharacterStyle-2"><sf:property-map>
    <sf:underline><sf:number sfa:number="1" sfa:type="i"/></sf:underline>
  </sf:property-map></sf:characterstyle>
  <sf:characterstyle sf:ident="character-style-strikethrough" sf:name="Strikethrough" sf:parent-ident="character-style-null" sfa:ID="SFWPCharacterStyle-3"><sf:property-map>
    <sf:strikethru><sf:number sfa:number="1" sfa:type="i"/></sf:strikethru>
  </sf:property-map></sf:characterstyle>
  <sf:paragraphstyle sf:ident="paragraph-style-default" sf:name="Free Form" sfa:ID="SFWPParagraphStyle-18"><sf:property-map>
    <sf:fontName><sf:string sfa:string="Helvetica"/></sf:fontName>
    <sf:fontSize><sf:number sfa:number="12" sfa:type="f"/></sf:fontSize>
    <sf:fontColor><sf:color xsi:type="sfa:calibrated-white-color-type" sfa:w="0" sfa:a="1"/></sf:fontColor>
    <sf:bold><sf:number sfa:number="0" sfa:type="c"/></sf:bold>
    <sf:italic><sf:number sfa:number="0" sfa:type="c"/></sf:italic>
    <sf:underline><sf:number sfa:number="0" sfa:type="i"/></sf:underline>
    <sf:strikethru><sf:number sfa:number="0" sfa:type="i"/></sf:strikethru>
    <sf:alignment><sf:number sfa:number="0" sfa:type="i"/></sf:alignment>
    <sf:lineSpacing><sf:linespacing sf:amt="1" sf:mode="relative"/></sf:lineSpacing>
    <sf:spaceBefore><sf:number sfa:number="0" sfa:type="f"/></sf:spaceBefore>
    <sf:spaceAfter><sf:number sfa:number="0" sfa:type="f"/></sf:spaceAfter>
    <sf:leftIndent><sf:number sfa:number="0" sfa:type="f"/></sf:leftIndent>
    <sf:rightIndent><sf:number sfa:number="0" sfa:type="f"/></sf:rightIndent>
    <sf:firstLineIndent><sf:number sfa:number="0" sfa:type="f"/></sf:firstLineIndent>
    <sf:tabs><sf:tabs sfa:ID="SFWPTabs-1"/></sf:tabs>
    <sf:defaultTabStops><sf:number sfa:number="36" sfa:type="f"/></sf:defaultTabStops>
  </sf:property-map></sf:paragraphstyle>
  <sf:paragraphstyle sf:ident="paragraph-style-32" sf:name="Body" sf:parent-ident="paragraph-style-default" sfa:ID="SFWPParagraphStyle-10"><sf:property-map>
    <sf:spaceAfter><sf:number sfa:number="0" sfa:type="f"/></sf:spaceAfter>
  </sf:property-map></sf:paragraphstyle>
  <sf:paragraphstyle sf:parent-ident="paragraph-style-32" sfa:ID="SFWPParagraphStyle-12"><sf:property-map/></sf:paragraphstyle>
  <sf:paragraphstyle sf:ident="paragraph-style-title" sf:name="Title" sf:parent-ident="paragraph-style-32" sfa:ID="SFWPParagraphStyle-11"><sf:property-map>
    <sf:fontSize><sf:number sfa:number="24" sfa:type="f"/></sf:fontSize>
    <sf:bold><sf:number sfa:number="1" sfa:type="c"/></sf:bold>
  </sf:property-map></sf:paragraphstyle>
  <sf:paragraphstyle sf:ident="paragraph-style-heading-1" sf:name="Heading 1" sf:parent-ident="paragraph-style-32" sfa:ID="SFWPParagraphStyle-13"><sf:property-map>
    <sf:fontSize><sf:number sfa:number="18" sfa:type="f"/></sf:fontSize>
    <sf:bold><sf:number sfa:number="1" sfa:type="c"/></sf:bold>
  </sf:property-map></sf:paragraphstyle>
  <sf:paragraphstyle sf:ident="paragraph-style-heading-2" sf:name="Heading 2" sf:parent-ident="paragraph-style-32" sfa:ID="SFWPParagraphStyle-14"><sf:property-map>
    <sf:fontSize><sf:number sfa:number="14" sfa:type="f"/></sf:fontSize>
    <sf:bold><sf:number sfa:number="1" sfa:type="c"/></sf:bold>
  </sf:property-map></sf:paragraphstyle>
  <sf:paragraphstyle sf:ident="paragraph-style-caption" sf:name="Caption" sf:parent-ident="paragraph-style-32" sfa:ID="SFWPParagraphStyle-15"><sf:property-map>
    <sf:fontSize><sf:number sfa:number="10" sfa:type="f"/></sf:fontSize>
  </sf:property-map></sf:paragraphstyle>
  <sf:paragraphstyle sf:ident="paragraph-style-header-footer" sf:name="Header &amp; Footer" sf:parent-ident="paragraph-style-32" sfa:ID="SFWPParagraphStyle-16"><sf:property-map>
    <sf:fontSize><sf:number sfa:number="10" sfa:type="f"/></sf:fontSize>
  </sf:property-map></sf:paragraphstyle>
  <sf:paragraphstyle sf:ident="paragraph-style-footnote" sf:name="Footnote Text" sf:parent-ident="paragraph-style-32" sfa:ID="SFWPParagraphStyle-17"><sf:property-map>
    <sf:fontSize><sf:number sfa:number="10" sfa:type="f"/></sf:fontSize>
  </sf:property-map></sf:paragraphstyle>
  <sf:layoutstyle sf:ident="layout-style-default" sf:name="Normal" sfa:ID="SFWPLayoutStyle-12"><sf:property-map>
    <sf:columns><sf:columns sf:equal-columns="true"><sf:column sf:index="0" sf:spacing="10" sf:width="1"/></sf:columns></sf:columns>
  </sf:property-map></sf:layoutstyle>
  <sf:layoutstyle sf:ident="layout-style-20" sf:name="Normal 22" sf:parent-ident="layout-style-default"><sf:property-map/></sf:layoutstyle>
  <sf:layoutstyle sf:ident="graphic-textbox-layout-style-default" sf:name="Text Box Layout" sf:parent-ident="layout-style-default"><sf:property-map/></sf:layoutstyle>
  <sf:layoutstyle sf:parent-ident="layout-style-default" sfa:ID="SFWPLayoutStyle-13"><sf:property-map/></sf:layoutstyle>
  <sf:layoutstyle sf:parent-ident="layout-style-20" sfa:ID="SFWPLayoutStyle-14"><sf:property-map/></sf:layoutstyle>
  <sf:layoutstyle sf:parent-ident="graphic-textbox-layout-style-default" sfa:ID="SFWPLayoutStyle-16"><sf:property-map/></sf:layoutstyle>
  <sf:sectionstyle sf:ident="section-style-default" sf:name="Normal" sfa:ID="SFWPSectionStyle-4"><sf:property-map/></sf:sectionstyle>
  <sf:sectionstyle sf:ident="section-style-0" sf:name="Normal 2" sf:parent-ident="section-style-default" sfa:ID="SFWPSectionStyle-6"><sf:property-map/></sf:sectionstyle>
  <sf:sectionstyle sf:ident="section-style-null" sf:name="[Null]" sfa:ID="SFWPSectionStyle-7"><sf:property-map/></sf:sectionstyle>
  <sf:graphic-style sf:ident="graphic-shape-style-default" sf:name="Shape" sfa:ID="SFDGraphicStyle-0"><sf:property-map>
    <sf:fill><sf:color xsi:type="sfa:calibrated-white-color-type" sfa:w="1" sfa:a="1"/></sf:fill>
    <sf:stroke><sf:stroke sf:miter-limit="4" sf:width="1" sf:cap="butt" sf:join="miter"><sf:pattern sf:phase="0" sf:type="solid"><sf:pattern/></sf:pattern><sf:color xsi:type="sfa:calibrated-white-color-type" sfa:w="0" sfa:a="1"/></sf:stroke></sf:stroke>
    <sf:opacity><sf:number sfa:number="1" sfa:type="f"/></sf:opacity>
  </sf:property-map></sf:graphic-style>
  <sf:graphic-style sf:ident="graphic-textbox-style-default" sf:name="Text Box" sfa:ID="SFDGraphicStyle-1"><sf:property-map>
    <sf:fill><sf:null/></sf:fill>
    <sf:stroke><sf:stroke sf:miter-limit="4" sf:width="0" sf:cap="butt" sf:join="miter"><sf:pattern sf:phase="0" sf:type="empty"><sf:pattern/></sf:pattern><sf:color xsi:type="sfa:calibrated-white-color-type" sfa:w="0" sfa:a="1"/></sf:stroke></sf:stroke>
    <sf:opacity><sf:number sfa:number="1" sfa:type="f"/></sf:opacity>
  </sf:property-map></sf:graphic-style>
  <sf:graphic-style sf:ident="graphic-image-style-default" sf:name="Image" sfa:ID="SFDGraphicStyle-2"><sf:property-map>
    <sf:stroke><sf:stroke sf:miter-limit="4" sf:width="1" sf:cap="butt" sf:join="miter"><sf:pattern sf:phase="0" sf:type="empty"><sf:pattern/></sf:pattern><sf:color xsi:type="sfa:calibrated-white-color-type" sfa:w="0" sfa:a="1"/></sf:stroke></sf:stroke>
    <sf:opacity><sf:number sfa:number="1" sfa:type="f"/></sf:opacity>
  </sf:property-map></sf:graphic-style>
  <sf:graphic-style sf:ident="graphic-line-style-default" sf:name="Line" sfa:ID="SFDGraphicStyle-3"><sf:property-map>
    <sf:stroke><sf:stroke sf:miter-limit="4" sf:width="1" sf:cap="butt" sf:join="miter"><sf:pattern sf:phase="0" sf:type="solid"><sf:pattern/></sf:pattern><sf:color xsi:type="sfa:calibrated-white-color-type" sfa:w="0" sfa:a="1"/></sf:stroke></sf:stroke>
  </sf:property-map></sf:graphic-style>
  <sf:vector-style sf:ident="tabular-default-border-vector-style-id" sf:name="Table Border" sfa:ID="SFTVectorStyle-10"><sf:property-map>
    <sf:SFTStrokeProperty><sf:stroke sf:miter-limit="4" sf:width="1" sf:cap="butt" sf:join="miter"><sf:color xsi:type="sfa:calibrated-white-color-type" sfa:w="0" sfa:a="1"/><sf:pattern sf:phase="0" sf:type="solid"><sf:pattern/></sf:pattern></sf:stroke></sf:SFTStrokeProperty>
  </sf:property-map></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-0"><sf:property-map/></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-1"><sf:property-map/></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-2"><sf:property-map/></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-3"><sf:property-map/></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-4"><sf:property-map/></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-5"><sf:property-map/></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-6"><sf:property-map/></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-7"><sf:property-map/></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-8"><sf:property-map/></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-9"><sf:property-map/></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-11"><sf:property-map/></sf:vector-style>
  <sf:vector-style sf:parent-ident="tabular-default-border-vector-style-id" sfa:ID="SFTVectorStyle-12"><sf:property-map/></sf:vector-style>
  <sf:cell-style sf:ident="tabular-default-body-cell-style-id" sf:name="Body Cell" sfa:ID="SFTCellStyle-2"><sf:property-map>
    <sf:fill><sf:null/></sf:fill>
    <sf:SFTCellTextWrapProperty><sf:number sfa:number="1" sfa:type="i"/></sf:SFTCellTextWrapProperty>
    <sf:padding><sf:padding sfa:ID="SFWPPadding-4" sf:left="2" sf:top="2" sf:right="2" sf:bottom="2"/></sf:padding>
  </sf:property-map></sf:cell-style>
  <sf:cell-style sf:parent-ident="tabular-default-body-cell-style-id" sfa:ID="SFTCellStyle-0"><sf:property-map/></sf:cell-style>
  <sf:cell-style sf:parent-ident="tabular-default-body-cell-style-id" sfa:ID="SFTCellStyle-1"><sf:property-map/></sf:cell-style>
  <sf:cell-style sf:parent-ident="tabular-default-body-cell-style-id" sfa:ID="SFTCellStyle-3"><sf:property-map/></sf:cell-style>
  <sf:cell-style sf:parent-ident="tabular-default-body-cell-style-id" sfa:ID="SFTCellStyle-4"><sf:property-map/></sf:cell-style>
  <sf:cell-style sf:parent-ident="tabular-default-body-cell-style-id" sfa:ID="SFTCellStyle-5"><sf:property-map/></sf:cell-style>
  <sf:cell-style sf:parent-ident="tabular-default-body-cell-style-id" sfa:ID="SFTCellStyle-6"><sf:property-map/></sf:cell-style>
  <sf:cell-style sf:parent-ident="tabular-default-body-cell-style-id" sfa:ID="SFTCellStyle-7"><sf:property-map/></sf:cell-style>
  <sf:cell-style sf:parent-ident="tabular-default-body-cell-style-id" sfa:ID="SFTCellStyle-8"><sf:property-map/></sf:cell-style>
  <sf:tabular-style sf:ident="tabular-default-style-id" sf:name="Table" sfa:ID="SFTTabularStyle-0"><sf:property-map>
    <sf:fill><sf:null/></sf:fill>
    <sf:SFTDefaultBodyCellStyleProperty><sf:cell-style-ref sfa:IDREF="SFTCellStyle-2"/></sf:SFTDefaultBodyCellStyleProperty>
    <sf:SFTDefaultBorderVectorStyleProperty><sf:vector-style-ref sfa:IDREF="SFTVectorStyle-10"/></sf:SFTDefaultBorderVectorStyleProperty>
    <sf:SFTDefaultBodyVectorStyleProperty><sf:vector-style-ref sfa:IDREF="SFTVectorStyle-6"/></sf:SFTDefaultBodyVectorStyleProperty>
  </sf:property-map></sf:tabular-style>
</sf:styles>
)XML";

// Each prototype is complete in itself: a style sheet with one paragraph and one layout style, and
// a text storage that points to that sheet and that paragraph style by ID. The paragraph styles
// have no parent, so they state font and size themselves, and a change to Body in the style block
// does not reach them. IDs must also stay distinct from those of the style block: paragraph styles
// 0 and 2 and layout styles 3 and 8 here, against 10 to 18 and 12, 13, 14 and 16 there.
const wchar_t kSectionPrototypes[] = LR"XML(
<sl:section-prototypes>
  <sl:prototype sl:name="Text Page" sl:apl-pageset="true">
    <sf:stylesheet sfa:ID="SFSStylesheet-0">
      <sf:styles>
        <sf:paragraphstyle sf:ident="prototype-text-paragraph-style" sf:name="Body" sfa:ID="SFWPParagraphStyle-0"><sf:property-map>
          <sf:fontName><sf:string sfa:string="Helvetica"/></sf:fontName>
          <sf:fontSize><sf:number sfa:number="12" sfa:type="f"/></sf:fontSize>
        </sf:property-map></sf:paragraphstyle>
        <sf:layoutstyle sf:ident="prototype-text-layout-style" sf:name="Normal" sfa:ID="SFWPLayoutStyle-3"><sf:property-map/></sf:layoutstyle>
      </sf:styles>
      <sf:anon-styles/>
    </sf:stylesheet>
    <sl:drawables/>
    <sf:headers/>
    <sf:footers/>
    <sf:text-storage sf:kind="body"><sf:stylesheet-ref sfa:IDREF="SFSStylesheet-0"/><sf:text-body><sf:p sf:style="SFWPParagraphStyle-0"></sf:p></sf:text-body></sf:text-storage>
  </sl:prototype>
  <sl:prototype sl:name="Blank" sl:apl-pageset="true">
    <sf:stylesheet sfa:ID="SFSStylesheet-1">
      <sf:styles>
        <sf:paragraphstyle sf:ident="prototype-blank-paragraph-style" sf:name="Body" sfa:ID="SFWPParagraphStyle-2"><sf:property-map>
          <sf:fontName><sf:string sfa:string="Helvetica"/></sf:fontName>
          <sf:fontSize><sf:number sfa:number="12" sfa:type="f"/></sf:fontSize>
        </sf:property-map></sf:paragraphstyle>
        <sf:layoutstyle sf:ident="prototype-blank-layout-style" sf:name="Normal" sfa:ID="SFWPLayoutStyle-8"><sf:property-map/></sf:layoutstyle>
      </sf:styles>
      <sf:anon-styles/>
    </sf:stylesheet>
    <sl:drawables/>
    <sf:headers/>
    <sf:footers/>
    <sf:text-storage sf:kind="body"><sf:stylesheet-ref sfa:IDREF="SFSStylesheet-1"/><sf:text-body><sf:p sf:style="SFWPParagraphStyle-2"></sf:p></sf:text-body></sf:text-storage>
  </sl:prototype>
</sl:section-prototypes>
)XML";

}  // namespace

// The result is a bare sf:styles element without an XML declaration or bindings for the prefixes
// sf, sfa and xsi, so it has to stand inside an element that declares them. It depends on nothing
// but the constant above and is therefore the same for every document.
std::wstring CPageStyleSheetHelepr::DefaultStyles() {
  // Compacted once, at the first call; since C++11 the initialization of a local static makes
  // concurrent first callers wait for the one result. The array is a constant filled before any
  // dynamic initialization, so a call made while other globals are still being set up finds it
  // ready.
  static const std::wstring text = Compact(kDefaultStyles);
  // A static is copied, not moved, on return. Callers may alter their string without touching the
  // cached one, but each call costs a copy of the whole block, so keep the result rather than call
  // this in a loop.
  return text;
}

// The root here is sl:section-prototypes, so the enclosing element must bind the prefix sl besides
// sf and sfa. The prototypes come in the order of the block, "Text Page" before "Blank".
std::wstring CPageStyleSheetHelepr::SectionPrototypes() {
  // This cache is separate from that of DefaultStyles, so the two functions can be called in any
  // order and each block is processed when it is first asked for. The deeper nesting makes no
  // difference: the ten spaces before sf:fontName are skipped like the two before sl:prototype.
  static const std::wstring text = Compact(kSectionPrototypes);
  return text;
}
