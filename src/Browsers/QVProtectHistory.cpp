#include "QVProtectHistory.h"

#include <QSet>

#include <algorithm>

QVProtectHistory::QVProtectHistory()
    : m_entries(std::make_shared<QVProtectFileWrapperList>()), m_shown(std::make_shared<QVProtectFileWrapperList>())
{
}

QVProtectHistory::QVProtectHistory(QVProtectWrapperContainer entries, QVProtectWrapperContainer shown)
    : m_entries(std::move(entries)), m_shown(std::move(shown))
{
}

QVProtectFileWrapperPtr QVProtectHistory::shown() const
{
    return m_shown && !m_shown->isEmpty() ? m_shown->first() : nullptr;
}

qint64 QVProtectHistory::position() const
{
    return m_entries ? m_entries->indexOf(shown()) : -1;
}

void QVProtectHistory::show(const QVProtectFileWrapperPtr &node)
{
    if (!m_shown)
        return;
    if (m_shown->isEmpty())
        m_shown->append(node);
    else
        (*m_shown)[0] = node;
}

void QVProtectHistory::reset(const QVProtectFileWrapperPtr &root)
{
    if (!m_entries || !m_shown)
        return;
    m_entries->clear();
    m_shown->clear();
    if (root) {
        m_entries->append(root);
        m_shown->append(root);
    }
}

void QVProtectHistory::enterFolder(const QVProtectFileWrapperPtr &folder)
{
    if (!m_entries || !m_shown || !folder)
        return;
    const QVProtectFileWrapperPtr current = shown();
    while (!m_entries->isEmpty() && m_entries->last() != current)
        m_entries->removeLast();
    m_entries->append(folder);
    show(folder);
}

void QVProtectHistory::goBack()
{
    if (count() > 0)
        show(m_entries->at(std::max<qint64>(position() - 1, 0)));
}

void QVProtectHistory::goForward()
{
    const qint64 n = count();
    if (n > 0)
        show(m_entries->at(std::min<qint64>(position() + 1, n - 1)));
}

bool QVProtectHistory::forget(const QVProtectFileWrapperList &removed)
{
    if (!m_entries || removed.isEmpty())
        return false;
    QSet<const QVProtectFileWrapper *> gone;
    for (const QVProtectFileWrapperPtr &node : removed)
        if (node && node->isDirectory())
            gone.insert(node.get());
    if (gone.isEmpty())
        return false;
    // An entry goes when it, or a folder above it, was taken out.
    const auto isGone = [&gone](const QVProtectFileWrapperPtr &entry) {
        for (QVProtectFileWrapperPtr node = entry; node; node = node->parentWrapper())
            if (gone.contains(node.get()))
                return true;
        return false;
    };

    const QVProtectFileWrapperPtr current = shown();
    const qint64 at = position();
    QVProtectFileWrapperPtr replacement;
    if (current && isGone(current))
        for (qint64 i = (at < 0 ? count() : at) - 1; i >= 0 && !replacement; --i)
            if (!isGone(m_entries->at(i)))
                replacement = m_entries->at(i);
    m_entries->removeIf(isGone);
    if (!current || !isGone(current))
        return false;
    if (!replacement && !m_entries->isEmpty())
        replacement = m_entries->first();
    if (replacement)
        show(replacement);
    else if (m_shown)
        m_shown->clear();
    return true;
}
