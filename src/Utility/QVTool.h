#pragma once
// The shared utility object: localised text, file-type codes, size, date and
// time texts, password and file-name rules, transfer speed, rounded outlines.
// It holds no vault state.
#include <QDateTime>
#include <QHash>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

class QVTool
{
public:
    // Created once, on first use, from any thread.
    static QVTool &shareTool();

    QVTool(const QVTool &) = delete;
    QVTool &operator=(const QVTool &) = delete;

    // ---- shared instance ----

    // The text of a localisation key in the current language; "" for a null
    // key, the key itself when the table has no text for it.
    QString acquireLocallizedStringFromKey(const QString &key);
    // The same on the shared tool, for a key written in the code.
    static QString localized(const char *key);

    // 0 folder (never from a name), 1 music, 2 picture, 3 archive,
    // 4 text or office document, 5 video, 6 anything else.
    qint64 changeFileTypeWithName(const QString &name) const;
    bool judgeFileType(const QStringList &suffixes, const QString &suffix) const;

    // "yyyy-MM-dd HH:mm:ss" in local time.
    QString currentDate() const;
    QString formattedDate(const QDateTime &date) const;
    // An invalid QDateTime when the text does not parse.
    QDateTime stringToDate(const QString &text) const;

    // Seconds since 1970, the same clock for start and end.
    void transmitStartTime(double seconds);
    void transmitEndTime(double seconds, quint64 completedSize);
    // Remaining time "HH:MM:SS" at the last measured speed.
    QString timeNeedFromSize(quint64 remainingBytes) const;

    // ---- fields ----
    const QStringList &musicSuffixArray() const { return m_musicSuffixArray; }
    const QStringList &photoSuffixArray() const { return m_photoSuffixArray; }
    const QStringList &comprassSuffixArray() const { return m_comprassSuffixArray; }
    const QStringList &textSuffixArray() const { return m_textSuffixArray; }
    const QStringList &videoSuffixArray() const { return m_videoSuffixArray; }
    // The format of every date text.
    QString formatter() const { return QStringLiteral("yyyy-MM-dd HH:mm:ss"); }

    // "zh-Hans" or "en"; read and set from any thread.
    QString languageName() const;
    void setLanguageName(const QString &languageName);

    double startTime() const { return m_startTime.load(); }
    void setStartTime(double seconds) { m_startTime.store(seconds); }
    // MiB per second.
    double transmitSpand() const { return m_transmitSpand.load(); }
    void setTransmitSpand(double mibPerSecond) { m_transmitSpand.store(mibPerSecond); }

    // ---- class methods ----

    // "0 KB", "1023bytes", "1.00KB", "15.0MB", "150MB", ...
    static QString formattedFileSize(quint64 bytes);
    // 0 valid, 1 shorter than 6, 2 longer than 32, 3 a character outside the set.
    static qint64 judgePasswordIsEffective(const QString &password);
    // -1 invalid, 1 weak, 2 middle, 3 strong.
    static int levelWithEffectivePasswork(const QString &password);
    // 7-bit ASCII, not empty, none of \ / < > * ? : " |
    static bool checkFileName(const QString &name);
    // The UTC calendar fields of t as "yyyy-MM-dd HH:mm:ss".
    static QString changeTimeStringWith(qint64 secondsSince1970);
    // 32 lower-case hex digits of the MD5 of the UTF-8 bytes.
    static QString md5ForString(const QString &text);
    // 0 when nothing exists at the path.
    static quint64 fileSizeAtPath(const QString &path);
    // Every entry below the folder, recursively; 0 when nothing exists there.
    static float folderSizeAtPath(const QString &path);
    // Rounded outline of a rectangle in Qt's coordinates (y grows downwards).
    // Corner bits in screen terms: 1 upper-left, 2 lower-left, 4 upper-right,
    // 8 lower-right; 15 rounds all four, 0 none.
    static QPainterPath setCornerWithType(qint64 type, double radius, const QRectF &frame);

    // The interface language for a list of preferred languages, first one
    // deciding: any "zh" variant gives "zh-Hans", anything else "en".
    static QString languageFromPreferredLanguages(const QStringList &preferred);

    // A text of an interface file in the current language: the table
    // "<fileName>.strings" of the language's folder, looked up under
    // "<element>.text" (element: the object name); the interface file's own
    // text when the language has no such entry.
    QString acquireInterfaceText(const QString &fileName, const QString &element, const QString &ownText);

    // Tests: replace the table of one language (an empty table drops the
    // replacement, so the compiled-in table is read again).
    void setLocalizationTableForTesting(const QString &language, const QHash<QString, QString> &table);

    // Parses the text of a Localizable.strings table: lines `"key" = "value";`
    // with \" \\ \n \t escapes and /* */ or // comments. Malformed entries are skipped.
    static QHash<QString, QString> parseStringsTable(const QString &text);

private:
    QVTool();

    const QString &currentLanguage();
    const QHash<QString, QString> *tableForLanguage(const QString &language);
    const QHash<QString, QString> *tableAt(const QString &path);

    QStringList m_musicSuffixArray;
    QStringList m_photoSuffixArray;
    QStringList m_comprassSuffixArray;
    QStringList m_textSuffixArray;
    QStringList m_videoSuffixArray;

    // Guards the language and the loaded tables: the sign-in page sets the
    // language while workers look up texts.
    mutable std::mutex m_mutex;
    QString m_languageName;
    QHash<QString, QHash<QString, QString>> m_tables;  // by resource path
    QHash<QString, bool> m_missingTables;              // by resource path
    QHash<QString, QHash<QString, QString>> m_testTables;

    std::atomic<double> m_startTime{0.0};
    std::atomic<double> m_transmitSpand{4.0};

    // currentDate's last text and the second it names: a transfer dates
    // every node, and the local-time conversion is the costly part.
    mutable std::mutex m_dateMutex;
    mutable qint64 m_dateSecond = -1;
    mutable QString m_dateText;
};

// Display text of a time stamp (seconds since 1970) for lists of dated items:
// "" for t <= 0, "yyyy-MM-dd HH:mm" in another year, "MM-dd HH:mm" in another
// month or an older day, today's and yesterday's texts with "HH:mm".
QString doubleTimeChangeToShowString(double secondsSince1970);
// The same against a given now, in local time.
QString doubleTimeChangeToShowString(double secondsSince1970, const QDateTime &now);
