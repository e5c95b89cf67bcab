/*
 * Tries the icon kept in the node first, then a file icon lookup whose result the node keeps.
 */
#include "QVNodeIcon.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QThread>

QIcon QVNodeIcon::iconFor(const QVFileWrapperPtr &node)
{
    if (!node)
        return {};
    const QIcon kept = node->fileIcon();
    if (!kept.isNull())
        return kept;
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application the cast of null fails first, so app is not dereferenced.
    if (!qobject_cast<QApplication *>(app) || QThread::currentThread() != app->thread())
        return kept;
    const QFileInfo item = node->systemFileWrapper();
    if (item.filePath().isEmpty())
        return kept;
    static QFileIconProvider provider;
    const QIcon icon = provider.icon(item);
    node->setFileIcon(icon);
    return icon;
}
