// The capture device: a MuPDF device that forwards every call to a draw device painting into an
// RGB pixmap and, in capture mode, records what was painted (CaptureRecords.h).
//
// In capture mode (context paint mode 0) glyphs are not painted, so the pixmap shows the page
// without its text; glyphs that the current clip hides are registered in the context: those whose
// cell (descender to ascender) loses more than half of its height, or whose ink loses more than
// 60 % of its width along the baseline, measured exactly (not on whole pixels). Text used as a
// clip becomes an empty clip, so what it clips is not painted either; the clip stack stays
// balanced. Type 3 glyphs that paint colour of their own are painted in both modes. Tiled patterns
// are painted in paint mode, never from the draw device's tile cache, and recorded as one
// rectangle. In paint mode everything is painted and nothing is recorded.
//
// The device keeps its own clip stack (clips, masks, groups and tiles) to know the clip box and
// the clip depth of every painted object.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

#include "reader/capture/CaptureContext.h"
#include "reader/capture/CaptureRecords.h"
#include "reader/capture/ListRecorder.h"

namespace nsPDFCapture {

// Makes a capture device over a new draw device on pixmap (which the caller keeps). records
// receives the records; it must outlive the device, as must rec (the recording replayed, which
// tells the glyph cells of fonts whose Unicode values came from glyph names; may be null). Throws
// MuPDF errors.
fz_device* NewCaptureDevice(fz_context* ctx, fz_pixmap* pixmap, CCaptureContext* cc, CCaptureRecords* records,
                            const CPageRecording* rec);

// Whether the capture device met an allocation failure while recording (records are incomplete).
bool CaptureDeviceFailed(fz_device* dev);
// Number of draw-device calls that failed (MuPDF then stops painting; the recording goes on).
int CaptureDeviceDrawErrors(fz_device* dev);

}  // namespace nsPDFCapture
