#pragma once
// The result every asynchronous operation of the session object hands its
// completion callback: a success flag, the success or error dictionary and,
// on failure, the message to show.
#include <QString>
#include <QVariantMap>

#include <memory>

class QVProtectFileWrapper;

// Dictionary keys.
inline const QString DiskErrorEareKey = QStringLiteral("DiskErrorEareKey");
inline const QString DiskErrorCodeKey = QStringLiteral("DiskErrorCodeKey");
inline const QString DiskErrorTipsKey = QStringLiteral("DiskErrorTipsKey");
inline const QString DiskSuccessCodeKey = QStringLiteral("DiskSuccessCodeKey");

// Error areas, "operation+kind": kind 1 carries the operation's own small
// code ("1", "2", ...), kind 0 a failed store call ("fs_name--result").
namespace QVErrorEare {
inline const QString Mount = QStringLiteral("1+1");
inline const QString MountStore = QStringLiteral("1+0");
inline const QString CreateAccount = QStringLiteral("2+1");
inline const QString CreateAccountStore = QStringLiteral("2+0");
inline const QString Login = QStringLiteral("3+1");
inline const QString LoginStore = QStringLiteral("3+0");
inline const QString ChangePassword = QStringLiteral("4+1");
inline const QString ChangePasswordStore = QStringLiteral("4+0");
inline const QString TreeLoad = QStringLiteral("5+1");
inline const QString NewFolder = QStringLiteral("6+1");
inline const QString NewFolderStore = QStringLiteral("6+0");
inline const QString Decode = QStringLiteral("7+1");
inline const QString Encode = QStringLiteral("8+1");
inline const QString Delete = QStringLiteral("9+1");
inline const QString OperateDisk = QStringLiteral("12+1");
} // namespace QVErrorEare

class QVDiskResultObjct
{
public:
    // successCode >= 0: success, area and code ignored. Negative: failure in
    // errorEare ("operation+kind", such as "3+0") with errorCode, a small
    // number as text for kind 1 or "fs_name--result" for kind 0.
    QVDiskResultObjct(int successCode, const QString &errorEare, const QString &errorCode);

    // The user message for an error area and code.
    static QString tipsFromErrorEareCode(const QString &errorEare, const QString &errorCode);
    // Replaces the message of a failure whose reason the code text cannot
    // carry (the store's errno); the area and code stay.
    void setErrorTips(const QString &tips) { m_errorDic.insert(DiskErrorTipsKey, tips); }

    bool isSuccess() const { return m_isSuccess; }
    // "DiskErrorEareKey" (text), "DiskErrorCodeKey" (int), "DiskErrorTipsKey"
    // (text); empty on success.
    const QVariantMap &errorDic() const { return m_errorDic; }
    // "DiskSuccessCodeKey" (int); empty on failure.
    const QVariantMap &successDic() const { return m_successDic; }

    // The node an operation produced: the root of a tree load, a new folder.
    const std::shared_ptr<QVProtectFileWrapper> &successValue() const { return m_successValue; }
    void setSuccessValue(std::shared_ptr<QVProtectFileWrapper> value) { m_successValue = std::move(value); }

    // The item whose name exists at the destination (transfer codes 5 and 6).
    const QString &existFileName() const { return m_existFileName; }
    void setExistFileName(const QString &name) { m_existFileName = name; }

    // The item that failed (transfer codes 7 and 8), or what in it failed.
    const QString &errorFileName() const { return m_errorFileName; }
    void setErrorFileName(const QString &name) { m_errorFileName = name; }
    // Why it failed, when known (transfer codes 7 and 8): a message key.
    const QString &errorReason() const { return m_errorReason; }
    void setErrorReason(const QString &key) { m_errorReason = key; }

private:
    bool m_isSuccess = false;
    QVariantMap m_errorDic;
    QVariantMap m_successDic;
    std::shared_ptr<QVProtectFileWrapper> m_successValue;
    QString m_existFileName;
    QString m_errorFileName;
    QString m_errorReason;
};
