/*
 * Works through a file's pages on a worker thread while a window-modal sheet shows the progress.
 * windowDidLoad fills in the file, page count and table marks before it starts the thread;
 * detectTable then reads page by page and posts each result, so the record is changed only in the
 * posted calls. The atomic m_bCancel carries the wish to stop between the threads, and stopWorker
 * joins the thread before the sheet is hidden or destroyed.
 */
#include "app/PDFConverter/TableDetectWndCtrl.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "app/AppHelperQt.h"
#include "job/ConverterServices.h"
#include "job/PDFFileInfo.h"

TableDetectWndCtrl::TableDetectWndCtrl(QWidget* window) : QDialog(window, Qt::Sheet | Qt::Dialog) {
  setWindowModality(Qt::WindowModal);
  setObjectName("DetectTable");
  setFixedSize(420, 110);
  m_tfProgDetect = new QLabel(this);
  m_tfProgDetect->setGeometry(20, 20, 380, 22);
  m_btnCancelDetect = new QPushButton(this);
  m_btnCancelDetect->setGeometry(300, 62, 100, 28);
  connect(m_btnCancelDetect, &QPushButton::clicked, this, [this] { clickBtnCancelDetect(); });
}

TableDetectWndCtrl::~TableDetectWndCtrl() { stopWorker(); }

void TableDetectWndCtrl::setIsDetect(bool isDetect, bool baseOnData, bool minimunDivide) {
  m_bIsDetect = isDetect;
  m_bBaseOnData = baseOnData;
  m_bMinimunDivide = minimunDivide;
}

// The mode, delegate and page hook must be set before this call, because the worker reads them
// without a lock.
void TableDetectWndCtrl::windowDidLoad(IMainThreadPoster* poster) {
  m_poster = poster;
  m_self = this;
  m_bCancel = false;
  m_btnCancelDetect->setText(LoadQString("IDS_BTN_CANCEL"));
  m_item = m_delegateObj ? m_delegateObj->selectedFileInfo() : nullptr;
  m_iPageCount = m_item ? m_item->pageCount() : 0;
  // A negative count becomes 0 rather than a huge size; page 3 is entry 2.
  m_pagesWithTables.assign(static_cast<size_t>(std::max(m_iPageCount, 0)), false);
  if (m_item && !m_bIsDetect) {
    for (int i = 1; i <= m_iPageCount; ++i)
      for (const nsPDFData::CGrid* g : m_item->getGrids(i))
        if (g && g->m_gridType == 1) m_pagesWithTables[static_cast<size_t>(i) - 1] = true;
  }
  open();
  m_worker = std::thread([this] { detectTable(); });
}

void TableDetectWndCtrl::detectTable() {
  IMainThreadPoster* poster = m_poster;
  PDFFileInfo* item = m_item;
  // The queued calls reach the sheet only while it lives.
  const QPointer<TableDetectWndCtrl> self = m_self;
  // Without a file or pages the loop is skipped, yet the end is still posted below.
  for (int i = 1; item && i <= m_iPageCount; ++i) {
    if (m_bCancel.load()) break;
    poster->post([self, i] {
      if (self) self->showDetectProgress(i);
    });
    if (m_pageStartHook) m_pageStartHook(i);
    // Analysing leaves a page without table areas as it is: it need not be read.
    if (!m_bIsDetect && !m_pagesWithTables[static_cast<size_t>(i) - 1]) continue;
    // Shared ownership keeps the result alive until the posted call has run, after this turn of
    // the loop is over.
    auto reading = std::make_shared<CPageTables>(item->readPageTables(i, nullptr, m_bIsDetect));
    poster->post([self, item, reading] {
      if (!self) return;
      if (self->m_bIsDetect)
        item->fileDetectedTables(*reading);
      else
        item->analyseTableAreas(*reading, self->m_bBaseOnData, self->m_bMinimunDivide);
    });
  }
  ITableDetectDelegate* delegate = m_delegateObj;
  poster->post([self, delegate] {
    if (self && delegate) delegate->endDetectTable();
  });
}

// The sheet stays open here, as the worker may still be reading; closeSheet hides it.
void TableDetectWndCtrl::clickBtnCancelDetect() {
  m_bCancel = true;
  m_tfProgDetect->setText(LoadQString("IDS_CANCELING"));
  m_tfProgDetect->repaint();
}

void TableDetectWndCtrl::showDetectProgress(int page) {
  if (m_bCancel.load()) return;  // the cancelling text stays
  QString text = LoadQString(m_bIsDetect ? "IDS_DETECTING" : "IDS_ANALYZING");
  text.replace("***", QString::number(page));
  text.replace("xxx", QString::number(m_iPageCount));
  m_tfProgDetect->setText(text);
  m_tfProgDetect->repaint();
}

void TableDetectWndCtrl::closeSheet() {
  stopWorker();
  hide();
}

// Blocks until the worker returns. A thread already joined is not joinable, so the destructor may
// follow closeSheet.
void TableDetectWndCtrl::stopWorker() {
  m_bCancel = true;
  if (m_worker.joinable()) m_worker.join();
}

// The base class is not called, since it would hide the dialog while the worker runs.
void TableDetectWndCtrl::reject() { clickBtnCancelDetect(); }

void TableDetectWndCtrl::closeEvent(QCloseEvent* event) {
  event->ignore();
  clickBtnCancelDetect();
}
