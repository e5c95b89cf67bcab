#pragma once
// The look every dialog and panel made here shares: a light panel with
// rounded corners and a soft shadow, a black title bar, red confirm and grey
// cancel buttons.
#include <QString>

class QPixmap;
class QWidget;
class QVCornerCustomView;
class QVHoverButton;

namespace QVDialogLook {

void applyPanelLook(QWidget *deskView);
// Radius 12, black, upper corners rounded.
void applyTitleBarLook(QVCornerCustomView *deskBarView);
void applySureButtonLook(QVHoverButton *sureBtn);
void applyCancelButtonLook(QVHoverButton *cancelBtn);
// The close button of a title bar: a light cross on the bar's black.
void applyCloseButtonLook(QVHoverButton *closeBtn);

// A named image, or a null pixmap when the image is missing.
QPixmap namedImage(const QString &name, int side);

} // namespace QVDialogLook
