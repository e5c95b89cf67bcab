#pragma once
// The program's scenes by identifier: each identifier that a window or page
// is made from maps to a factory of its class. A scene's layout is the .ui
// file named after its identifier (src/Resources/ui/screens). The libraries
// register their own scenes; the program registers those of libraries the
// screens do not link (the main view).
//
// Main thread only.
#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

class QVSceneRegistry
{
public:
    using Factory = std::function<QWidget *()>;

    // Replaces an earlier factory of the same identifier.
    static void registerScene(const QString &identifier, Factory factory);
    static void unregisterScene(const QString &identifier);
    static bool hasScene(const QString &identifier);

    // A new controller of the scene, owned by the caller; null when the
    // identifier is not registered.
    static QWidget *instantiateControllerWithIdentifier(const QString &identifier);

    // The same, as its class; null when unregistered or of another class.
    // A controller of another class is deleted.
    template <typename T>
    static T *instantiate(const QString &identifier)
    {
        QWidget *made = instantiateControllerWithIdentifier(identifier);
        T *typed = qobject_cast<T *>(made);
        if (made && !typed)
            delete made;
        return typed;
    }

private:
    static QHash<QString, Factory> &scenes();
};
