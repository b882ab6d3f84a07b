#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

namespace quillarene {

// The key-value preference store (keys are dotted, "agent.theme").
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual bool contains(const QString& key) const = 0;
};

// INI file in the data folder.
class SettingsPreferences final : public Preferences {
public:
    explicit SettingsPreferences(const QString& iniPath);
    ~SettingsPreferences() override;
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;

private:
    std::unique_ptr<QSettings> settings_;
};

// Developer mode and tests.
class MemoryPreferences final : public Preferences {
public:
    QVariant value(const QString& key) const override { return values_.value(key); }
    void setValue(const QString& key, const QVariant& value) override { values_[key] = value; }
    void remove(const QString& key) override { values_.remove(key); }
    bool contains(const QString& key) const override { return values_.contains(key); }

private:
    QHash<QString, QVariant> values_;
};

}  // namespace quillarene
