// What the real-run tools share: settling on the event loop, screenshots of
// the X screen, and the main view as the program's window.
#pragma once

#include "AppDelegate.h"
#include "QVMainMenu.h"
#include "QVMainViewController.h"
#include "QVProtectTabViewController.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QProcess>
#include <QTextStream>

// Lets the windows settle for ms (fades, spinners, delayed reloads).
inline void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

// Screenshots of the whole screen with ImageMagick's import, numbered in the
// order taken: FOLDER/NN-LANGUAGE-NAME.png. Prints each file's path.
class ScreenShots
{
public:
    explicit ScreenShots(const QString &folder) : m_folder(folder) { QDir().mkpath(folder); }

    void take(const QString &language, const QString &name)
    {
        QCoreApplication::processEvents();
        const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                 .arg(m_folder)
                                 .arg(++m_count, 2, 10, QLatin1Char('0'))
                                 .arg(language, name);
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
        QTextStream(stdout) << file << "\n";
    }

private:
    QString m_folder;
    int m_count = 0;
};

// The main view in a program window with the menu bar at the top left of the
// screen, over the vault the shared manager is signed in to. The menus carry
// the program's titles in the current language, as the launch sets them.
class MainWindowRun
{
public:
    MainWindowRun() : view(new QVMainViewController)
    {
        delegate.reSetPageLanguage();
        window.setWindowTitle(QStringLiteral("Quorvault"));
        QVMainMenu::sharedMainMenu().attachToWindow(&window);
        window.setCentralWidget(view);
        window.resize(1280, 800);
        window.move(0, 0);
        QObject::connect(tab(), &QVProtectTabViewController::treeLoaded, view, [this](bool) { m_loaded = true; });
    }

    // Shows the window and waits until the vault tree has loaded.
    bool show()
    {
        window.show();
        return waitFor([this] { return m_loaded; }, 5000);
    }
    QVProtectTabViewController *tab() const { return view->protectTabVC(); }

    AppDelegate delegate;
    QMainWindow window;
    QVMainViewController *view;  // the window's

private:
    bool m_loaded = false;
};
