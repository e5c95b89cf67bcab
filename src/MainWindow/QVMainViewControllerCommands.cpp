// Vault commands of the main view and the vault clipboard.
//
// The vault clipboard is one entry on the X clipboard: the export object
// (its lazy "text/uri-list" and "x-special/gnome-copied-files" for the
// desktop's file manager) carrying our own "protectArea.to.protectArea"
// data, a CBOR array of {"isDir", "path", "isCopy"} maps in selection order.
#include "QVMainViewController.h"

#include "AppDelegate.h"
#include "QVComputerFileController.h"
#include "QVComputerTree.h"
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVDispatch.h"
#include "QVGuarded.h"
#include "QVOpenPanel.h"
#include "QVPasteProtectFileOutAppModel.h"
#include "QVPresentAnimator.h"
#include "QVProtectTabViewController.h"
#include "QVReminderView.h"
#include "QVSingleInputAlertView.h"
#include "QVTool.h"
#include "QVTransferRunner.h"
#include "QVTwoBtnReminderView.h"
#include "QVVaultTree.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace {


// One entry of the vault clipboard.
struct QVCopyItem {
    // The place of the item in the vault, kept as text rather than as a node, so an entry can
    // outlive the node it was made from; pasting looks the node up again.
    QString path;
    bool isDir = false;
    // True unless the entry came from a cut. The default matters: an entry without a flag must
    // never be treated as a move.
    bool isCopy = true;
};

// Keeps the order of the list, one map per item. A folder "/a" that was cut becomes {"isDir":
// true, "path": "/a", "isCopy": false}. The three keys must stay the same as those read back in
// readVaultClipboard.
QByteArray archiveCopyItems(const QList<QVCopyItem> &items)
{
    QCborArray array;
    for (const QVCopyItem &item : items)
        array.append(QCborMap{{QStringLiteral("isDir"), item.isDir},
                              {QStringLiteral("path"), item.path},
                              {QStringLiteral("isCopy"), item.isCopy}});
    return QCborValue(array).toCbor();
}

// The vault clipboard's entries; none when the clipboard holds no such data.
QList<QVCopyItem> readVaultClipboard(const QMimeData *mime)
{
    QList<QVCopyItem> items;
    // An empty list tells pasteAction to look for computer files instead, so other programs'
    // clipboard data is not an error here.
    if (!QVMainViewController::isOwnVaultClipboard(mime))
        return items;
    // Bytes that do not decode to an array give an empty array, so damaged data ends as "no
    // entries" too.
    const QCborValue archive = QCborValue::fromCbor(mime->data(QVMainViewController::VaultClipboardType));
    for (const QCborValue &value : archive.toArray()) {
        const QCborMap map = value.toMap();
        QVCopyItem item;
        item.path = map.value(QStringLiteral("path")).toString();
        item.isDir = map.value(QStringLiteral("isDir")).toBool();
        // A missing or non-boolean flag reads as a copy, the choice that removes nothing.
        item.isCopy = map.value(QStringLiteral("isCopy")).toBool(true);
        items.append(item);
    }
    return items;
}

// The text of an export that failed for some items.
QString exportFailureText(const QVProtectFileWrapperList &failed, bool isCut)
{
    // The list must hold at least one element; a null first element only leaves the name empty.
    const QString name = failed.first() ? failed.first()->fileName() : QString();
    const QString tail = QVTool::localized(isCut ? "String_144" : "String_143");
    // One failed item "a.txt" gives the name, a space and the tail; with three failed, only the
    // first is named and "..." stands for the rest. Both arguments go into one arg call, so a file
    // name that itself contains "%2" is not replaced a second time.
    return failed.size() == 1 ? QStringLiteral("%1 %2").arg(name, tail) : QStringLiteral("%1...%2").arg(name, tail);
}

const QColor kDarkGrey(64, 64, 64);

} // namespace

// ---- helpers ----

void QVMainViewController::presentReminder(const QString &text, qint64 type, std::function<void()> sureBlock)
{
    auto *reminder = new QVReminderView(text, type);
    reminder->setSureBlock(std::move(sureBlock));
    presentViewController(reminder, new QVPresentAnimator);
}

void QVMainViewController::leaveSearch()
{
    // The container may be null. Its results are emptied before the flag drops, so the next search
    // does not start with the old hits.
    if (const QVProtectWrapperContainer container = m_protectTabVC->searchResultWrapperContainer())
        container->clear();
    m_protectTabVC->setIsDisplaySrarchResult(false);
    registSearchFirstRespond();
}

// ---- history ----

void QVMainViewController::goBackAction(QObject *)
{
    // Search results are left first, so the step is made from the folder view and not from the
    // result list.
    leaveSearch();
    m_protectTabVC->goBack();
    dockAfterHistoryStep();
}

void QVMainViewController::goPreviousAction(QObject *)
{
    leaveSearch();
    m_protectTabVC->goPrevious();
    dockAfterHistoryStep();
}

void QVMainViewController::dockAfterHistoryStep()
{
    // Copy, cut and rename act on a selection, and there is none after the step. Paste needs no
    // selection: it depends on what the clipboard holds and on isEnterUSB. With files on the
    // clipboard but isEnterUSB false, it goes off.
    enableWithIndex(DockCopy, false);
    enableWithIndex(DockCut, false);
    enableRenameMenu(false);
    enableWithIndex(DockPaste, (pasteboardHoldsVaultClipboard() || pasteboardHoldsFileUrls())
                                   && m_protectTabVC->isEnterUSB());
}

void QVMainViewController::goRootAction(QObject *)
{
    leaveSearch();
    enableWithIndex(DockCopy, false);
    enableWithIndex(DockCut, false);
    // Paste goes off here whatever the clipboard holds, unlike after a history step. The switches
    // come before goRoot, so anything the vault area asks for during the move has the last word.
    enableWithIndex(DockPaste, false);
    m_protectTabVC->goRoot();
}

// ---- clipboard ----

void QVMainViewController::copyAction(QObject *)
{
    writeVaultClipboard(false);
}

void QVMainViewController::cutAction(QObject *)
{
    writeVaultClipboard(true);
}

void QVMainViewController::writeVaultClipboard(bool isCut)
{
    const QVProtectFileWrapperList files = m_protectTabVC->selectedFiles();
    // Checked before the clipboard is touched: a copy with nothing selected leaves the earlier
    // entry in place.
    if (files.isEmpty()) {
        presentReminder(QVTool::localized("String_73"), QVReminderView::Failure);
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();

    // Made without a parent; ownership passes to the clipboard at setMimeData below. Everything
    // the object needs is set before that call, because from then on another program may ask for
    // the files.
    auto *model = new QVPasteProtectFileOutAppModel;
    model->fullDecodeFiles(files);
    model->startDecodeIndex(0);
    model->setIsCut(isCut);
    // Called inside another program's request for the files: the dialog
    // waits until that request was answered.
    const auto finished =
        guarded(this, [this, isCut](const QVProtectFileWrapperList &failed) { exportFinished(isCut, failed); });
    // Captures only the guarded callback, not the controller, so the export object may call it
    // after the view was deleted; the guard is checked once the call reaches the main thread.
    const auto completion = [finished](const QVProtectFileWrapperList &failed) {
        dispatchMain([finished, failed] { finished(failed); });
    };
    isCut ? model->setCutComplateBlock(completion) : model->setCopyComplateBlock(completion);

    // All entries get the same flag, which is why pasteAction may read it from the first one
    // alone.
    QList<QVCopyItem> entries;
    for (const QVProtectFileWrapperPtr &file : files)
        entries.append({file->filePath(), file->isDirectory(), !isCut});
    model->setData(VaultClipboardType, archiveCopyItems(entries));
    clipboard->setMimeData(model);
    // A weak pointer: it turns null by itself when the clipboard deletes the object, so it must be
    // tested before use.
    m_privateModel = model;
    enableWithIndex(DockPaste, true);
}

void QVMainViewController::exportFinished(bool isCut, const QVProtectFileWrapperList &failedFiles)
{
    if (!failedFiles.isEmpty())
        presentReminder(exportFailureText(failedFiles, isCut), QVReminderView::Failure);
    else
        presentReminder(QVTool::localized(isCut ? "String_178" : "String_177"), QVReminderView::Success);
    // Runs after a partial failure as well: a cut may have taken some items out of the vault
    // although others failed, and the list must show what is left.
    if (isCut)
        m_protectTabVC->reloadData();
}

void QVMainViewController::pasteAction(QObject *)
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    const QList<QVCopyItem> entries = readVaultClipboard(mime);

    // The vault's own data comes first. The export object also offers its files to the desktop, so
    // looking for file paths first could turn a paste inside the vault into an import from the
    // computer.
    if (entries.isEmpty()) {
        const QStringList paths = computerPathsOnClipboard(mime);
        if (paths.isEmpty())
            return;
        QVComputerItemList items;
        for (const QString &path : paths)
            items.append(QVFileWrapper::initWithURL(QUrl::fromLocalFile(path)));
        // Computer files are encrypted into the folder shown now; this branch needs no lookup and
        // leaves the clipboard as it is.
        encodeSelectedComputerFiles(items, m_protectTabVC->currentProtectFileWrapper());
        return;
    }

    // One flag decides for the whole list, so a paste is either all copy or all move.
    const bool isCopy = entries.first().isCopy;
    // Our own paste takes the cut: from now on the export removes nothing,
    // whatever another program does with copies it already read.
    if (!isCopy && m_privateModel)
        m_privateModel->cutDeliveredByOwnPaste();

    showActivityIndicatorOnView(this);
    // Both nodes are taken before the worker starts. The paste goes to the folder that was shown
    // when the command ran, even if the user opens another one meanwhile.
    const QVProtectFileWrapperPtr root = m_protectTabVC->rootProtectFileWrapper();
    const QVProtectFileWrapperPtr destination = m_protectTabVC->currentProtectFileWrapper();
    // Copied to a local so that the worker lambda does not reach through this, which may be gone
    // by then. The other commands below do the same.
    QVDiskFileManager *manager = m_manager;
    // The view is checked, and the run started, on the main thread: a lock
    // may delete the view while the worker resolves the items.
    const auto paste = guarded(this, [this, destination, isCopy](const QVProtectFileWrapperList &resolved) {
        stopActivityIndicator();
        operateDiskWithSelectedFiles(resolved, destination, isCopy);
        // A cut is pasted once, whatever the run's outcome.
        if (!isCopy) {
            AppDelegate::clearOwnPasteboard();
            enableWithIndex(DockPaste, false);
        }
    });
    dispatchGlobal([paste, manager, root, entries] {
        QVProtectFileWrapperList resolved;
        // Each entry is matched by path and by kind, so a file does not stand in for a folder of
        // the same path. Results keep the order of the selection. Without a root both lists stay
        // empty and nothing matches.
        for (const QVCopyItem &entry : entries) {
            QVProtectFileWrapperList folders, files;
            if (root)
                manager->seperateProtectFolderWrapper(root, folders, files);
            // An item gone since the copy is dropped without a message.
            if (QVProtectFileWrapperPtr match =
                    QVTransferRunner::matchProtectItem({entry.path, entry.isDir}, files, folders))
                resolved.append(match);
        }
        dispatchMain([paste, resolved] { paste(resolved); });
    });
}

// ---- new folder, add files, save to ----

void QVMainViewController::createDir(QObject *)
{
    if (!m_protectTabVC->isEnterUSB()) {
        presentReminder(QVTool::localized("String_78"), QVReminderView::Failure);
        return;
    }
    auto *input = new QVSingleInputAlertView;
    input->setPleaseHolderString(QVTool::localized("String_79"));
    // Runs on the main thread when the name is confirmed. The parent folder is read at that
    // moment, then the work goes to a worker and its outcome returns through finish.
    input->setSureBlock(guarded(this, [this](const QString &name) {
        showActivityIndicatorOnView(this);
        QString folderPath = m_protectTabVC->currentFolderPath();
        if (folderPath == QLatin1String("/"))
            folderPath = QString(QLatin1String(""));
        const auto finish = guarded(this, [this](bool ok, const QVProtectFileWrapperPtr &made) {
            stopActivityIndicator();
            // Success needs the new node as well as the flag, because that node is what gets
            // inserted into the shown list.
            if (ok && made) {
                presentReminder(QVTool::localized("String_80"), QVReminderView::Success);
                m_protectTabVC->insertFileWrappers({made});
            } else {
                presentReminder(QVTool::localized("String_81"), QVReminderView::Failure);
            }
        });
        QVDiskFileManager *manager = m_manager;
        dispatchGlobal([finish, manager, folderPath, name] {
            manager->createDirInFolderPath(folderPath, name, [finish](const QVDiskResultObjct &result) {
                // The result is only a reference inside this callback, so its values are copied
                // out before the hop to the main thread.
                const bool ok = result.isSuccess();
                const QVProtectFileWrapperPtr made = result.successValue();
                dispatchMain([finish, ok, made] { finish(ok, made); });
            });
        });
    }));
    presentViewController(input, new QVPresentAnimator);
}

void QVMainViewController::addFile(QObject *)
{
    auto *panel = new QVOpenPanel(QDir::homePath(), QVTool::localized("String_82"), window());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The panel still exists while accepted is emitted, so its choice can be read here;
    // WA_DeleteOnClose removes it afterwards. Cancelling emits no accepted signal and adds
    // nothing.
    connect(panel, &QDialog::accepted, this, guarded(this, [this, panel] { addFilesWithUrls(panel->URLs()); }));
    panel->open();
}

void QVMainViewController::addFilesWithUrls(const QList<QUrl> &urls)
{
    QStringList shown;
    for (const QUrl &url : urls)
        shown.append(url.toString());
    qInfo("__addfiles___%s", qPrintable(shown.join(QLatin1Char(','))));
    QVComputerItemList items;
    for (const QUrl &url : urls)
        items.append(QVFileWrapper::initWithURL(url));
    // An empty choice starts no transfer.
    if (!items.isEmpty())
        encodeSelectedComputerFiles(items, m_protectTabVC->currentProtectFileWrapper());
}

void QVMainViewController::saveFileTo(QObject *)
{
    auto *panel = new QFileDialog(window());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    // The typed name names a folder to make; an existing one is used as it is.
    panel->setOption(QFileDialog::DontConfirmOverwrite);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user type a name that does not exist yet, which the folder to be made needs.
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setDirectory(QDir::homePath());
    panel->setWindowTitle(QVTool::localized("String_83"));
    panel->setLabelText(QFileDialog::FileName, QVTool::localized("String_160"));
    panel->setLabelText(QFileDialog::Accept, QVTool::localized("String_84"));
    connect(panel, &QFileDialog::fileSelected, this,
            guarded(this, [this](const QString &path) { saveSelectedFilesToPath(path); }));
    panel->open();
}

void QVMainViewController::saveSelectedFilesToPath(const QString &path)
{
    qInfo("__savepath___%s", qPrintable(path));
    // Checks only the last part of the path. For "/home/u/out" that is "out"; the parent "/home/u"
    // was picked in the panel and is looked up below.
    if (!QVTool::checkFileName(QFileInfo(path).fileName())) {
        presentReminder(QVTool::localized("String_85"), QVReminderView::Notice);
        return;
    }
    setIndicatorColor(kDarkGrey);
    showActivityIndicatorOnView(this);
    const QString folder = QFileInfo(path).path();
    qInfo("__findPath__%s", qPrintable(folder));
    // The selection is fixed here, so a click made while the folder is being created does not
    // change what is saved.
    const QVProtectFileWrapperList selected = m_protectTabVC->selectedFiles();
    const auto decode = guarded(this, [this, path, folder, selected](bool madeNow) {
        stopActivityIndicator();
        // The computer area's node of the chosen folder, so the new folder
        // joins its shown children.
        QVFileWrapperPtr parent;
        const QVFileWrapperList roots =
            m_computerFileVC ? m_computerFileVC->treeTableRootFileArr() : QVFileWrapperList();
        for (const QVFileWrapperPtr &root : roots) {
            if (!root || !folder.contains(root->filePath()))
                continue;
            QVFileWrapperList found;
            QVTransferRunner::findWrapperFromWrapper(root, folder, found);
            // Only an unambiguous hit counts. With no node for the folder, parent stays null and
            // the tree is left alone.
            if (found.size() == 1)
                parent = found.first();
        }
        QVFileWrapperPtr destination;
        // Only a folder created by this save can be new to the tree. One that already existed
        // skips this block and gets a plain node below.
        if (madeNow && parent) {
            // The folder may already be listed by the time this runs. Its node is reused then, so
            // it does not appear twice.
            for (const QVFileWrapperPtr &child : parent->allSubFileArray())
                if (child->filePath() == path) {
                    destination = child;
                    break;
                }
            if (!destination) {
                destination = QVFileWrapper::initWithURL(QUrl::fromLocalFile(path));
                m_manager->computerTree().insertChild(parent, destination);
            }
        }
        // Reached when the folder existed before or its parent is not in the computer area's tree.
        // The transfer still has a target, but the tree gets no new child.
        if (!destination)
            destination = QVFileWrapper::initWithURL(QUrl::fromLocalFile(path));
        QVProtectItemList items;
        for (const QVProtectFileWrapperPtr &file : selected)
            items.append(file);
        decodeSelectedProtectWrapper(items, destination);
    });
    dispatchGlobal([decode, path] {
        // Must be asked before mkpath, after which the folder would exist in either case. mkpath
        // also creates missing parents.
        const bool madeNow = !QFileInfo::exists(path);
        // A failure here is not reported: the decode reports its own.
        if (madeNow)
            QDir().mkpath(path);
        dispatchMain([decode, madeNow] { decode(madeNow); });
    });
}

// ---- delete, rename, select all ----

void QVMainViewController::deleteSelectedFiles(QObject *)
{
    if (m_protectTabVC->selectedFiles().isEmpty())
        return;
    auto *question = new QVTwoBtnReminderView;
    question->setTitleString(QVTool::localized("String_94"));
    question->setCancelBlock([] {});
    question->setSureBlock(guarded(this, [this] {
        showActivityIndicatorOnView(this);
        // Read again on confirmation, not when the question opened, so what is deleted is the
        // selection at the moment of the answer.
        const QVProtectFileWrapperList files = m_protectTabVC->selectedFiles();
        const auto finish = guarded(this, [this](bool ok) {
            stopActivityIndicator();
            presentReminder(QVTool::localized(ok ? "String_92" : "String_93"),
                            ok ? QVReminderView::Success : QVReminderView::Failure);
            // Reloads after a failure too, since some of the files may already be gone.
            m_protectTabVC->reloadData();
        });
        QVDiskFileManager *manager = m_manager;
        dispatchGlobal([finish, manager, files] {
            manager->removeProtectedFiles(files, [finish](const QVDiskResultObjct &result) {
                const bool ok = result.isSuccess();
                dispatchMain([finish, ok] { finish(ok); });
            });
        });
    }));
    presentViewController(question, new QVPresentAnimator);
}

void QVMainViewController::renameAction(QObject *)
{
    // Renaming works on exactly one item; with none or several the command does nothing.
    if (m_protectTabVC->selectedFiles().size() != 1)
        return;
    auto *input = new QVSingleInputAlertView;
    input->setPleaseHolderString(QVTool::localized("String_95"));
    input->setSureBlock(guarded(this, [this](const QString &name) {
        const QVProtectFileWrapperList selected = m_protectTabVC->selectedFiles();
        // The selection may have changed while the input was open, so it is checked again before
        // first is used.
        if (selected.isEmpty())
            return;
        const QVProtectFileWrapperPtr node = selected.first();
        setIndicatorColor(kDarkGrey);
        showActivityIndicatorOnView(this);
        const auto finish = guarded(this, [this](const QString &message) {
            stopActivityIndicator();
            // A null string means success. The test is isNull and not isEmpty, so an empty but
            // non-null message still counts as a failure.
            if (!message.isNull()) {
                presentReminder(message, QVReminderView::Failure);
                return;
            }
            // Sorting and reloading wait until the reminder is closed. The renamed item keeps its
            // old position until then, and moves to its place under the current sort type
            // afterwards.
            presentReminder(QVTool::localized("String_96"), QVReminderView::Success, guarded(this, [this] {
                QVProtectTabViewController *tab = m_protectTabVC;
                if (const QVProtectFileWrapperPtr shown = tab->currentProtectFileWrapper())
                    m_manager->vaultTree().sortChildren(shown, tab->sortType());
                tab->reloadData();
            }));
        });
        QVDiskFileManager *manager = m_manager;
        dispatchGlobal([finish, manager, node, name] {
            const QString message = manager->renameProtectWrapper(node, name);
            dispatchMain([finish, message] { finish(message); });
        });
    }));
    presentViewController(input, new QVPresentAnimator);
}

void QVMainViewController::selectedAllFiles(QObject *)
{
    m_protectTabVC->selectedAllFile();
}

// The view modes and the folder detail panel are the vault area's.
void QVMainViewController::showProtectFileWithDetailList(QObject *sender)
{
    m_protectTabVC->showProtectFileWithDetailList(sender);
}

void QVMainViewController::showProtectFileWithList(QObject *sender)
{
    m_protectTabVC->showProtectFileWithList(sender);
}

void QVMainViewController::showProtectFileWithThumb(QObject *sender)
{
    m_protectTabVC->showProtectFileWithThumb(sender);
}

void QVMainViewController::showProtectFileDetailInfo(QObject *sender)
{
    m_protectTabVC->showProtectFileDetailInfo(sender);
}
