// The two localisation tables: well-formed, in step with each other and with
// the reader, and holding a text for every key the program asks for.
#include "QVTool.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The names double as folder names in the resource path, so "en" leads to
// :/en.lproj/Localizable.strings.
const QStringList kLanguages = {QStringLiteral("en"), QStringLiteral("zh-Hans")};

QString tablePath(const QString &language)
{
    return QStringLiteral(":/%1.lproj/Localizable.strings").arg(language);
}

// A file that cannot be opened and an empty one both give an empty string, so callers test for
// emptiness.
QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Problems are collected instead of stopping the parse, so one run shows all of them with their
// lines.
struct StrictTable {
    // A QMap keeps its keys sorted, which lets the key lists of two tables be compared directly.
    QMap<QString, QString> texts;
    QStringList problems; // "line N: why"
};

// Stricter than the program's reader: one entry per line, only the escapes
// the tables use, comments on lines of their own.
StrictTable parseStrict(const QString &text)
{
    // Group 1 is the key and group 2 the value with its escapes still in place. A quote inside the
    // value has to be escaped, and a backslash is matched only together with the character after
    // it. The anchors refuse anything before or after the entry, even a trailing blank.
    static const QRegularExpression entry(
        QString::fromLatin1(R"re(^"(String_[0-9]+)" = "((?:[^"\\]|\\.)*)";$)re"));
    StrictTable table;
    // Carries an open block comment over to the following lines.
    bool inComment = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n);
        const QString where = QStringLiteral("line %1: ").arg(n + 1);
        if (inComment) {
            // The line with the closing mark is skipped as a whole, in keeping with comments
            // having lines of their own.
            inComment = !line.contains(QLatin1String("*/"));
            continue;
        }
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("//")))
            continue;
        if (line.startsWith(QLatin1String("/*"))) {
            // A comment closed on its first line leaves the flag false, so the next line is read
            // as usual.
            inComment = !line.contains(QLatin1String("*/"));
            continue;
        }
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch()) {
            table.problems << where + QStringLiteral("not an entry: ") + line;
            continue;
        }
        QString value;
        const QString raw = m.captured(2);
        // Undoes the escapes from left to right, taking a backslash and its follower as one step.
        // The raw text a\"b becomes a"b, and \\n becomes a backslash and an n, not a line break.
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw.at(i) != QLatin1Char('\\')) {
                value += raw.at(i);
                continue;
            }
            // Cannot run past the end, since the pattern accepts a backslash only with a character
            // after it.
            const QChar e = raw.at(++i);
            if (e == QLatin1Char('n'))
                value += QLatin1Char('\n');
            else if (e == QLatin1Char('"') || e == QLatin1Char('\\'))
                value += e;
            else
                table.problems << where + QStringLiteral("unknown escape \\") + e;
        }
        const QString key = m.captured(1);
        // A repeated key is reported here, and then the later text replaces the earlier one.
        if (table.texts.contains(key))
            table.problems << where + QStringLiteral("duplicate key ") + key;
        table.texts.insert(key, value);
    }
    // Without this check an unclosed comment would silently swallow the rest of the table.
    if (inComment)
        table.problems << QStringLiteral("unterminated comment");
    return table;
}

// One key per line; trimming also drops a carriage return. A missing file gives an empty set,
// which the caller asserts against.
QSet<QString> keysInFixture()
{
    QSet<QString> keys;
    const QString text = readAll(QStringLiteral(QUORVAULT_FIXTURES "/localization-keys.txt"));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        keys.insert(line.trimmed());
    return keys;
}

// Every "String_N" literal in the sources, the interface files included.
QSet<QString> keysInSources(int *filesScanned)
{
    // The word boundaries demand a whole word, so String_12a does not count as String_12. The
    // files are searched as plain text, so a key named in a comment counts as used too.
    static const QRegularExpression literal(QString::fromLatin1(R"(\bString_[0-9]+\b)"));
    QSet<QString> keys;
    *filesScanned = 0;
    // Climbs two levels from the fixtures to the source tree. A wrong path would just yield no
    // keys, which is why the number of files is handed back for the caller to check.
    QDirIterator it(QStringLiteral(QUORVAULT_FIXTURES "/../../src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = readAll(it.next());
        ++*filesScanned;
        for (const QRegularExpressionMatch &m : literal.globalMatch(text))
            keys.insert(m.captured());
    }
    return keys;
}

} // namespace

TEST(LocalizableStrings, TablesAreWellFormedAndReadAlike)
{
    for (const QString &language : kLanguages) {
        SCOPED_TRACE(language.toStdString());
        const QString text = readAll(tablePath(language));
        ASSERT_FALSE(text.isEmpty()) << "table missing from the resources";
        const StrictTable strict = parseStrict(text);
        EXPECT_TRUE(strict.problems.isEmpty()) << strict.problems.join(QLatin1Char('\n')).toStdString();

        // The program's own reader must see exactly the same texts.
        const QHash<QString, QString> read = QVTool::parseStringsTable(text);
        // Equal sizes together with equal texts for each strict key leave no room for extra keys
        // in the program's reader.
        EXPECT_EQ(read.size(), strict.texts.size());
        for (auto it = strict.texts.cbegin(); it != strict.texts.cend(); ++it)
            EXPECT_EQ(read.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
}

TEST(LocalizableStrings, EveryKeyInUseHasATextInBothLanguages)
{
    int filesScanned = 0;
    const QSet<QString> fromSources = keysInSources(&filesScanned);
    const QSet<QString> fromFixture = keysInFixture();
    ASSERT_GT(filesScanned, 0) << "source folder not found";
    ASSERT_FALSE(fromFixture.isEmpty());
    // A key is needed if either the sources or the fixture list names it.
    const QSet<QString> needed = fromSources + fromFixture;

    QMap<QString, QMap<QString, QString>> tables;
    // Only the texts are kept here; the parse problems are reported by the test above.
    for (const QString &language : kLanguages)
        tables[language] = parseStrict(readAll(tablePath(language))).texts;

    for (const QString &language : kLanguages) {
        const QMap<QString, QString> &texts = tables[language];
        for (const QString &key : needed) {
            // value() gives an empty string for an absent key, so missing and blank texts fail
            // alike.
            EXPECT_FALSE(texts.value(key).trimmed().isEmpty())
                << language.toStdString() << " has no text for " << key.toStdString()
                << (fromSources.contains(key) ? " (used in the sources)" : "");
        }
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            // The code passes every text as an argument of its own formats,
            // so a placeholder inside a text would show up literally.
            EXPECT_FALSE(it.value().contains(QLatin1Char('%')))
                << language.toStdString() << " " << it.key().toStdString();
        }
    }
    EXPECT_EQ(tables[QStringLiteral("en")].keys(), tables[QStringLiteral("zh-Hans")].keys())
        << "the two tables name different keys";
}

TEST(LocalizableStrings, LookupReadsTheCompiledTables)
{
    QVTool &tool = QVTool::shareTool();
    // The tool is shared, so its language is put back at the end. The checks in this test don't
    // stop it early, so the last line is reached even when one fails.
    const QString saved = tool.languageName();

    struct Case {
        const char *language;
        const char *key;
        QString text;
    };
    const Case cases[] = {
        {"en", "String_1", QStringLiteral("OK")},
        {"zh-Hans", "String_1", QStringLiteral("确定")},
        {"en", "String_142", QStringLiteral("Wrong password. Please try again.")},
        {"zh-Hans", "String_142", QStringLiteral("密码错误，请重试。")},
        {"en", "String_76", QStringLiteral(" failed.")},   // leading blank kept
        {"en", "String_133", QStringLiteral("String_133")}, // unused key shows itself
    };
    // The language is set anew for each case, and the cases switch back and forth, so a text kept
    // from the previous language would be noticed.
    for (const Case &c : cases) {
        tool.setLanguageName(QString::fromLatin1(c.language));
        EXPECT_EQ(tool.acquireLocallizedStringFromKey(QString::fromLatin1(c.key)).toStdString(), c.text.toStdString())
            << c.language << " " << c.key;
    }

    // Escaped quote and backslash, and the agreement's line breaks and
    // piece separators, survive the reader in both languages.
    for (const QString &language : kLanguages) {
        tool.setLanguageName(language);
        const QString forbidden = tool.acquireLocallizedStringFromKey(QStringLiteral("String_98"));
        EXPECT_TRUE(forbidden.contains(QLatin1String("\\ / : * ? \" < > |"))) << forbidden.toStdString();
        const QString agreement = tool.acquireLocallizedStringFromKey(QStringLiteral("String_127"));
        EXPECT_GT(agreement.count(QLatin1Char('\n')), 5) << language.toStdString();
    }
    tool.setLanguageName(QStringLiteral("en"));
    const QStringList pieces = tool.acquireLocallizedStringFromKey(QStringLiteral("String_127")).split(QStringLiteral("|_|"));
    EXPECT_GT(pieces.size(), 5);
    // Each separator must come right after a line break, so that splitting leaves whole lines in
    // every piece, the last included.
    for (const QString &piece : pieces)
        EXPECT_TRUE(piece.endsWith(QLatin1Char('\n'))) << piece.toStdString();

    tool.setLanguageName(saved);
}
