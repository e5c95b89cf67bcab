#pragma once
// Small pieces every page of the screens shares: layer colours, texts in the
// current language and the message dialog over a page.
#include <QColor>
#include <QString>

class QWidget;
class QVReminderView;
class QVViewController;

namespace QVScreenLook {

// Fills the widget's own background with one colour (its children keep theirs).
void setLayerColor(QWidget *view, const QColor &color);
inline QColor grey(int level) { return QColor(level, level, level); }

// Presents a QVReminderView of that text and type over the page, with a new
// animator, and returns it (to set its OK callback).
QVReminderView *presentReminder(QVViewController *page, const QString &text, qint64 type);

} // namespace QVScreenLook
