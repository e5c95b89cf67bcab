// The short version string comes from the project version.
#include "QVVersion.h"

#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

TEST(ShortVersion, IsTheDottedProjectVersion)
{
    const QString version = QStringLiteral(QUORVAULT_SHORT_VERSION);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+(\\.[0-9]+)?$")).match(version).hasMatch())
        << version.toStdString();
}
