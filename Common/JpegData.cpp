/*
 * Tests the first three bytes only, after checking that they exist.
 */
#include "Common/JpegData.h"

bool IsJpegData(const nsPDFData::CImageObject& image) {
  return image.m_pData != nullptr && image.m_nDataSize >= 3 && image.m_pData[0] == 0xFF && image.m_pData[1] == 0xD8 &&
         image.m_pData[2] == 0xFF;
}
