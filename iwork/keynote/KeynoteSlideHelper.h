// The fixed structure around each slide of a Keynote '09 presentation, and two small parts of the
// document file "index.apxl".
//
// A slide names the theme's master slide it is based on and carries title, body, object and
// slide-number placeholders, a page with a background layer, a proxy of the master's layer and a
// foreground layer holding the drawables, a thumbnail reference and an empty notes frame. Every
// archive id here is a class word, the slide index and a fixed number ("SFWPFrame-" i "-4"), so
// they are unique per slide and never meet the theme's ids, which carry a single number. The
// styles the placeholders name are defined by the slide's own style sheet; the master slide and
// the parent style sheet by the built-in theme.
#pragma once

#include <string>

#include "iwork/IWorkXmlHelper.h"

class CKeynotSlideHelper {
 public:
  // The complete key:slide element of slide `i` (0-based) whose style sheet is number `s`.
  std::wstring WriteSlide(int i, const std::wstring& drawables, const std::wstring& styleSheet, int s) const;
  // The same slide cut around its style sheet and its drawables, for writing it in pieces:
  // `start` + style sheet + `middle` + drawables + `end`. Without drawables the foreground layer
  // holds an empty drawables list and nothing goes between `middle` and `end`.
  void SlideParts(int i, int s, bool hasDrawables, std::wstring& start, std::wstring& middle, std::wstring& end) const;
  std::wstring SlideElement(const std::wstring& content, int i) const;
  std::wstring TitlePlaceholder(int i, int s) const;
  std::wstring BodyPlaceholder(int i, int s) const;
  std::wstring ObjectPlaceholder(int i) const;
  std::wstring SlideNumberPlaceholder(int i) const;
  // The page cut where its drawables go (see SlideParts).
  void PageParts(int i, bool hasDrawables, std::wstring& start, std::wstring& end) const;
  // One layer; the background layer never holds drawables.
  std::wstring Layer(bool background, const std::wstring& drawables, int i) const;
  void LayerParts(bool background, bool hasDrawables, int i, std::wstring& start, std::wstring& end) const;
  std::wstring SlideTrailer(int i, int s) const;
  // The presentation size, key:size with sfa:w and sfa:h.
  std::wstring SlideSize(float width, float height) const;
  // The constant user-interface block that follows the slide list.
  std::wstring UiState() const;

 private:
  // "Class-" i "-" n
  static std::wstring SlideId(const wchar_t* classWord, int i, int n);
  // A placeholder: geometry, style reference and, when `frameNumber` is set, its text frame.
  std::wstring Placeholder(const wchar_t* element, const std::wstring& id, int i, int geometry, int placeholderStyle,
                           int s, int layoutStyle, int frameNumber, const std::wstring& paragraphAttributes) const;
  // A text storage of one empty paragraph (placeholders and notes).
  std::wstring TextStorage(const std::wstring& kind, const std::wstring& storageId, int s,
                           const std::wstring& paragraphAttributes) const;
  std::wstring Geometry(const std::wstring& id, const wchar_t* size) const;
  // The proxy of the master slide's layer, between the background and the foreground layer.
  std::wstring ProxyMasterLayer(int i) const;

  CIWorkXmlHelper m_xml;
};
