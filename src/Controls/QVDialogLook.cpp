/*
 * Puts the shared colours, radii and shadow on widgets a dialog has already built; the dialogs
 * here call these helpers from viewDidLoad, after setupUi. The functions keep no state of their
 * own, and the styling ones return at once when given null.
 */
#include "QVDialogLook.h"

#include "QVCornerCustomView.h"
#include "QVHoverButton.h"
#include "QVNamedImage.h"
#include "QVTool.h"

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace QVDialogLook {

void applyPanelLook(QWidget *deskView)
{
    if (!deskView)
        return;
    deskView->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the fill and the rounded corners off the panel's children, so the
    // object name must be set before this call. WA_StyledBackground is what lets a plain QWidget
    // paint a style sheet background.
    deskView->setStyleSheet(QStringLiteral("#%1 { background-color: rgb(245, 246, 248); border-radius: 6px; }")
                                .arg(deskView->objectName()));
    // The shadow falls down and to the right.
    auto *shadow = new QGraphicsDropShadowEffect(deskView);
    shadow->setOffset(2, 3);
    shadow->setBlurRadius(8);
    shadow->setColor(QColor(139, 139, 139, qRound(0.3 * 255)));
    deskView->setGraphicsEffect(shadow);
}

void applyTitleBarLook(QVCornerCustomView *deskBarView)
{
    if (deskBarView)
        deskBarView->setCornerValue(12, Qt::black, 5);
}

void applySureButtonLook(QVHoverButton *sureBtn)
{
    if (!sureBtn)
        return;
    // The radius goes first because setCornerRadius only stores it; the drawing takes it up at a
    // later background refresh.
    sureBtn->setCornerRadius(3);
    sureBtn->setNormalBackColor(QColor(227, 9, 32));
    sureBtn->setHoverBackColor(QColor(172, 9, 0));
    sureBtn->setDisableBackColor(QColor(239, 155, 149));
}

void applyCancelButtonLook(QVHoverButton *cancelBtn)
{
    if (!cancelBtn)
        return;
    cancelBtn->setCornerRadius(3);
    cancelBtn->setNormalBackColor(QColor(153, 153, 153));
    cancelBtn->setHoverBackColor(QColor(102, 102, 102));
    cancelBtn->setDisableBackColor(QColor(221, 221, 221));
}

void applyCloseButtonLook(QVHoverButton *closeBtn)
{
    if (!closeBtn)
        return;
    closeBtn->setCornerRadius(3);
    closeBtn->setTitle(QStringLiteral("\u2715"));
    closeBtn->setTitleSize(12);
    closeBtn->setTitleColor(QColor(200, 200, 200));
    closeBtn->setHoverTitleColor(Qt::white);
    closeBtn->setNormalBackColor(Qt::black);
    closeBtn->setHoverBackColor(QColor(60, 60, 60));
}


QPixmap namedImage(const QString &name, int side)
{
    const QString path = QVNamedImage::path(name);
    if (!QFile::exists(path))
        return {};
    // The image keeps its proportions inside the square, so the pixmap can be narrower or lower
    // than side.
    return QIcon(path).pixmap(side, side);
}

} // namespace QVDialogLook
