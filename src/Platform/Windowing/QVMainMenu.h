#pragma once
// The one main menu of the program: five top-level menus ("mainItemSubOne"
// to "mainItemSubFive") of QActions whose objectName is the item identifier.
// It is built once and shown in the menu bar of every window that has one;
// the bars share the same QMenu and QAction objects, so switching an item
// switches it in every window, and an item removed is gone from all of them.
//
// An item is "on" when it has a target and an action: it is enabled and its
// trigger runs the action while the target lives. "Off" clears both and
// disables it. A target that goes away switches its items off.
//
// Main thread only.
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMainWindow;
class QMenuBar;

class QVMainMenu : public QObject
{
    Q_OBJECT

public:
    // The program's menu, built on first use.
    static QVMainMenu &sharedMainMenu();

    // The root: its actions are the top-level items, each holding one of
    // the top-level menus (item and menu carry the same identifier).
    QMenu *mainMenu() const { return m_mainMenu; }
    // Puts another root in place (the menu takes ownership of it and deletes
    // the old one) and shows it in every attached bar. For tests with their
    // own menu structure.
    void setMainMenu(QMenu *root);
    // The menus of the top-level items, in order.
    QList<QMenu *> topLevelMenus() const;
    // The first item with that identifier anywhere in the menu, or null.
    QAction *itemWithIdentifier(const QString &identifier) const;

    // Gives the window a menu bar showing the top-level menus; kept in step
    // with the root's items from then on.
    QMenuBar *attachToWindow(QMainWindow *window);

    // The first item with the identifier in menu and its submenus, depth first.
    static QAction *findItem(const QMenu *menu, const QString &identifier);
    // A new root holding the program's five menus and their items, untitled
    // (the application delegate titles them), every item off except "exist",
    // which quits.
    static QMenu *buildProgramMenu();

    static void setItemAction(QAction *item, QObject *target, std::function<void()> action);
    static void clearItemAction(QAction *item);
    // The target of an item that is on; null when off.
    static QObject *itemTarget(const QAction *item);
    // Items that hold a submenu are never held: their menu opens as ever.
    static void setItemHeld(QAction *item, bool held);
    static bool isItemHeld(const QAction *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    ~QVMainMenu() override;

private:
    QVMainMenu();
    void fillBar(QMenuBar *bar) const;
    void refillBars();

    QPointer<QMenu> m_mainMenu;
    QList<QPointer<QMenuBar>> m_bars;
};
