/*
 * Builds the panel from its form, centres a message, then hides message and icon behind a spinner
 * for kWaitSeconds. viewDidLoad() measures while the label still has its form geometry, so the
 * measuring must come before the move. The delayed block clears m_waiting and reveals both
 * widgets. The button runs sureAction(), which goes on to closeAction() and closes the whole
 * window.
 */
#include "QVCheckVersionView.h"

#include "QVCornerCustomView.h"
#include "QVDialogLook.h"
#include "QVDispatch.h"
#include "QVHoverButton.h"
#include "QVTool.h"
#include "ui_checkVersion.h"

#include <QFontMetrics>

QVCheckVersionView::QVCheckVersionView(QWidget *parent) : QVBaseViewController(parent) {}

// Defined here, where Ui::checkVersion is a complete type: the header only forward-declares it,
// and unique_ptr needs the full type to delete it.
QVCheckVersionView::~QVCheckVersionView() = default;

void QVCheckVersionView::loadView()
{
    m_ui = std::make_unique<Ui::checkVersion>();
    m_ui->setupUi(this);
}

void QVCheckVersionView::viewDidLoad()
{
    m_ui->reminderImgView->setPixmap(QVDialogLook::namedImage(QStringLiteral("main37"), 64));
    m_ui->deskView->setAttribute(Qt::WA_StyledBackground, true);
    m_ui->deskView->setStyleSheet(QStringLiteral("#deskView { background-color: rgb(245, 246, 248); }"));
    m_ui->deskBarView->setCornerValue(0, Qt::black, 0);

    QVDialogLook::applySureButtonLook(m_ui->sureBtn);
    m_ui->sureBtn->setTitle(QVTool::localized("String_1"));
    m_ui->sureBtn->setTarget(this);
    m_ui->sureBtn->setAction([this](QVHoverButton *) { sureAction(); });

    // Centre the message in its 180 x 66 box and move the icon along with it.
    QLabel *label = m_ui->titleLabView;
    const QString message = QVTool::localized("String_145");
    label->setText(message);
    // Polishing applies the style sheet's font first. Without it fontMetrics() could measure with
    // another font and the centring would be off.
    label->ensurePolished();
    const QRect natural = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), label->height()),
                                                            Qt::TextWordWrap | Qt::AlignLeft, message);
    // A message measuring 120 x 34 gives dx = 30 and dy = 16. The icon takes dx alone, so its
    // height on the panel stays the same.
    const int dx = (180 - natural.width()) / 2;
    const int dy = (66 - natural.height()) / 2;
    label->setGeometry(label->x() + dx, label->y() + dy, natural.width(), natural.height());
    m_ui->reminderImgView->move(m_ui->reminderImgView->x() + dx, m_ui->reminderImgView->y());

    label->hide();
    m_ui->reminderImgView->hide();
    setIndicatorColor(Qt::darkGray);
    showActivityIndicatorOnView(this);
    m_waiting = true;
    // Tied to the panel: a panel closed during the wait is gone, and so is its step.
    dispatchAfter(this, kWaitSeconds, QVQueue::Main, [this] {
        m_waiting = false;
        m_ui->titleLabView->show();
        m_ui->reminderImgView->show();
        stopActivityIndicator();
    });
}

void QVCheckVersionView::sureAction()
{
    closeAction();
}

void QVCheckVersionView::closeAction()
{
    window()->close();
}

// m_ui is empty until loadView() has run, so these accessors return null before then.
QWidget *QVCheckVersionView::deskView() const { return m_ui ? m_ui->deskView : nullptr; }
QVCornerCustomView *QVCheckVersionView::deskBarView() const { return m_ui ? m_ui->deskBarView : nullptr; }
QVHoverButton *QVCheckVersionView::sureBtn() const { return m_ui ? m_ui->sureBtn : nullptr; }
QLabel *QVCheckVersionView::reminderImgView() const { return m_ui ? m_ui->reminderImgView : nullptr; }
QLabel *QVCheckVersionView::titleLabView() const { return m_ui ? m_ui->titleLabView : nullptr; }
