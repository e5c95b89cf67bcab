#pragma once
// The application delegate: prepares the process at launch (look, clipboard,
// cache folders, language), shows the start-up window, titles the shared main
// menu in the current language, owns one slot per top-level window
// controller, and cleans up again when the program ends.
//
// A slot owns its controller: storing another one or nothing deletes the old
// one once control is back in the event loop, so a window may clear its own
// slot while it closes. Each window exists at most once at a time.
//
// Main thread only.
#include "QVWindowController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QTranslator;

class QMenu;

class AppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The delegate of the running program; null before one is made.
    static AppDelegate *sharedDelegate();

    // The launch sequence: Fusion with a light palette, the start-up window,
    // the clipboard and both cache folders cleaned, "en", the menu titled.
    void applicationDidFinishLaunching();
    // Clipboard and cache folders cleaned again; runs when the program quits.
    void applicationWillTerminate();
    // Closing the last window ends the program.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    // Titles the main menu in the current language. Items of the five menus
    // that have no title in the table are removed, separators stay; inside
    // "create" only "createDir" is titled; "moveToDir" is removed afterwards.
    // The toolkit's own texts (the file panel's, a text field's context
    // menu) follow the language too.
    void reSetPageLanguage();
    // The same walk over another root (the shared menu's by default).
    void reSetPageLanguage(QMenu *mainMenu);

    // Bring the about / version window to the front, made first if needed.
    void aboutUs();
    void checkUpdata();

    QVWindowController *hellowWindow() const { return m_hellowWindow; }
    void setHellowWindow(QVWindowController *window);
    QVWindowController *agreeProtocalWindow() const { return m_agreeProtocalWindow; }
    void setAgreeProtocalWindow(QVWindowController *window);
    QVWindowController *registVindow() const { return m_registVindow; }
    void setRegistVindow(QVWindowController *window);
    QVWindowController *mainVindow() const { return m_mainVindow; }
    void setMainVindow(QVWindowController *window);
    // Lazy: made from their scenes when the slot is empty (null when the
    // scene is not registered).
    QVWindowController *aboutUsWindow();
    void setAboutUsWindow(QVWindowController *window);
    QVWindowController *protocalWindow();
    void setProtocalWindow(QVWindowController *window);
    QVWindowController *checkVersionWindow();
    void setCheckVersionWindow(QVWindowController *window);

    // Empties the slot that holds that window, if any.
    void releaseWindow(const QWidget *window);

    // The clipboard formats that are the program's own: the four drag and
    // vault-clipboard types and the export mark.
    static const QStringList &ownPasteboardTypes();
    // Clears the clipboard only when it holds the program's own entries (one
    // of its formats, or data this process put there), so what the user
    // copied in another program survives. True when it cleared.
    static bool clearOwnPasteboard();
    // Leaves no decoded vault file behind: removes the clipboard export
    // folder and the opened-files cache and clears our clipboard entry. At
    // launch, at termination and at a lock.
    static void removeDecodedCopies();

private:
    // Installs the toolkit's Chinese texts while the language is "zh-Hans".
    void followLanguageInToolkitTexts();
    void setSlot(QPointer<QVWindowController> &slot, QVWindowController *window);
    QVWindowController *lazySlot(QPointer<QVWindowController> &slot, const char *identifier);

    QPointer<QVWindowController> m_hellowWindow;
    QPointer<QVWindowController> m_agreeProtocalWindow;
    QPointer<QVWindowController> m_registVindow;
    QPointer<QVWindowController> m_mainVindow;
    QPointer<QVWindowController> m_aboutUsWindow;
    QPointer<QVWindowController> m_protocalWindow;
    QPointer<QVWindowController> m_checkVersionWindow;
    QTranslator *m_toolkitTexts = nullptr; // owned by the delegate (its QObject child)
    bool m_toolkitTextsInstalled = false;
};
