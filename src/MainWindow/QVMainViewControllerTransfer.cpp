// The transfer runner of the main view: decode, encode, copy or move.
#include "QVMainViewController.h"

#include "QVComputerFileController.h"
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
    QPointer<QVMainViewController> self(this);
    QVTransferRunner::Areas areas;
    areas.protectRoot = [self] {
        return self && self->m_protectTabVC ? self->m_protectTabVC->rootProtectFileWrapper() : nullptr;
    };
    areas.computerRoots = [self] {
        return self && self->m_computerFileVC ? self->m_computerFileVC->treeTableRootFileArr() : QVFileWrapperList();
    };
    areas.computerTreeSelection = [self] {
        return self && self->m_computerFileVC ? self->m_computerFileVC->treeTableSelectedWrapper() : nullptr;
    };
    areas.reloadProtectArea = [self] {
        if (self && self->m_protectTabVC)
            self->m_protectTabVC->reloadData();
    };
    areas.reloadComputerArea = [self] {
        if (self && self->m_computerFileVC)
            self->m_computerFileVC->reloadData();
    };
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
