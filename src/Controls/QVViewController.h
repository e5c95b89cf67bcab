#pragma once
// Base of every screen and panel: a widget that loads its contents once and
// can lay other controllers over itself.
#include <QList>
#include <QPointer>
#include <QWidget>

class QVPresentAnimator;

// Tells whenever a controller presents or dismisses another, or a busy cover
// comes or goes, anywhere in the program: whoever decides what may start
// looks again. Main thread.
class QVPresentationCenter : public QObject
{
    Q_OBJECT

public:
    static QVPresentationCenter &shared();
    void notify() { emit presentationChanged(); }

signals:
    void presentationChanged();
};

class QVViewController : public QWidget
{
    Q_OBJECT

public:
    explicit QVViewController(QWidget *parent = nullptr);
    ~QVViewController() override;

    // Builds the contents (loadView) and runs viewDidLoad, both exactly once.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_viewLoaded; }

    // Lays vc over this controller's widget with the animator, which the
    // presented controller then owns. A null animator shows it at once.
    void presentViewController(QVViewController *vc, QVPresentAnimator *animator);
    // Takes a controller presented by this one away again. The presented
    // controller accepts no input from here on and is deleted once removed.
    void dismissViewController(QVViewController *vc);

    QVViewController *presentingViewController() const { return m_presentingViewController; }
    QList<QVViewController *> presentedViewControllers() const;
    // Set from the moment a dismissal starts.
    bool isBeingDismissed() const { return m_beingDismissed; }
    // The end of a dismissal: takes the widget away, gives the keyboard back
    // to where it was before the presentation, and deletes the controller.
    void removeFromPresenter();

    // Loads the contents before the first show, so that the children made
    // while loading are shown with the controller.
    void setVisible(bool visible) override;

protected:
    // Asks the presenter to take this controller away. Returns false when a
    // dismissal already began, so an action can run only once.
    bool dismissSelf();
    // Builds the widget's contents, e.g. from its interface file.
    virtual void loadView() {}
    // Puts the current language's texts of the interface file (its table
    // "<fileName>.strings") on the labels it made, by object name.
    void localizeInterfaceTexts(const QString &fileName);
    virtual void viewDidLoad() {}

private:
    bool m_viewLoaded = false;
    bool m_beingDismissed = false;
    QPointer<QVViewController> m_presentingViewController;
    QList<QPointer<QVViewController>> m_presentedViewControllers;
    QPointer<QVPresentAnimator> m_animator;
    QPointer<QWidget> m_focusBeforePresentation;
};
