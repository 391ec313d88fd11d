// The converter's page preview: the pages of one PDF, rendered by MuPDF, one under the other at the
// scale that fits the view's width, with a 4-pixel gap below and right of each page. The view
// scrolls vertically; the page at the top of the view is the current page, and the view reports
// when it or the page count changes.
//
// The preview opens its own copy of the document (its own MuPDF context, used on the main thread
// only). A document that cannot be opened, or that stays locked with the password given, is not
// shown: the view is then empty, as without a document.
//
// The view also keeps the two permissions that the area editor follows: whether areas are shown
// read-only (while a job runs) and whether table grid lines may be edited.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <map>
#include <memory>
#include <vector>

class CPageImageRenderer;

class BriskPDFView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit BriskPDFView(QWidget* parent = nullptr);
  ~BriskPDFView() override;

  // Shows the PDF at `path`, unlocked with `password` when one is given. `needRotate` asks for the
  // file's own preview rotations (none are kept yet, so pages show as the PDF turns them). An empty
  // path shows nothing.
  void setDocument(const QString& path, bool needRotate, const QString& password);
  void clearDocument() { setDocument(QString(), false, QString()); }
  bool hasDocument() const { return m_pageCount > 0; }
  QString documentPath() const { return m_path; }
  int pageCount() const { return m_pageCount; }

  // The current page, from 0 (-1 without a document), and moving it.
  int currentPageIndex() const { return m_currentPage; }
  void goToPage(int index);
  bool canGoToPreviousPage() const { return m_currentPage > 0; }
  bool canGoToNextPage() const { return m_currentPage >= 0 && m_currentPage + 1 < m_pageCount; }
  void goToPreviousPage();
  void goToNextPage();

  // Areas shown without editing (true while a job runs).
  void setShowGridWithoutModify(bool readOnly) { m_bShowGridWithoutModify = readOnly; }
  bool showGridWithoutModify() const { return m_bShowGridWithoutModify; }
  // Whether table grid lines may be edited.
  void setCanModifyTableGrid(bool can) { m_bCanModifyTableGrid = can; }
  bool canModifyTableGrid() const { return m_bCanModifyTableGrid; }

  // Pixels per point of the page layout, and a page's rectangle in the scrolled content.
  double scaleFactor() const { return m_scale; }
  QRectF pageRect(int index) const;
  // How many pages have been rendered since the document was shown (pages are rendered when they
  // first come into view and kept while near it).
  int renderCount() const { return m_renderCount; }

 signals:
  // The current page changed (page number from 1; 0 without a document).
  void pageChanged(int pageNumber);
  // The page count changed (0 without a document).
  void pageCountChanged(int count);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void layOutPages();
  void updateScrollBar();
  int pageAtContentY(double y) const;
  void setCurrentPage(int index);
  const QImage* pageImage(int index);

  std::unique_ptr<CPageImageRenderer> m_renderer;
  QString m_path;
  int m_pageCount = 0;
  std::vector<QSizeF> m_pageSizes;  // points
  std::vector<double> m_pageTops;   // content y of each page
  double m_contentHeight = 0;
  double m_scale = 1;
  int m_currentPage = -1;
  bool m_bScrollingToPage = false;
  std::map<int, QImage> m_cache;  // rendered pages at m_scale
  int m_renderCount = 0;
  bool m_bShowGridWithoutModify = false;
  bool m_bCanModifyTableGrid = true;
};
