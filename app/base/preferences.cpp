#include "base/preferences.h"

#include <QSettings>

namespace quillarene {

// QSettings treats "/" as a group separator; dotted keys stay flat.
SettingsPreferences::SettingsPreferences(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

SettingsPreferences::~SettingsPreferences() = default;

QVariant SettingsPreferences::value(const QString& key) const { return settings_->value(key); }

void SettingsPreferences::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
    settings_->sync();
}

void SettingsPreferences::remove(const QString& key) {
    settings_->remove(key);
    settings_->sync();
}

bool SettingsPreferences::contains(const QString& key) const { return settings_->contains(key); }

}  // namespace quillarene
