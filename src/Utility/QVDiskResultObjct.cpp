/*
 * Turns an area text such as "7+1" and a code text into a result holding either a success code or
 * an error with its message. The constructor settles the flag first, and only on failure splits
 * the area, reduces the code to a number and asks the static tips function for the message. That
 * function splits the area again, so it also works without a result object. Parsing never fails
 * outright: unreadable numbers become 0, and combinations with no message of their own fall back
 * to one general text.
 */
#include "QVDiskResultObjct.h"

#include "QVTool.h"

#include <QStringList>

namespace {

// The leading integer of a text: blanks, an optional sign and digits; 0 when
// the text does not start with a number.
int integerValue(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == '-' || text.at(i) == '+')) {
        negative = text.at(i) == '-';
        ++i;
    }
    long long value = 0;
    while (i < n && text.at(i) >= '0' && text.at(i) <= '9') {
        // The check lets at most one more digit in after the value reaches twelve digits, so it
        // stays below 10^13 and cannot overflow. Further digits are skipped, and the range checks
        // below turn the result into INT_MAX or INT_MIN: twenty nines give 9999999999999 here and
        // INT_MAX in the end.
        if (value < 1000000000000LL)
            value = value * 10 + (text.at(i).unicode() - '0');
        ++i;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// The operation and kind numbers of an area; false for an area without "+".
bool splitArea(const QString &errorEare, int &operation, int &kind)
{
    const qsizetype plus = errorEare.indexOf(QLatin1Char('+'));
    if (plus < 0)
        return false;
    operation = integerValue(errorEare.left(plus));
    const qsizetype next = errorEare.indexOf(QLatin1Char('+'), plus + 1);
    // A length of -1 takes the rest of the text. "12+1" gives operation 12 and kind 1; anything
    // from a second "+" on is ignored.
    kind = integerValue(errorEare.mid(plus + 1, next < 0 ? -1 : next - plus - 1));
    return true;
}

// Transfer checks shared by decode, encode and copy or move (kind 1).
QString transferText(int code)
{
    switch (code) {
    case 2: return QStringLiteral("未登录");
    case 3: return QStringLiteral("未选择文件");
    case 4: return QStringLiteral("未选择目标文件夹");
    case 5: return QStringLiteral("文件夹已存在");
    case 6: return QStringLiteral("文件已存在");
    case 7: return QStringLiteral("文件夹出错");
    case 8: return QStringLiteral("文件出错");
    // Not reached from the tips function, which asks only for codes 2 to 8.
    default: return QString();
    }
}

} // namespace

QVDiskResultObjct::QVDiskResultObjct(int successCode, const QString &errorEare, const QString &errorCode)
{
    if (successCode >= 0) {
        m_isSuccess = true;
        m_successDic.insert(DiskSuccessCodeKey, successCode);
        return;
    }
    m_isSuccess = false;
    // Every area the manager makes holds a "+"; one without counts as kind 0.
    int operation = 0, kind = 0;
    if (!splitArea(errorEare, operation, kind))
        kind = 0;
    int number = 0;
    if (kind == 1) {
        number = integerValue(errorCode);
    } else {
        // The number starts after the first "--", so a negative result keeps its own sign:
        // "fs_name---5" finds the dashes at 7, reads "-5" and stores -5. Text without "--" stores
        // 0.
        const qsizetype dashes = errorCode.indexOf(QLatin1String("--"));
        number = dashes < 0 ? 0 : integerValue(errorCode.mid(dashes + 2));
    }
    m_errorDic.insert(DiskErrorEareKey, errorEare);
    m_errorDic.insert(DiskErrorCodeKey, number);
    // Gets the code as text, not the number taken from it, because some store failures show that
    // text itself.
    m_errorDic.insert(DiskErrorTipsKey, tipsFromErrorEareCode(errorEare, errorCode));
}

QString QVDiskResultObjct::tipsFromErrorEareCode(const QString &errorEare, const QString &errorCode)
{
    const QString fallback = QVTool::localized("String_102");
    int operation = 0, kind = 0;
    if (!splitArea(errorEare, operation, kind))
        return fallback;
    const int code = integerValue(errorCode);

    if (kind == 0) {
        switch (operation) {
        case 1: case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 12:
            // The store's text, such as "fs_name--5", is the message as it stands.
            return errorCode;
        case 3:
            return QVTool::localized("String_142");
        default:
            return fallback;
        }
    }
    if (kind != 1)
        return fallback;

    // Operations without a case here, such as the tree load's 5, end in the general message.
    switch (operation) {
    case 1:
        return code == 1 ? QVTool::localized("String_103") : fallback;
    case 2:
        if (code == 1)
            return QVTool::localized("String_104");
        return code == 2 ? QVTool::localized("String_105") : fallback;
    case 3:
        if (code == 1)
            return QVTool::localized("String_104");
        return code == 2 ? QVTool::localized("String_142") : fallback;
    case 4:
        if (code == 1)
            return QVTool::localized("String_104");
        return code == 2 || code == 3 ? QVTool::localized("String_105") : fallback;
    case 6:
        switch (code) {
        case 1: return QVTool::localized("String_104");
        case 2: return QVTool::localized("String_106");
        case 3: return QVTool::localized("String_107");
        case 4: return QVTool::localized("String_98");
        default: return fallback;
        }
    case 7:
    case 8:
    case 12:
        if (code == 1)
            return QVTool::localized("String_104");
        if (code >= 2 && code <= 8)
            return transferText(code);
        // Codes 9 and 10 have a message only for operation 12; with 7 or 8 they drop through to
        // the general one.
        if (operation == 12 && code == 9)
            return QStringLiteral("不可将文件夹复制/移动到自己内部");
        if (operation == 12 && code == 10)
            return QVTool::localized("String_176");
        if (code == 11)
            return QVTool::localized("String_191");
        return fallback;
    case 9:
        if (code == 11)
            return QVTool::localized("String_191");
        return code == 1 ? QVTool::localized("String_93") : fallback;
    default:
        return fallback;
    }
}
