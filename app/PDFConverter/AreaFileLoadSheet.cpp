/*
 * Loads an area file on a worker thread under a modal sheet and posts the result to the main
 * thread. Cancelling only sets the atomic m_cancel, which the worker polls; the sheet stays up
 * until closeSheet joins the worker and hides it.
 */
#include "app/PDFConverter/AreaFileLoadSheet.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <pugixml.hpp>

#include "app/AppHelperQt.h"
#include "job/ConverterServices.h"

AreaFileLoadSheet::AreaFileLoadSheet(QWidget* window) : QDialog(window, Qt::Sheet | Qt::Dialog) {
  setWindowModality(Qt::WindowModal);
  setObjectName("LoadAreaFile");
  setFixedSize(420, 110);
  m_line = new QLabel(this);
  m_line->setGeometry(20, 20, 380, 22);
  m_line->setTextFormat(Qt::PlainText);
  m_btnCancel = new QPushButton(LoadQString("IDS_BTN_CANCEL"), this);
  m_btnCancel->setGeometry(300, 62, 100, 28);
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { clickBtnCancel(); });
}

AreaFileLoadSheet::~AreaFileLoadSheet() { stopWorker(); }

void AreaFileLoadSheet::start(IMainThreadPoster* poster, const std::string& path, int page, int pageCount,
                              std::function<void(CAreaFileLoadResult&)> done) {
  m_cancel = false;
  const QString name = QFileInfo(QString::fromStdString(path)).fileName();
  m_line->setText(m_line->fontMetrics().elidedText(LoadQString("IDS_LOADING_AREAFILE").arg(name), Qt::ElideMiddle,
                                                   m_line->width()));
  open();
  const QPointer<AreaFileLoadSheet> self(this);
  // Assigning over a thread that is still joinable would terminate the program, so closeSheet must
  // come between two runs.
  m_worker = std::thread([this, self, poster, path, page, pageCount, done = std::move(done)] {
    if (m_startHook) m_startHook();
    auto result = std::make_shared<CAreaFileLoadResult>();
    pugi::xml_document document;
    if (m_cancel.load()) {
      result->cancelled = true;
    } else if (ReadAreaFile(path, document)) {
      result->readable = true;
      result->cancelled = !BuildAreaFileAreas(document, page, pageCount, &m_cancel, result->areas);
    }
    // A cancel that arrives after the last area was built still counts.
    if (m_cancel.load()) result->cancelled = true;
    // The result is shared because the posted callable may be copied; self is null if the sheet
    // has been destroyed meanwhile.
    poster->post([self, done, result] {
      if (self) done(*result);
    });
  });
}

void AreaFileLoadSheet::clickBtnCancel() {
  m_cancel = true;
  m_line->setText(LoadQString("IDS_CANCELING"));
}

// Leaves isCancelled() true even after a completed load, until start resets it.
void AreaFileLoadSheet::closeSheet() {
  stopWorker();
  hide();
}

void AreaFileLoadSheet::stopWorker() {
  m_cancel = true;
  if (m_worker.joinable()) m_worker.join();
}

void AreaFileLoadSheet::reject() { clickBtnCancel(); }

void AreaFileLoadSheet::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the sheet open while the worker winds down.
  event->ignore();
  clickBtnCancel();
}
