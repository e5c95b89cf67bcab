/*
 * Writes a snapshot of the visible interface to a file as a flat JSON array, again and again on a
 * timer, when an environment variable names that file. Each round starts from the visible
 * top-level windows and walks down through their child widgets, adding menu items and the rows of
 * item views on the way. All entries carry global positions, so a reader can aim at them without
 * knowing the widget tree.
 */
#include "QVWidgetProbe.h"

#include "QVActivityIndicator.h"
#include "QVChoseLanguageView.h"
#include "QVHoverButton.h"
#include "QVHoverImgBtn.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <functional>

namespace {

// The rows on screen of a list, table or tree, by their first column's text.
void addRows(QJsonArray &out, QAbstractItemView *view, const QModelIndex &parent, const QString &windowTitle,
             int depth)
{
    QAbstractItemModel *model = view->model();
    // At most 500 rows under each parent are looked at, which bounds the work of a round on a
    // large model.
    const int rows = qMin(model->rowCount(parent), 500);
    const QRect visible = view->viewport()->rect();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        // The rectangle is in viewport coordinates. It is invalid for an item that isn't laid out,
        // and misses the viewport for one scrolled away; both are skipped.
        const QRect r = view->visualRect(index);
        if (r.isValid() && r.intersects(visible)) {
            // Mapped from the viewport, not the view, whose origin also takes in the frame and
            // headers.
            const QPoint at = view->viewport()->mapToGlobal(r.topLeft());
            out.append(QJsonObject{{QStringLiteral("cls"), QStringLiteral("row")},
                                   {QStringLiteral("name"), view->objectName()},
                                   {QStringLiteral("text"), index.data(Qt::DisplayRole).toString()},
                                   {QStringLiteral("enabled"), true},
                                   {QStringLiteral("selected"), view->selectionModel()
                                                                    && view->selectionModel()->isSelected(index)},
                                   {QStringLiteral("window"), windowTitle},
                                   {QStringLiteral("x"), at.x()},
                                   {QStringLiteral("y"), at.y()},
                                   {QStringLiteral("w"), r.width()},
                                   {QStringLiteral("h"), r.height()}});
        }
        // This stands outside the visibility test because an expanded parent can be scrolled off
        // while its children are still on screen. The top rows have depth 0 and the last descent
        // is from 7 to 8, so nine levels are covered at most.
        if (depth < 8 && model->hasChildren(index)) {
            if (auto *tree = qobject_cast<QTreeView *>(view); tree && tree->isExpanded(index))
                addRows(out, view, index, windowTitle, depth + 1);
        }
    }
}

// Adds the widget first, then its menu items or rows, then its children, so a parent precedes what
// it holds. A hidden widget ends its branch, as its child widgets can't be visible either.
void addWidget(QJsonArray &out, QWidget *widget, const QString &windowTitle)
{
    if (!widget->isVisible())
        return;
    QString text;
    bool enabled = widget->isEnabled();
    // The program's own controls are tried first because their titles come from title(), and the
    // two button classes have an enabled flag of their own. Such a button counts as enabled only
    // if both that flag and Qt's are set.
    if (auto *drawn = qobject_cast<QVHoverButton *>(widget)) {
        text = drawn->title();
        enabled = enabled && drawn->isEnable();
    } else if (auto *image = qobject_cast<QVHoverImgBtn *>(widget)) {
        enabled = enabled && image->isEnable();
    } else if (auto *list = qobject_cast<QVChoseLanguageView *>(widget)) {
        text = list->title();
    } else if (qobject_cast<QLineEdit *>(widget)) {
        text.clear();  // typed text, passwords among it, stays in the program
    } else {
        // Labels and standard buttons have this property; a widget without it gives an empty text.
        text = widget->property("text").toString();
    }
    // A fade or move under way, or a spinner turning: a driver waits for
    // their end before a screenshot, and for a fade's before a click.
    auto *spinner = qobject_cast<QVActivityIndicator *>(widget);
    bool animating = false;
    // Only animations that are direct children of the widget are found, so one parented elsewhere
    // doesn't mark it.
    for (QObject *child : widget->children())
        if (auto *animation = qobject_cast<QAbstractAnimation *>(child))
            animating = animating || animation->state() == QAbstractAnimation::Running;
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    QJsonObject entry{{QStringLiteral("cls"), QString::fromLatin1(widget->metaObject()->className())},
                      {QStringLiteral("name"), widget->objectName()},
                      {QStringLiteral("text"), text},
                      {QStringLiteral("enabled"), enabled},
                      {QStringLiteral("window"), windowTitle},
                      {QStringLiteral("x"), origin.x()},
                      {QStringLiteral("y"), origin.y()},
                      {QStringLiteral("w"), widget->width()},
                      {QStringLiteral("h"), widget->height()}};
    // This key and "spinning" are written only when true, so a missing key means false.
    if (animating)
        entry.insert(QStringLiteral("animating"), true);
    if (spinner && spinner->isAnimating())
        entry.insert(QStringLiteral("spinning"), true);
    // Written for checkable buttons even when false, so here a missing key means the button can't
    // be checked.
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->isCheckable())
        entry.insert(QStringLiteral("checked"), button->isChecked());
    out.append(entry);
    // Menu items by their identifier, where a click reaches them.
    const auto addActions = [&](const QList<QAction *> &actions, const std::function<QRect(QAction *)> &rect) {
        for (QAction *action : actions) {
            const QRect r = rect(action);
            // An empty rectangle means the item has no place in the bar or menu at present, so
            // there is nothing to click.
            if (action->isSeparator() || !action->isVisible() || r.isEmpty())
                continue;
            const QPoint at = widget->mapToGlobal(r.topLeft());
            // An item that opens a submenu may have no name of its own; the submenu's name then
            // stands in for it.
            const QString name = action->objectName().isEmpty() && action->menu() ? action->menu()->objectName()
                                                                                  : action->objectName();
            out.append(QJsonObject{{QStringLiteral("cls"), QStringLiteral("QAction")},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("text"), action->text()},
                                   {QStringLiteral("enabled"), action->isEnabled()},
                                   {QStringLiteral("window"), windowTitle},
                                   {QStringLiteral("x"), at.x()},
                                   {QStringLiteral("y"), at.y()},
                                   {QStringLiteral("w"), r.width()},
                                   {QStringLiteral("h"), r.height()}});
        }
    };
    if (auto *bar = qobject_cast<QMenuBar *>(widget))
        addActions(bar->actions(), [bar](QAction *a) { return bar->actionGeometry(a); });
    else if (auto *menu = qobject_cast<QMenu *>(widget))
        addActions(menu->actions(), [menu](QAction *a) { return menu->actionGeometry(a); });
    if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model())
        addRows(out, view, view->rootIndex(), windowTitle, 0);
    // A child that is a window, such as a dialog with a parent, is among the top-level widgets
    // already, so following it here would list it twice.
    for (QObject *child : widget->children())
        if (auto *childWidget = qobject_cast<QWidget *>(child); childWidget && !childWidget->isWindow())
            addWidget(out, childWidget, windowTitle);
}

void writeProbe(const QString &path)
{
    QJsonArray widgets;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            addWidget(widgets, top, top->windowTitle());
    // QSaveFile writes to a temporary file and replaces the target on commit, so a reader finds
    // the previous snapshot or the new one, not half of one.
    QSaveFile file(path);
    // A failed open skips this round only; the next tick tries again.
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(widgets).toJson(QJsonDocument::Compact));
    file.commit();
}

} // namespace

// Call this once the QApplication exists, since qApp owns the timer and is the context of its
// connection. The variable is read once, so a later change has no effect.
void QVWidgetProbe::startFromEnvironment()
{
    const QString path = qEnvironmentVariable("QUORVAULT_WIDGET_PROBE");
    if (path.isEmpty())
        return;
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [path] { writeProbe(path); });
    // The first snapshot comes about 150 ms after the event loop starts. Ticks also arrive in the
    // nested loop of a modal dialog, so dialogs are captured too.
    timer->start(150);
}
