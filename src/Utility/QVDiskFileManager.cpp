#include "QVDiskFileManager.h"

#include "QVDiskResultObjct.h"
#include "QVDiskTool.h"
#include "QVTool.h"
#include "QVComputerTree.h"
#include "QVVaultTree.h"
#include "fs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/statvfs.h>

#include <algorithm>

namespace {

// Completions are optional: a caller that wants no answer passes none.
void finish(const QVDiskFileManager::QVDiskComplateBlock &block, const QVDiskResultObjct &result)
{
    if (block)
        block(result);
}

} // namespace

QVDiskFileManager &QVDiskFileManager::shareDiskFileManager()
{
    static QVDiskFileManager manager;
    return manager;
}

QVDiskFileManager::QVDiskFileManager()
    : m_vaultTree(new QVVaultTree(this)), m_computerTree(new QVComputerTree(this)), m_store(QVStoreGate::shared())
{
    // The tree owners emit on the main thread whichever thread made us.
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
    m_quitAction = [] { QCoreApplication::quit(); };
    m_session.activity().setTransfersBusy([this] { return m_transfer.isBusy(); });
    // Runs on the main thread, and no longer once this manager is gone.
    QVDiskTool &tool = QVDiskTool::shareDiskTool();
    connect(&tool, &QVDiskTool::QVDiskDidMoveoutNotification, this,
            [this](const QString &volumePath) { diskRemoved(volumePath); });
}

QVDiskFileManager::~QVDiskFileManager() = default;

void QVDiskFileManager::setQuitAction(QVQuitAction quitAction)
{
    std::lock_guard<std::mutex> lock(m_quitMutex);
    m_quitAction = std::move(quitAction);
}

void QVDiskFileManager::diskRemoved(const QString &volumePath)
{
    const QString drive = currentDiskPath();
    if (drive.isEmpty() || drive != volumePath)
        return;
    QVQuitAction quit;
    {
        std::lock_guard<std::mutex> lock(m_quitMutex);
        quit = m_quitAction;
    }
    if (quit)
        quit();
}

void QVDiskFileManager::startManagerWithDiskPath(const QString &path, const QVDiskComplateBlock &completionBlock)
{
    if (path.isEmpty()) {
        finish(completionBlock, QVDiskResultObjct(-1, QVErrorEare::Mount, QStringLiteral("1")));
        return;
    }
    int r;
    int mountErrno = 0;
    {
        const auto lock = m_store.hold();
        // A restore cut short (a crash, a pulled plug) is put right before
        // the store looks for the vault; not while attached, when a restore
        // of this session may be running.
        if (!mountSucess())
            QVBackupService::mendInterruptedRestore(path);
        r = fs_mount(path.toUtf8().constData());
        mountErrno = errno;
        if (r == 0 || r == ENOENT) {
            m_session.setMountSucess(true);
            m_session.setCurrentDiskPath(path);
        }
    }
    if (r == 0)
        finish(completionBlock, QVDiskResultObjct(1, QString(), QString()));
    else if (r == ENOENT)  // attached, no vault yet
        finish(completionBlock, QVDiskResultObjct(0, QString(), QString()));
    else {
        // The raw code goes to the log; a second copy of the program on the
        // drive (the store's claim is taken) is told in words.
        const QString code = QStringLiteral("fs_mount--%1").arg(r);
        qInfo().noquote() << QStringLiteral("%1 errno %2").arg(code).arg(mountErrno);
        QVDiskResultObjct result(-1, QVErrorEare::MountStore, code);
        if (r < 0 && mountErrno == EBUSY)
            result.setErrorTips(QVTool::localized("String_195"));
        finish(completionBlock, result);
    }
}

void QVDiskFileManager::createAccountWithPassword(const QString &password, const QString &tip,
                                                  const QVDiskComplateBlock &completionBlock)
{
    if (!mountSucess()) {
        finish(completionBlock, QVDiskResultObjct(-1, QVErrorEare::CreateAccount, QStringLiteral("1")));
        return;
    }
    if (password.isEmpty()) {
        finish(completionBlock, QVDiskResultObjct(-1, QVErrorEare::CreateAccount, QStringLiteral("2")));
        return;
    }
    int r;
    {
        const auto lock = m_store.hold();
        r = fs_mkfs(password.toUtf8().constData(), tip.toUtf8().constData()); // a null hint is ""
    }
    if (r != 0)
        finish(completionBlock, QVDiskResultObjct(-1, QVErrorEare::CreateAccountStore, QStringLiteral("fs_mkfs--%1").arg(r)));
    else
        finish(completionBlock, QVDiskResultObjct(0, QString(), QString()));
}

void QVDiskFileManager::loginWithPassword(const QString &password, const QVDiskComplateBlock &completionBlock)
{
    if (!mountSucess()) {
        finish(completionBlock, QVDiskResultObjct(-1, QVErrorEare::Login, QStringLiteral("1")));
        return;
    }
    if (password.isEmpty()) {
        finish(completionBlock, QVDiskResultObjct(-1, QVErrorEare::Login, QStringLiteral("2")));
        return;
    }
    int r;
    {
        const auto lock = m_store.hold();
        r = fs_login(password.toUtf8().constData());
    }
    if (r < 0) {
        finish(completionBlock, QVDiskResultObjct(-1, QVErrorEare::LoginStore, QStringLiteral("fs_login--%1").arg(r)));
        return;
    }
    m_session.setIsLogin(true);
    finish(completionBlock, QVDiskResultObjct(0, QString(), QString()));
}

void QVDiskFileManager::changePasswordWithOld(const QString &oldPassword, const QString &newPassword,
                                              const QString &riminder, const QVDiskComplateBlock &completion)
{
    if (!mountSucess()) {
        finish(completion, QVDiskResultObjct(-1, QVErrorEare::ChangePassword, QStringLiteral("1")));
        return;
    }
    if (oldPassword.isEmpty()) {
        finish(completion, QVDiskResultObjct(-1, QVErrorEare::ChangePassword, QStringLiteral("2")));
        return;
    }
    if (newPassword.isEmpty()) {
        finish(completion, QVDiskResultObjct(-1, QVErrorEare::ChangePassword, QStringLiteral("3")));
        return;
    }
    int r;
    {
        const auto lock = m_store.hold();
        r = fs_passwd(oldPassword.toUtf8().constData(), newPassword.toUtf8().constData(),
                      riminder.toUtf8().constData());
    }
    if (r < 0)
        finish(completion, QVDiskResultObjct(-1, QVErrorEare::ChangePasswordStore,
                                   QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_156"))));
    else
        finish(completion, QVDiskResultObjct(0, QString(), QString()));
}

void QVDiskFileManager::logOutComplate(const QVDiskComplateBlock &completion)
{
    // The cancels only raise flags. Each running call then sees its cancel
    // and removes what it was writing, through the store: the detach waits
    // for that, or the store would keep a cut-off file under its full size.
    m_transfer.cancelAll();
    m_backup.cancelBackup();
    m_transfer.waitUntilIdle();
    m_backup.waitUntilIdle();
    m_backup.lowerBackupCancel();  // nothing ran to take it
    {
        const auto lock = m_store.hold();
        fs_umount(); // not attached is fine: logging out twice succeeds
        m_session.setIsLogin(false);
        m_session.setMountSucess(false);
    }
    finish(completion, QVDiskResultObjct(0, QString(), QString()));
}

QString QVDiskFileManager::acquirePasswordTip()
{
    const auto lock = m_store.hold();
    return QVStoreGate::takeString(fs_get_prompt());
}

QString QVDiskFileManager::diskUsedStateString()
{
    if (!mountSucess())
        return QStringLiteral("已使用:0%     剩余容量:0GB/0GB");
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(currentDiskPath()).constData(), &st) != 0)
        return usedStateText(0, 0, 0, 0);
    return usedStateText(st.f_frsize, st.f_blocks, st.f_bfree, st.f_bavail);
}

QString QVDiskFileManager::usedStateText(quint64 blockSize, quint64 blocks, quint64 free, quint64 available)
{
    free = std::min(free, blocks);
    available = std::min(available, free);
    const float total = static_cast<float>(blockSize) * static_cast<float>(blocks);
    const float freeBytes = static_cast<float>(blockSize) * static_cast<float>(available);
    const float usedBytes = static_cast<float>(blockSize) * static_cast<float>(blocks - free);
    // A drive that cannot be read shows zeros rather than a division by zero.
    const float used = usedBytes + freeBytes > 0.0f ? usedBytes * 100.0f / (usedBytes + freeBytes) : 0.0f;
    const float gib = 1024.0f * 1024.0f * 1024.0f;
    QVTool &tool = QVTool::shareTool();
    return QStringLiteral("%1:%2%     %3:%4GB/%5GB")
        .arg(tool.acquireLocallizedStringFromKey(QStringLiteral("String_149")))
        .arg(static_cast<double>(used), 0, 'f', 2)
        .arg(tool.acquireLocallizedStringFromKey(QStringLiteral("String_150")))
        .arg(static_cast<double>(freeBytes / gib), 0, 'f', 2)
        .arg(static_cast<double>(total / gib), 0, 'f', 2);
}

void QVDiskFileManager::noteComputerItemChanged(const QString &path)
{
    const QString drive = currentDiskPath();
    if (!mountSucess() || drive.isEmpty())
        return;
    if (path == drive || path.startsWith(drive.endsWith(QLatin1Char('/')) ? drive : drive + QLatin1Char('/')))
        emit driveChanged();
}

bool QVDiskFileManager::formatDisk()
{
    const QString drive = currentDiskPath();
    if (drive.isEmpty())
        return false;
    const QString vault = QStringLiteral("%1/%2").arg(drive, QLatin1String(FS_VAULT_FOLDER_NAME));
    const QFileInfo info(vault);
    if (!info.exists() && !info.isSymLink())
        return false;
    if (!QFileInfo(info.absolutePath()).isWritable())
        return false;
    // Not under a transfer, a backup or a restore.
    const QVSessionActivity::Scope work(m_session.activity(), QVSessionActivity::Work::WholeVault);
    if (!work)
        return false;
    bool removed = false;
    {
        // Not while a store call is reading or writing the folder.
        const auto lock = m_store.hold();
        removed = info.isDir() && !info.isSymLink() ? QDir(vault).removeRecursively() : QFile::remove(vault);
    }
    emit driveChanged();
    return removed;
}
