#include "QVAboutUsView.h"

#include "AppDelegate.h"
#include "HoverExtend.h"
#include "QVDialogLook.h"
#include "QVHoverButton.h"
#include "QVTool.h"
#include "QVWindowController.h"
#include "ui_aboutUs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFont>

namespace {

QVAboutUsView::UrlOpener &urlOpener()
{
    // Made on first use and returned by reference, so the setter can assign to it.
    static QVAboutUsView::UrlOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// The agreement-text window of the application delegate, made on first use.
void openProtocalWindow()
{
    // Does nothing when there is no delegate or its window cannot be made.
    if (AppDelegate *delegate = AppDelegate::sharedDelegate())
        if (QVWindowController *window = delegate->protocalWindow())
            window->makeKeyAndOrderFront();
}

QVAboutUsView::ProtocalOpener &protocalOpener()
{
    static QVAboutUsView::ProtocalOpener opener = openProtocalWindow;
    return opener;
}

// A link drawn as grey underlined small text, centred.
void styleLink(QPushButton *button, const QString &title)
{
    button->setText(title);
    button->setFlat(true);
    // The small system size: two points below the normal one.
    QFont font = button->font();
    // The size does not drop below 8 points: 13 becomes 11, while 9 gives 8 instead of 7. A font
    // set in pixels reports -1 and also ends at 8.
    font.setPointSizeF(qMax(8.0, font.pointSizeF() - 2));
    font.setUnderline(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: rgb(153, 153, 153); border: none; background: transparent; "
                                         "text-align: center; }"));
    registeMouseHoverAction(button);
}

} // namespace

QVAboutUsView::QVAboutUsView(QWidget *parent) : QVViewController(parent) {}

QVAboutUsView::~QVAboutUsView() = default;

QUrl QVAboutUsView::companyWebsite()
{
    return QUrl(QStringLiteral("https://quorvault.example/"));
}

void QVAboutUsView::setUrlOpener(UrlOpener opener)
{
    // An empty function restores the default, so the stored opener can be called without a check;
    // calling an empty std::function would throw.
    urlOpener() = opener ? std::move(opener) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

void QVAboutUsView::setProtocalOpener(ProtocalOpener opener)
{
    protocalOpener() = opener ? std::move(opener) : openProtocalWindow;
}

QString QVAboutUsView::versionText(const QString &shortVersion)
{
    // "2.1" becomes "v2.1"; without a version the label shows no lone "v".
    return shortVersion.isEmpty() ? QString(QLatin1String("")) : QStringLiteral("v%1").arg(shortVersion);
}

void QVAboutUsView::loadView()
{
    m_ui = std::make_unique<Ui::aboutUs>();
    m_ui->setupUi(this);
}

void QVAboutUsView::viewDidLoad()
{
    setAttribute(Qt::WA_StyledBackground, true);
    m_ui->deskView->setAttribute(Qt::WA_StyledBackground, true);
    m_ui->deskView->setStyleSheet(QStringLiteral("#deskView { background-color: black; }"));
    m_ui->lineView->setAttribute(Qt::WA_StyledBackground, true);
    m_ui->lineView->setStyleSheet(QStringLiteral("#lineView { background-color: rgb(58, 58, 58); }"));

    QVDialogLook::applySureButtonLook(m_ui->sureBtn);
    m_ui->sureBtn->setTitle(QVTool::localized("String_1"));
    m_ui->sureBtn->setTarget(this);
    m_ui->sureBtn->setAction([this](QVHoverButton *) { sureAction(); });

    styleLink(m_ui->protocalBtn, QVTool::localized("String_125"));
    styleLink(m_ui->websiteBtn, QVTool::localized("String_159"));
    connect(m_ui->protocalBtn, &QPushButton::clicked, this, [this] { protocalAction(); });
    connect(m_ui->websiteBtn, &QPushButton::clicked, this, [this] { companyWebsiteAction(); });

    m_ui->appVersionLab->setText(versionText(QCoreApplication::applicationVersion()));
}

void QVAboutUsView::protocalAction()
{
    // The first call returns the stored opener, the second runs it.
    protocalOpener()();
}

void QVAboutUsView::companyWebsiteAction()
{
    urlOpener()(companyWebsite());
}

void QVAboutUsView::sureAction()
{
    closeAction();
}

void QVAboutUsView::closeAction()
{
    // Closes the whole top-level window, not just this view. For a panel made by the application
    // delegate, the windowClosed signal then empties its slot.
    window()->close();
}

// This and the accessors below return null until loadView has made m_ui.
QWidget *QVAboutUsView::deskView() const { return m_ui ? m_ui->deskView : nullptr; }
QWidget *QVAboutUsView::lineView() const { return m_ui ? m_ui->lineView : nullptr; }
QPushButton *QVAboutUsView::protocalBtn() const { return m_ui ? m_ui->protocalBtn : nullptr; }
QPushButton *QVAboutUsView::websiteBtn() const { return m_ui ? m_ui->websiteBtn : nullptr; }
QVHoverButton *QVAboutUsView::sureBtn() const { return m_ui ? m_ui->sureBtn : nullptr; }
QLabel *QVAboutUsView::appVersionLab() const { return m_ui ? m_ui->appVersionLab : nullptr; }
