/*
 * Sends each request to open an address to Qt's desktop services or to the installed object, which
 * must stay alive while installed.
 */
#include "app/PlatformServices.h"

#include <QDesktopServices>

namespace {

class CDesktopServices : public IPlatformServices {
 public:
  bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

IPlatformServices* g_services = nullptr;

}  // namespace

IPlatformServices& PlatformServices() {
  static CDesktopServices desktop;
  return g_services ? *g_services : desktop;
}

void SetPlatformServices(IPlatformServices* services) { g_services = services; }
