#pragma once
// The folder detail panel: a vault folder's name and path at once, the
// number of files below it and their total size once a worker has counted
// them. Closing it before the count arrives is harmless: the count is then
// dropped.
#include "QVProtectFileWrapper.h"
#include "QVViewController.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QVCornerCustomView;
class QVDiskFileManager;
class QVHoverButton;
namespace Ui { class QVFolderDetailInfoView; }

class QVFolderDetailInfoView : public QVViewController
{
    Q_OBJECT

public:
    // Counts with the shared manager, or with the given one (tests).
    explicit QVFolderDetailInfoView(const QVProtectFileWrapperPtr &folderWrapper, QVDiskFileManager *manager = nullptr,
                                    QWidget *parent = nullptr);
    ~QVFolderDetailInfoView() override;

    QVProtectFileWrapperPtr myWrapper() const { return m_myWrapper; }

    // Asks the presenter to take the panel away.
    void closeAction();

    QWidget *deskView() const;
    QVCornerCustomView *deskBarView() const;
    QLabel *titleF() const;
    QLabel *FolderNameF() const;
    QLabel *FolderNumberF() const;
    QLabel *FolderSizeF() const;
    QPlainTextEdit *FolderPathF() const;
    QVHoverButton *sureBtn() const;

    // The texts of the count and size lines.
    static QString numberText(quint32 number);
    static QString sizeText(quint64 size);
    static QString pathText(const QVProtectFileWrapper &folder);

signals:
    // The count and size lines were filled.
    void countShown();

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    QVProtectFileWrapperPtr m_myWrapper;
    QVDiskFileManager *m_manager;
    std::unique_ptr<Ui::QVFolderDetailInfoView> m_ui;
};
