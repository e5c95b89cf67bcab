/*
 * Edits the backup settings in member fields and passes them on when the user confirms.
 * viewDidLoad() wires the controls and starts a spinner, loadCurrentSettings() reads the values on
 * a worker, and showLoadedSettings() puts them on screen on the main thread and sets m_loaded.
 * From then on the controls change m_selectedLocationType, m_isAutoBackup and m_maxBackUpNumber.
 * Confirming dismisses the dialog first and then calls the sure block; cancel and close share one
 * path to the cancel block.
 */
#include "QVLocationSettingView.h"

#include "QVChoseLanguageView.h"
#include "QVCornerCustomView.h"
#include "QVDialogLook.h"
#include "QVDiskFileManager.h"
#include "QVDispatch.h"
#include "QVHoverButton.h"
#include "QVHoverImgBtn.h"
#include "QVNamedImage.h"
#include "QVTool.h"
#include "ui_QVLocationSettingView.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPointer>

namespace {

// The selector uses the widget's own object name, so the colour does not spread to its children,
// and the widget needs its name before this call. WA_StyledBackground makes a plain widget paint a
// style-sheet background. color.name() yields #rrggbb, so an alpha value would be lost.
void whiteLayer(QWidget *w, const QColor &color)
{
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setStyleSheet(QStringLiteral("#%1 { background-color: %2; }").arg(w->objectName(), color.name()));
}

} // namespace

QVLocationSettingView::QVLocationSettingView(QWidget *parent) : QVBaseViewController(parent) {}

// The header sees only a forward declaration of the form class; destroying m_ui needs its full
// definition, which is included here.
QVLocationSettingView::~QVLocationSettingView() = default;

QString QVLocationSettingView::backupFolderForLocation(qint64 location)
{
    // Any value other than 0 counts as Application Support. Both arguments go in through one arg()
    // call, which replaces them in a single pass, so a %1 or %2 inside the base path is not taken
    // for a marker.
    const QString base = location == 0 ? QVDiskFileManager::documentsFolderPath()
                                       : QVDiskFileManager::applicationSupportFolderPath();
    return QStringLiteral("%1/%2/Backup").arg(base, QStringLiteral("Quorvel"));
}

void QVLocationSettingView::loadView()
{
    m_ui = std::make_unique<Ui::QVLocationSettingView>();
    m_ui->setupUi(this);
}

void QVLocationSettingView::viewDidLoad()
{
    m_ui->titleLab->setText(QVTool::localized("String_154"));
    m_ui->autoSaveNumTitleLab->setText(QVTool::localized("String_155"));

    QVDialogLook::applyPanelLook(m_ui->deskView);
    QVDialogLook::applyTitleBarLook(m_ui->deskBarView);
    whiteLayer(m_ui->autoSaveNumDeskView, Qt::white);
    whiteLayer(m_ui->autoSaveNumGrayView, QColor(245, 246, 248));

    QPointer<QVLocationSettingView> weak(this);
    m_ui->backUpLocationView->setBtnColor(Qt::white);
    m_ui->backUpLocationView->setType(2);
    m_ui->backUpLocationView->setKeyString(QVTool::localized("String_134"));
    m_ui->backUpLocationView->setCornerRadius(0);
    m_ui->backUpLocationView->setSelectedBlock([weak](const QVariant &item) {
        if (!weak)
            return;
        // The choice arrives as its displayed text, so it is matched against the strings
        // loadCurrentSettings() puts in the list. Text that matches neither leaves the location
        // and the tip alone.
        const QString text = item.toString();
        if (text == QVTool::localized("String_135")) {
            weak->m_selectedLocationType = 0;
            weak->m_ui->tipLab->setToolTip(backupFolderForLocation(0));
        } else if (text == QVTool::localized("String_136")) {
            weak->m_selectedLocationType = 1;
            weak->m_ui->tipLab->setToolTip(backupFolderForLocation(1));
        }
    });
    m_ui->installLocationView->setBtnColor(Qt::white);
    m_ui->installLocationView->setType(2);
    m_ui->installLocationView->setKeyString(QVTool::localized("String_137"));
    m_ui->installLocationView->setCornerRadius(0);
    m_ui->installLocationView->setSelectedBlock([weak](const QVariant &item) {
        if (weak && item.toString() == QVTool::localized("String_55"))
            weak->m_fixLocationType = 0;
    });

    QVDialogLook::applySureButtonLook(m_ui->sureBtn);
    m_ui->sureBtn->setTitle(QVTool::localized("String_1"));
    m_ui->sureBtn->setTarget(this);
    m_ui->sureBtn->setAction([this](QVHoverButton *) { sureAction(); });
    QVDialogLook::applyCancelButtonLook(m_ui->cancelBtn);
    m_ui->cancelBtn->setTitle(QVTool::localized("String_44"));
    m_ui->cancelBtn->setTarget(this);
    m_ui->cancelBtn->setAction([this](QVHoverButton *) { cancelAction(); });
    QVDialogLook::applyCloseButtonLook(m_ui->closeBtn);
    m_ui->closeBtn->setTarget(this);
    m_ui->closeBtn->setAction([this](QVHoverButton *) { closeAction(); });

    m_ui->turnUpBtn->setNormalImg(QVNamedImage::icon("main42"));
    m_ui->turnUpBtn->setHoverImg(QVNamedImage::icon("main55"));
    m_ui->turnUpBtn->setBtnTaget(this);
    m_ui->turnUpBtn->setBtnAction([this](QVHoverImgBtn *) { turnUpAutoSaveNumb(); });
    m_ui->turnDownBtn->setNormalImg(QVNamedImage::icon("main43"));
    m_ui->turnDownBtn->setHoverImg(QVNamedImage::icon("main56"));
    m_ui->turnDownBtn->setBtnTaget(this);
    m_ui->turnDownBtn->setBtnAction([this](QVHoverImgBtn *) { turnDownAutoSaveNumb(); });

    // A checkable button flips its state before it emits clicked, so startOrCloseAutoSaveNum()
    // already reads the new state.
    m_ui->autoSaveNumStartOrCloseBtn->setCheckable(true);
    m_ui->autoSaveNumStartOrCloseBtn->setFlat(true);
    m_ui->autoSaveNumStartOrCloseBtn->setIconSize(QSize(16, 16));
    connect(m_ui->autoSaveNumStartOrCloseBtn, &QPushButton::clicked, this,
            [this] { startOrCloseAutoSaveNum(m_ui->autoSaveNumStartOrCloseBtn); });

    setIndicatorColor(Qt::darkGray);
    showActivityIndicatorOnView(this);
    loadCurrentSettings();
}

void QVLocationSettingView::loadCurrentSettings()
{
    // The getters touch the drive: read them on a worker, show them here.
    QPointer<QVLocationSettingView> weak(this);
    // The worker merely carries the pointer; testing and using it is left to the main thread,
    // where the dialog lives. The values travel by copy, so the worker never touches the fields.
    dispatchGlobal([weak] {
        QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
        const qint64 location = manager.acquireCurrentLocationSetting();
        const bool autoBackup = manager.isTurnOnAutoBackUp();
        const qint64 maximum = manager.maxBackupFileNumber();
        const QString documents = QVTool::localized("String_135");
        const QString appData = QVTool::localized("String_136");
        // The current location leads the list: 0 gives documents then appData, another value the
        // reverse.
        const QVariantList items = location == 0 ? QVariantList{documents, appData} : QVariantList{appData, documents};
        dispatchMain([weak, location, autoBackup, maximum, items] {
            if (!weak)
                return;
            weak->m_selectedLocationType = location;
            weak->m_isAutoBackup = autoBackup;
            weak->m_maxBackUpNumber = maximum;
            weak->showLoadedSettings(items);
        });
    });
}

void QVLocationSettingView::showLoadedSettings(const QVariantList &locationItems)
{
    // The fields must be filled before this call, since the tip, the check state and the number
    // are taken from them.
    m_ui->tipLab->setToolTip(backupFolderForLocation(m_selectedLocationType == 0 ? 0 : 1));
    stopActivityIndicator();
    m_ui->backUpLocationView->setAllLanguage(locationItems, 0);
    m_ui->installLocationView->setAllLanguage({QVTool::localized("String_55")}, 0);
    m_ui->autoSaveNumStartOrCloseBtn->setChecked(m_isAutoBackup);
    m_ui->autoSaveNumStartOrCloseBtn->setIcon(QVNamedImage::icon(m_isAutoBackup ? "main41" : "main40"));
    showMaximum();
    addUnitLabel();
    // Set last, so isLoaded() turns true when the controls already show the values.
    m_loaded = true;
}

// Makes room for the unit to the right of the number box by shifting four widgets left. The shift
// is relative to their present place, so this has to run once per dialog: a second run would shift
// them again and add another label.
void QVLocationSettingView::addUnitLabel()
{
    const QString unit = QVTool::localized("String_173");
    QFont font = this->font();
    font.setPixelSize(12);
    const int w = QFontMetrics(font).boundingRect(QRect(0, 0, 1000, 17), Qt::TextSingleLine, unit).width();
    // A unit 20 pixels wide gives g = 28. A grey box at x 100, 60 wide, moves to x 72 and its
    // right() is 131, so the label starts at 132 and, being 28 wide, ends where the box ended
    // before.
    const int g = w + 8;
    for (QWidget *moved : std::initializer_list<QWidget *>{m_ui->autoSaveNumGrayView, m_ui->turnUpBtn,
                                                           m_ui->turnDownBtn, m_ui->autoSaveNumNumberLab})
        moved->move(moved->x() - g, moved->y());

    QLabel *number = m_ui->autoSaveNumNumberLab;
    auto *unitLab = new QLabel(unit, m_ui->autoSaveNumGrayView->parentWidget());
    unitLab->setObjectName(QStringLiteral("autoSaveNumUnitLab"));
    unitLab->setGeometry(m_ui->autoSaveNumGrayView->geometry().right() + 1, number->y(), g, number->height());
    unitLab->setFont(number->font());
    unitLab->setStyleSheet(number->styleSheet());
    unitLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    unitLab->setAutoFillBackground(false);
    unitLab->show();
}

void QVLocationSettingView::showMaximum()
{
    m_ui->autoSaveNumNumberLab->setText(QString::number(m_maxBackUpNumber));
}

void QVLocationSettingView::startOrCloseAutoSaveNum(QPushButton *sender)
{
    m_isAutoBackup = sender->isChecked();
    sender->setIcon(QVNamedImage::icon(m_isAutoBackup ? "main41" : "main40"));
}

void QVLocationSettingView::turnUpAutoSaveNumb()
{
    ++m_maxBackUpNumber;
    showMaximum();
}

void QVLocationSettingView::turnDownAutoSaveNumb()
{
    // The floor is 3: from 4 the number goes to 3, and from 3 it drops to 2 and is put back to 3.
    --m_maxBackUpNumber;
    if (m_maxBackUpNumber <= 2)
        m_maxBackUpNumber = 3;
    showMaximum();
}

void QVLocationSettingView::sureAction()
{
    // If dismissSelf() returns false, the values are not handed over. Otherwise the block is
    // called after the dismissal with this object's fields, so the dialog must still exist at that
    // point.
    if (!dismissSelf())
        return;
    if (m_sureBlock)
        m_sureBlock(m_selectedLocationType, m_isAutoBackup, m_maxBackUpNumber, m_fixLocationType);
}

void QVLocationSettingView::cancelAction()
{
    if (!dismissSelf())
        return;
    if (m_cancelBlock)
        m_cancelBlock();
}

void QVLocationSettingView::closeAction()
{
    cancelAction();
}

// Null until loadView() has built the form, as for the accessors that follow.
QWidget *QVLocationSettingView::deskView() const { return m_ui ? m_ui->deskView : nullptr; }
QVCornerCustomView *QVLocationSettingView::deskBarView() const { return m_ui ? m_ui->deskBarView : nullptr; }
QLabel *QVLocationSettingView::titleLab() const { return m_ui ? m_ui->titleLab : nullptr; }
QLabel *QVLocationSettingView::tipLab() const { return m_ui ? m_ui->tipLab : nullptr; }
QVChoseLanguageView *QVLocationSettingView::backUpLocationView() const { return m_ui ? m_ui->backUpLocationView : nullptr; }
QVChoseLanguageView *QVLocationSettingView::installLocationView() const { return m_ui ? m_ui->installLocationView : nullptr; }
QLabel *QVLocationSettingView::autoSaveNumTitleLab() const { return m_ui ? m_ui->autoSaveNumTitleLab : nullptr; }
QPushButton *QVLocationSettingView::autoSaveNumStartOrCloseBtn() const { return m_ui ? m_ui->autoSaveNumStartOrCloseBtn : nullptr; }
QWidget *QVLocationSettingView::autoSaveNumDeskView() const { return m_ui ? m_ui->autoSaveNumDeskView : nullptr; }
QWidget *QVLocationSettingView::autoSaveNumGrayView() const { return m_ui ? m_ui->autoSaveNumGrayView : nullptr; }
QLabel *QVLocationSettingView::autoSaveNumNumberLab() const { return m_ui ? m_ui->autoSaveNumNumberLab : nullptr; }
QVHoverImgBtn *QVLocationSettingView::turnUpBtn() const { return m_ui ? m_ui->turnUpBtn : nullptr; }
QVHoverImgBtn *QVLocationSettingView::turnDownBtn() const { return m_ui ? m_ui->turnDownBtn : nullptr; }
QVHoverButton *QVLocationSettingView::sureBtn() const { return m_ui ? m_ui->sureBtn : nullptr; }
QVHoverButton *QVLocationSettingView::cancelBtn() const { return m_ui ? m_ui->cancelBtn : nullptr; }
QVHoverButton *QVLocationSettingView::closeBtn() const { return m_ui ? m_ui->closeBtn : nullptr; }
