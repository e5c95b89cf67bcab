#include "QVProtocalDetailView.h"

#include "AppDelegate.h"
#include "QVAgreeProtocalController.h"
#include "QVCornerCustomView.h"
#include "QVDialogLook.h"
#include "QVHoverButton.h"
#include "QVScreenLook.h"
#include "QVTool.h"
#include "ui_protocalWindow.h"

#include <QGraphicsDropShadowEffect>
#include <QHideEvent>

using namespace QVScreenLook;

QVProtocalDetailView::QVProtocalDetailView(QWidget *parent) : QVViewController(parent) {}

// Defined here, where Ui::protocalWindow is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
QVProtocalDetailView::~QVProtocalDetailView() = default;

void QVProtocalDetailView::loadView()
{
    m_ui = std::make_unique<Ui::protocalWindow>();
    m_ui->setupUi(this);
}

void QVProtocalDetailView::viewDidLoad()
{
    m_ui->barTitleLab->setText(QVTool::localized("String_126"));
    m_ui->titleLab->setText(QVTool::localized("String_161"));
    QWidget *desk = m_ui->deskView;
    desk->setAttribute(Qt::WA_StyledBackground, true);
    desk->setStyleSheet(QStringLiteral("#deskView { background-color: rgb(245, 246, 248); border-radius: 6px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(desk);
    shadow->setOffset(2, 3);
    shadow->setBlurRadius(8);
    shadow->setColor(QColor(139, 139, 139, qRound(0.3 * 255)));
    desk->setGraphicsEffect(shadow);
    m_ui->deskBarView->setCornerValue(12, Qt::black, 5);
    QVDialogLook::applyCloseButtonLook(m_ui->closeBtn);
    m_ui->closeBtn->setIsEnable(true);
    m_ui->closeBtn->setTarget(this);
    m_ui->closeBtn->setAction([this](QVHoverButton *) { closeAction(); });
    QVAgreeProtocalController::layOutAgreementText(m_ui->textView);
    // The text stands on the panel's own white, with no frame around it:
    // a margin keeps it off the edge.
    m_ui->textView->document()->setDocumentMargin(12);
}

void QVProtocalDetailView::closeAction()
{
    // close() hides the view, so hideEvent can enter this method again before releaseWindow is
    // reached. Whatever is added here has to bear running twice.
    window()->close();
    if (AppDelegate *delegate = AppDelegate::sharedDelegate())
        delegate->releaseWindow(window());
}

void QVProtocalDetailView::hideEvent(QHideEvent *event)
{
    // A spontaneous hide comes from the window system, as when the window is minimised, and must
    // not close it.
    QVViewController::hideEvent(event);
    // The frame's close button closes it as the close control does.
    if (!event->spontaneous())
        closeAction();
}

QWidget *QVProtocalDetailView::deskView() const { return m_ui->deskView; }
QVCornerCustomView *QVProtocalDetailView::deskBarView() const { return m_ui->deskBarView; }
QLabel *QVProtocalDetailView::barTitleLab() const { return m_ui->barTitleLab; }
QLabel *QVProtocalDetailView::titleLab() const { return m_ui->titleLab; }
QTextEdit *QVProtocalDetailView::textView() const { return m_ui->textView; }
