// A temporary home folder for tests that touch Documents, the data folder or
// the clipboard cache.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// Points HOME at a temporary folder for the life of the object.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        qputenv("HOME", m_home.path().toUtf8());
    }
    ~TemporaryHome()
    {
        for (const Saved &s : m_saved)
            s.wasSet ? qputenv(s.name, s.value) : qunsetenv(s.name);
    }
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QString path(const QString &relative) const { return m_home.filePath(relative); }

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QTemporaryDir m_home;
    QList<Saved> m_saved;
};
