#include "layout/DestinationLayout.h"

#include "layout/EpubLayout.h"
#include "layout/EpubParagraphs.h"
#include "layout/FlowLayout.h"
#include "layout/Paragraphs.h"

namespace nsPDFData {

void RunLayoutStep(CTextPage* page, int destType, int wordOption) {
  switch (destType) {
    case emDestWord:
    case emDestDoc:
      if (wordOption == 1 || wordOption == 2) {
        LayoutPageFlows(page);
        BuildParagraphs(page, true, false, false);
      }
      break;
    case emDestPowerPoint:
      LayoutPageFlowsEx(page, true);
      BuildParagraphs(page, false, true, false);
      break;
    case emDestExcel:
      LayoutPageFlowsEx(page, false);
      break;
    case emDestEpub:
      LayoutHtmlPageFlows(page);
      BuildHtmlParagraphs(page);
      break;
    case emDestPages:
      LayoutPageFlows(page);
      BuildParagraphs(page, false, false, true);
      break;
    case emDestNumbers:
    case emDestKeynote:
      LayoutPageFlows(page);
      break;
    default:
      break;
  }
}

}  // namespace nsPDFData
