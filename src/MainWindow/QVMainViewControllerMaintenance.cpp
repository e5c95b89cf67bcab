// Lock, account and maintenance commands of the main view.
#include "QVMainViewController.h"

// Not built yet: each command does nothing.
void QVMainViewController::lockAction(QObject *) {}
void QVMainViewController::changePassword(QObject *) {}
void QVMainViewController::backUpData(QObject *) {}
void QVMainViewController::restoreData(QObject *) {}
void QVMainViewController::formatVault(QObject *) {}
void QVMainViewController::showRsumeLocationSetting(QObject *) {}
void QVMainViewController::showTimeoutSetting(QObject *) {}
