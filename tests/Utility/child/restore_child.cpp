// A restore in a process of its own, for tests that kill it part-way:
// restore_child DRIVE BACKUP attaches the drive and restores the backup
// folder over its vault; exit code 0 when the restore reported success.
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    bool attached = false;
    manager.startManagerWithDiskPath(QString::fromLocal8Bit(argv[1]),
                                     [&](const QVDiskResultObjct &r) { attached = r.isSuccess(); });
    if (!attached)
        return 3;
    bool restored = false;
    manager.RestoreDiskDataWithSelectedPath(QString::fromLocal8Bit(argv[2]), {},
                                            [&](bool success, const QString &, const QString &) { restored = success; });
    return restored ? 0 : 1;
}
