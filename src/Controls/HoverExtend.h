#pragma once
// Pointing-hand hover for the platform's own buttons.
class QAbstractButton;

// Shows the pointing hand while the mouse is over the button and the arrow
// once it leaves. Calling it again on the same button changes nothing.
void registeMouseHoverAction(QAbstractButton *button);
