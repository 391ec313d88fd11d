/*
 * Shows the pages of a PDF in one scrolling column, with their areas painted on top. setDocument()
 * reads the page boxes, reloadPageRotations() turns them into display sizes, and layOutPages()
 * derives the scale, the page tops and the scroll ranges that painting and paging rely on. That
 * layout has to be redone when sizes, zoom or view width change. paintEvent() gets its images from
 * pageImage(), which renders on demand into a small cache that is emptied when scale or rotations
 * change. Page indexes start at 0 here, while the renderer, pageChanged() and drawPageGrids()
 * count from 1.
 */
#include "app/PDFConverter/BriskPDFView.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "app/PDFConverter/AreaEditDelegate.h"
#include "reader/PageImageRenderer.h"

namespace {
constexpr double kPageGap = 4;       // below and right of every page
constexpr size_t kCachedPages = 12;  // rendered pages kept around the current one
const QColor kBackground(236, 236, 236);
const QColor kPageEdge(188, 188, 188);
}  // namespace

BriskPDFView::BriskPDFView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(20);
  horizontalScrollBar()->setSingleStep(20);
  // Without tracking, Qt reports mouse moves only while a button is held.
  viewport()->setMouseTracking(true);
}

BriskPDFView::~BriskPDFView() = default;

void BriskPDFView::setDocument(const QString& path, bool /*needRotate*/, const QString& password) {
  const int oldCount = m_pageCount;
  const int oldCurrent = m_currentPage;
  resetEditState();
  m_renderer.reset();
  m_cache.clear();
  m_pageSizes.clear();
  m_geometry.clear();
  m_pageCount = 0;
  m_currentPage = -1;
  m_renderCount = 0;
  m_path.clear();
  if (!path.isEmpty()) {
    auto renderer = std::make_unique<CPageImageRenderer>(path.toStdString(), password.toStdString());
    const int count = renderer->GetPageCount();
    // If the file yields no pages, the view stays empty: page count 0, current page -1 and no
    // path.
    if (count > 0) {
      m_geometry.reserve(static_cast<size_t>(count));
      // A page whose box cannot be read keeps a letter-sized place (it renders as an empty frame).
      for (const CPageBox& box : renderer->GetPageBoxes(CPageBox{0, 0, 612, 792, 0}))
        m_geometry.emplace_back(box.m_x, box.m_y, box.m_width, box.m_height, box.m_rotate, 0);
      m_renderer = std::move(renderer);
      m_pageCount = count;
      m_currentPage = 0;
      m_path = path;
    }
  }
  reloadPageRotations();
  // A document shown with pages turned by the user fits the width anew.
  bool turned = false;
  for (const CPageGeometry& g : m_geometry) turned = turned || g.previewRotation() != 0;
  if (turned) {
    zoomOut();
    setAutoScales(true);
  }
  // The flag keeps scrollContentsBy() from choosing a current page while the bars are reset; the
  // signals follow below, when the new state is complete.
  m_bScrollingToPage = true;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  m_bScrollingToPage = false;
  viewport()->update();
  if (m_pageCount != oldCount) emit pageCountChanged(m_pageCount);
  // An empty document reports page 0. Replacing a file by one of equal length while the first page
  // is current emits neither signal.
  if (m_currentPage != oldCurrent || m_pageCount != oldCount) emit pageChanged(m_currentPage + 1);
  updatePreviewBtnState();
}

void BriskPDFView::reloadPageRotations() {
  m_pageSizes.clear();
  for (size_t i = 0; i < m_geometry.size(); ++i) {
    CPageGeometry& g = m_geometry[i];
    g.setPreviewRotation(previewRotation(static_cast<int>(i) + 1));
    m_pageSizes.emplace_back(g.displayWidth(), g.displayHeight());
  }
  // The cached images have the old preview rotation drawn into them.
  m_cache.clear();
  layOutPages();
  viewport()->update();
}

QRectF BriskPDFView::pageRect(int index) const {
  if (index < 0 || index >= m_pageCount) return QRectF();
  const QSizeF size = m_pageSizes[static_cast<size_t>(index)] * m_scale;
  // Centres the page in content coordinates: a page 800 wide in a view of 1004 starts at 100. A
  // page wider than the view starts at 0 and is reached by scrolling.
  const double x = std::max(0.0, (viewport()->width() - kPageGap - size.width()) / 2);
  return QRectF(x, m_pageTops[static_cast<size_t>(index)], size.width(), size.height());
}

QPointF BriskPDFView::scrollOffset() const {
  return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void BriskPDFView::layOutPages() {
  const double oldScale = m_scale;
  double widest = 0;
  for (const QSizeF& s : m_pageSizes) widest = std::max(widest, s.width());
  const double available = viewport()->width() - kPageGap;
  // The widest page sets the fit: 612 points in a view of 1228 pixels leave 1224, a scale of 2.0.
  // Without pages or room the scale is 1.0, which keeps it above zero for the division in
  // relayoutKeepingPage().
  if (m_bAutoScales)
    m_scale = widest > 0 && available > 0 ? std::clamp(available / widest, 0.02, 20.0) : 1.0;
  else
    m_scale = m_fixedScale;
  m_contentWidth = widest * m_scale + kPageGap;
  if (m_scale != oldScale) m_cache.clear();
  m_pageTops.assign(m_pageSizes.size(), 0);
  double y = 0;
  for (size_t i = 0; i < m_pageSizes.size(); ++i) {
    // Two pages of 792 points at scale 1 start at 0 and 796, and the content is 1592 high.
    m_pageTops[i] = y;
    y += m_pageSizes[i].height() * m_scale + kPageGap;
  }
  m_contentHeight = y;
  updateScrollBar();
}

void BriskPDFView::updateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  const int page = std::max(1, viewport()->height());
  bar->setPageStep(page);
  // Rounding up keeps the last fraction of a pixel reachable: content of 1592 in a view of 600
  // scrolls to 992.
  bar->setRange(0, std::max(0, static_cast<int>(std::ceil(m_contentHeight)) - page));
  QScrollBar* across = horizontalScrollBar();
  const int width = std::max(1, viewport()->width());
  across->setPageStep(width);
  across->setRange(0, m_bAutoScales ? 0 : std::max(0, static_cast<int>(std::ceil(m_contentWidth)) - width));
}

int BriskPDFView::pageAtContentY(double y) const {
  if (m_pageCount == 0) return -1;
  // Finds the first page starting below y and steps back one. With tops 0 and 796, y = 800 gives
  // page 1, and y = 793, in the gap, still gives page 0.
  auto it = std::upper_bound(m_pageTops.begin(), m_pageTops.end(), y);
  const int index = static_cast<int>(it - m_pageTops.begin()) - 1;
  return std::clamp(index, 0, m_pageCount - 1);
}

void BriskPDFView::setCurrentPage(int index) {
  if (index == m_currentPage) return;
  m_currentPage = index;
  emit pageChanged(m_currentPage + 1);
}

void BriskPDFView::goToPage(int index) {
  if (index < 0 || index >= m_pageCount) return;
  m_bScrollingToPage = true;
  verticalScrollBar()->setValue(static_cast<int>(std::floor(m_pageTops[static_cast<size_t>(index)])));
  m_bScrollingToPage = false;
  // Set explicitly, because near the end the bar may stop before this page's top and the position
  // alone would name another page.
  setCurrentPage(index);
  viewport()->update();
}

void BriskPDFView::goToPreviousPage() {
  if (canGoToPreviousPage()) goToPage(m_currentPage - 1);
}

void BriskPDFView::goToNextPage() {
  if (canGoToNextPage()) goToPage(m_currentPage + 1);
}

void BriskPDFView::scrollContentsBy(int, int) {
  viewport()->update();
  if (m_bScrollingToPage || m_pageCount == 0) return;
  const QScrollBar* bar = verticalScrollBar();
  const double top = bar->value();
  // At the very end the last page that shows is current; otherwise the page a third down the view.
  if (bar->maximum() > 0 && bar->value() == bar->maximum())
    setCurrentPage(pageAtContentY(top + viewport()->height() - 1));
  else
    setCurrentPage(pageAtContentY(top + viewport()->height() / 3.0));
}

void BriskPDFView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayoutKeepingPage();
}

void BriskPDFView::relayoutKeepingPage() {
  const int keep = m_currentPage;
  const double oldScale = m_scale;
  // Measured against the old page tops, so it must come before layOutPages(). It then grows with
  // the scale: 500 pixels into a page at 1.0 become 1000 at 2.0.
  const double offset = keep >= 0 ? verticalScrollBar()->value() - m_pageTops[static_cast<size_t>(keep)] : 0;
  layOutPages();
  if (keep >= 0) {
    m_bScrollingToPage = true;
    verticalScrollBar()->setValue(
        static_cast<int>(std::floor(m_pageTops[static_cast<size_t>(keep)] + offset * m_scale / oldScale)));
    m_bScrollingToPage = false;
  }
}

const QImage* BriskPDFView::pageImage(int index) {
  auto found = m_cache.find(index);
  // A page that failed to render is cached as a null image, so it is not tried again at each
  // repaint.
  if (found != m_cache.end()) return found->second.isNull() ? nullptr : &found->second;
  QImage image;
  const double ratio = devicePixelRatioF();
  CPageBitmap bitmap;
  // Pixels per point times 72 gives pixels per inch: a scale of 1.5 on a display with ratio 2
  // renders at 216.
  if (m_renderer && m_renderer->RenderPage(index + 1, static_cast<float>(m_scale * 72.0 * ratio), bitmap)) {
    // This QImage merely refers to the bitmap's pixels, which go away with the local bitmap;
    // copy() gives the cache its own.
    image = QImage(bitmap.m_vecPixels.data(), bitmap.m_nWidth, bitmap.m_nHeight, bitmap.m_nWidth * 3,
                   QImage::Format_RGB888)
                .copy();
    // MuPDF turns the page by its own rotation; the preview rotation turns it further.
    const int preview = m_geometry[static_cast<size_t>(index)].previewRotation();
    if (preview != 0) image = image.transformed(QTransform().rotate(preview));
    image.setDevicePixelRatio(ratio);
  }
  ++m_renderCount;
  // Keep the pages nearest to this one.
  while (m_cache.size() >= kCachedPages) {
    // With pages 5 to 16 cached and 17 requested, page 5 goes. A later call can thus evict an
    // image, so use the returned pointer before asking for another page.
    auto farthest = std::max_element(m_cache.begin(), m_cache.end(), [index](const auto& a, const auto& b) {
      return std::abs(a.first - index) < std::abs(b.first - index);
    });
    m_cache.erase(farthest);
  }
  auto inserted = m_cache.emplace(index, std::move(image)).first;
  return inserted->second.isNull() ? nullptr : &inserted->second;
}

void BriskPDFView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  p.fillRect(event->rect(), kBackground);
  if (m_pageCount == 0) return;
  const QPointF offset = scrollOffset();
  const double top = offset.y();
  const double bottom = top + viewport()->height();
  // Starts at the page under the top edge and stops at the first one below the view, so pages out
  // of sight are not rendered.
  for (int i = pageAtContentY(top); i >= 0 && i < m_pageCount; ++i) {
    QRectF r = pageRect(i);
    if (r.top() >= bottom) break;
    r.translate(-offset);
    if (!r.intersects(QRectF(event->rect()))) continue;
    p.fillRect(r, Qt::white);
    if (const QImage* image = pageImage(i)) p.drawImage(r, *image);
    p.setPen(QPen(kPageEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));
    // The page's areas over it, in display points of the page.
    p.save();
    // The clip is given in view coordinates, so it has to be set before the painter is moved and
    // scaled to the page.
    p.setClipRect(QRectF(event->rect()));
    p.translate(r.topLeft());
    p.scale(m_scale, m_scale);
    drawPageGrids(p, i + 1);
    p.restore();
  }
}
