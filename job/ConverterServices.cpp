/*
 * Hands tasks from posting threads to the thread that drains the queue, and finds the resource
 * folder by trying the environment, then the folders above the executable, then the install
 * prefix. Tasks run with the queue's mutex released, so a running task may post another.
 */
#include "job/ConverterServices.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

void CTaskQueue::post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.push_back(std::move(task));
  }
  m_cv.notify_one();
}

size_t CTaskQueue::RunPending() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tasks posted while this batch runs land in the emptied member queue and wait for the next
    // call.
    tasks.swap(m_tasks);
  }
  for (auto& t : tasks)
    if (t) t();
  return tasks.size();
}

bool CTaskQueue::WaitAndRunOne(std::chrono::milliseconds timeout) {
  std::function<void()> task;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested before waiting too, so a task posted earlier is taken without a new
    // notification.
    if (!m_cv.wait_for(lock, timeout, [this] { return !m_tasks.empty(); })) return false;
    task = std::move(m_tasks.front());
    m_tasks.pop_front();
  }
  if (task) task();
  return true;
}

std::string FindResourcesFolder() {
  namespace fs = std::filesystem;
  auto withSlash = [](const fs::path& p) {
    std::string s = p.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
  };
  if (const char* env = std::getenv("BRISK_RESOURCES"); env && *env) return withSlash(env);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::string();
  fs::path dir = exe.parent_path();
  for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
    if (fs::is_directory(dir / "Resource" / "DocxRes", ec)) return withSlash(dir);
    // The root is its own parent, so without this the loop would test it again.
    if (dir == dir.root_path()) break;
  }
  // For /usr/bin/app this gives /usr/share/briskpdf.
  const fs::path installed = exe.parent_path().parent_path() / "share" / "briskpdf";
  if (fs::is_directory(installed / "Resource", ec)) return withSlash(installed);
  return std::string();
}
