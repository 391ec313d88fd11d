/*
 * Replays a recorded display list into a target device while keeping a capture context informed of
 * which node is running. Marker layers in the list carry the ordinal of the node that follows; the
 * tracker takes them out and stores the ordinal. Each drawing call then goes through BeginNode,
 * which looks the ordinal up in the recording, updates the context and may leave the node out,
 * before the call reaches the target. Errors thrown by the target are counted per node and the
 * replay goes on. ReplayRecording resets the context and brackets the run with the optional
 * budget.
 */
#include "reader/capture/ReplayTracker.h"

#include "reader/MuLimits.h"

#include "reader/capture/NodeMarker.h"

namespace nsPDFCapture {

namespace {

struct CTrackerDevice {
  // Must stay first, because Trk casts the base pointer back to the whole struct.
  fz_device base;
  // This and the pointers below are borrowed and must outlive the device.
  fz_device* target;
  const CPageRecording* rec;
  CCaptureContext* cc;
  CReplayStats* stats;
  int swallowEndLayer;  // the end_layer of the last marker is still to come
};

CTrackerDevice* Trk(fz_device* dev) { return reinterpret_cast<CTrackerDevice*>(dev); }

// Publishes the node that is about to run; false when the node is left out.
bool BeginNode(CTrackerDevice* t, ENodeCommand cmd) {
  CCaptureContext& cc = *t->cc;
  const CNodeInfo* info = t->rec->Node(cc.m_nCurNodeOrdinal);
  // The recording and the list disagree on this node. It still runs, but without its info: it
  // cannot be skipped, and m_nCurNodeNumber keeps the value of an earlier node.
  if (!info || info->m_nCommand != cmd) {
    ++t->stats->m_nMismatches;
    info = nullptr;
  }
  // Cleared for each node, so that the mark never carries over from the node before.
  cc.m_bCurNodeDuplicate = 0;
  // TrFillText sets the pending flag after a fake bold fill; the next node takes it, whatever its
  // command, and uses it up even if it is then skipped.
  if (cc.m_bTextPass && cc.m_bDuplicatePending) {
    cc.m_bCurNodeDuplicate = 1;
    cc.m_bDuplicatePending = 0;
  }
  switch (cmd) {
    case kCmdFillPath:
    case kCmdStrokePath:
      if (info) cc.m_nCurNodeNumber = info->m_nNodeNumber;
      // Only path fills and strokes can be left out. They open nothing that a later call must
      // close, so the target's clips, groups and tiles stay balanced.
      if (info && !cc.m_bSkipListOff && cc.IsSkipNode(info->m_nNodeNumber)) {
        ++t->stats->m_nNodesSkipped;
        return false;
      }
      break;
    case kCmdFillShade:
    case kCmdFillImage:
    // A tile publishes its number when it ends; kCmdBeginTile falls to the default and leaves the
    // number as it was.
    case kCmdEndTile:
      if (info) cc.m_nCurNodeNumber = info->m_nNodeNumber;
      break;
    // Invisible text is marked as a duplicate in every pass, not just in the text pass.
    case kCmdIgnoreText:
      cc.m_bCurNodeDuplicate = 1;
      break;
    default:
      break;
  }
  // Counts the nodes let through, including those with a mismatch and those whose call to the
  // target then fails.
  ++t->stats->m_nNodesRun;
  return true;
}

// To be called from within fz_catch, where the caught message is still available. It does not
// rethrow, so one failing node does not end the replay.
void NodeFailed(fz_context* ctx, CTrackerDevice* t) {
  ++t->stats->m_nErrors;
  fz_warn(ctx, "capture replay: ignoring error in node %d: %s", t->cc->m_nCurNodeOrdinal, fz_caught_message(ctx));
}

void TrFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_colorspace* cs,
                const float* color, float alpha, fz_color_params cp) {
  CTrackerDevice* t = Trk(dev);
  // Comes before the call to the target, so that the target finds the context already set to this
  // node. The other callbacks keep the same order.
  if (!BeginNode(t, kCmdFillPath)) return;
  fz_try(ctx) fz_fill_path(ctx, t->target, path, evenOdd, ctm, cs, color, alpha, cp);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                  fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdStrokePath)) return;
  fz_try(ctx) fz_stroke_path(ctx, t->target, path, stroke, ctm, cs, color, alpha, cp);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor) {
  CTrackerDevice* t = Trk(dev);
  // BeginNode returns false for path fills and strokes alone, so a clip always gets as far as the
  // target and matches its pop_clip.
  if (!BeginNode(t, kCmdClipPath)) return;
  fz_try(ctx) fz_clip_path(ctx, t->target, path, evenOdd, ctm, scissor);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_rect scissor) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdClipStrokePath)) return;
  fz_try(ctx) fz_clip_stroke_path(ctx, t->target, path, stroke, ctm, scissor);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                const float* color, float alpha, fz_color_params cp) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdFillText)) return;
  fz_try(ctx) fz_fill_text(ctx, t->target, text, ctm, cs, color, alpha, cp);
  fz_catch(ctx) NodeFailed(ctx, t);
  CCaptureContext& cc = *t->cc;
  // Looked up again because BeginNode does not hand its info back; the command is compared once
  // more so that a mismatched node is not taken for a fake bold fill.
  const CNodeInfo* info = t->rec->Node(cc.m_nCurNodeOrdinal);
  if (cc.m_bTextPass && info && info->m_nCommand == kCmdFillText && info->m_bFakeBoldFill) {
    // Set after the fill has run, so that the fill itself is the original and the node after it
    // the duplicate. This happens even when the fill failed.
    cc.m_bDuplicatePending = 1;
    // The caller is C code in MuPDF, which an exception must not cross. When memory runs out the
    // error is counted and the pending flag stays set.
    try {
      cc.AddFakeBoldNode(cc.m_nCurNodeOrdinal);
    } catch (const std::bad_alloc&) {
      ++t->stats->m_nErrors;
    }
  }
}

void TrStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                  fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdStrokeText)) return;
  fz_try(ctx) fz_stroke_text(ctx, t->target, text, stroke, ctm, cs, color, alpha, cp);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdClipText)) return;
  fz_try(ctx) fz_clip_text(ctx, t->target, text, ctm, scissor);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_rect scissor) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdClipStrokeText)) return;
  fz_try(ctx) fz_clip_stroke_text(ctx, t->target, text, stroke, ctm, scissor);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdIgnoreText)) return;
  fz_try(ctx) fz_ignore_text(ctx, t->target, text, ctm);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params cp) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdFillShade)) return;
  fz_try(ctx) fz_fill_shade(ctx, t->target, shade, ctm, alpha, cp);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params cp) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdFillImage)) return;
  fz_try(ctx) fz_fill_image(ctx, t->target, image, ctm, alpha, cp);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params cp) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdFillImageMask)) return;
  fz_try(ctx) fz_fill_image_mask(ctx, t->target, image, ctm, cs, color, alpha, cp);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdClipImageMask)) return;
  fz_try(ctx) fz_clip_image_mask(ctx, t->target, image, ctm, scissor);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrPopClip(fz_context* ctx, fz_device* dev) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdPopClip)) return;
  fz_try(ctx) fz_pop_clip(ctx, t->target);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
                 fz_color_params cp) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdBeginMask)) return;
  fz_try(ctx) fz_begin_mask(ctx, t->target, area, luminosity, cs, bc, cp);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrEndMask(fz_context* ctx, fz_device* dev) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdEndMask)) return;
  fz_try(ctx) fz_end_mask(ctx, t->target);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                  int blendmode, float alpha) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdBeginGroup)) return;
  fz_try(ctx) fz_begin_group(ctx, t->target, area, cs, isolated, knockout, blendmode, alpha);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrEndGroup(fz_context* ctx, fz_device* dev) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdEndGroup)) return;
  fz_try(ctx) fz_end_group(ctx, t->target);
  fz_catch(ctx) NodeFailed(ctx, t);
}

int TrBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
                int id) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdBeginTile)) return 0;
  // Volatile as it is assigned inside fz_try and read afterwards. If the target throws it stays 0,
  // meaning not cached, so the list player goes on with the tile's contents.
  volatile int cached = 0;
  fz_try(ctx) cached = fz_begin_tile_id(ctx, t->target, area, view, xstep, ystep, ctm, id);
  fz_catch(ctx) NodeFailed(ctx, t);
  return cached;
}

void TrEndTile(fz_context* ctx, fz_device* dev) {
  CTrackerDevice* t = Trk(dev);
  // Here the tile's node number enters the context, before the target finishes the tile.
  if (!BeginNode(t, kCmdEndTile)) return;
  fz_try(ctx) fz_end_tile(ctx, t->target);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdRenderFlags)) return;
  fz_try(ctx) fz_render_flags(ctx, t->target, set, clear);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrSetDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* dcs) {
  CTrackerDevice* t = Trk(dev);
  if (!BeginNode(t, kCmdDefaultColorspaces)) return;
  fz_try(ctx) fz_set_default_colorspaces(ctx, t->target, dcs);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrBeginLayer(fz_context* ctx, fz_device* dev, const char* name) {
  CTrackerDevice* t = Trk(dev);
  // A positive result means a marker, other names are layers of the page itself. Markers do not
  // pass through BeginNode, so they are neither counted as nodes nor seen by the target.
  const int ordinal = ParseNodeMarker(name);
  if (ordinal > 0) {
    // The ordinal advances for every node of the list, also for nodes that MuPDF then culls.
    t->cc->m_nCurNodeOrdinal = ordinal;
    // A single flag and not a depth: the end of a marker layer has to come before any other layer
    // ends.
    t->swallowEndLayer = 1;
    return;
  }
  if (!BeginNode(t, kCmdBeginLayer)) return;
  fz_try(ctx) fz_begin_layer(ctx, t->target, name);
  fz_catch(ctx) NodeFailed(ctx, t);
}

void TrEndLayer(fz_context* ctx, fz_device* dev) {
  CTrackerDevice* t = Trk(dev);
  // The marker's begin was held back from the target, so its end must be held back too, or the
  // target would close a layer it never opened.
  if (t->swallowEndLayer) {
    t->swallowEndLayer = 0;
    return;
  }
  if (!BeginNode(t, kCmdEndLayer)) return;
  fz_try(ctx) fz_end_layer(ctx, t->target);
  fz_catch(ctx) NodeFailed(ctx, t);
}

// Installs a callback for each command that BeginNode can be asked about. No close callback is
// set, so closing the tracker leaves the target open for the caller to finish.
fz_device* NewTrackerDevice(fz_context* ctx, fz_device* target, const CPageRecording* rec, CCaptureContext* cc,
                            CReplayStats* stats) {
  CTrackerDevice* t = fz_new_derived_device(ctx, CTrackerDevice);
  t->target = target;
  t->rec = rec;
  t->cc = cc;
  t->stats = stats;
  t->swallowEndLayer = 0;
  t->base.fill_path = TrFillPath;
  t->base.stroke_path = TrStrokePath;
  t->base.clip_path = TrClipPath;
  t->base.clip_stroke_path = TrClipStrokePath;
  t->base.fill_text = TrFillText;
  t->base.stroke_text = TrStrokeText;
  t->base.clip_text = TrClipText;
  t->base.clip_stroke_text = TrClipStrokeText;
  t->base.ignore_text = TrIgnoreText;
  t->base.fill_shade = TrFillShade;
  t->base.fill_image = TrFillImage;
  t->base.fill_image_mask = TrFillImageMask;
  t->base.clip_image_mask = TrClipImageMask;
  t->base.pop_clip = TrPopClip;
  t->base.begin_mask = TrBeginMask;
  t->base.end_mask = TrEndMask;
  t->base.begin_group = TrBeginGroup;
  t->base.end_group = TrEndGroup;
  t->base.begin_tile = TrBeginTile;
  t->base.end_tile = TrEndTile;
  t->base.render_flags = TrRenderFlags;
  t->base.set_default_colorspaces = TrSetDefaultColorspaces;
  t->base.begin_layer = TrBeginLayer;
  t->base.end_layer = TrEndLayer;
  return &t->base;
}

int RunTracker(fz_context* ctx, const CPageRecording* rec, fz_device* target, fz_matrix ctm, CCaptureContext* cc,
               CReplayStats* stats, fz_cookie* cookie) {
  // Volatile, as is rc, because both are changed within the fz_try constructs and read after a
  // possible longjmp.
  fz_device* volatile tracker = nullptr;
  volatile int rc = kCaptureOk;
  fz_try(ctx) {
    tracker = NewTrackerDevice(ctx, target, rec, cc, stats);
    // The infinite scissor adds no limit of its own. A stop requested through the cookie ends the
    // run without an exception, so rc then stays kCaptureOk.
    fz_run_display_list(ctx, rec->m_pList, tracker, ctm, fz_infinite_rect, cookie);
    fz_close_device(ctx, tracker);
  }
  // Runs on success and on failure; dropping a null tracker, when its creation failed, does
  // nothing.
  fz_always(ctx) fz_drop_device(ctx, tracker);
  // Errors of single nodes were already caught in the callbacks, so what arrives here comes from
  // creating the tracker, from the list run itself or from closing.
  fz_catch(ctx) rc = kCaptureMuPdfError;
  return rc;
}

}  // namespace

// Returns a capture code and lets no MuPDF exception out of the run. The counters in stats are
// added to and not cleared, so one object can sum several replays.
int ReplayRecording(fz_context* ctx, const CPageRecording& rec, fz_device* target, fz_matrix ctm, CCaptureContext& cc,
                    CReplayStats* stats) {
  if (!ctx || rec.IsEmpty() || !target) return kCaptureBadInput;
  // Stands in when the caller wants no counts, so the callbacks can use stats without a null test.
  CReplayStats local;
  if (!stats) stats = &local;
  // Removes what an earlier replay left in the context: 0 is no marker ordinal, and a pending
  // duplicate would otherwise mark the first node of this run.
  cc.m_nCurNodeOrdinal = 0;
  cc.m_bDuplicatePending = 0;
  // Without a budget the cookie is null, which MuPDF accepts as a run that cannot be stopped.
  fz_cookie* cookie = cc.m_pBudget ? cc.m_pBudget->BeginRun() : nullptr;
  const int rc = RunTracker(ctx, &rec, target, ctm, &cc, stats, cookie);
  // Reached after failed runs as well, since RunTracker turns MuPDF errors into a return code;
  // each BeginRun thus gets its EndRun.
  if (cc.m_pBudget) cc.m_pBudget->EndRun();
  return rc;
}

}  // namespace nsPDFCapture
