#include "QVDiskFileManager.h"

QVDiskFileManager &QVDiskFileManager::shareDiskFileManager()
{
    static QVDiskFileManager manager;
    return manager;
}

QVDiskFileManager::QVDiskFileManager() = default;
