/*
 * Builds vault nodes in memory with fixed names, sizes and dates, so that tests can compare shown
 * text exactly. The folder and file helpers record the parent path as text only. The links between
 * nodes come from Tree, whose constructor joins the container and the root and whose add joins
 * further nodes.
 */
#pragma once
// Small vault trees for the browser tests.
#include "QVProtectFileWrapper.h"
#include "QVTool.h"

namespace browsers_test {

inline QVProtectFileWrapperPtr folder(const QString &name, const QString &parentPath = QStringLiteral("/"))
{
    auto node = QVProtectFileWrapper::create();
    node->setIsDirectory(true);
    node->setFileName(name);
    node->setParentFolderPath(parentPath);
    node->setIconName(QStringLiteral("NSFolder"));
    node->setCreateDateString(QStringLiteral("2024-05-06 07:08:09"));
    return node;
}

inline QVProtectFileWrapperPtr file(const QString &name, quint64 size, const QString &parentPath = QStringLiteral("/"))
{
    auto node = QVProtectFileWrapper::create();
    node->setFileName(name);
    node->setParentFolderPath(parentPath);
    node->setFileSize(size);
    // The type comes from the name, so a test picks it through the name it passes.
    node->setFileType(QVTool::shareTool().changeFileTypeWithName(name));
    node->setCreateDateString(QStringLiteral("2024-01-02 03:04:05"));
    return node;
}

// The root container holding the vault root, as the tree load makes them.
struct Tree {
    QVProtectFileWrapperPtr container = QVProtectFileWrapper::create();
    QVProtectFileWrapperPtr root = QVProtectFileWrapper::create();

    Tree()
    {
        container->setIsRootContainerWrapper(true);
        container->setIsDirectory(true);
        root->setIsRootWrapper(true);
        root->setIsDirectory(true);
        root->setIconName(QStringLiteral("main44"));
        root->setCreateDateString(QStringLiteral("--"));
        root->setParentWrapper(container);
        container->appendSubFile(root);
    }

    // Sets both directions of the link, child to parent and parent to child, as the constructor
    // does for the root.
    static void add(const QVProtectFileWrapperPtr &parent, const QVProtectFileWrapperPtr &child)
    {
        child->setParentWrapper(parent);
        parent->appendSubFile(child);
    }
};

// The localized text that cells are expected to show for the vault root, which gets no file name
// here.
inline QString drive()
{
    return QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_55"));
}

} // namespace browsers_test
