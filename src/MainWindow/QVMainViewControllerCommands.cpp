// Vault commands of the main view and the vault clipboard.
#include "QVMainViewController.h"

// Not built yet: each command does nothing.
void QVMainViewController::goBackAction(QObject *) {}
void QVMainViewController::goPreviousAction(QObject *) {}
void QVMainViewController::goRootAction(QObject *) {}
void QVMainViewController::copyAction(QObject *) {}
void QVMainViewController::cutAction(QObject *) {}
void QVMainViewController::pasteAction(QObject *) {}
void QVMainViewController::createDir(QObject *) {}
void QVMainViewController::addFile(QObject *) {}
void QVMainViewController::saveFileTo(QObject *) {}
void QVMainViewController::deleteSelectedFiles(QObject *) {}
void QVMainViewController::renameAction(QObject *) {}
void QVMainViewController::selectedAllFiles(QObject *) {}
void QVMainViewController::showProtectFileWithDetailList(QObject *) {}
void QVMainViewController::showProtectFileWithList(QObject *) {}
void QVMainViewController::showProtectFileWithThumb(QObject *) {}
void QVMainViewController::showProtectFileDetailInfo(QObject *) {}
