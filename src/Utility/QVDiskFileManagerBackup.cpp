#include "QVDiskFileManager.h"

// Nothing runs yet, so there is nothing to stop.
void QVDiskFileManager::cancelBackup() {}
