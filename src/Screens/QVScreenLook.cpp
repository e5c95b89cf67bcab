/*
 * Colours a widget through a style sheet and opens message dialogs over a page.
 */
#include "QVScreenLook.h"

#include "QVPresentAnimator.h"
#include "QVReminderView.h"
#include "QVTool.h"

#include <QWidget>

namespace QVScreenLook {

void setLayerColor(QWidget *view, const QColor &color)
{
    if (!view)
        return;
    // The rule below selects by object name, so a nameless widget gets one first; an empty name
    // would leave a selector that matches nothing.
    if (view->objectName().isEmpty())
        view->setObjectName(QStringLiteral("layerView"));
    view->setAttribute(Qt::WA_StyledBackground, true);
    view->setStyleSheet(QStringLiteral("#%1 { background-color: %2; }").arg(view->objectName(), color.name()));
}

QVReminderView *presentReminder(QVViewController *page, const QString &text, qint64 type)
{
    auto *reminder = new QVReminderView(text, type);
    page->presentViewController(reminder, new QVPresentAnimator);
    return reminder;
}

} // namespace QVScreenLook
