/*
 * Checks how QVDiskResultObjct turns an area such as "3+1" and a code into a message, and how it
 * stores successes, failures and file names. The fixture loads an English and a Chinese table
 * whose texts spell out language and key, and the expected messages are built from the same
 * helper. One test walks a table of area and code pairs in both languages through the static
 * lookup. The others construct result objects and read back their dictionaries and names.
 */
#include "QVDiskResultObjct.h"
#include "QVTool.h"
#include "language_tables_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const char *const kKeys[] = {"String_93", "String_98", "String_102", "String_103", "String_104", "String_105",
                             "String_106", "String_107", "String_142", "String_156", "String_176",
                             "String_191"};

// Every key gets a text naming its language, so a row shows which key and
// which table the message came from.
class QVDiskResultObjctTest : public LanguageTablesTest
{
protected:
    // FailureDictionary expects "en:" texts without choosing a language itself, so it relies on
    // English being in effect after this setup.
    void SetUp() override { useTables(table("en"), table("zh-Hans")); }
    static QHash<QString, QString> table(const QString &language)
    {
        QHash<QString, QString> table;
        for (const char *key : kKeys)
            table.insert(key, text(language, key));
        return table;
    }
    // Fills the tables and builds the expected values alike, so the two cannot drift apart: "en"
    // and "String_142" give "en:String_142".
    static QString text(const QString &language, const QString &key) { return language + ":" + key; }
};

// One expected lookup. `code` is text because it may be a number or a whole string such as
// "fs_mount--2".
struct Row {
    QString area;
    QString code;
    QString key;    // a localisation key, or empty when `fixed` is the message
    QString fixed;
};

// Areas ending in "+0" expect the code text back unchanged, except "3+0" and "10+0", which expect
// a localised text. Unlisted areas, a missing "+" and empty input expect String_102.
std::vector<Row> messageRows()
{
    // Order matters: the position is the code minus 2, so "文件已存在" at index 4 belongs to code 6.
    const QStringList transfer = {"未登录", "未选择文件", "未选择目标文件夹", "文件夹已存在",
                                  "文件已存在", "文件夹出错", "文件出错"};
    std::vector<Row> rows = {
        {"1+0", "fs_mount--2", "", "fs_mount--2"},
        {"1+1", "1", "String_103", ""},
        {"1+1", "2", "String_102", ""},
        {"2+0", "fs_mkfs---1", "", "fs_mkfs---1"},
        {"2+1", "1", "String_104", ""},
        {"2+1", "2", "String_105", ""},
        {"2+1", "3", "String_102", ""},
        {"3+0", "fs_login---1", "String_142", ""},
        {"3+1", "1", "String_104", ""},
        {"3+1", "2", "String_142", ""},
        {"3+1", "3", "String_102", ""},
        {"4+0", "wrong old password", "", "wrong old password"},
        {"4+1", "1", "String_104", ""},
        {"4+1", "2", "String_105", ""},
        {"4+1", "3", "String_105", ""},
        {"4+1", "4", "String_102", ""},
        {"5+0", "fs_opendir---1", "", "fs_opendir---1"},
        {"5+1", "1", "String_102", ""},
        {"5+1", "7", "String_102", ""},
        {"6+0", "fs_mkdir---17", "", "fs_mkdir---17"},
        {"6+1", "1", "String_104", ""},
        {"6+1", "2", "String_106", ""},
        {"6+1", "3", "String_107", ""},
        {"6+1", "4", "String_98", ""},
        {"6+1", "5", "String_102", ""},
        {"9+0", "fs_unlink---2", "", "fs_unlink---2"},
        {"9+1", "1", "String_93", ""},
        {"9+1", "2", "String_102", ""},
        {"9+1", "11", "String_191", ""},
        {"12+1", "9", "", "不可将文件夹复制/移动到自己内部"},
        {"12+1", "10", "String_176", ""},
        {"7+1", "11", "String_191", ""},
        {"8+1", "11", "String_191", ""},
        {"12+1", "11", "String_191", ""},
        {"12+1", "12", "String_102", ""},
        {"10+0", "fs_x--1", "String_102", ""},
        {"11+1", "1", "String_102", ""},
        {"13+1", "1", "String_102", ""},
        {"1+2", "1", "String_102", ""},
        {"3", "1", "String_102", ""},
        {"", "", "String_102", ""},
    };
    // These three areas share codes 1 to 8 and the "+0" behaviour. From code 9 on they differ, so
    // those rows are written out singly.
    for (const char *op : {"7", "8", "12"}) {
        const QString area = QString(op) + "+1";
        rows.push_back({area, "1", "String_104", ""});
        // Code 2 reads index 0 and code 8 index 6, so the bounds must change together with the
        // seven texts, or at() runs out of range.
        for (int code = 2; code <= 8; ++code)
            rows.push_back({area, QString::number(code), "", transfer.at(code - 2)});
        rows.push_back({QString(op) + "+0", "fs_write---28", "", "fs_write---28"});
    }
    rows.push_back({"7+1", "9", "String_102", ""});
    rows.push_back({"8+1", "10", "String_102", ""});
    return rows;
}

} // namespace

TEST_F(QVDiskResultObjctTest, MessageTableInBothLanguages)
{
    for (const char *language : {"en", "zh-Hans"}) {
        QVTool::shareTool().setLanguageName(language);
        for (const Row &row : messageRows()) {
            // A fixed message is expected to be the same in both languages; only keyed rows change
            // with the table.
            const QString expected = row.key.isEmpty() ? row.fixed : text(language, row.key);
            EXPECT_EQ(QVDiskResultObjct::tipsFromErrorEareCode(row.area, row.code), expected)
                << language << " " << row.area.toStdString() << " " << row.code.toStdString();
        }
    }
}

TEST_F(QVDiskResultObjctTest, SuccessCarriesOnlyItsCode)
{
    // Both 0 and 1 count as success, and the area and code passed along must then leave no trace
    // in the error dictionary.
    for (int code : {0, 1}) {
        const QVDiskResultObjct result(code, "3+0", "fs_login---1");
        EXPECT_TRUE(result.isSuccess());
        EXPECT_EQ(result.successDic().value(DiskSuccessCodeKey), QVariant(code));
        EXPECT_EQ(result.successDic().size(), 1);
        EXPECT_TRUE(result.errorDic().isEmpty());
        EXPECT_EQ(result.successValue(), nullptr);
    }
}

TEST_F(QVDiskResultObjctTest, FailureDictionary)
{
    // The number is what follows the "--" separator, so "fs_mkdir---17" gives -17, its third dash
    // being the sign, and "fs_mount--2" gives 2. A plain "6" gives 6, and text without a number
    // gives 0. The "noplus" case shows that the number is still read when the area has no known
    // message.
    const struct {
        QString area;
        QString code;
        int number;
        QString tips;
    } cases[] = {
        {"3+0", QString::asprintf("fs_login--%d", -1), -1, "en:String_142"},
        {"6+0", QString::asprintf("fs_mkdir--%d", -17), -17, "fs_mkdir---17"},
        {"1+0", QString::asprintf("fs_mount--%d", 2), 2, "fs_mount--2"},
        {"4+0", "en:String_156", 0, "en:String_156"},
        {"8+1", "6", 6, "文件已存在"},
        {"12+1", "9", 9, "不可将文件夹复制/移动到自己内部"},
        {"5+1", "3", 3, "en:String_102"},
        {"noplus", "fs_mount--2", 2, "en:String_102"},
    };
    for (const auto &c : cases) {
        const QVDiskResultObjct result(-1, c.area, c.code);
        EXPECT_FALSE(result.isSuccess());
        EXPECT_TRUE(result.successDic().isEmpty());
        EXPECT_EQ(result.errorDic().size(), 3);
        EXPECT_EQ(result.errorDic().value(DiskErrorEareKey).toString(), c.area);
        EXPECT_EQ(result.errorDic().value(DiskErrorCodeKey), QVariant(c.number)) << c.area.toStdString();
        EXPECT_EQ(result.errorDic().value(DiskErrorTipsKey).toString(), c.tips) << c.area.toStdString();
    }
}

TEST_F(QVDiskResultObjctTest, TransferNamesAreKept)
{
    QVDiskResultObjct result(-1, "8+1", "5");
    result.setExistFileName("Photos");
    result.setErrorFileName("broken.bin");
    // Copied after both setters ran, so the names must travel with the copy along with the error
    // dictionary.
    const QVDiskResultObjct copy = result;
    EXPECT_EQ(copy.existFileName(), QString("Photos"));
    EXPECT_EQ(copy.errorFileName(), QString("broken.bin"));
    EXPECT_EQ(copy.errorDic().value(DiskErrorTipsKey).toString(), QString("文件夹已存在"));
}
