#pragma once
// The vault's settings, kept in the store's configuration file: where
// backups go and how many are kept. Each call passes the store gate.
#include <QString>

class QVStoreGate;

class QVVaultSettings
{
public:
    explicit QVVaultSettings(QVStoreGate &store) : m_store(store) {}

    // Backup location: 0 Documents, 1 Application Support.
    int acquireCurrentLocationSetting();
    bool setCurrentBackupLocation(int location);
    // Whether each backup deletes the oldest beyond the maximum number.
    bool isTurnOnAutoBackUp();
    bool setBackupSetting(bool on);
    int maxBackupFileNumber();
    bool setMaxBackupFileNum(const QString &number);
    // Stored, not used anywhere.
    bool setCurrentFixAppLocation(int location);

private:
    // Reads a setting; a null QString when missing.
    QString configValue(const char *key);
    // Writes a setting and reports whether it reads back equal.
    bool storeConfigValue(const char *key, const QString &value);

    QVStoreGate &m_store;
};
