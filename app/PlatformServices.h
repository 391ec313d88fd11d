// The desktop calls the application makes (opening an address or a folder), behind an interface so
// that tests record the calls instead of starting a browser or a file manager.
#pragma once

#include <QUrl>

class IPlatformServices {
 public:
  virtual ~IPlatformServices() = default;
  // Opens a web address or a local folder/file (file: URL). False when nothing could open it.
  virtual bool openUrl(const QUrl& url) = 0;
};

// The process's services: the desktop's (QDesktopServices) until SetPlatformServices installs others.
IPlatformServices& PlatformServices();
// Installs services (the caller keeps ownership); null restores the desktop's.
void SetPlatformServices(IPlatformServices* services);
