/*
 * Turns a name such as "lock" into ":/images/lock.svg" and an icon of it.
 */
#include "QVNamedImage.h"

#include <QIcon>

namespace QVNamedImage {

QString path(QAnyStringView name)
{
    return QStringLiteral(":/images/%1.svg").arg(name.toString());
}

QIcon icon(QAnyStringView name)
{
    return QIcon(path(name));
}

} // namespace QVNamedImage
