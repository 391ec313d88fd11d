/*
 * Builds the XML of Numbers sheets from small pieces, each returned as text and nested by putting
 * it into a fresh pair of tags. Two routes lead to a sheet: Workspace makes a numbered one in a
 * single call, while SingleSheetStart and SingleSheetEnd make the halves around the drawables of a
 * lone sheet, which SingleSheet joins. Element ids follow from the sheet number, except the
 * geometry number, which the caller supplies. Drawables and their references arrive as finished
 * text, so the caller has to keep the two in agreement.
 */
#include "iwork/numbers/NumbersInfoHelper.h"

namespace {
// Takes long long so that the layer numbers worked out in Workspace are not narrowed on the way to
// text.
std::wstring Num(long long n) { return IWorkIntText(n); }
}  // namespace

// The content goes in front of the end tag of the freshly made pair, so a content holding "</"
// cannot move the insertion point.
std::wstring CNumbersInfoHelper::WithContent(const std::wstring& emptyPair, const std::wstring& content) const {
  std::wstring element = emptyPair;
  m_xmlHelper.InsertBefore(element, content, L"</");
  return element;
}

// Height comes before width, in the arguments as in the attributes, and Size and Geometry keep
// that order. All of them are strings, so a swapped pair would still compile.
std::wstring CNumbersInfoHelper::NaturalSize(const std::wstring& height, const std::wstring& width) const {
  return m_xmlHelper.Element(true, L"sf:naturalSize", L"sfa:h", height, L"sfa:w", width);
}

std::wstring CNumbersInfoHelper::Size(const std::wstring& height, const std::wstring& width) const {
  return m_xmlHelper.Element(true, L"sf:size", L"sfa:h", height, L"sfa:w", width);
}

std::wstring CNumbersInfoHelper::Position(const std::wstring& x, const std::wstring& y) const {
  return m_xmlHelper.Element(true, L"sf:position", L"sfa:x", x, L"sfa:y", y);
}

std::wstring CNumbersInfoHelper::GeometryElement(const std::wstring& id, const std::wstring& content) const {
  return WithContent(m_xmlHelper.Element(false, L"sf:geometry", L"sfa:ID", id), content);
}

std::wstring CNumbersInfoHelper::Geometry(const std::wstring& id, const std::wstring& naturalHeight,
                                          const std::wstring& naturalWidth, const std::wstring& height,
                                          const std::wstring& width, const std::wstring& x,
                                          const std::wstring& y) const {
  return GeometryElement(id, NaturalSize(naturalHeight, naturalWidth) + Size(height, width) + Position(x, y));
}

std::wstring CNumbersInfoHelper::LayerType(const std::wstring& typeId, const wchar_t* type) const {
  return WithContent(m_xmlHelper.Element(false, L"sf:type", L"sfa:ID", typeId),
                     m_xmlHelper.Element(true, L"sf:string", L"sfa:string", type));
}

// Takes no drawables: their element is written empty, but still with an id of its own.
std::wstring CNumbersInfoHelper::BackgroundLayer(const std::wstring& layerId, const std::wstring& typeId,
                                                 const std::wstring& drawablesId, const std::wstring& guidesId) const {
  return WithContent(m_xmlHelper.Element(false, L"sf:layer", L"sfa:ID", layerId),
                     LayerType(typeId, L"LSWorkspaceBackgroundLayer") +
                         m_xmlHelper.Element(true, L"sf:drawables", L"sfa:ID", drawablesId) +
                         m_xmlHelper.Element(true, L"sf:guides", L"sfa:ID", guidesId));
}

// Differs from the background layer in its type string and in wrapping the caller's drawables,
// which stand between the type and the guides.
std::wstring CNumbersInfoHelper::ForegroundLayer(const std::wstring& layerId, const std::wstring& typeId,
                                                 const std::wstring& drawablesId, const std::wstring& drawables,
                                                 const std::wstring& guidesId) const {
  return WithContent(m_xmlHelper.Element(false, L"sf:layer", L"sfa:ID", layerId),
                     LayerType(typeId, L"LSWorkspaceForegroundLayer") +
                         WithContent(m_xmlHelper.Element(false, L"sf:drawables", L"sfa:ID", drawablesId), drawables) +
                         m_xmlHelper.Element(true, L"sf:guides", L"sfa:ID", guidesId));
}

// The layers are written in the order given; Workspace passes the background first, so the lower
// layer number comes first.
std::wstring CNumbersInfoHelper::Layers(const std::wstring& id, const std::wstring& first,
                                        const std::wstring& second) const {
  return WithContent(m_xmlHelper.Element(false, L"sf:layers", L"sfa:ID", id), first + second);
}

std::wstring CNumbersInfoHelper::PageInfo(const std::wstring& id, const std::wstring& geometry,
                                          const std::wstring& layers) const {
  return WithContent(m_xmlHelper.Element(false, L"ls:page-info", L"sfa:ID", id), geometry + layers);
}

std::wstring CNumbersInfoHelper::WorkspaceStyleRef(const std::wstring& styleId) const {
  return m_xmlHelper.Element(true, L"ls:workspace-style-ref", L"sfa:IDREF", styleId);
}

std::wstring CNumbersInfoHelper::ZOrder(const std::wstring& id, const std::wstring& references) const {
  return WithContent(m_xmlHelper.Element(false, L"ls:z-order", L"sfa:ID", id), references);
}

// A new id is drawn on every call, so building the same sheet twice does not give the same text.
std::wstring CNumbersInfoHelper::WorkspaceId(const std::wstring& id) const {
  return m_xmlHelper.Element(true, L"ls:workspace-id", L"sf:global-id-string", m_xmlHelper.RandomHexId(), L"sfa:ID",
                             id);
}

// The fixed id is the one Workspace gives sheet 1, where n - 1 is 0.
std::wstring CNumbersInfoHelper::FirstWorkspaceId() const { return WorkspaceId(L"ls:workspace-id-0"); }

std::wstring CNumbersInfoHelper::DrawableRef(int kind, const std::wstring& drawableId) const {
  static const wchar_t* const kNames[] = {L"sf:media-ref", L"sf:shape-ref", L"sf:tabular-info-ref"};
  // Keeps the index inside kNames; a new kind needs both a new name there and a wider upper bound
  // here.
  if (kind < 0 || kind > 2) return std::wstring();
  return m_xmlHelper.Element(true, kNames[kind], L"sfa:IDREF", drawableId);
}

std::wstring CNumbersInfoHelper::Workspace(int n, const std::wstring& drawables, const std::wstring& references,
                                           int g) const {
  // Two layers per sheet give each sheet its own pair of numbers: sheet 1 takes 0 and 1, sheet 2
  // takes 2 and 3, sheet 3 takes 4 and 5 with k = 2. The long long constants keep the doubling
  // from overflowing int.
  const long long back = 2LL * n - 2, fore = 2LL * n - 1, k = n - 1LL;
  const std::wstring background = BackgroundLayer(L"sf:layer-" + Num(back), L"sf:type-" + Num(back),
                                                  L"sf:drawables-" + Num(back), L"sf:guides-" + Num(back));
  const std::wstring foreground = ForegroundLayer(L"sf:layer-" + Num(fore), L"sf:type-" + Num(fore),
                                                  L"sf:drawables-" + Num(fore), drawables, L"sf:guides-" + Num(fore));
  const std::wstring layers = Layers(L"sf:layers-" + Num(k), background, foreground);
  // Natural size and size are both the full sheet size, with the corner at 0, 0. The number g does
  // not depend on n, so it must differ from the geometry numbers of the drawables.
  const std::wstring geometry = Geometry(L"sf:geometry-" + Num(g), kNumbersSheetSize, kNumbersSheetSize,
                                         kNumbersSheetSize, kNumbersSheetSize, L"0", L"0");
  const std::wstring content = PageInfo(L"ls:page-info-" + Num(k), geometry, layers) +
                               WorkspaceStyleRef(L"ls:workspace-style-1") +
                               ZOrder(L"ls:z-order-" + Num(k), references) +
                               WorkspaceId(L"ls:workspace-id-" + Num(k));
  return WithContent(m_xmlHelper.Element(false, L"ls:workspace", L"ls:workspace-name", L"Sheet " + Num(n), L"sfa:ID",
                                         L"ls:workspace-" + Num(k)),
                     content);
}

// Writes by hand the ids Workspace would work out for n = 1: layers 0 and 1, everything else 0
// apart from the caller's g. The text stops inside the foreground drawables, leaving five elements
// open (workspace, page-info, layers, layer and drawables), so it is not well formed until
// SingleSheetEnd follows.
std::wstring CNumbersInfoHelper::SingleSheetStart(int g) const {
  return L"<ls:workspace ls:workspace-name=\"Sheet 1\" sfa:ID=\"ls:workspace-0\">"
         L"<ls:page-info sfa:ID=\"ls:page-info-0\">" +
         Geometry(L"sf:geometry-" + Num(g), kNumbersSheetSize, kNumbersSheetSize, kNumbersSheetSize,
                  kNumbersSheetSize, L"0", L"0") +
         L"<sf:layers sfa:ID=\"sf:layers-0\">" +
         BackgroundLayer(L"sf:layer-0", L"sf:type-0", L"sf:drawables-0", L"sf:guides-0") +
         L"<sf:layer sfa:ID=\"sf:layer-1\"> <sf:type sfa:ID=\"sf:type-1\"> "
         L"<sf:string sfa:string=\"LSWorkspaceForegroundLayer\"/></sf:type><sf:drawables sfa:ID=\"sf:drawables-1\">";
}

// Closes what SingleSheetStart left open, innermost first, with the guides placed between the end
// of the drawables and the end of the layer. The style reference, drawing order and global id come
// after page-info, as in Workspace. A tag opened or dropped in one half has to be matched in the
// other.
std::wstring CNumbersInfoHelper::SingleSheetEnd(const std::wstring& references) const {
  return L"</sf:drawables>" + m_xmlHelper.Element(true, L"sf:guides", L"sfa:ID", L"sf:guides-1") +
         L"</sf:layer></sf:layers></ls:page-info>" + WorkspaceStyleRef(L"ls:workspace-style-1") +
         ZOrder(L"ls:z-order-0", references) + FirstWorkspaceId() + L"</ls:workspace>";
}

// Needs all drawables in memory at once; a caller can instead write the two halves itself with the
// drawables in between.
std::wstring CNumbersInfoHelper::SingleSheet(const std::wstring& drawables, const std::wstring& references,
                                             int g) const {
  return SingleSheetStart(g) + drawables + SingleSheetEnd(references);
}
