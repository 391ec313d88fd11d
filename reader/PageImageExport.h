// Pictures of a page for the writers: the page's image objects, the user's image areas, the
// detected tables (EPUB) and the EPUB cover, cut as JPEG out of a rendered page.
//
// The page conversion renders the page (the capture render, in which text is not painted, for the
// image objects; a full render for areas, tables and the cover) and hands the raster to these
// operations after the layout step. Where a picture goes depends on the destination:
//
//   EPUB (6)                 "<m_strEpubImageDir>/<n>.jpg", n = m_nNextImageId, counted across
//                            the whole document; n is kept in the image's m_nImageNumber.
//                            The cover is "<m_strEpubImageDir>/cover.jpg".
//   Pages, Numbers, Keynote  "<m_strTempDirUtf8>/<k>.jpg", k = 1, 2, ... per page (image objects
//   (iWork flag set)         first, then image areas); kept in the image's m_strImagePath and in
//                            m_lstTempImageFiles until the next page or RemoveTempImageFiles.
//   anything else            no file.
//
// In every case the image object ends up holding the JPEG bytes in m_pData / m_nDataSize, which
// the Word, PowerPoint and RTF writers embed. A picture that cannot be made leaves its image object
// with no data, no number and no path (m_nDataSize 0): writers skip such images. An EPUB number is
// used up even then.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "reader/PageRaster.h"

// Gives the next capture node number (and advances the counter); numbers new area and table
// pictures after every node numbered so far.
using NextNodeNumberFunc = std::function<int64_t()>;

// True when the capture pixmap no longer shows the page's pictures as they must be: a shape that a
// table or a decoration consumed (its rectangle in page points, as the skip registry holds it)
// overlaps an image object of the page by more than 0.5 x 0.5 points. The page conversion then
// renders the page again without the consumed shapes before exporting the page's images; a consumed
// shape away from every picture costs no second render.
bool PicturesNeedRerender(const std::vector<nsPDFData::CLayout>& consumedRects, const nsPDFData::CTextPage& page);

// The picture state of one reader; the reader keeps one for the document it has open.
class CPageImageExport {
 public:
  CPageImageExport() = default;
  ~CPageImageExport();  // removes the temporary pictures still listed
  CPageImageExport(const CPageImageExport&) = delete;
  CPageImageExport& operator=(const CPageImageExport&) = delete;

  // Removes the previous page's temporary pictures and sets m_nPageImageIndex to 0; then encodes
  // every image object of the page from the raster, in list order.
  // False when a picture failed to encode or its file could not be written.
  bool ExportPageImages(const CPageRaster& raster, nsPDFData::CTextPage& page, bool bIWork);

  // Adds one picture per user image area (page.m_vecImageAreas) to the end of page.m_lstImages,
  // numbered on after the page's image objects. False as for ExportPageImages.
  bool ExportAreaImages(const CPageRaster& raster, nsPDFData::CTextPage& page, bool bIWork,
                        const NextNodeNumberFunc& nextNodeNumber);

  // EPUB: adds one picture per detected table (page.m_vecTableGrids) to page.m_lstImages.
  bool ExportTableImages(const CPageRaster& raster, nsPDFData::CTextPage& page,
                         const NextNodeNumberFunc& nextNodeNumber);

  // EPUB: writes the whole raster as the cover picture. False when it could not be written.
  bool ExportEpubCover(const CPageRaster& raster);

  // Removes every file listed in m_lstTempImageFiles from disk and empties the list.
  void RemoveTempImageFiles();

  int m_nDestType = 0;               // destination type of the conversion (6 EPUB)
  std::string m_strEpubImageDir;     // EPUB image folder (UTF-8), set by the conversion job
  uint32_t m_nNextImageId = 1;       // number of the next EPUB picture; 1 when a document opens
  std::string m_strTempDirUtf8;      // folder of the temporary iWork pictures (UTF-8)
  std::list<std::string> m_lstTempImageFiles;
  int32_t m_nPageImageIndex = 0;     // pictures exported for the current page's image objects
  // Set when a picture (or the cover) was made but its file could not be written (a full work
  // folder); never cleared here: the conversion job clears it before each page and fails the file
  // when a page sets it, so that no output is called done without its pictures.
  bool m_bFileFailed = false;

 private:
  enum class ENaming { Epub, IWork, None };
  // Names, cuts and encodes one picture; k is the iWork number and advances for iWork names.
  bool ExportOne(const CPageRaster& raster, nsPDFData::CImageObject* image, ENaming naming, int& k);
};
