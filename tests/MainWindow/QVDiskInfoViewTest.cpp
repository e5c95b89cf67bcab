// The drive panel's name: broken only at spaces, so a Chinese word stays
// whole where Qt's own wrap would split it between its characters.
#include "QVDiskInfoView.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

TEST(QVDiskInfoView, TheDrivesNameBreaksOnlyAtSpaces)
{
    QFont font;
    font.setPixelSize(13);
    font.setBold(true);
    const QFontMetrics fm(font);
    struct Case {
        QString name;
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("Quorvault Drive"), {QStringLiteral("Quorvault"), QStringLiteral("Drive")}},
        {QStringLiteral("Quorvault 加密盘"), {QStringLiteral("Quorvault"), QStringLiteral("加密盘")}},
        {QStringLiteral("KINGSTON"), {QStringLiteral("KINGSTON")}},
        {QStringLiteral("A B"), {QStringLiteral("A B")}},
        {QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QVDiskInfoView::nameLines(c.name, fm, 84), c.lines) << c.name.toStdString();
}
