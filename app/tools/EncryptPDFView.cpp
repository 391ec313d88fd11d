/*
 * Puts two password groups on the shared list screen and turns their state into an encryption
 * worker. Each group is ruled by its check box: the open box enables its field, while the owner
 * box enables its field and both restriction boxes. The base screen resets the controls, then
 * enables them, and asks checkOptions() before createWorker(), so the worker is only set up from
 * input that has passed the checks.
 */
#include "app/tools/EncryptPDFView.h"

#include <QCheckBox>
#include <QLineEdit>

#include "app/AppHelperQt.h"
#include "pdftools/EncryptPDFImp.h"

namespace {
CFileListToolConfig EncryptConfig() {
  CFileListToolConfig c;
  c.titleKey = "IDS_LOCK";
  c.buttonColor = QColor(252, 129, 17);
  return c;
}
}  // namespace

EncryptPDFView::EncryptPDFView(QWidget* parent) : FileListToolView(EncryptConfig(), parent) {}

void EncryptPDFView::setUpOptionControls() {
  // Sizing the box here matters because its width is read below to place the owner group. The
  // explicit show() is needed since Qt does not show a child added to a parent that is already
  // visible.
  auto box = [this](const char* key) {
    auto* b = new QCheckBox(LoadQString(key), this);
    SetOptionTextColor(b, QColor(128, 128, 128));
    b->adjustSize();
    b->show();
    return b;
  };
  _checkOpenPassword = box("IDS_REQUIRE_OPENPASSWORD");
  _checkOwnerPassword = box("IDS_REQUIRE_OWNERPASSWORD");
  _checkAllowPrinting = box("IDS_DONOT_ALLOW_PRINTING");
  _checkAllowCopying = box("IDS_DONOT_ALLOW_COPYING");
  // The owner group starts at X = trunc(32 + Wo + (888 - (Wo + Ww + 64)) x 0.5).
  const int wo = _checkOpenPassword->width(), ww = _checkOwnerPassword->width();
  // With widths of 200 and 220 this gives 32 + 200 + (888 - 484) x 0.5 = 434, a gap of 202 between
  // the two boxes.
  const int x = static_cast<int>(32 + wo + (888 - (wo + ww + 64)) * 0.5);
  const int top = optionAreaTop() + 4;
  _checkOpenPassword->move(32, top);
  _checkOwnerPassword->move(x, top);
  auto field = [this](int fx, int fy) {
    auto* f = new QLineEdit(this);
    f->setEchoMode(QLineEdit::Password);  // passwords are never shown
    f->setGeometry(fx, fy, 250, 30);
    f->show();
    return f;
  };
  _tfOpenPassword = field(32 + 21, top + 30);
  _tfOwnerPassword = field(x + 21, top + 30);
  _checkAllowPrinting->move(x + 19, top + 70);
  _checkAllowCopying->move(x + 19, top + 96);
  // clicked comes from the user only, not from setChecked(), so a reset must be followed by
  // setOptionControlsEnabled(true) to bring the fields in line.
  connect(_checkOpenPassword, &QCheckBox::clicked, this, [this] { clickBtnOpenPassword(); });
  connect(_checkOwnerPassword, &QCheckBox::clicked, this, [this] { clickBtnOwnerPassword(); });
}

void EncryptPDFView::resetOptionControls() {
  if (!_checkOpenPassword) return;
  _checkOpenPassword->setChecked(false);
  _checkOwnerPassword->setChecked(false);
  _tfOpenPassword->clear();
  _tfOwnerPassword->clear();
  // Ticked means forbidden, despite the member names.
  _checkAllowPrinting->setChecked(true);
  _checkAllowCopying->setChecked(true);
}

void EncryptPDFView::clickBtnOpenPassword() { _tfOpenPassword->setEnabled(_checkOpenPassword->isChecked()); }

void EncryptPDFView::clickBtnOwnerPassword() {
  const bool on = _checkOwnerPassword->isChecked();
  _tfOwnerPassword->setEnabled(on);
  _checkAllowPrinting->setEnabled(on);
  _checkAllowCopying->setEnabled(on);
}

// Enabling does not simply switch everything on: the two click handlers work out again which
// fields their boxes allow.
void EncryptPDFView::setOptionControlsEnabled(bool enabled) {
  if (!_checkOpenPassword) return;
  _checkOpenPassword->setEnabled(enabled);
  _checkOwnerPassword->setEnabled(enabled);
  if (enabled) {
    clickBtnOpenPassword();
    clickBtnOwnerPassword();
  } else {
    for (QWidget* w : std::initializer_list<QWidget*>{_tfOpenPassword, _tfOwnerPassword, _checkAllowPrinting,
                                                     _checkAllowCopying})
      w->setEnabled(false);
  }
}

bool EncryptPDFView::checkOptions() {
  auto fail = [this](const char* key, QLineEdit* focus) {
    showAlert(LoadQString(key));
    focus->setFocus();
    return false;
  };
  const bool open = _checkOpenPassword->isChecked(), owner = _checkOwnerPassword->isChecked();
  if (!open && !owner) return fail("IDS_SELECTONE_ENCRYPTION_METHOD", _tfOpenPassword);
  if (open && _tfOpenPassword->text().isEmpty()) return fail("IDS_PASSWORD_EMPTY", _tfOpenPassword);
  if (owner && _tfOwnerPassword->text().isEmpty()) return fail("IDS_PASSWORD_EMPTY", _tfOwnerPassword);
  // The writer keeps at most 127 bytes of a password: a longer one is refused, never cut.
  if (open && QStringToString(_tfOpenPassword->text()).size() > kMaxPdfWritePassword)
    return fail("IDS_PASSWORD_TOO_LONG", _tfOpenPassword);
  // The length is taken after the same conversion createWorker() uses, so the limit applies to the
  // string the worker gets.
  if (owner && QStringToString(_tfOwnerPassword->text()).size() > kMaxPdfWritePassword)
    return fail("IDS_PASSWORD_TOO_LONG", _tfOwnerPassword);
  return true;
}

std::unique_ptr<CFileToolWorker> EncryptPDFView::createWorker() {
  auto worker = std::make_unique<EncryptPDFImp>();
  // Unticking a box disables its field but keeps the text, so the box decides whether that text is
  // used.
  worker->setUserPassword(_checkOpenPassword->isChecked() ? QStringToString(_tfOpenPassword->text()) : "");
  worker->setOwnerPassword(_checkOwnerPassword->isChecked() ? QStringToString(_tfOwnerPassword->text()) : "");
  // The setters take what is allowed and the boxes say what is forbidden, hence the negation.
  worker->setEnablePrinting(!_checkAllowPrinting->isChecked());
  worker->setEnableCopying(!_checkAllowCopying->isChecked());
  return worker;
}
