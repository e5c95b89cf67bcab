// A file that takes its name only once whole, with and without the file
// system's unnamed files.
#include "QVPartialFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class PartialFileTest : public ::testing::TestWithParam<bool>
{
protected:
    QTemporaryDir folder;
    void SetUp() override { QVPartialFile::setUnnamedFilesForTesting(GetParam()); }
    void TearDown() override { QVPartialFile::setUnnamedFilesForTesting(true); }
    QString at(const char *name) const { return folder.filePath(QLatin1String(name)); }
};

TEST_P(PartialFileTest, TakesTheNameOnlyWhenCommittedAndNeverReplacesByDefault)
{
    {
        QVPartialFile file(at("a.txt"));
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("whole", 5));
        EXPECT_EQ(entries(folder.path()).filter(QStringLiteral("a.txt")), QStringList());
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(contents(at("a.txt")), "whole");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(at("a.txt")).constData(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);  // as any new file, not a private temporary one

    {  // An item there already stays; nothing else is left.
        QVPartialFile file(at("a.txt"));
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("other", 5));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error(), EEXIST);
    }
    EXPECT_EQ(contents(at("a.txt")), "whole");
    {  // Unless asked to replace it.
        QVPartialFile file(at("a.txt"));
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("newer", 5));
        EXPECT_TRUE(file.commit(QVPartialFile::Replace));
    }
    EXPECT_EQ(contents(at("a.txt")), "newer");
    {  // Dropped unfinished: nothing at all.
        QVPartialFile file(at("b.txt"));
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half", 4));
    }
    EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("a.txt")});
}

INSTANTIATE_TEST_SUITE_P(UnnamedOrNamed, PartialFileTest, ::testing::Bool());

} // namespace
