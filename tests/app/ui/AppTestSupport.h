// Shared helpers of the widget tests: a MuPDF password test standing in for the reader's, a record
// of opened addresses, a file record for the password prompt, and direct mouse events.
#pragma once

#include <QEvent>
#include <QPointF>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "app/PlatformServices.h"
#include "shell/PasswordRecord.h"
#include "shell/Settings.h"

namespace apptest {

// The page count when the password opens the file (user or owner password), -4 for a wrong
// password, -5 when the file cannot be opened as a PDF, -1 without a MuPDF context.
int MuPdfCheckPassword(const std::wstring& path, const std::string& userPassword, const std::string& ownerPassword);

class RecordingServices : public IPlatformServices {
 public:
  RecordingServices() { SetPlatformServices(this); }
  ~RecordingServices() override { SetPlatformServices(nullptr); }
  bool openUrl(const QUrl& url) override {
    opened.push_back(url);
    return answer;
  }
  std::vector<QUrl> opened;
  bool answer = true;  // false: every open fails, as on a desktop without a launcher
};

// Installs fresh in-memory settings for one test.
class ScopedSettings {
 public:
  ScopedSettings() { SetAppSettings(&settings); }
  ~ScopedSettings() { SetAppSettings(nullptr); }
  CMemorySettings settings;
};

class TestRecord : public IPasswordRecord {
 public:
  explicit TestRecord(std::string path) : path(std::move(path)) {}
  std::string filePathName() const override { return path; }
  void setUserPassword(const std::string& password) override { userPassword = password; }
  void setPageCount(int count) override { pageCount = count; }
  std::string path;
  std::string userPassword;
  int pageCount = 0;
};

// Sends one mouse event straight to the widget (left button), at a position in its coordinates.
void SendMouse(QWidget* widget, QEvent::Type type, QPointF pos, bool buttonHeld);
void Press(QWidget* widget, QPointF pos);
void Drag(QWidget* widget, QPointF pos);
void Release(QWidget* widget, QPointF pos);

}  // namespace apptest
