// Whether a picture of the page model holds JPEG file bytes: the reader encodes each picture for
// the writers that embed it, and a picture whose encoding failed keeps raw pixels or nothing.
#pragma once

#include "Common/BaseData/BaseData.h"

// True when the data starts like a JPEG file: the start-of-image marker followed by another marker.
bool IsJpegData(const nsPDFData::CImageObject& image);
