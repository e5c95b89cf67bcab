#include "QVSearchView.h"

#include "QVHoverImgBtn.h"
#include "QVNamedImage.h"
#include "QVTool.h"
#include "QVViewController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

QVSearchView::QVSearchView(QWidget *parent) : QWidget(parent)
{
    m_inputView = new QLineEdit(this);
    m_inputView->setFrame(false);
    m_inputView->setStyleSheet(QStringLiteral("background: transparent; font-size: 12px; color: rgb(51, 51, 51);"));
    m_inputView->setPlaceholderText(QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_157")));

    m_searchBtn = new QVHoverImgBtn(this);
    m_searchBtn->setNormalImg(QVNamedImage::icon("main8"));
    m_searchBtn->setHoverImg(QVNamedImage::icon("main9"));
    m_searchBtn->setBtnTaget(this);
    m_searchBtn->setBtnAction([this](QVHoverImgBtn *) { searchAction(); });

    m_cancelSearchBtn = new QVHoverImgBtn(this);
    m_cancelSearchBtn->setNormalImg(QVNamedImage::icon("main51"));
    m_cancelSearchBtn->setHoverImg(QVNamedImage::icon("main52"));
    m_cancelSearchBtn->setBtnTaget(this);
    m_cancelSearchBtn->setBtnAction([this](QVHoverImgBtn *) { cancelSearchAction(); });
    m_cancelSearchBtn->hide();

    resize(200, 26);
    qApp->installEventFilter(this);
}

QVSearchView::~QVSearchView()
{
    qApp->removeEventFilter(this);
}

void QVSearchView::searchAction()
{
    const QString text = m_inputView->text();
    if (text.isEmpty())
        return;
    m_cancelSearchBtn->show();
    if (m_startSearchBlock)
        m_startSearchBlock(text);
}

void QVSearchView::clearField()
{
    m_inputView->clearFocus();
    m_inputView->setText(QString());
    m_cancelSearchBtn->hide();
}

void QVSearchView::cancelSearchAction()
{
    clearField();
    if (m_endSearchBlock)
        m_endSearchBlock();
}

void QVSearchView::registFirstRespond()
{
    clearField();
}

// Climbs from the field's parent to the top and asks each view controller on the way what it
// presents; one presented controller that does not contain the field is enough to refuse. Modal
// widgets and popups outside that scheme, such as an open menu, are caught by the last test.
bool QVSearchView::returnKeySearches() const
{
    if (!window()->isActiveWindow() || QApplication::activeWindow() != window() || !m_inputView->hasFocus())
        return false;
    // A dialog laid over a controller that holds the field. The controller
    // the field is on may itself be presented (the main view over the sign-in
    // page): that one does not cover it.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *vc = qobject_cast<QVViewController *>(w))
            for (QVViewController *presented : vc->presentedViewControllers())
                if (presented && !presented->isAncestorOf(this))
                    return false;
    return QApplication::activeModalWidget() == nullptr && QApplication::activePopupWidget() == nullptr;
}

bool QVSearchView::eventFilter(QObject *watched, QEvent *event)
{
    // Key events travel up from the focus widget; act on the first delivery only.
    if (event->type() == QEvent::KeyPress && watched == m_inputView) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && returnKeySearches())
            searchAction();
    }
    // The event is not consumed, so the line edit still gets the key.
    return false;
}

void QVSearchView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A radius of half the height turns the short sides into half circles.
    p.drawRoundedRect(rect(), height() * 0.5, height() * 0.5);
}

void QVSearchView::resizeEvent(QResizeEvent *)
{
    const int h = height();
    // At the default 200 by 26 the icons are 16 wide, at x 8 and x 176, and the text runs from 30
    // to 170, 6 short of the cancel icon.
    const int side = std::min(16, h - 4);
    m_searchBtn->setGeometry(8, (h - side) / 2, side, side);
    m_cancelSearchBtn->setGeometry(width() - side - 8, (h - side) / 2, side, side);
    m_inputView->setGeometry(8 + side + 6, 0, width() - 2 * (side + 14), h);
}
