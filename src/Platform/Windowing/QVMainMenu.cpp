/*
 * Builds one tree of QMenu and QAction objects and puts the root's top-level actions into the bars
 * of the attached windows. Whether an item is on is stored on the action itself, as a child
 * binding object found by its object name, so no separate table has to be kept in step.
 * setItemAction replaces that binding, clearItemAction takes it away, and the held flag, a dynamic
 * property, disables an item without touching its binding. An event filter on the root refills the
 * bars when its list of actions changes.
 */
#include "QVMainMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>

namespace {

const QString bindingName = QStringLiteral("qvItemBinding");
const char *const heldProperty = "qvItemHeld";

// Holds an item's action; deleting it switches the item off.
class QVMenuItemBinding : public QObject
{
public:
    // Being a child of the item, the binding dies with it. The name set here is what bindingOf
    // looks for.
    QVMenuItemBinding(QAction *item, QObject *target, std::function<void()> action)
        : QObject(item), m_target(target), m_action(std::move(action))
    {
        setObjectName(bindingName);
    }
    QPointer<QObject> m_target;
    std::function<void()> m_action;
    QMetaObject::Connection m_triggered;
    QMetaObject::Connection m_targetGone;
};

QVMenuItemBinding *bindingOf(const QAction *item)
{
    // The cast below relies on the name alone, so no other child of an action may be called
    // "qvItemBinding".
    QObject *found = item ? item->findChild<QObject *>(bindingName, Qt::FindDirectChildrenOnly) : nullptr;
    return static_cast<QVMenuItemBinding *>(found);
}

QVMainMenu *s_mainMenu = nullptr;

// One item of the program's menu: an identifier, or a separator (empty),
// or a submenu with its own items.
struct MenuItem {
    const char *identifier;
    QKeySequence::StandardKey shortcut = QKeySequence::UnknownKey;
    // The list does not own its elements: they live only as long as the call that is given the
    // table, so a MenuItem must not be stored.
    std::initializer_list<MenuItem> submenu = {};
};

// Works recursively: "create" has a submenu, so it becomes a QMenu holding "createDir", and its
// own action is that menu's menuAction. Until titles are set, the identifier serves as the visible
// text.
void addItems(QMenu *menu, std::initializer_list<MenuItem> items)
{
    for (const MenuItem &item : items) {
        const QString identifier = QString::fromLatin1(item.identifier);
        if (identifier.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = nullptr;
        if (item.submenu.size() > 0) {
            QMenu *sub = menu->addMenu(identifier);
            sub->setObjectName(identifier);
            addItems(sub, item.submenu);
            action = sub->menuAction();
        } else {
            action = menu->addAction(identifier);
            // Nothing is bound to the item yet; setItemAction enables it. Items with a submenu
            // stay enabled so that it can open.
            action->setEnabled(false);
            if (item.shortcut != QKeySequence::UnknownKey)
                action->setShortcut(item.shortcut);
        }
        action->setObjectName(identifier);
    }
}

} // namespace

void deleteSharedMainMenu()
{
    delete s_mainMenu;
    // Post routines run once per application object, so a later one in the same process gets a new
    // menu and registers the routine again.
    s_mainMenu = nullptr;
}

QVMainMenu::QVMainMenu() = default;

QVMainMenu::~QVMainMenu()
{
    // The QPointer is null if the root was already deleted elsewhere, and the delete then does
    // nothing.
    delete m_mainMenu.data();
}

QVMainMenu &QVMainMenu::sharedMainMenu()
{
    if (!s_mainMenu) {
        s_mainMenu = new QVMainMenu;
        s_mainMenu->setMainMenu(buildProgramMenu());
        // Menus are widgets: they must go before the application object.
        qAddPostRoutine(deleteSharedMainMenu);
    }
    return *s_mainMenu;
}

void QVMainMenu::setMainMenu(QMenu *root)
{
    // Without this return the menu in use would be deleted at the end.
    if (root == m_mainMenu)
        return;
    // The bars must take up the new root before the old one goes. As m_mainMenu has already
    // changed, eventFilter ignores the actions the old root loses while it is being destroyed. A
    // null root leaves the bars empty.
    QMenu *old = m_mainMenu;
    m_mainMenu = root;
    if (root)
        root->installEventFilter(this);
    refillBars();
    delete old;
}

QList<QMenu *> QVMainMenu::topLevelMenus() const
{
    QList<QMenu *> menus;
    if (!m_mainMenu)
        return menus;
    for (QAction *item : m_mainMenu->actions()) {
        if (QMenu *menu = item->menu())
            menus.append(menu);
    }
    return menus;
}

QAction *QVMainMenu::itemWithIdentifier(const QString &identifier) const
{
    return findItem(m_mainMenu, identifier);
}

QAction *QVMainMenu::findItem(const QMenu *menu, const QString &identifier)
{
    if (!menu)
        return nullptr;
    for (QAction *item : menu->actions()) {
        if (item->objectName() == identifier)
            return item;
        // An item without a submenu passes null here, which ends the recursion.
        if (QAction *inner = findItem(item->menu(), identifier))
            return inner;
    }
    return nullptr;
}

QMenuBar *QVMainMenu::attachToWindow(QMainWindow *window)
{
    // QMainWindow creates the bar on the first call and returns the same one later, so attaching a
    // window twice refills its bar but lists it once.
    QMenuBar *bar = window->menuBar();
    // The bar belongs to the window and goes with it.
    m_bars.removeAll(nullptr);
    if (!m_bars.contains(bar))
        m_bars.append(bar);
    fillBar(bar);
    return bar;
}

void QVMainMenu::fillBar(QMenuBar *bar) const
{
    // Removing an action from a bar does not delete it, as it belongs to the menu. Emptying the
    // bar and adding everything again keeps the root's order.
    for (QAction *shown : bar->actions())
        bar->removeAction(shown);
    if (m_mainMenu)
        bar->addActions(m_mainMenu->actions());
}

void QVMainMenu::refillBars()
{
    // fillBar does not check for null, so bars that went with their windows are dropped first.
    m_bars.removeAll(nullptr);
    for (const QPointer<QMenuBar> &bar : std::as_const(m_bars))
        fillBar(bar);
}

bool QVMainMenu::eventFilter(QObject *watched, QEvent *event)
{
    // A root in its destructor is no longer a QMenu (the cast fails), and
    // comparing it with the QPointer would cast it to one anyway.
    auto *menu = qobject_cast<QMenu *>(watched);
    if (menu && menu == m_mainMenu
        && (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved)) {
        // The root's list is already changed when these are sent.
        refillBars();
    }
    // The base returns false, so the menu still handles the event itself.
    return QObject::eventFilter(watched, event);
}

void QVMainMenu::setItemAction(QAction *item, QObject *target, std::function<void()> action)
{
    if (!item)
        return;
    // An earlier binding goes first, so one trigger runs one action. With a null target or an
    // empty action the item simply stays off.
    clearItemAction(item);
    if (!target || !action)
        return;
    auto *binding = new QVMenuItemBinding(item, target, std::move(action));
    // The binding is the context of both connections, so they end when it is deleted.
    binding->m_triggered = connect(item, &QAction::triggered, binding, [binding, item] {
        // Held is checked here as well, so an item enabled directly through the QAction still does
        // not run while held.
        if (binding->m_target && !isItemHeld(item))
            binding->m_action();
    });
    binding->m_targetGone = connect(target, &QObject::destroyed, binding, [item] { clearItemAction(item); });
    item->setEnabled(!isItemHeld(item));
}

void QVMainMenu::clearItemAction(QAction *item)
{
    if (!item)
        return;
    if (QVMenuItemBinding *binding = bindingOf(item)) {
        // Possibly inside one of its own calls: let it go afterwards.
        disconnect(binding->m_triggered);
        disconnect(binding->m_targetGone);
        // Without its name and parent the binding is invisible to bindingOf at once, so a new one
        // can be added while this one waits for deletion. It also survives if the running action
        // deletes the item.
        binding->setObjectName(QString());
        binding->setParent(nullptr);
        binding->m_target = nullptr;
        binding->deleteLater();
    }
    item->setEnabled(false);
}

QObject *QVMainMenu::itemTarget(const QAction *item)
{
    QVMenuItemBinding *binding = bindingOf(item);
    return binding ? binding->m_target.data() : nullptr;
}

void QVMainMenu::setItemHeld(QAction *item, bool held)
{
    if (!item || item->menu() || item->isSeparator() || isItemHeld(item) == held)
        return;
    item->setProperty(heldProperty, held);
    // Holding an item that is on disables it but keeps its binding, so releasing it enables it
    // again. If it was cleared meanwhile, itemTarget is null and it stays disabled.
    item->setEnabled(!held && itemTarget(item));
}

bool QVMainMenu::isItemHeld(const QAction *item)
{
    return item && item->property(heldProperty).toBool();
}

QMenu *QVMainMenu::buildProgramMenu()
{
    auto *root = new QMenu;
    root->setObjectName(QStringLiteral("mainMenu"));
    addItems(root, {
        {"mainItemSubOne", QKeySequence::UnknownKey,
         {{"create", QKeySequence::UnknownKey, {{"createDir", QKeySequence::New}}},
          {"addFile", QKeySequence::Open},
          {"saveFileTo", QKeySequence::SaveAs},
          {""},
          {"lock"},
          {""},
          {"exist", QKeySequence::Quit}}},
        {"mainItemSubTwo", QKeySequence::UnknownKey,
         {{"copy", QKeySequence::Copy},
          {"cut", QKeySequence::Cut},
          {"paste", QKeySequence::Paste},
          {""},
          {"rename"},
          {"delete", QKeySequence::Delete},
          {"moveToDir"},
          {""},
          {"selecteAll", QKeySequence::SelectAll}}},
        {"mainItemSubThree", QKeySequence::UnknownKey,
         {{"detailInfo"}, {"list"}, {"thumb"}, {""}, {"attribute"}}},
        {"mainItemSubFour", QKeySequence::UnknownKey,
         {{"changePW"},
          {""},
          {"backupData"},
          {"restoreData"},
          {"format"},
          {""},
          {"location"},
          {"timeout"}}},
        {"mainItemSubFive", QKeySequence::UnknownKey, {{"updata"}, {"about"}}},
    });
    setItemAction(findItem(root, QStringLiteral("exist")), QCoreApplication::instance(),
                  [] { QCoreApplication::quit(); });
    return root;
}
