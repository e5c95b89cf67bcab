// The transfer runner of the main view: decode, encode, copy or move.
#include "QVMainViewController.h"

#include "QVComputerFileController.h"
#include "QVGuarded.h"
#include "QVProtectTabViewController.h"
#include "QVTransferRunner.h"

void QVMainViewController::setTransferSession(std::shared_ptr<QVTransferRunner::Session> session)
{
    delete m_transferRunner;
    makeTransferRunner(std::move(session));
}

void QVMainViewController::makeTransferRunner(std::shared_ptr<QVTransferRunner::Session> session)
{
    // The areas are read when a run needs them; the computer area may come later.
    QVTransferRunner::Areas areas;
    areas.protectRoot = guarded(this, [this]() -> QVProtectFileWrapperPtr {
        return m_protectTabVC ? m_protectTabVC->rootProtectFileWrapper() : nullptr;
    });
    areas.computerRoots = guarded(this, [this] {
        return m_computerFileVC ? m_computerFileVC->treeTableRootFileArr() : QVFileWrapperList();
    });
    areas.computerTreeSelection = guarded(this, [this]() -> QVFileWrapperPtr {
        return m_computerFileVC ? m_computerFileVC->treeTableSelectedWrapper() : nullptr;
    });
    areas.reloadProtectArea = guarded(this, [this] {
        if (m_protectTabVC)
            m_protectTabVC->reloadData();
    });
    areas.reloadComputerArea = guarded(this, [this] {
        if (m_computerFileVC)
            m_computerFileVC->reloadData();
    });
    m_transferRunner = new QVTransferRunner(this, std::move(areas),
                                            session ? std::move(session) : QVTransferRunner::sharedSession(), this);
}

void QVMainViewController::decodeSelectedProtectWrapper(const QVProtectItemList &items, const QVFileWrapperPtr &destanceWrapper)
{
    m_transferRunner->decodeSelectedProtectWrapper(items, destanceWrapper);
}

void QVMainViewController::decodeSelectedProtectFiles(const QVProtectItemList &items, const QString &computerPath)
{
    m_transferRunner->decodeSelectedProtectFiles(items, computerPath);
}

void QVMainViewController::encodeSelectedComputerFiles(const QVComputerItemList &items,
                                                       const QVProtectFileWrapperPtr &destanceWrapper)
{
    m_transferRunner->encodeSelectedComputerFiles(items, destanceWrapper);
}

void QVMainViewController::operateDiskWithSelectedFiles(const QVProtectFileWrapperList &files,
                                                        const QVProtectFileWrapperPtr &destanceWrapper, bool isCopy)
{
    m_transferRunner->operateDiskWithSelectedFiles(files, destanceWrapper, isCopy);
}
