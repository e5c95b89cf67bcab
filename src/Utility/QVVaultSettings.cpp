/*
 * Keeps the backup settings as text under fixed keys in the store's configuration. Getters turn
 * the text into a number or a flag and supply a default when it is missing or empty; setters turn
 * their argument into text and return whether it was stored. Both go through one read helper and
 * one write helper that hold the store gate, and no value is cached here.
 */
#include "QVVaultSettings.h"

#include "QVStoreGate.h"
#include "fs.h"

#include <limits>

namespace {

const char kBackupLocationKey[] = "backup.location";
const char kAutoBackupKey[] = "auto.backup";
const char kBackNumberKey[] = "back.number";
const char kFixLocationKey[] = "fix.location";

// The integer of a text's leading digits (after blanks and a sign); 0 when
// there are none.
int leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Tested after each digit, so value cannot overflow long long. "-2147483648" passes the
        // int maximum at its last digit and returns the minimum, its exact value.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

QString QVVaultSettings::configValue(const char *key)
{
    const auto lock = m_store.hold();
    return QVStoreGate::takeString(fs_config_get(key));
}

bool QVVaultSettings::storeConfigValue(const char *key, const QString &value)
{
    const QByteArray text = value.toUtf8();
    // One hold spans the write and the read-back, so both belong to the same exchange.
    const auto lock = m_store.hold();
    // Judged by reading it back; but a file that could not be written or
    // synced (code 4) may read back the new value while the drive keeps the
    // old one, so that is a failure whatever reads back.
    const int result = fs_config_set(key, text.constData());
    const QString readBack = QVStoreGate::takeString(fs_config_get(key));
    // A null QString equals an empty one, so without isNull a missing key would pass for a stored
    // empty value. Comparing with the decoded bytes allows for characters UTF-8 had to replace.
    return result != 4 && !readBack.isNull() && readBack == QString::fromUtf8(text);
}

int QVVaultSettings::acquireCurrentLocationSetting()
{
    const QString value = configValue(kBackupLocationKey);
    if (value.isEmpty() || value == QLatin1String("document"))
        return 0;
    // Any other text, not only "appData", counts as 1.
    return 1;
}

bool QVVaultSettings::setCurrentBackupLocation(int location)
{
    const QString value = location == 0 ? QStringLiteral("document")
                          : location == 1 ? QStringLiteral("appData")
                                          : QString(QLatin1String(""));
    return storeConfigValue(kBackupLocationKey, value);
}

bool QVVaultSettings::isTurnOnAutoBackUp()
{
    const QString value = configValue(kAutoBackupKey);
    if (value.isEmpty())
        return true;
    // The match is exact: "Yes" reads as off.
    return value == QLatin1String("yes");
}

bool QVVaultSettings::setBackupSetting(bool on)
{
    return storeConfigValue(kAutoBackupKey, on ? QStringLiteral("yes") : QStringLiteral("no"));
}

int QVVaultSettings::maxBackupFileNumber()
{
    const QString value = configValue(kBackNumberKey);
    if (value.isEmpty())
        return 5;
    // Text is not range-checked: "12x" gives 12, "abc" 0, "-3" -3.
    return leadingInteger(value);
}

bool QVVaultSettings::setMaxBackupFileNum(const QString &number)
{
    // An empty number would read back as the default 5.
    if (number.isEmpty())
        return false;
    return storeConfigValue(kBackNumberKey, number);
}

bool QVVaultSettings::setCurrentFixAppLocation(int location)
{
    const QString value = location == 0 ? QStringLiteral("diskArea")
                          : location == 1 ? QStringLiteral("appArea")
                                          : QString(QLatin1String(""));
    return storeConfigValue(kFixLocationKey, value);
}
