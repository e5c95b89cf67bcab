/*
 * Offers the program's shared helpers: localized texts, file types by suffix, date and size texts,
 * transfer estimates, password and name rules, sizes on disk and rounded outlines. A text lookup
 * goes from the language to a resource path, then to a cached or freshly parsed table, and falls
 * back to the key or the caller's own text. m_mutex guards the language and the tables,
 * m_dateMutex the last formatted date. For an estimate, transmitStartTime comes first and
 * transmitEndTime next, because timeNeedFromSize divides by the speed they yield.
 */
#include "QVTool.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The characters a password may hold: ASCII letters and digits, and the
// marks, ASCII and full-width.
#define QV_PASSWORD_MARKS u"`~!@#$%^&*()+=|{}':;',\\[\\].<>/?~！@#￥%……&*（）——+|{}【】‘；：”“’。，、？"
// The bracket marks are escaped because a bare ] would end the class early. Space, hyphen and
// underscore are not in it.
#define QV_PASSWORD_CLASS u"[a-zA-Z0-9" QV_PASSWORD_MARKS u"]"

// Anchored at both ends: "[0-9]{6,32}" does not match "123456a", although part of that text would
// fit.
bool wholeMatch(const QString &pattern, const QString &text)
{
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

// A strings table of a language's folder: "Localizable" for the keyed
// texts, an interface file's name for that file's own texts.
QString tablePath(const QString &language, const QString &table = QStringLiteral("Localizable"))
{
    // Gives ":/en.lproj/Localizable.strings" for "en". Both arguments go in at once, so a percent
    // sign in the first is not taken for a placeholder.
    return QStringLiteral(":/%1.lproj/%2.strings").arg(language, table);
}

QString twoDigits(int value)
{
    return value > 9 ? QString::asprintf("%d", value) : QString::asprintf("0%d", value);
}

} // namespace

QVTool &QVTool::shareTool()
{
    static QVTool tool;
    return tool;
}

QVTool::QVTool()
    : m_musicSuffixArray{"mp3", "m4a", "aac", "wav"}
    , m_photoSuffixArray{"cur", "xbm", "jpg", "png", "ico", "tif", "gif", "bmp", "jpeg", "jpe", "jfif", "heic", "heif"}
    , m_comprassSuffixArray{"zip", "rar"}
    , m_textSuffixArray{"rtf", "doc", "pdf", "txt", "xls", "ppt", "xlsx", "pptx", "docx", "rtf", "md", "pages"}
    , m_videoSuffixArray{"mp4", "mov", "avi", "rmvb", "mkv", "3gp", "wmv", "flv", "m2ts", "ts",
                         "swf", "mpg", "m4a", "mpv", "caff", "aiff", "m4v", "mpeg", "vob", "ogg"}
    , m_languageName(languageFromPreferredLanguages(QLocale::system().uiLanguages()))
{
}

// Only the first entry counts, and any that starts with "zh", "zh-TW" as well, gives "zh-Hans". An
// empty list gives "en".
QString QVTool::languageFromPreferredLanguages(const QStringList &preferred)
{
    if (!preferred.isEmpty() && preferred.first().startsWith(QLatin1String("zh")))
        return QStringLiteral("zh-Hans");
    return QStringLiteral("en");
}

QString QVTool::languageName() const
{
    std::lock_guard lock(m_mutex);
    return m_languageName;
}

// An empty name makes the next lookup take the system's language again. Loaded tables stay cached,
// as they are kept by path and not by current language.
void QVTool::setLanguageName(const QString &languageName)
{
    std::lock_guard lock(m_mutex);
    m_languageName = languageName;
}

void QVTool::setLocalizationTableForTesting(const QString &language, const QHash<QString, QString> &table)
{
    std::lock_guard lock(m_mutex);
    // An empty table removes the override, so the language reads its resource again.
    if (table.isEmpty())
        m_testTables.remove(language);
    else
        m_testTables.insert(language, table);
}

// Called with m_mutex held.
const QHash<QString, QString> *QVTool::tableForLanguage(const QString &language)
{
    // An override is found before the name is checked or a resource is touched.
    auto test = m_testTables.constFind(language);
    if (test != m_testTables.constEnd())
        return &test.value();
    // A slash would let the name lead out of its language folder in the resource path.
    if (language.isEmpty() || language.contains(QLatin1Char('/')))
        return nullptr;
    return tableAt(tablePath(language));
}

// Called with m_mutex held: the language texts are looked up in, the
// system's when none was set.
const QString &QVTool::currentLanguage()
{
    if (m_languageName.isEmpty())
        m_languageName = languageFromPreferredLanguages(QLocale::system().uiLanguages());
    return m_languageName;
}

// Called with m_mutex held. Tables are kept by resource path.
const QHash<QString, QString> *QVTool::tableAt(const QString &path)
{
    // The pointer leads into the hash and holds only until the next insertion, so callers finish
    // with it before they release the lock.
    auto loaded = m_tables.constFind(path);
    if (loaded != m_tables.constEnd())
        return &loaded.value();
    if (m_missingTables.contains(path))
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Remembered so that later lookups do not try the file again; a path that failed once
        // stays missing for the life of this object.
        m_missingTables.insert(path, true);
        return nullptr;
    }
    return &m_tables.insert(path, parseStringsTable(QString::fromUtf8(file.readAll()))).value();
}

// Looks up the element's name with ".text" added: "title" is searched as "title.text" in the table
// named by fileName. An unusable name, a missing table or a missing entry gives ownText back. The
// override tables are not consulted here.
QString QVTool::acquireInterfaceText(const QString &fileName, const QString &element, const QString &ownText)
{
    std::lock_guard lock(m_mutex);
    const QString &language = currentLanguage();
    if (language.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('/')))
        return ownText;
    const QHash<QString, QString> *table = tableAt(tablePath(language, fileName));
    if (!table)
        return ownText;
    return table->value(element + QStringLiteral(".text"), ownText);
}

QString QVTool::localized(const char *key)
{
    return shareTool().acquireLocallizedStringFromKey(QString::fromLatin1(key));
}

QString QVTool::acquireLocallizedStringFromKey(const QString &key)
{
    // Only a null key ends here; an empty one that is not null goes through the lookup.
    if (key.isNull())
        return QString("");
    std::lock_guard lock(m_mutex);
    const QHash<QString, QString> *table = tableForLanguage(currentLanguage());
    if (!table)
        return key;
    auto it = table->constFind(key);
    // An unknown key is returned itself, so a missing translation shows up as its key.
    return it == table->constEnd() ? key : it.value();
}

// Collects entries of the form "key" = "value"; and passes over blanks and both comment styles. A
// malformed entry is dropped up to its next semicolon and reading goes on: "a" = "1"; junk; "b" =
// "2"; yields a and b. A repeated key keeps its last value.
QHash<QString, QString> QVTool::parseStringsTable(const QString &text)
{
    QHash<QString, QString> table;
    const qsizetype n = text.size();
    qsizetype i = 0;

    auto skipBlank = [&] {
        while (i < n) {
            const QChar c = text.at(i);
            // 0xFEFF is the byte order mark; counted as blank, it cannot spoil the first entry.
            if (c.isSpace() || c == QChar(0xFEFF)) {
                ++i;
            } else if (c == '/' && i + 1 < n && text.at(i + 1) == '*') {
                const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
                // An unterminated comment swallows the rest of the text, which ends the main loop.
                i = end < 0 ? n : end + 2;
            } else if (c == '/' && i + 1 < n && text.at(i + 1) == '/') {
                const qsizetype end = text.indexOf(QLatin1Char('\n'), i + 2);
                i = end < 0 ? n : end + 1;
            } else {
                break;
            }
        }
    };
    // Reads a quoted string at i; false when there is none or it is unterminated.
    auto quoted = [&](QString &out) {
        if (i >= n || text.at(i) != '"')
            return false;
        ++i;
        out.clear();
        while (i < n) {
            const QChar c = text.at(i++);
            if (c == '"')
                return true;
            // Beyond n, t and r, an escaped character stands for itself, which is how a quote or a
            // backslash gets into a string.
            if (c == '\\' && i < n) {
                const QChar e = text.at(i++);
                if (e == 'n')
                    out += '\n';
                else if (e == 't')
                    out += '\t';
                else if (e == 'r')
                    out += '\r';
                else
                    out += e;
            } else {
                out += c;
            }
        }
        return false;
    };
    // Moves i past the next semicolon, or to the end when there is none, so the main loop makes
    // progress after each malformed entry.
    auto skipEntry = [&] {
        const qsizetype end = text.indexOf(QLatin1Char(';'), i);
        i = end < 0 ? n : end + 1;
    };

    QString key;
    QString value;
    while (true) {
        skipBlank();
        if (i >= n)
            break;
        if (!quoted(key)) {
            skipEntry();
            continue;
        }
        skipBlank();
        if (i >= n || text.at(i) != '=') {
            skipEntry();
            continue;
        }
        ++i;
        skipBlank();
        if (!quoted(value)) {
            skipEntry();
            continue;
        }
        skipBlank();
        if (i < n && text.at(i) == ';') {
            ++i;
            // Stored only once the semicolon has been seen, so an entry cut off at the end of the
            // text is not kept.
            table.insert(key, value);
        } else {
            skipEntry();
        }
    }
    return table;
}

bool QVTool::judgeFileType(const QStringList &suffixes, const QString &suffix) const
{
    for (const QString &entry : suffixes) {
        if (entry.compare(suffix, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The first list that holds the suffix decides, so the order matters: "m4a" is in both the music
// and the video list and gives 1. Only the part after the last dot counts: "a.zip.txt" is text
// (4).
qint64 QVTool::changeFileTypeWithName(const QString &name) const
{
    if (name.isEmpty())
        return 6;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Without a dot the whole name serves as suffix, so a file called just "zip" is an archive
    // (3).
    const QString suffix = dot < 0 ? name : name.mid(dot + 1);
    if (judgeFileType(m_photoSuffixArray, suffix))
        return 2;
    if (judgeFileType(m_comprassSuffixArray, suffix))
        return 3;
    if (judgeFileType(m_musicSuffixArray, suffix))
        return 1;
    if (judgeFileType(m_textSuffixArray, suffix))
        return 4;
    if (judgeFileType(m_videoSuffixArray, suffix))
        return 5;
    return 6;
}

// Formats at most once for calls that fall in the same second and hands out the kept text
// otherwise. Text and second change together under the lock, so they match.
QString QVTool::currentDate() const
{
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    std::lock_guard lock(m_dateMutex);
    if (second != m_dateSecond) {
        m_dateText = QDateTime::fromSecsSinceEpoch(second).toString(kDateFormat);
        m_dateSecond = second;
    }
    return m_dateText;
}

QString QVTool::formattedDate(const QDateTime &date) const
{
    return date.toLocalTime().toString(kDateFormat);
}

// Text that does not fit the format gives an invalid QDateTime, which the caller has to check for.
QDateTime QVTool::stringToDate(const QString &text) const
{
    return QDateTime::fromString(text, kDateFormat);
}

void QVTool::transmitStartTime(double seconds)
{
    m_startTime.store(seconds);
}

void QVTool::transmitEndTime(double seconds, quint64 completedSize)
{
    // Speed in units of 1024 * 1024 bytes per second: 104857600 bytes in 10 seconds give 10. Both
    // times must come from the same clock.
    m_transmitSpand.store(double(completedSize) / 1024 / 1024 / (seconds - m_startTime.load()));
}

QString QVTool::timeNeedFromSize(quint64 remainingBytes) const
{
    // The shift drops any part below 1048576 bytes. With 100 such units left and a speed of 8, the
    // result is 12.5, shown as "00:00:12".
    const double exact = double(remainingBytes >> 20) / m_transmitSpand.load();
    // A speed of zero or an unmeasured one gives no usable estimate; keep the
    // conversion defined instead of overflowing.
    qint64 s = 0;
    if (std::isfinite(exact) && exact > 0)
        s = exact >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(exact);
    // 3725 seconds split into 1, 2 and 5, giving "01:02:05". The hours are not wrapped at 24 and
    // may take more than two digits.
    const long hours = long(s / 3600);
    const long minutes = long((s % 3600) / 60);
    const long secs = long(s % 60);
    return QString::asprintf("%02ld", hours) + ':' + QString::asprintf("%02ld", minutes) + ':'
           + QString::asprintf("%02ld", secs);
}

QString QVTool::formattedFileSize(quint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("0 KB");
    if (bytes <= 1023)
        return QString::asprintf("%llubytes", static_cast<unsigned long long>(bytes));
    double value;
    const char *unit;
    if (bytes <= (1ull << 20) - 1) {
        value = double(bytes) / 1024;
        unit = "KB";
    } else if (bytes <= (1ull << 30) - 1) {
        value = double(bytes) / 1048576;
        unit = "MB";
    } else {
        value = double(bytes) / 1073741824;
        unit = "GB";
    }
    // Fewer decimals as the number grows, for about three digits: 1572864 bytes give "1.50MB",
    // 15360 give "15.0KB" and 153600 give "150KB".
    if (value < 10)
        return QString::asprintf("%.2f%s", value, unit);
    if (value < 100)
        return QString::asprintf("%.1f%s", value, unit);
    return QString::asprintf("%.0f%s", value, unit);
}

// Returns 0 when accepted, 1 when too short, 2 when too long and 3 for a character outside the
// class. The length tests come after the match, so 3 means the length itself was fine: "abc-123"
// gives 3.
qint64 QVTool::judgePasswordIsEffective(const QString &password)
{
    if (wholeMatch(QString::fromUtf16(QV_PASSWORD_CLASS u"{6,32}"), password))
        return 0;
    if (password.length() < 6)
        return 1;
    if (password.length() > 32)
        return 2;
    return 3;
}

// Returns -1 for a password that is not accepted, 1 for a single kind of character, 3 when upper
// case, lower case, digit and mark are all present, and 2 for the rest: "abcdef" is 1, "abc123" is
// 2, "Abc12!" is 3.
int QVTool::levelWithEffectivePasswork(const QString &password)
{
    if (judgePasswordIsEffective(password) != 0)
        return -1;
    if (wholeMatch(QStringLiteral("[0-9]{6,32}"), password) || wholeMatch(QStringLiteral("[a-z]{6,32}"), password)
        || wholeMatch(QStringLiteral("[A-Z]{6,32}"), password))
        return 1;
    // Each lookahead checks from the start for one kind without consuming text, so the four may
    // appear in any order.
    if (wholeMatch(QString::fromUtf16(u"^(?=.*?[A-Z])(?=.*?[a-z])(?=.*?[0-9])(?=.*?[" QV_PASSWORD_MARKS u"]).{6,32}$"),
                   password))
        return 3;
    return 2;
}

// Accepts ASCII names only, and of those just the ones without a backslash, slash, angle bracket,
// asterisk, question mark, colon, quote or bar.
bool QVTool::checkFileName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return wholeMatch(QStringLiteral("[^\\\\/<>*?:\"|]+"), name);
}

QString QVTool::changeTimeStringWith(qint64 secondsSince1970)
{
    // Read in UTC, so the text does not depend on the machine's time zone: 0 gives "1970-01-01
    // 00:00:00".
    const QDateTime t = QDateTime::fromSecsSinceEpoch(secondsSince1970, QTimeZone::utc());
    const QDate d = t.date();
    const QTime tm = t.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(QString::asprintf("%d", d.year()), twoDigits(d.month()), twoDigits(d.day()), twoDigits(tm.hour()),
             twoDigits(tm.minute()), twoDigits(tm.second()));
}

QString QVTool::md5ForString(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

quint64 QVTool::fileSizeAtPath(const QString &path)
{
    // The entry itself, as the file manager reports it: a link is not followed
    // for its size, but a link to nothing counts as nothing there.
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    // The order matters: stat fails for a link without a target, then lstat overwrites st with the
    // entry's own data, which is the size returned.
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0 || ::lstat(name.constData(), &st) != 0)
        return 0;
    return quint64(st.st_size);
}

// Adds up the entries below the folder, hidden ones and the entries of subfolders included, but
// not the folder's own. A missing path gives 0. The sum is kept in whole bytes; the float returned
// rounds large totals.
float QVTool::folderSizeAtPath(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    quint64 total = 0;
    // Links to folders are not descended into, as FollowSymlinks is not among the flags.
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        total += fileSizeAtPath(it.next());
    return float(total);
}

// The type is a set of bits: 1 upper-left, 2 lower-left, 4 upper-right, 8 lower-right. So 3 rounds
// both left corners, 15 all four and 0 gives a plain rectangle.
QPainterPath QVTool::setCornerWithType(qint64 type, double radius, const QRectF &frame)
{
    // Qt's y axis points down, so the screen corners are: upper-left
    // (left, top), lower-left (left, bottom), upper-right (right, top),
    // lower-right (right, bottom). The outline runs lower-left, upper-left,
    // upper-right, lower-right, as the controls expect.
    const double r = radius;
    const double minX = frame.left();
    const double maxX = frame.right();
    const double top = frame.top();
    const double bottom = frame.bottom();
    QPainterPath path;

    if (type & 2) {
        // Starts one radius along the bottom edge, where the closing line will meet the curve. In
        // each rounded corner both control points sit on the corner itself, which bends the curve
        // closer to it than a circular arc.
        path.moveTo(minX + r, bottom);
        path.cubicTo(minX, bottom, minX, bottom, minX, bottom - r);
    } else {
        path.moveTo(minX, bottom);
    }
    if (type & 1) {
        path.lineTo(minX, top + r);
        path.cubicTo(minX, top, minX, top, minX + r, top);
    } else {
        path.lineTo(minX, top);
    }
    if (type & 4) {
        path.lineTo(maxX - r, top);
        path.cubicTo(maxX, top, maxX, top, maxX, top + r);
    } else {
        path.lineTo(maxX, top);
    }
    if (type & 8) {
        path.lineTo(maxX, bottom - r);
        path.cubicTo(maxX, bottom, maxX, bottom, maxX - r, bottom);
    } else {
        path.lineTo(maxX, bottom);
    }
    path.closeSubpath();
    return path;
}

QString doubleTimeChangeToShowString(double secondsSince1970)
{
    return doubleTimeChangeToShowString(secondsSince1970, QDateTime::currentDateTime());
}

// Shortens the text the nearer the time is to now: another year shows the full date, another month
// of this year drops the year, and the same day or the day before within the month shows a
// localized word and the clock. With now on the 10th, the 9th takes String_153 and the 3rd shows
// month and day.
QString doubleTimeChangeToShowString(double secondsSince1970, const QDateTime &now)
{
    // Written as a negation so that NaN, which fails every comparison, also gives the empty text.
    if (!(secondsSince1970 > 0))
        return QString("");
    // Beyond any calendar Qt keeps; stops the conversion from overflowing.
    const double seconds = std::min(secondsSince1970, 9.0e12);
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0)).toLocalTime();
    const QDate day = t.date();
    const QDate today = now.toLocalTime().date();
    if (day.year() != today.year())
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (day.month() != today.month())
        return t.toString(QStringLiteral("MM-dd HH:mm"));
    const QString clock = t.toString(QStringLiteral("HH:mm"));
    // Year and month are known to match here, so comparing the day numbers is enough.
    if (day.day() == today.day())
        return QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_152")) + ' ' + clock;
    if (day.day() == today.day() - 1)
        return QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_153")) + ' ' + clock;
    return t.toString(QStringLiteral("MM-dd HH:mm"));
}
