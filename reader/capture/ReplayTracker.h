// Replays a recorded page into a target device and publishes, for every node, its ordinal, its
// node number and its duplicate flag in the capture context, so that the target device can record
// them. The replay leaves out registered skip nodes while the skip list is on, flags invisible
// text, and in the text pass registers fake-bold pairs and flags their stroked twin.
//
// Every replay runs with an infinite scissor; together with the node markers of the recording this
// gives each node the same ordinal in every pass. The target device clips by itself.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

#include "reader/capture/CaptureContext.h"
#include "reader/capture/ListRecorder.h"

namespace nsPDFCapture {

// Statistics of one replay, for diagnostics and tests.
struct CReplayStats {
  int m_nNodesRun = 0;    // nodes passed to the target
  int m_nNodesSkipped = 0;  // fill/stroke nodes left out through the skip registry
  int m_nErrors = 0;      // calls that failed (the rest of the page goes on; the capture pass adds
                          // the painting failures of its draw device)
  int m_nMismatches = 0;  // nodes whose command differed from the recording (never expected)
};

// Replays rec into target with the given matrix. Callers set cc.m_bTextPass, cc.m_bSkipListOff and
// cc.m_nPaintMode before. Returns kCaptureOk, or kCaptureMuPdfError when the replay could not
// start; errors of single nodes are counted in stats and do not stop the replay.
int ReplayRecording(fz_context* ctx, const CPageRecording& rec, fz_device* target, fz_matrix ctm, CCaptureContext& cc,
                    CReplayStats* stats = nullptr);

}  // namespace nsPDFCapture
