// Pictures of the RTF writer: a picture of the page model as an RTF picture group with its JPEG
// bytes embedded as hexadecimal text, at 100 percent scale, uncropped, its display size given by
// the goal words.
#pragma once

#include <cstddef>
#include <string>

#include "Common/BaseData/BaseData.h"

class RTFImage {
 public:
  // "{\*\shppict{\pict" + the property group + the size words + the hexadecimal JPEG bytes + "}"
  // + "{\par}\pard \ql \li0\ri0\nowidctlpar\faauto\rin0\lin0\itap0 {\par}" + "}". Empty for a
  // picture whose bytes are not a JPEG file (its encoding failed): such bytes would be declared as
  // JPEG data that no reader can show.
  static std::string WritePicture(const nsPDFData::CImageObject& image);
  // "{\*\picprop" + the properties shapeType 75, fFlipH 0, fFlipV 0, pibFlags 2, fLine 0 + "}".
  static std::string CreatePictureProperties();
  // A line feed + "{\sp{\sn " + name + "}{\sv " + value + "}}".
  static std::string CreateShapeProperty(const std::string& name, int value);
  // The scale and crop words, "\picwgoal" + twips(width) + "\pichgoal" + twips(height), "\jpegblip"
  // and a line feed.
  static std::string CreatePictureSize(float width, float height);
  // Every byte as two lower-case hexadecimal digits, on one line.
  static std::string ToHex(const unsigned char* bytes, size_t length);
};
