// Every image the program loads by name is compiled in and draws something.
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace {

// Reads one name per line and skips blank lines. An unreadable list comes back empty, which the
// loading test treats as a failure.
QStringList imageNames()
{
    QFile file(QStringLiteral(QUORVAULT_FIXTURES "/image-names.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            names << QString::fromUtf8(line.trimmed());
    return names;
}

QString imagePath(const QString &name)
{
    return QStringLiteral(":/images/%1.svg").arg(name);
}

// Share of pixels that are not fully transparent.
double coverage(const QImage &image)
{
    qsizetype painted = 0;
    // The comparison adds 1 for each pixel with any opacity, however faint, and 0 otherwise.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) != 0;
    // The image must not be empty, or this divides by zero; the caller passes 32 by 32, which is
    // 1024 pixels.
    return double(painted) / double(image.width() * image.height());
}

} // namespace

TEST(NamedImages, EveryNamedImageLoadsAndDraws)
{
    const QStringList names = imageNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = imagePath(name);
        ASSERT_TRUE(QFile::exists(path)) << "not in the resources";

        QSvgRenderer renderer(path);
        ASSERT_TRUE(renderer.isValid());
        EXPECT_FALSE(renderer.defaultSize().isEmpty());

        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so without this fill leftover memory could count as
        // painted pixels.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        const double share = coverage(image);
        // 2% of 1024 pixels is 20.48, so at least 21 pixels have to be painted.
        EXPECT_GT(share, 0.02) << "draws next to nothing";

        // Loads the picture a second way, through QIcon, which needs Qt's SVG icon support and not
        // just the renderer used above.
        EXPECT_FALSE(QIcon(path).pixmap(24, 24).isNull());
    }
}

TEST(NamedImages, NoImageOutsideTheList)
{
    // A misspelt file name would otherwise sit unused while its name shows nothing.
    const QStringList names = imageNames();
    const QSet<QString> listed(names.cbegin(), names.cend());
    const QStringList files = QDir(QStringLiteral(":/images")).entryList(QDir::Files);
    // Equal counts, together with each file being listed below, also mean that no listed name
    // lacks its file. The set keeps a name repeated in the list from counting twice.
    EXPECT_EQ(files.size(), listed.size());
    for (const QString &file : files) {
        EXPECT_TRUE(file.endsWith(QLatin1String(".svg"))) << file.toStdString();
        // Cutting four characters removes ".svg", so main10.svg is looked up as main10.
        EXPECT_TRUE(listed.contains(file.chopped(4))) << file.toStdString();
    }
}

TEST(NamedImages, StatesOfOneButtonDiffer)
{
    // Normal, hover and disabled pictures of a button must be told apart.
    const QStringList groups[] = {
        {"main10", "main11", "main12"}, {"main13", "main15", "main14"}, {"main31", "main32", "main33"},
        {"main16", "main17", "main18"}, {"main19", "main20", "main21"}, {"main22", "main23", "main24"},
        {"main25", "main26", "main27"}, {"main28", "main29", "main30"}, {"main6", "main7"},
        {"main8", "main9"}, {"main51", "main52"}, {"main3", "main53"}, {"main4", "main54"},
        {"main42", "main55"}, {"main43", "main56"}, {"main34", "main57"}, {"main35", "main58"},
        {"main36", "main59"}, {"main40", "main41"}, {"FolderClose", "FolderOpen"},
    };
    // Pictures are compared only within their group; two different buttons may look alike without
    // failing here.
    for (const QStringList &group : groups) {
        QList<QImage> images;
        // Rendering at one common size makes the comparison about the drawn pixels, so two files
        // with different markup but the same picture still fail.
        for (const QString &name : group)
            images << QIcon(imagePath(name)).pixmap(24, 24).toImage();
        // The second index starts after the first, so each pair is compared once: three states
        // give three comparisons and two give one.
        for (qsizetype i = 0; i < images.size(); ++i)
            for (qsizetype j = i + 1; j < images.size(); ++j)
                EXPECT_NE(images[i], images[j]) << group[i].toStdString() << " looks like " << group[j].toStdString();
    }
}
