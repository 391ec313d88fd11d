/*
 * Holds settings as text in a mutex-guarded map and hands out the process's current store. The
 * typed getters and setters convert to and from text and go through GetString and SetString, which
 * do the locking. AppSettings picks the installed store, or the in-memory one while none is
 * installed.
 */
#include "shell/Settings.h"

#include <atomic>
#include <charconv>

bool CMemorySettings::Contains(const std::string& key) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_values.count(key) != 0;
}

std::string CMemorySettings::GetString(const std::string& key, const std::string& fallback) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_values.find(key);
  return it == m_values.end() ? fallback : it->second;
}

bool CMemorySettings::GetBool(const std::string& key, bool fallback) const {
  // No lock is taken here: GetString takes it, and the mutex is not recursive.
  std::string v = GetString(key, "");
  if (v == "true") return true;
  if (v == "false") return false;
  return fallback;
}

long long CMemorySettings::GetInt(const std::string& key, long long fallback) const {
  std::string v = GetString(key, "");
  long long value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  // The whole text must be a number in range: "12x" stops early and an overflowing value sets ec,
  // so both give the fallback.
  if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return fallback;
  return value;
}

void CMemorySettings::SetString(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_values[key] = value;
}

void CMemorySettings::SetBool(const std::string& key, bool value) { SetString(key, value ? "true" : "false"); }

void CMemorySettings::SetInt(const std::string& key, long long value) { SetString(key, std::to_string(value)); }

void CMemorySettings::Remove(const std::string& key) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_values.erase(key);
}

namespace {
CMemorySettings& FallbackSettings() {
  // Built on first use. Its values stay here when another store is installed; they are not carried
  // over.
  static CMemorySettings settings;
  return settings;
}
std::atomic<ISettings*> g_settings{nullptr};
}  // namespace

ISettings& AppSettings() {
  ISettings* s = g_settings.load();
  return s ? *s : FallbackSettings();
}

void SetAppSettings(ISettings* settings) { g_settings.store(settings); }
