/*
 * Tests a password by opening the document in MuPDF, and hands widgets synthetic mouse events.
 * Each password check makes its own context and drops it before returning, so calls share no
 * state. Press, drag and release go through one sender, which delivers synchronously.
 */
#include "app/ui/AppTestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>

#include "Common/TextHelper.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace apptest {

namespace {
int CountWithPassword(fz_context* ctx, const char* path, const char* password) {
  // Volatile, because MuPDF errors arrive by longjmp, which may lose ordinary locals changed
  // inside fz_try.
  volatile int result = -5;
  fz_document* volatile doc = nullptr;
  fz_try(ctx) {
    fz_register_document_handlers(ctx);
    doc = fz_open_document(ctx, path);
    // An unencrypted file skips authentication, so its pages are counted whatever the password.
    if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, password))
      result = -4;
    else
      result = fz_count_pages(ctx, doc);
  }
  fz_always(ctx) fz_drop_document(ctx, doc);
  fz_catch(ctx) result = -5;
  return result;
}
}  // namespace

int MuPdfCheckPassword(const std::wstring& path, const std::string& userPassword, const std::string& ownerPassword) {
  std::string narrow;
  WStringToLocaleMbs(path, narrow);
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return -1;
  // The owner password is tried only when the user password is empty: with "a" and "b", only "a"
  // is tested.
  const std::string& password = userPassword.empty() ? ownerPassword : userPassword;
  int result = CountWithPassword(ctx, narrow.c_str(), password.c_str());
  fz_drop_context(ctx);
  return result;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPointF pos, bool buttonHeld) {
  // A move is caused by no button; a held one shows only in the buttons state.
  const Qt::MouseButton button = (type == QEvent::MouseMove) ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons buttons = buttonHeld ? Qt::LeftButton : Qt::NoButton;
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier,
                    QPointingDevice::primaryPointingDevice());
  QCoreApplication::sendEvent(widget, &event);
}

void Press(QWidget* widget, QPointF pos) { SendMouse(widget, QEvent::MouseButtonPress, pos, true); }
void Drag(QWidget* widget, QPointF pos) { SendMouse(widget, QEvent::MouseMove, pos, true); }
void Release(QWidget* widget, QPointF pos) { SendMouse(widget, QEvent::MouseButtonRelease, pos, false); }

}  // namespace apptest
