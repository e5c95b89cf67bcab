#pragma once
// The backup-settings dialog: where backups go, whether each backup deletes
// the oldest beyond a maximum, and that maximum. It reads the vault's
// current settings and hands the edited values to sureBlock; it stores
// nothing itself.
#include "QVBaseViewController.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVChoseLanguageView;
class QVCornerCustomView;
class QVHoverButton;
class QVHoverImgBtn;
namespace Ui { class QVLocationSettingView; }

class QVLocationSettingView : public QVBaseViewController
{
    Q_OBJECT

public:
    // (location 0 Documents / 1 Application Support, automatic deletion,
    //  maximum number of backups, install location)
    using SureBlock = std::function<void(qint64, bool, qint64, qint64)>;
    using CancelBlock = std::function<void()>;

    explicit QVLocationSettingView(QWidget *parent = nullptr);
    ~QVLocationSettingView() override;

    qint64 selectedLocationType() const { return m_selectedLocationType; }
    void setSelectedLocationType(qint64 type) { m_selectedLocationType = type; }
    qint64 fixLocationType() const { return m_fixLocationType; }
    void setFixLocationType(qint64 type) { m_fixLocationType = type; }
    bool isAutoBackup() const { return m_isAutoBackup; }
    void setIsAutoBackup(bool on) { m_isAutoBackup = on; }
    qint64 maxBackUpNumber() const { return m_maxBackUpNumber; }
    void setMaxBackUpNumber(qint64 number) { m_maxBackUpNumber = number; }
    void setSureBlock(SureBlock block) { m_sureBlock = std::move(block); }
    void setCancelBlock(CancelBlock block) { m_cancelBlock = std::move(block); }

    // True once the current settings are shown and the dialog takes input.
    bool isLoaded() const { return m_loaded; }

    void startOrCloseAutoSaveNum(QPushButton *sender);
    void turnUpAutoSaveNumb();
    void turnDownAutoSaveNumb();
    void sureAction();
    void cancelAction();
    void closeAction();

    // The backup folder for a location, as the tip shows it.
    static QString backupFolderForLocation(qint64 location);

    QWidget *deskView() const;
    QVCornerCustomView *deskBarView() const;
    QLabel *titleLab() const;
    QLabel *tipLab() const;
    QVChoseLanguageView *backUpLocationView() const;
    QVChoseLanguageView *installLocationView() const;
    QLabel *autoSaveNumTitleLab() const;
    QPushButton *autoSaveNumStartOrCloseBtn() const;
    QWidget *autoSaveNumDeskView() const;
    QWidget *autoSaveNumGrayView() const;
    QLabel *autoSaveNumNumberLab() const;
    QVHoverImgBtn *turnUpBtn() const;
    QVHoverImgBtn *turnDownBtn() const;
    QVHoverButton *sureBtn() const;
    QVHoverButton *cancelBtn() const;
    QVHoverButton *closeBtn() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void loadCurrentSettings();
    void showLoadedSettings(const QVariantList &locationItems);
    void addUnitLabel();
    void showMaximum();

    qint64 m_selectedLocationType = 0;
    qint64 m_fixLocationType = 0;
    bool m_isAutoBackup = false;
    qint64 m_maxBackUpNumber = 0;
    SureBlock m_sureBlock;
    CancelBlock m_cancelBlock;
    bool m_loaded = false;
    std::unique_ptr<Ui::QVLocationSettingView> m_ui;
};
