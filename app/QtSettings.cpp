/*
 * Keeps the application's settings in one QSettings object, converting UTF-8 strings to Qt's and
 * back. The getters return the caller's fallback for a missing key or a value they cannot convert,
 * so callers need not ask Contains first. Sync forces pending changes out and reports whether the
 * store is free of errors.
 */
#include "app/QtSettings.h"

namespace {
QString Key(const std::string& key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }
}  // namespace

CQtSettings::CQtSettings() : m_settings(std::make_unique<QSettings>("BriskPDF", "BriskPDF")) {}

CQtSettings::CQtSettings(const QString& iniPath) : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

bool CQtSettings::Contains(const std::string& key) const { return m_settings->contains(Key(key)); }

std::string CQtSettings::GetString(const std::string& key, const std::string& fallback) const {
  QVariant v = m_settings->value(Key(key));
  if (!v.isValid() || !v.canConvert<QString>()) return fallback;
  return v.toString().toStdString();
}

bool CQtSettings::GetBool(const std::string& key, bool fallback) const {
  QVariant v = m_settings->value(Key(key));
  if (!v.isValid()) return fallback;
  // Compared as text because an INI file gives values back as strings. "YES" reads as true, while
  // "2" gives the fallback.
  QString s = v.toString().toLower();
  if (s == "true" || s == "1" || s == "yes") return true;
  if (s == "false" || s == "0" || s == "no") return false;
  return fallback;
}

long long CQtSettings::GetInt(const std::string& key, long long fallback) const {
  QVariant v = m_settings->value(Key(key));
  if (!v.isValid()) return fallback;
  bool ok = false;
  // The whole text must be a decimal integer: "12" gives 12, "12.5" the fallback.
  long long value = v.toString().toLongLong(&ok);
  return ok ? value : fallback;
}

void CQtSettings::SetString(const std::string& key, const std::string& value) {
  m_settings->setValue(Key(key), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void CQtSettings::SetBool(const std::string& key, bool value) { m_settings->setValue(Key(key), value); }

void CQtSettings::SetInt(const std::string& key, long long value) { m_settings->setValue(Key(key), value); }

void CQtSettings::Remove(const std::string& key) { m_settings->remove(Key(key)); }

bool CQtSettings::Sync() {
  m_settings->sync();
  return m_settings->status() == QSettings::NoError;
}
