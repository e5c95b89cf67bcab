/*
 * Checks the QVTool helpers, largely by tables of input and expected text or code that print the
 * input on failure. The size, password, file name, digest and corner helpers are static and need
 * no setup. Transfer speed and language live in the one object from shareTool, so tests that
 * change them either restore the old value or run on the QVToolLanguage fixture. The time zone is
 * process-wide too and is switched through ScopedTimeZone.
 */
#include "QVTool.h"
#include "language_tables_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// Small tables of our own for both languages.
class QVToolLanguage : public LanguageTablesTest
{
protected:
    void SetUp() override
    {
        // English comes first, Chinese second. With just two keys, a lookup of another key takes
        // the missing-key path.
        useTables({{"String_152", "Today"}, {"String_153", "Yesterday"}},
                  {{"String_152", "今天"}, {"String_153", "昨天"}});
    }
};

// Sets TZ for the life of the object.
class ScopedTimeZone
{
public:
    // Saves the old value before TZ is overwritten. tzset makes the C library take up the new
    // value, both here and in the destructor.
    explicit ScopedTimeZone(const char *zone) : had(qEnvironmentVariableIsSet("TZ")), old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from an empty one, since qgetenv returns an empty array for both.
    bool had;
    QByteArray old;
};

} // namespace

// From 1 KB upwards values show at least three digits: 1.00KB, 10.0KB, 100KB. The unit follows the
// raw byte count, not the rounded number, so 1048575 stays in KB and rounds to 1024KB, while one
// byte more gives 1.00MB. GB is the largest unit.
TEST(QVTool, FormattedFileSize)
{
    const struct {
        quint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 KB"},
        {1, "1bytes"},
        {1023, "1023bytes"},
        {1024, "1.00KB"},
        {10 * 1024, "10.0KB"},
        {100 * 1024, "100KB"},
        {1048575, "1024KB"},
        {1048576, "1.00MB"},
        {15ull << 20, "15.0MB"},
        {150ull << 20, "150MB"},
        {1073741823, "1024MB"},
        {1073741824, "1.00GB"},
        {5ull << 30, "5.00GB"},
        {2048ull << 30, "2048GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QVTool::formattedFileSize(c.bytes), QString(c.text)) << c.bytes;
}

// The text after the last dot decides, ignoring case, so "photo.jpg.exe" gives 6 and not 2. A name
// without a dot is looked up whole: "mp3" gives 1, "README" gives 6.
TEST(QVTool, FileTypeFromName)
{
    const struct {
        const char *name;
        qint64 type;
    } cases[] = {
        {"photo.JPG", 2},      {"icon.heic", 2},   {"archive.tar.gz", 6}, {"backup.ZIP", 3}, {"a.rar", 3},
        {"README", 6},         {"mp3", 1},         {"song.m4a", 1},       {"song.M4A", 1},   {"report.pages", 4},
        {"notes.md", 4},       {"clip.mkv", 5},    {".ts", 5},            {"movie.ogg", 5},  {"name.", 6},
        {"", 6},               {"photo.jpg.exe", 6},
    };
    const QVTool &tool = QVTool::shareTool();
    for (const auto &c : cases)
        EXPECT_EQ(tool.changeFileTypeWithName(QString::fromUtf8(c.name)), c.type) << c.name;
    EXPECT_EQ(tool.changeFileTypeWithName(QString()), 6);
    EXPECT_TRUE(tool.judgeFileType(tool.textSuffixArray(), "PDF"));
    // Suffixes are compared whole; the beginning of a listed one does not match.
    EXPECT_FALSE(tool.judgeFileType(tool.textSuffixArray(), "pd"));
}

TEST(QVTool, TimeStringIsUtcInEveryZone)
{
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {
        {0, "1970-01-01 00:00:00"},
        {86399, "1970-01-01 23:59:59"},
        {-1, "1969-12-31 23:59:59"},
        {951782400, "2000-02-29 00:00:00"},
        {1700000000, "2023-11-14 22:13:20"},
    };
    for (const char *zone : {"UTC", "Asia/Tokyo", "America/Los_Angeles"}) {
        // Lives for one pass of the loop, so the previous zone is back before the next is set. A
        // conversion through local time would fail in Tokyo and Los Angeles.
        ScopedTimeZone tz(zone);
        for (const auto &c : cases)
            EXPECT_EQ(QVTool::changeTimeStringWith(c.seconds), QString(c.text)) << zone << " " << c.seconds;
    }
}

TEST(QVTool, LocalDateTexts)
{
    const QVTool &tool = QVTool::shareTool();
    const QDateTime parsed = tool.stringToDate("2024-03-15 09:05:07");
    ASSERT_TRUE(parsed.isValid());
    EXPECT_EQ(parsed.date(), QDate(2024, 3, 15));
    EXPECT_EQ(parsed.time(), QTime(9, 5, 7));
    EXPECT_EQ(tool.formattedDate(parsed), QString("2024-03-15 09:05:07"));
    EXPECT_FALSE(tool.stringToDate("2024-03-15").isValid());
    EXPECT_FALSE(tool.stringToDate("not a date").isValid());
    // The current time cannot be predicted, so just the shape is checked; anchoring refuses extra
    // text before or after it.
    const QRegularExpression shape(QRegularExpression::anchoredPattern(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"));
    EXPECT_TRUE(shape.match(tool.currentDate()).hasMatch()) << tool.currentDate().toStdString();
}

TEST(QVTool, SpeedAndRemainingTime)
{
    QVTool &tool = QVTool::shareTool();
    // Put back at the end because the object is shared. The checks in between are EXPECT, not
    // ASSERT, so a failure still reaches the restoring line.
    const double savedSpeed = tool.transmitSpand();

    tool.transmitStartTime(100.0);
    tool.transmitEndTime(102.0, 8ull << 20);
    EXPECT_DOUBLE_EQ(tool.transmitSpand(), 4.0);

    // The speed is now 8 MiB / 2 s = 4 MiB/s. So 3599 * 4 MiB takes 3599 s, and 1440000 MiB takes
    // 360000 s, shown as 100 hours because hours do not wrap into days.
    const struct {
        quint64 bytes;
        const char *text;
    } cases[] = {
        {0, "00:00:00"},
        {(8ull << 20) + 500000, "00:00:02"},  // a partial MiB is dropped
        {(3599ull * 4) << 20, "00:59:59"},
        {(3600ull * 4) << 20, "01:00:00"},
        {1440000ull << 20, "100:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tool.timeNeedFromSize(c.bytes), QString(c.text)) << c.bytes;

    // Nothing moved yet: no estimate rather than an undefined conversion.
    tool.setTransmitSpand(0.0);
    EXPECT_EQ(tool.timeNeedFromSize(8ull << 20), QString("00:00:00"));
    // No time and no bytes have passed, so a plain division would be 0 / 0; the estimate must
    // still read as zero.
    tool.transmitStartTime(5.0);
    tool.transmitEndTime(5.0, 0);
    EXPECT_EQ(tool.timeNeedFromSize(8ull << 20), QString("00:00:00"));

    tool.setTransmitSpand(savedSpeed);
}

// Length is checked before content: "ab 1" gives 1 for being short, not 3 for its blank. Lengths 6
// to 32 pass, and 33 gives 2. Code 3 marks a character outside the allowed set; full-width
// punctuation is in it, Chinese characters, blanks, "-" and "_" are not. The last row makes sure a
// trailing newline is not overlooked.
TEST(QVTool, PasswordValidity)
{
    const struct {
        const char *password;
        qint64 code;
    } cases[] = {
        {"123456", 0},
        {"Ab1`~!@#$%^&*()+=|{}':;,[].<>/?", 0},
        {"abcd！￥", 0},
        {"（）【】‘；：”“’。，、？…—", 0},
        {"", 1},
        {"12345", 1},
        {"ab 1", 1},
        {"12345678901234567890123456789012", 0},
        {"123456789012345678901234567890123", 2},
        {"abc def", 3},
        {"abc-def", 3},
        {"abc_def", 3},
        {"abc\\def", 3},
        {"abc\"def", 3},
        {"密码密码密码", 3},
        {"abcdef\n", 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QVTool::judgePasswordIsEffective(QString::fromUtf8(c.password)), c.code) << c.password;
}

// The level follows from how many kinds occur among digits, lower case, upper case and symbols:
// one gives 1, two or three give 2, four give 3. "Abc123" has three kinds and stays at 2, "Abc12!"
// has four. Full-width marks count as symbols, and a password with a bad length or character gives
// -1.
TEST(QVTool, PasswordStrength)
{
    const struct {
        const char *password;
        int level;
    } cases[] = {
        {"123456", 1},   {"abcdef", 1},   {"ABCDEFGH", 1},  {"abcDEF", 2},     {"abc123", 2},
        {"Abc123", 2},   {"abc12!", 2},   {"Abc12!", 3},    {"Abc12（", 3},   {"Ab1！aa", 3},
        {"aB3【】x", 3}, {"abc def", -1}, {"12345", -1},   {"Ab1!_x", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QVTool::levelWithEffectivePasswork(QString::fromUtf8(c.password)), c.level) << c.password;
}

// Refuses nine ASCII characters, empty names and names with a character outside ASCII. Blanks and
// dots inside a name pass.
TEST(QVTool, FileNameCheck)
{
    const struct {
        const char *name;
        bool ok;
    } cases[] = {
        {"My File.v2.txt", true}, {"a", true},      {"name with  blanks", true}, {"a/b", false},
        {"a:b", false},           {"a\\b", false},   {"a<b", false},              {"a>b", false},
        {"a*b", false},           {"a?b", false},    {"a\"b", false},             {"a|b", false},
        {"", false},              {"café", false},   {"文件", false},             {"ok😀", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QVTool::checkFileName(QString::fromUtf8(c.name)), c.ok) << c.name;
    EXPECT_FALSE(QVTool::checkFileName(QString()));
}

// The last row also fixes the encoding, because other bytes for the same text would give another
// digest.
TEST(QVTool, Md5)
{
    const struct {
        const char *text;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"密码", "a8105204604a0b11e916f3879aae3b0b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QVTool::md5ForString(QString::fromUtf8(c.text)), QString(c.digest)) << c.text;
}

TEST(QVTool, FileAndFolderSizes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // f closes at the end of the lambda, so the bytes are written out before sizes are read. A
    // failed ASSERT in here leaves the lambda, not the test.
    auto write = [](const QString &path, int bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    };
    const QString top = dir.filePath("top");
    ASSERT_TRUE(QDir().mkpath(top + "/sub/.hidden"));
    write(top + "/a.bin", 10);
    write(top + "/sub/b.bin", 5);
    write(top + "/sub/.hidden/c.bin", 7);

    EXPECT_EQ(QVTool::fileSizeAtPath(top + "/a.bin"), 10u);
    EXPECT_EQ(QVTool::fileSizeAtPath(top + "/missing"), 0u);
    EXPECT_EQ(QVTool::fileSizeAtPath(QString()), 0u);
    // The target does not exist. The link's own size is not zero, so the expected 0 shows that the
    // link is followed.
    ASSERT_TRUE(QFile::link(top + "/missing", dir.filePath("dangling")));
    EXPECT_EQ(QVTool::fileSizeAtPath(dir.filePath("dangling")), 0u);

    // Files and the folder entries below the top folder count.
    struct stat st;
    // A folder entry's size depends on the file system, so it is measured, not written down. At
    // 4096 bytes for each of the two folders the total would be 22 + 8192 = 8214. The top folder's
    // own entry is left out.
    quint64 folders = 0;
    for (const char *sub : {"/sub", "/sub/.hidden"}) {
        ASSERT_EQ(::lstat(QFile::encodeName(top + sub).constData(), &st), 0);
        folders += quint64(st.st_size);
    }
    EXPECT_FLOAT_EQ(QVTool::folderSizeAtPath(top), float(10 + 5 + 7 + folders));
    EXPECT_FLOAT_EQ(QVTool::folderSizeAtPath(top + "/nothing"), 0.0f);
}

// Mask bits round the corners: 1 upper left, 2 lower left, 4 upper right, 8 lower right, with y
// growing downwards. So 1 | 4 cuts both upper corners.
TEST(QVTool, RoundedCornersInScreenTerms)
{
    const QRectF frame(0, 0, 100, 50);
    // The arc in the upper left has its centre at (10, 10). The point (0.5, 0.5) is about 13.4
    // away from it, more than the radius, so rounding excludes that point.
    const double r = 10;
    // Points just inside each screen corner.
    const QPointF upperLeft(0.5, 0.5), lowerLeft(0.5, 49.5), upperRight(99.5, 0.5), lowerRight(99.5, 49.5);
    const struct {
        qint64 mask;
        bool ul, ll, ur, lr;  // corner kept (square)
    } cases[] = {
        {0, true, true, true, true},      {1, false, true, true, true},   {2, true, false, true, true},
        {4, true, true, false, true},     {8, true, true, true, false},   {15, false, false, false, false},
        {1 | 4, false, true, false, true}, {2 | 8, true, false, true, false},
    };
    for (const auto &c : cases) {
        const QPainterPath path = QVTool::setCornerWithType(c.mask, r, frame);
        EXPECT_EQ(path.contains(upperLeft), c.ul) << c.mask;
        EXPECT_EQ(path.contains(lowerLeft), c.ll) << c.mask;
        EXPECT_EQ(path.contains(upperRight), c.ur) << c.mask;
        EXPECT_EQ(path.contains(lowerRight), c.lr) << c.mask;
        EXPECT_TRUE(path.contains(QPointF(50, 25))) << c.mask;
        EXPECT_EQ(path.boundingRect(), frame) << c.mask;
    }
}

// The first entry decides alone: {"en-US", "zh-CN"} gives "en". Chinese variants, Traditional ones
// included, map to "zh-Hans"; other languages and an empty list give "en".
TEST(QVTool, LanguageChoice)
{
    const struct {
        QStringList preferred;
        const char *language;
    } cases[] = {
        {{"zh-Hans-CN"}, "zh-Hans"}, {{"zh-Hant-TW"}, "zh-Hans"}, {{"zh"}, "zh-Hans"},
        {{"zh-HK", "en"}, "zh-Hans"}, {{"en-US", "zh-CN"}, "en"},  {{"ja-JP"}, "en"},
        {{"fr"}, "en"},               {{}, "en"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QVTool::languageFromPreferredLanguages(c.preferred), QString(c.language))
            << c.preferred.join(',').toStdString();
}

TEST_F(QVToolLanguage, LocalizedText)
{
    QVTool &tool = QVTool::shareTool();
    EXPECT_EQ(tool.acquireLocallizedStringFromKey(QString()), QString(""));
    EXPECT_EQ(tool.acquireLocallizedStringFromKey("String_152"), QString("Today"));
    EXPECT_EQ(tool.acquireLocallizedStringFromKey("No_Such_Key"), QString("No_Such_Key"));
    tool.setLanguageName("zh-Hans");
    EXPECT_EQ(tool.acquireLocallizedStringFromKey("String_153"), QString("昨天"));
    // A language without a table gives the key itself.
    tool.setLanguageName("fr");
    EXPECT_EQ(tool.acquireLocallizedStringFromKey("String_152"), QString("String_152"));
    // No language yet: it is chosen from the system and kept.
    tool.setLanguageName(QString());
    // Called for its side effect of choosing a language; the text depends on the machine and is
    // dropped.
    tool.acquireLocallizedStringFromKey("String_152");
    EXPECT_TRUE(tool.languageName() == "en" || tool.languageName() == "zh-Hans");
}

TEST(QVTool, CompiledInTablesLoad)
{
    for (const char *language : {"en", "zh-Hans"}) {
        const QString path = QString(":/%1.lproj/Localizable.strings").arg(language);
        // GTEST_SKIP returns from the whole test, so one missing table also skips the lookups
        // after the loop.
        if (!QFile::exists(path))
            GTEST_SKIP() << "localisation tables not compiled in yet";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QHash<QString, QString> table = QVTool::parseStringsTable(QString::fromUtf8(file.readAll()));
        // The keys this object and the result object look up themselves.
        for (const char *key : {"String_93", "String_98", "String_102", "String_103", "String_104", "String_105",
                                "String_106", "String_107", "String_142", "String_152", "String_153", "String_176"})
            EXPECT_FALSE(table.value(key).isEmpty()) << language << " " << key;
    }
    QVTool &tool = QVTool::shareTool();
    const QString saved = tool.languageName();
    tool.setLanguageName("en");
    const QString en = tool.acquireLocallizedStringFromKey("String_102");
    tool.setLanguageName("zh-Hans");
    const QString zh = tool.acquireLocallizedStringFromKey("String_102");
    tool.setLanguageName(saved);
    // A failed lookup returns the key, so a text unlike the key proves the table was loaded.
    // Unequal texts prove that each language reads its own table.
    EXPECT_NE(en, QString("String_102"));
    EXPECT_NE(zh, QString("String_102"));
    EXPECT_NE(en, zh);
}

TEST(QVTool, StringsTableFormat)
{
    // The broken entry stands before a good one to show that parsing resumes after it. The
    // unterminated one comes last because its open quote runs to the end of the text.
    const QString text = QString::fromUtf8(
        "\xEF\xBB\xBF/* header\n   comment */\n"
        "\"String_1\" = \"Plain\";\n"
        "// line comment\n"
        "\"String_2\"=\"Say \\\"hi\\\" \\\\ done\";\n"
        "  \"String_3\"   =   \"two\\nlines\" ;\n"
        "\"String_4\" = \"中文 ; semicolon\";\n"
        "\"Broken\" \"no equals\";\n"
        "\"String_5\" = \"after broken\";\n"
        "\"Unterminated\" = \"never closed;\n");
    const QHash<QString, QString> table = QVTool::parseStringsTable(text);
    EXPECT_EQ(table.value("String_1"), QString("Plain"));
    EXPECT_EQ(table.value("String_2"), QString("Say \"hi\" \\ done"));
    EXPECT_EQ(table.value("String_3"), QString("two\nlines"));
    EXPECT_EQ(table.value("String_4"), QString::fromUtf8("中文 ; semicolon"));
    EXPECT_EQ(table.value("String_5"), QString("after broken"));
    EXPECT_FALSE(table.contains("Broken"));
    EXPECT_FALSE(table.contains("Unterminated"));
}

TEST_F(QVToolLanguage, DisplayTextOfTimeStamp)
{
    const QDateTime now(QDate(2024, 3, 15), QTime(12, 0));
    auto at = [](int y, int m, int d, int h, int min) {
        return double(QDateTime(QDate(y, m, d), QTime(h, min)).toSecsSinceEpoch());
    };
    // Calendar days decide, not elapsed hours: 23:59 the evening before is "Yesterday" at noon,
    // and a later time on the same day is still "Today". Other days of the same year drop the
    // year, future ones included. 29 February seen from 1 March is expected in the date form. Zero
    // and negative times give an empty text.
    const struct {
        double t;
        QDateTime now;
        const char *text;
    } cases[] = {
        {at(2024, 3, 15, 9, 5), now, "Today 09:05"},
        {at(2024, 3, 15, 23, 59), now, "Today 23:59"},
        {at(2024, 3, 14, 23, 59), now, "Yesterday 23:59"},
        {at(2024, 3, 2, 8, 0), now, "03-02 08:00"},
        {at(2024, 3, 20, 8, 0), now, "03-20 08:00"},
        {at(2024, 1, 20, 18, 30), now, "01-20 18:30"},
        {at(2023, 3, 15, 12, 0), now, "2023-03-15 12:00"},
        {at(2024, 2, 29, 10, 0), QDateTime(QDate(2024, 3, 1), QTime(10, 0)), "02-29 10:00"},
        {0, now, ""},
        {-5, now, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(doubleTimeChangeToShowString(c.t, c.now), QString::fromUtf8(c.text)) << c.text;

    QVTool::shareTool().setLanguageName("zh-Hans");
    EXPECT_EQ(doubleTimeChangeToShowString(at(2024, 3, 14, 7, 45), now), QString::fromUtf8("昨天 07:45"));
    // The call below passes no reference time and the minutes are not known beforehand, so just
    // the day word is compared.
    const double justNow = double(QDateTime::currentSecsSinceEpoch());
    EXPECT_TRUE(doubleTimeChangeToShowString(justNow).startsWith(QString::fromUtf8("今天 ")));
}

// The sign-in page sets the language on the main thread while workers build
// result messages; every lookup must see one whole language.
TEST_F(QVToolLanguage, LanguageChangesWhileWorkersLookUp)
{
    QVTool &tool = QVTool::shareTool();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                const QString text = tool.acquireLocallizedStringFromKey("String_152");
                // Either text is right, whichever language is set at that moment; the bare key or
                // an empty text would mean that the lookup saw a half-made change.
                if (text != "Today" && text != QString::fromUtf8("今天"))
                    ++bad;
            }
        });
    }
    for (int i = 0; i < 2000; ++i)
        tool.setLanguageName(i % 2 ? "en" : "zh-Hans");
    // The workers use locals by reference, so they must be stopped and joined before the test
    // returns.
    stop = true;
    for (auto &t : workers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}
