// Qt's model tester reports through warnings of its category; while one of
// these lives, they are collected instead of printed: any is a failure.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <string>

class ModelTesterComplaints
{
public:
    ModelTesterComplaints()
    {
        complaints().clear();
        m_previous = qInstallMessageHandler(collect);
    }
    ~ModelTesterComplaints() { qInstallMessageHandler(m_previous); }
    ModelTesterComplaints(const ModelTesterComplaints &) = delete;
    ModelTesterComplaints &operator=(const ModelTesterComplaints &) = delete;

    bool none() const { return complaints().isEmpty(); }
    std::string text() const { return complaints().join(QLatin1Char('\n')).toStdString(); }

private:
    static QStringList &complaints()
    {
        static QStringList list;
        return list;
    }
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && context.category
            && QByteArray(context.category).startsWith("qt.modeltest"))
            complaints() << message;
    }

    QtMessageHandler m_previous = nullptr;
};
