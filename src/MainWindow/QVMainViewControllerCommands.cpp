// Vault commands of the main view and the vault clipboard.
#include "QVMainViewController.h"

#include "QVProtectTabViewController.h"

// Not built yet: these commands do nothing.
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

// The view modes and the folder detail panel are the vault area's.
void QVMainViewController::showProtectFileWithDetailList(QObject *sender)
{
    m_protectTabVC->showProtectFileWithDetailList(sender);
}

void QVMainViewController::showProtectFileWithList(QObject *sender)
{
    m_protectTabVC->showProtectFileWithList(sender);
}

void QVMainViewController::showProtectFileWithThumb(QObject *sender)
{
    m_protectTabVC->showProtectFileWithThumb(sender);
}

void QVMainViewController::showProtectFileDetailInfo(QObject *sender)
{
    m_protectTabVC->showProtectFileDetailInfo(sender);
}
