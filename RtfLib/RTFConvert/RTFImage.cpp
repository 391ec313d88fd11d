/*
 * Builds an RTF picture group as a single string, with no state kept between calls: non-JPEG data
 * is turned away first, then the property group, size words and hexadecimal bytes are joined in
 * that order.
 */
#include "RtfLib/RTFConvert/RTFImage.h"

#include "Common/JpegData.h"
#include "Common/TextHelper.h"

std::string RTFImage::WritePicture(const nsPDFData::CImageObject& image) {
  if (!IsJpegData(image)) return std::string();
  const size_t size = static_cast<size_t>(image.m_nDataSize);
  return "{\\*\\shppict{\\pict" + CreatePictureProperties() +
         CreatePictureSize(image.m_layout.siz.sx, image.m_layout.siz.sy) + ToHex(image.m_pData, size) + "}" +
         "{\\par}\\pard \\ql \\li0\\ri0\\nowidctlpar\\faauto\\rin0\\lin0\\itap0 {\\par}" + "}";
}

std::string RTFImage::CreatePictureProperties() {
  return "{\\*\\picprop" + CreateShapeProperty("shapeType", 75) + CreateShapeProperty("fFlipH", 0) +
         CreateShapeProperty("fFlipV", 0) + CreateShapeProperty("pibFlags", 2) + CreateShapeProperty("fLine", 0) + "}";
}

std::string RTFImage::CreateShapeProperty(const std::string& name, int value) {
  return "\n{\\sp{\\sn " + name + "}{\\sv " + std::to_string(value) + "}}";
}

std::string RTFImage::CreatePictureSize(float width, float height) {
  // Goal sizes are in twips, so a width of 72 points gives 1440. The closing line feed ends the
  // control word; without it, the leading hex letters of the data would be read as part of its
  // name.
  return "\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\picwgoal" +
         std::to_string(PointToTwips(width)) + "\\pichgoal" + std::to_string(PointToTwips(height)) + "\\jpegblip\n";
}

std::string RTFImage::ToHex(const unsigned char* bytes, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  if (bytes == nullptr) return out;
  out.resize(length * 2);
  for (size_t i = 0; i < length; ++i) {
    // The high half comes first, so byte 0xD8 becomes "d8".
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 15];
  }
  return out;
}
