// The per-user settings store of the desktop application, on QSettings.
#pragma once

#include <QSettings>
#include <memory>

#include "shell/Settings.h"

class CQtSettings : public ISettings {
 public:
  // The user's settings of BriskPDF (native format, organisation and application "BriskPDF").
  CQtSettings();
  // An INI file at `iniPath` (tests).
  explicit CQtSettings(const QString& iniPath);

  bool Contains(const std::string& key) const override;
  std::string GetString(const std::string& key, const std::string& fallback = std::string()) const override;
  bool GetBool(const std::string& key, bool fallback) const override;
  long long GetInt(const std::string& key, long long fallback) const override;
  void SetString(const std::string& key, const std::string& value) override;
  void SetBool(const std::string& key, bool value) override;
  void SetInt(const std::string& key, long long value) override;
  void Remove(const std::string& key) override;
  bool Sync() override;

 private:
  std::unique_ptr<QSettings> m_settings;
};
