// The transfer runner of the main view: decode, encode, copy or move.
#include "QVMainViewController.h"

// Not built yet: nothing is started.
void QVMainViewController::decodeSelectedProtectWrapper(const QVProtectItemList &, const QVFileWrapperPtr &) {}
void QVMainViewController::decodeSelectedProtectFiles(const QVProtectItemList &, const QString &) {}
void QVMainViewController::encodeSelectedComputerFiles(const QVComputerItemList &, const QVProtectFileWrapperPtr &) {}
void QVMainViewController::operateDiskWithSelectedFiles(const QVProtectFileWrapperList &,
                                                        const QVProtectFileWrapperPtr &, bool)
{
}
