/*
 * Builds the XML of a Keynote slide: the caller's style sheet, four placeholders, a page with
 * three layers, then thumbnails, notes and references. SlideParts makes the fixed text in three
 * pieces, leaving one gap for the style sheet and one for the drawables; WriteSlide fills both
 * gaps to give a single string. Ids are put together from a class word, the slide index and a
 * fixed number, and references within a slide repeat the same three parts, so a number has to
 * change in both places. SlideSize and UiState make pieces that belong to the presentation as a
 * whole.
 */
#include "iwork/keynote/KeynoteSlideHelper.h"

std::wstring CKeynotSlideHelper::SlideId(const wchar_t* classWord, int i, int n) {
  // The brackets are needed: without them the first "+" would try to add two pointers. Class word
  // "SFDLayerInfo" with 2 and 28 gives "SFDLayerInfo-2-28".
  return classWord + (L"-" + IWorkIntText(i)) + L"-" + IWorkIntText(n);
}

std::wstring CKeynotSlideHelper::WriteSlide(int i, const std::wstring& drawables, const std::wstring& styleSheet,
                                            int s) const {
  std::wstring start, middle, end;
  // The flag has to agree with what is put between `middle` and `end`. If it is false, the
  // drawables list is already closed in `middle`, and text added there would land behind the
  // guides instead of in the list.
  SlideParts(i, s, !drawables.empty(), start, middle, end);
  // Room for all five pieces is taken at once, so the appends below do not have to move a long
  // slide text again and again.
  start.reserve(start.size() + styleSheet.size() + middle.size() + drawables.size() + end.size());
  return start.append(styleSheet).append(middle).append(drawables).append(end);
}

void CKeynotSlideHelper::SlideParts(int i, int s, bool hasDrawables, std::wstring& start, std::wstring& middle,
                                    std::wstring& end) const {
  std::wstring slideEnd, pageStart, pageEnd;
  // Splitting the slide while it is empty leaves its opening tag in `start`, so the style sheet
  // becomes the slide's first child.
  m_xml.SplitElement(SlideElement(L"", i), start, slideEnd);
  PageParts(i, hasDrawables, pageStart, pageEnd);
  // The page is opened at the end of this piece and closed at the head of `end`, which puts the
  // second gap inside the page's foreground layer.
  middle = TitlePlaceholder(i, s) + BodyPlaceholder(i, s) + ObjectPlaceholder(i) + SlideNumberPlaceholder(i) + pageStart;
  end = pageEnd + SlideTrailer(i, s) + slideEnd;
}

std::wstring CKeynotSlideHelper::SlideElement(const std::wstring& content, int i) const {
  std::wstring slide = m_xml.Element(false, L"key:slide", L"key:depth", L"0", L"sfa:ID", L"BGSlide-" + IWorkIntText(i));
  m_xml.InsertBefore(slide, content, L"</");
  return slide;
}

std::wstring CKeynotSlideHelper::Geometry(const std::wstring& id, const wchar_t* size) const {
  // One text serves as both height and width, for the natural and the actual size, so the result
  // is a square at the origin: 100 for placeholders, 0 for the page.
  std::wstring geometry = m_xml.Element(false, L"sf:geometry", L"sf:sizesLocked", L"true", L"sfa:ID", id);
  m_xml.InsertBefore(geometry,
                     m_xml.Element(true, L"sf:naturalSize", L"sfa:h", size, L"sfa:w", size) +
                         m_xml.Element(true, L"sf:size", L"sfa:h", size, L"sfa:w", size) +
                         m_xml.Element(true, L"sf:position", L"sfa:x", L"0", L"sfa:y", L"0"),
                     L"</");
  return geometry;
}

std::wstring CKeynotSlideHelper::TextStorage(const std::wstring& kind, const std::wstring& storageId, int s,
                                           const std::wstring& paragraphAttributes) const {
  std::wstring body = m_xml.ElementPair(L"sf:text-body");
  // The paragraph is closed, so the storage has a style but no text. The attributes follow the
  // element name directly and must begin with a blank, as those from Attribute do.
  m_xml.InsertBefore(body, m_xml.Element(true, L"sf:p", paragraphAttributes), L"</");
  std::wstring storage =
      m_xml.Element(false, L"sf:text-storage", L"sf:excl", L"G", L"sf:kind", kind, L"sfa:ID", storageId);
  // The style sheet is named by reference, so the document has to define the id "SFSStylesheet-"
  // with this same number.
  m_xml.InsertBefore(storage,
                     m_xml.Element(true, L"sf:stylesheet-ref", L"sfa:IDREF", L"SFSStylesheet-" + IWorkIntText(s)) +
                         body,
                     L"</");
  return storage;
}

std::wstring CKeynotSlideHelper::Placeholder(const wchar_t* element, const std::wstring& id, int i, int geometry,
                                             int placeholderStyle, int s, int layoutStyle, int frameNumber,
                                             const std::wstring& paragraphAttributes) const {
  std::wstring style = m_xml.ElementPair(L"sf:style");
  m_xml.InsertBefore(style,
                     m_xml.Element(true, L"sf:placeholder-style-ref", L"sfa:IDREF",
                                   SlideId(L"BGPlaceholderStyle", i, placeholderStyle)),
                     L"</");
  std::wstring content = Geometry(SlideId(L"SFDAffineGeometry", i, geometry), L"100") + style;
  // A frame number of 0 means a placeholder without text; `s`, the layout style and the paragraph
  // attributes are then ignored, which is why the object and slide-number placeholders pass zeros
  // for them. Otherwise the number names both the frame and its storage: the title on slide 2 gets
  // "SFWPFrame-2-4" and "SFWPStorage-2-4".
  if (frameNumber > 0) {
    std::wstring text = m_xml.Element(false, L"key:text", L"sf:layoutstyle", SlideId(L"SFWPLayoutStyle", i, layoutStyle),
                                      L"sfa:ID", SlideId(L"SFWPFrame", i, frameNumber));
    m_xml.InsertBefore(text,
                       TextStorage(L"textbox", SlideId(L"SFWPStorage", i, frameNumber), s,
                                 paragraphAttributes),
                       L"</");
    content += text;
  }
  std::wstring placeholder = m_xml.Element(false, element, L"sfa:ID", id);
  m_xml.InsertBefore(placeholder, content, L"</");
  return placeholder;
}

std::wstring CKeynotSlideHelper::TitlePlaceholder(int i, int s) const {
  // Title and body can both use 15 because their class words differ. Geometry and frame ids share
  // a class word across placeholders, so those numbers must differ: 87 and 4 here, 88 and 5 for
  // the body.
  return Placeholder(L"key:title-placeholder", SlideId(L"BGTitlePlaceholderInfo", i, 15), i, 87, 56, s, 273, 4,
                     m_xml.Attribute(L"sf:style", SlideId(L"SFWPParagraphStyle", i, 387)));
}

std::wstring CKeynotSlideHelper::BodyPlaceholder(int i, int s) const {
  return Placeholder(L"key:body-placeholder", SlideId(L"BGBodyPlaceholderInfo", i, 15), i, 88, 57, s, 274, 5,
                     m_xml.Attribute(L"sf:list-level", L"1") +
                         m_xml.Attribute(L"sf:style", SlideId(L"SFWPParagraphStyle", i, 386)));
}

std::wstring CKeynotSlideHelper::ObjectPlaceholder(int i) const {
  return Placeholder(L"key:object-placeholder", SlideId(L"BGObjectPlaceholderInfo", i, 14), i, 83, 59, 0, 0, 0, L"");
}

std::wstring CKeynotSlideHelper::SlideNumberPlaceholder(int i) const {
  return Placeholder(L"key:slide-number-placeholder", SlideId(L"BGSlideNumberPlaceholderInfo", i, 14), i, 84, 58, 0,
                     0, 0, L"");
}

void CKeynotSlideHelper::PageParts(int i, bool hasDrawables, std::wstring& start, std::wstring& end) const {
  std::wstring layersStart, layersEnd, layerStart, layerEnd;
  m_xml.SplitElement(m_xml.Element(false, L"sf:layers", L"sfa:ID", SlideId(L"NSMutableArray", i, 200)), layersStart,
                     layersEnd);
  m_xml.SplitElement(m_xml.Element(false, L"key:page", L"sfa:ID", SlideId(L"SFDPageInfo", i, 16)), start, end);
  // Only the foreground layer is left open; the background and proxy layers go into `start`
  // complete. As the foreground comes last in the list, nothing but closing text has to follow the
  // drawables.
  LayerParts(false, hasDrawables, i, layerStart, layerEnd);
  start += Geometry(SlideId(L"SFDAffineGeometry", i, 97), L"0") + L" " + layersStart + Layer(true, L"", i) +
           ProxyMasterLayer(i) + layerStart;
  // `end` already holds the closing tag of the page, so the inner endings go in front of it: first
  // the layer, then the list of layers.
  end.insert(0, layerEnd + layersEnd);
}

namespace {

// sf:type holding the one layer-kind string.
std::wstring LayerType(const CIWorkXmlHelper& x, const std::wstring& id, const wchar_t* kind) {
  std::wstring type = x.Element(false, L"sf:type", L"sfa:ID", id);
  x.InsertBefore(type, x.Element(true, L"sf:string", L"sfa:string", kind), L"</");
  return type;
}

}  // namespace

std::wstring CKeynotSlideHelper::Layer(bool background, const std::wstring& drawables, int i) const {
  std::wstring start, end;
  // A background layer ignores `drawables`. Without drawables LayerParts writes a complete empty
  // list, so the two pieces joined form a whole layer.
  LayerParts(background, !background && !drawables.empty(), i, start, end);
  return background ? start + end : start + drawables + end;
}

void CKeynotSlideHelper::LayerParts(bool background, bool hasDrawables, int i, std::wstring& start,
                                    std::wstring& end) const {
  // The guides reuse this number under another class word. ProxyMasterLayer refers to the
  // background layer by 28, so the two must change together.
  const int layerNumber = background ? 28 : 31;
  m_xml.SplitElement(m_xml.Element(false, L"sf:layer", L"sfa:ID", SlideId(L"SFDLayerInfo", i, layerNumber)), start,
                     end);
  start += LayerType(m_xml, SlideId(L"NSArray", i, background ? 125 : 130),
                     background ? L"BGSlideBackgroundLayer" : L"BGSlideForegroundLayer");
  const std::wstring drawablesId = SlideId(L"NSMutableArray", i, background ? 310 : 317);
  const std::wstring guides = m_xml.Element(true, L"sf:guides", L"sfa:ID", SlideId(L"NSMutableSet", i, layerNumber));
  // With nothing to hold, the list is written closed and the guides follow at once, leaving only
  // the layer's closing tag in `end`.
  if (background || !hasDrawables) {
    start += m_xml.Element(true, L"sf:drawables", L"sfa:ID", drawablesId) + guides;
    return;
  }
  std::wstring listStart, listEnd;
  m_xml.SplitElement(m_xml.Element(false, L"sf:drawables", L"sfa:ID", drawablesId), listStart, listEnd);
  start += listStart;
  // The guides come after the list, so they move to `end` along with its closing tag; `start`
  // stops right behind the opening tag of the list, where the drawables belong.
  end.insert(0, listEnd + guides);
}

std::wstring CKeynotSlideHelper::ProxyMasterLayer(int i) const {
  std::wstring proxy =
      m_xml.Element(false, L"sf:proxy-master-layer", L"sfa:ID", SlideId(L"BGProxyMasterLayerInfo", i, 2));
  // The reference points to the background layer of the same slide, which PageParts writes just
  // before this one.
  m_xml.InsertBefore(proxy,
                     LayerType(m_xml, SlideId(L"NSArray", i, 141), L"BGMasterSlideLayer") +
                         m_xml.Element(true, L"sf:layer-ref", L"sfa:IDREF", SlideId(L"SFDLayerInfo", i, 28)),
                     L"</");
  return proxy;
}

std::wstring CKeynotSlideHelper::SlideTrailer(int i, int s) const {
  // Every slide refers to the same thumbnail file (which the package does not hold); the data
  // element's id carries the slide index like every other per-slide id, so that it is defined once.
  const std::wstring dataNames[] = {L"sf:delay-archiving", L"sf:displayname", L"sf:hfs-type", L"sf:path",
                                    L"sf:sharable",        L"sf:size",        L"sfa:ID"};
  // Values pair with names by position, and the count of 7 passed below must match the length of
  // both arrays.
  const std::wstring dataValues[] = {L"true",  L"thumbs/st0.jpg", L"1246774599", L"thumbs/st0.jpg",
                                     L"false", L"4597",           SlideId(L"SFEData", i, 34)};
  std::wstring binary = m_xml.Element(false, L"key:binary", L"sfa:ID", SlideId(L"SFRImageBinary", i, 22));
  m_xml.InsertBefore(binary,
                     m_xml.Element(true, L"sf:size", L"sfa:h", L"45", L"sfa:w", L"60") +
                         m_xml.Element(true, 7, L"sf:data", dataNames, dataValues),
                     L"</");
  std::wstring thumbnails = m_xml.Element(false, L"key:thumbnails", L"sfa:ID", SlideId(L"NSMutableArray", i, 312));
  m_xml.InsertBefore(thumbnails, binary, L"</");

  // The notes take frame and storage number 6, next to 4 for the title and 5 for the body. Their
  // layout style is one fixed id for all slides, while the paragraph style is numbered per slide.
  std::wstring notes = m_xml.Element(false, L"key:notes", L"sf:layoutstyle", L"layout-style-default", L"sfa:ID",
                                     SlideId(L"SFWPFrame", i, 6));
  m_xml.InsertBefore(notes,
                     TextStorage(L"note", SlideId(L"SFWPStorage", i, 6), s,
                               m_xml.Attribute(L"sf:style", SlideId(L"SFWPParagraphStyle", i, 388))),
                     L"</");
  // These lists are empty but still carry ids. They share the class word of the thumbnails, layers
  // and drawables lists, so each needs a number not yet used in the slide. The master reference
  // has no slide index: every slide names the same master.
  return thumbnails + m_xml.Element(true, L"key:events", L"sfa:ID", SlideId(L"NSMutableArray", i, 313)) +
         m_xml.Element(true, L"key:sticky-notes", L"sfa:ID", SlideId(L"NSMutableArray", i, 205)) +
         m_xml.Element(true, L"key:build-chunks", L"sfa:ID", SlideId(L"NSMutableArray", i, 314)) +
         m_xml.Element(true, L"key:master-ref", L"sfa:IDREF", L"BGMasterSlide-3") + notes;
}

std::wstring CKeynotSlideHelper::SlideSize(float width, float height) const {
  return m_xml.Element(true, L"key:size", L"sfa:w", IWorkFloatText(width), L"sfa:h", IWorkFloatText(height));
}

std::wstring CKeynotSlideHelper::UiState() const {
  auto wrap = [this](const wchar_t* name, const std::wstring& content) {
    return m_xml.ElementWithContent(name, content);
  };
  // This matches the id SlideElement gives for index 0, so slides have to be numbered from 0 for
  // the reference to resolve. It is used twice below, which is allowed because it refers to an id
  // and defines none.
  const std::wstring activeSlide = m_xml.Element(true, L"key:slide-ref", L"sfa:IDREF", L"BGSlide-0");
  std::wstring selected = m_xml.Element(false, L"key:mutable-array", L"sfa:ID", L"NSMutableArray-322");
  m_xml.InsertBefore(selected, activeSlide, L"</");
  // The ids in this state have no slide index, so it may be written only once in a document. Their
  // two-part form keeps "NSMutableArray-322" apart from slide ids such as "NSMutableArray-0-312".
  const std::wstring state =
      wrap(L"key:BGShowUIStateSelectedSlides", selected) +
      wrap(L"key:BGShowUIStateNotesVisible", m_xml.Element(true, L"key:number", L"sfa:number", L"0", L"sfa:type", L"c")) +
      wrap(L"key:BGShowUIStateCanvasOrigin", m_xml.Element(true, L"key:string", L"sfa:string", L"{0, 4}")) +
      wrap(L"key:BGShowUIStateSelectedDrawables", m_xml.Element(true, L"key:array", L"sfa:ID", L"NSArray-131")) +
      wrap(L"key:BGShowUIStateMotionPathSelection",
           m_xml.Element(true, L"key:pk-dict", L"sfa:ID", L"SFUPointerKeyDictionary-1")) +
      wrap(L"key:BGShowUIStateActiveSlide", activeSlide);
  std::wstring history = m_xml.Element(false, L"key:version-history", L"sfa:ID", L"NSMutableArray-209");
  m_xml.InsertBefore(history,
                     m_xml.Element(true, L"key:number", L"sfa:number", L"92008102400", L"sfa:type", L"q"), L"</");
  // The result is a row of sibling elements without a common parent, to be placed inside an
  // element of the caller's.
  return wrap(L"key:ui-state", state) + m_xml.EmptyElement(L"key:metadata") +
         m_xml.Element(true, L"key:soundtrack-list", L"key:mode", L"once", L"sfa:ID", L"NSMutableArray-208") +
         m_xml.Element(true, L"sf:calc-engine", L"sfa:ID", L"SFTCalculationEngine-0") + history;
}
