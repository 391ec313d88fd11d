// Per-user settings as the core and the screens see them: plain C++ keys and values, no Qt. The
// desktop application installs a store backed by QSettings at start; until then (and in tests that
// install nothing) an in-memory store answers.
//
// Keys in use: "CustomizeOutputDir" (text), "Open Directory" (text), "Detect Method" (int),
// "Show Encrypted Tips" (bool), "Show Adv" (bool), "PromotionConfigURL" (text, empty: no promotion is fetched).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

class ISettings {
 public:
  virtual ~ISettings() = default;
  // Whether a value is stored under the key (a stored empty text counts as present).
  virtual bool Contains(const std::string& key) const = 0;
  // The stored value, or `fallback` when the key is missing or the value has another form.
  virtual std::string GetString(const std::string& key, const std::string& fallback = std::string()) const = 0;
  virtual bool GetBool(const std::string& key, bool fallback) const = 0;
  virtual long long GetInt(const std::string& key, long long fallback) const = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual void SetBool(const std::string& key, bool value) = 0;
  virtual void SetInt(const std::string& key, long long value) = 0;
  virtual void Remove(const std::string& key) = 0;
  // Writes the settings out at once; false when the store cannot be written.
  virtual bool Sync() = 0;
};

// Settings kept in memory only (tests, and the time before the application installs its store).
// Values are kept as text: booleans as "true"/"false", integers in decimal.
class CMemorySettings : public ISettings {
 public:
  bool Contains(const std::string& key) const override;
  std::string GetString(const std::string& key, const std::string& fallback = std::string()) const override;
  bool GetBool(const std::string& key, bool fallback) const override;
  long long GetInt(const std::string& key, long long fallback) const override;
  void SetString(const std::string& key, const std::string& value) override;
  void SetBool(const std::string& key, bool value) override;
  void SetInt(const std::string& key, long long value) override;
  void Remove(const std::string& key) override;
  bool Sync() override { return true; }

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, std::string> m_values;
};

// The process's settings store. Never null: an in-memory store until SetAppSettings installs one.
ISettings& AppSettings();
// Installs the process's store (the caller keeps ownership and outlives its use); null restores the
// in-memory store.
void SetAppSettings(ISettings* settings);
