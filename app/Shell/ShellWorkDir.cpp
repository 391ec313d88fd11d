/*
 * Makes the folder lazily and keeps its path in g_dir, with one mutex covering the callers and the
 * removal at exit.
 */
#include "app/Shell/ShellWorkDir.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

std::mutex g_mutex;
std::string g_dir;

void RemoveAtExit() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  g_dir.clear();
}

}  // namespace

std::string ShellWorkDir() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::error_code ec;
  // If the folder was deleted meanwhile, the test fails and a new one is made.
  if (!g_dir.empty() && std::filesystem::is_directory(g_dir, ec)) return g_dir;
  const char* tmp = std::getenv("TMPDIR");
  std::string root = (tmp && *tmp) ? tmp : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string tmpl = root + "/BriskPDF-XXXXXX";
  if (!mkdtemp(tmpl.data())) return std::string();
  // One registration serves later folders too, since the handler reads g_dir when it runs.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(RemoveAtExit);
  }
  g_dir = tmpl;
  return g_dir;
}
