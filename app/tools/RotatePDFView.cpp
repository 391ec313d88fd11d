/*
 * Offers three angles as radio buttons and hands the checked one to a RotatePDFImp. The button's
 * row, used as its id in the group, links the captions in setUpOptionControls to the degrees in
 * selectedAngle, so both must keep the same order.
 */
#include "app/tools/RotatePDFView.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

#include "app/AppHelperQt.h"
#include "pdftools/RotatePDFImp.h"

namespace {
CFileListToolConfig RotateConfig() {
  CFileListToolConfig c;
  c.titleKey = "IDS_ROTATE";
  c.buttonColor = QColor(40, 134, 60);
  return c;
}
}  // namespace

RotatePDFView::RotatePDFView(QWidget* parent) : FileListToolView(RotateConfig(), parent) {}

void RotatePDFView::setUpOptionControls() {
  _lbRotateMethod = new QLabel(LoadQString("IDS_ROTATE_METHOD"), this);
  _lbRotateMethod->adjustSize();
  _lbRotateMethod->move(32, optionAreaTop() + 4);
  _lbRotateMethod->show();
  _mtxRotateMethod = new QButtonGroup(this);
  const char* keys[] = {"IDS_ROTATE_90", "IDS_ROTATE_270", "IDS_ROTATE_180"};
  for (int row = 0; row < 3; ++row) {
    m_rows[row] = new QRadioButton(LoadQString(keys[row]), this);
    SetOptionTextColor(m_rows[row], QColor(55, 55, 55));
    m_rows[row]->adjustSize();
    m_rows[row]->move(32, optionAreaTop() + 30 + row * 28);
    m_rows[row]->show();
    // The row is given as the id because ids assigned by Qt are negative and would not match
    // selectedAngle.
    _mtxRotateMethod->addButton(m_rows[row], row);
  }
}

void RotatePDFView::resetOptionControls() {
  // Some row must be checked: with none, checkedId() is -1 and selectedAngle would answer 180.
  if (m_rows[0]) m_rows[0]->setChecked(true);
}

void RotatePDFView::setOptionControlsEnabled(bool enabled) {
  for (QRadioButton* r : m_rows)
    if (r) r->setEnabled(enabled);
}

int RotatePDFView::selectedAngle() const {
  const int row = _mtxRotateMethod ? _mtxRotateMethod->checkedId() : 0;
  return row == 0 ? 90 : row == 1 ? 270 : 180;
}

std::unique_ptr<CFileToolWorker> RotatePDFView::createWorker() {
  auto worker = std::make_unique<RotatePDFImp>();
  worker->setRotateAngle(selectedAngle());
  return worker;
}
