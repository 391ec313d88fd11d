// The sheets of a Numbers document: each sheet ("ls:workspace") holds its page-info (the sheet's
// geometry and two layers, the foreground layer carrying the sheet's drawables), a reference to the
// workspace style, its drawing order ("ls:z-order": one reference per drawable) and its global id.
//
// Sheet n (from 1) numbers its elements n - 1, its background layer 2n - 2 and its foreground layer
// 2n - 1. Every operation returns XML text; texts handed in are inserted unchanged.
#pragma once

#include <string>

#include "iwork/IWorkXmlHelper.h"

// The size of a sheet: the largest finite single-precision value with 17 significant digits.
inline constexpr const wchar_t* kNumbersSheetSize = L"3.4028234663852886e+38";

class CNumbersInfoHelper {
 public:
  std::wstring NaturalSize(const std::wstring& height, const std::wstring& width) const;
  std::wstring Size(const std::wstring& height, const std::wstring& width) const;
  std::wstring Position(const std::wstring& x, const std::wstring& y) const;
  std::wstring GeometryElement(const std::wstring& id, const std::wstring& content) const;
  std::wstring Geometry(const std::wstring& id, const std::wstring& naturalHeight, const std::wstring& naturalWidth,
                        const std::wstring& height, const std::wstring& width, const std::wstring& x,
                        const std::wstring& y) const;
  std::wstring BackgroundLayer(const std::wstring& layerId, const std::wstring& typeId, const std::wstring& drawablesId,
                               const std::wstring& guidesId) const;
  std::wstring ForegroundLayer(const std::wstring& layerId, const std::wstring& typeId, const std::wstring& drawablesId,
                               const std::wstring& drawables, const std::wstring& guidesId) const;
  std::wstring Layers(const std::wstring& id, const std::wstring& first, const std::wstring& second) const;
  std::wstring PageInfo(const std::wstring& id, const std::wstring& geometry, const std::wstring& layers) const;
  std::wstring WorkspaceStyleRef(const std::wstring& styleId) const;
  std::wstring ZOrder(const std::wstring& id, const std::wstring& references) const;
  // Draws a new global id string for the sheet.
  std::wstring WorkspaceId(const std::wstring& id) const;
  std::wstring FirstWorkspaceId() const;
  // kind 0: picture ("sf:media-ref"), 1: text box or vector shape ("sf:shape-ref"), 2: table
  // ("sf:tabular-info-ref"); any other kind gives the empty text.
  std::wstring DrawableRef(int kind, const std::wstring& drawableId) const;
  // The whole sheet n ("Sheet n") with the drawables, the drawing-order references and geometry g.
  std::wstring Workspace(int n, const std::wstring& drawables, const std::wstring& references, int g) const;
  // The single sheet that holds every page: sheet 1 with the drawables and references of all pages.
  // Its foreground layer starts with three tags separated by one space each.
  std::wstring SingleSheet(const std::wstring& drawables, const std::wstring& references, int g) const;
  // The part of the single sheet in front of its drawables, and the part after them.
  std::wstring SingleSheetStart(int g) const;
  std::wstring SingleSheetEnd(const std::wstring& references) const;

  CIWorkXmlHelper m_xmlHelper;

 private:
  std::wstring WithContent(const std::wstring& emptyPair, const std::wstring& content) const;
  std::wstring LayerType(const std::wstring& typeId, const wchar_t* type) const;
};
