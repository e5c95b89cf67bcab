/*
 * Keeps one table from identifier to factory and runs the factory on each request, so two requests
 * call it twice.
 */
#include "QVSceneRegistry.h"

QHash<QString, QVSceneRegistry::Factory> &QVSceneRegistry::scenes()
{
    // Created on first use, so scenes can be registered during static initialization, whatever the
    // order of the source files.
    static QHash<QString, Factory> table;
    return table;
}

void QVSceneRegistry::registerScene(const QString &identifier, Factory factory)
{
    // An empty factory unregisters, so a stored one can be called.
    if (factory)
        scenes().insert(identifier, std::move(factory));
    else
        scenes().remove(identifier);
}

void QVSceneRegistry::unregisterScene(const QString &identifier)
{
    scenes().remove(identifier);
}

bool QVSceneRegistry::hasScene(const QString &identifier)
{
    return scenes().contains(identifier);
}

QWidget *QVSceneRegistry::instantiateControllerWithIdentifier(const QString &identifier)
{
    const auto it = scenes().constFind(identifier);
    if (it == scenes().constEnd()) {
        qWarning("QVSceneRegistry: no scene \"%s\"", qPrintable(identifier));
        return nullptr;
    }
    // Copied: a factory may register scenes itself.
    const Factory factory = it.value();
    return factory();
}
