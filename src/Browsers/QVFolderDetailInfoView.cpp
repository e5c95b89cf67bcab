#include "QVFolderDetailInfoView.h"

#include "QVDialogLook.h"
#include "QVDiskFileManager.h"
#include "QVDispatch.h"
#include "QVTool.h"
#include "ui_QVFolderDetailInfoView.h"

#include <QPointer>

// A null manager falls back to the shared one. A null folder is accepted too, and viewDidLoad()
// then leaves the detail fields unfilled.
QVFolderDetailInfoView::QVFolderDetailInfoView(const QVProtectFileWrapperPtr &folderWrapper, QVDiskFileManager *manager,
                                               QWidget *parent)
    : QVViewController(parent), m_myWrapper(folderWrapper),
      m_manager(manager ? manager : &QVDiskFileManager::shareDiskFileManager())
{
}

QVFolderDetailInfoView::~QVFolderDetailInfoView() = default;

QString QVFolderDetailInfoView::numberText(quint32 number)
{
    return QVTool::localized("String_131") + QString::number(number);
}

QString QVFolderDetailInfoView::sizeText(quint64 size)
{
    return QVTool::localized("String_132") + QVTool::formattedFileSize(size);
}

QString QVFolderDetailInfoView::pathText(const QVProtectFileWrapper &folder)
{
    return QVTool::localized("String_130") + folder.filePath();
}

void QVFolderDetailInfoView::loadView()
{
    m_ui = std::make_unique<Ui::QVFolderDetailInfoView>();
    m_ui->setupUi(this);
}

void QVFolderDetailInfoView::viewDidLoad()
{
    m_ui->titleF->setText(QVTool::localized("String_128"));
    QVDialogLook::applyPanelLook(m_ui->deskView);
    QVDialogLook::applyTitleBarLook(m_ui->deskBarView);
    QVDialogLook::applySureButtonLook(m_ui->sureBtn);
    m_ui->sureBtn->setTitle(QVTool::localized("String_1"));
    m_ui->sureBtn->setTarget(this);
    m_ui->sureBtn->setAction([this](QVHoverButton *) { closeAction(); });

    if (!m_myWrapper)
        return;
    m_ui->FolderNameF->setText(QVTool::localized("String_129") + m_myWrapper->fileName());
    m_ui->FolderPathF->setPlainText(pathText(*m_myWrapper));

    // The walk reads the tree under its lock on a worker; the answer is
    // written only while the panel still exists.
    QPointer<QVFolderDetailInfoView> panel(this);
    QVDiskFileManager *manager = m_manager;
    const QVProtectFileWrapperPtr folder = m_myWrapper;
    dispatchGlobal([panel, manager, folder] {
        const QVDiskFileManager::QVSizeAndFileNum totals = manager->protectWrapperSizeAndFileNum(folder);
        dispatchMain([panel, totals] {
            if (!panel)
                return;
            panel->m_ui->FolderNumberF->setText(numberText(totals.number));
            panel->m_ui->FolderSizeF->setText(sizeText(totals.size));
            emit panel->countShown();
        });
    });
}

void QVFolderDetailInfoView::closeAction()
{
    dismissSelf();
}

// The view accessors return null until loadView() has created the widgets.
QWidget *QVFolderDetailInfoView::deskView() const { return m_ui ? m_ui->deskView : nullptr; }
QVCornerCustomView *QVFolderDetailInfoView::deskBarView() const { return m_ui ? m_ui->deskBarView : nullptr; }
QLabel *QVFolderDetailInfoView::titleF() const { return m_ui ? m_ui->titleF : nullptr; }
QLabel *QVFolderDetailInfoView::FolderNameF() const { return m_ui ? m_ui->FolderNameF : nullptr; }
QLabel *QVFolderDetailInfoView::FolderNumberF() const { return m_ui ? m_ui->FolderNumberF : nullptr; }
QLabel *QVFolderDetailInfoView::FolderSizeF() const { return m_ui ? m_ui->FolderSizeF : nullptr; }
QPlainTextEdit *QVFolderDetailInfoView::FolderPathF() const { return m_ui ? m_ui->FolderPathF : nullptr; }
QVHoverButton *QVFolderDetailInfoView::sureBtn() const { return m_ui ? m_ui->sureBtn : nullptr; }
