/*
 * Tests the start-up window's decision: which drive the program runs from, and which window
 * follows. The drive search is a static function and is checked with plain tables of volumes. The
 * routing tests first set up the volumes and the run path, then open the window through the
 * delegate and move the manual clock one second, after which a notice, the agreement, the sign-in
 * or a failure must appear.
 */
#include "ShellTestSupport.h"

#include "QVAgreeProtocalController.h"
#include "QVHelloViewController.h"
#include "QVloginViewController.h"

#include <QDir>
#include <QPointer>

using namespace shell_test;

namespace {

// Builds the volume table in the form the search expects: the volume name as key, and a map
// holding the path. Two volumes of the same name would become one.
QMap<QString, QVariantMap> volumes(const QList<std::pair<QString, QString>> &namesAndPaths)
{
    QMap<QString, QVariantMap> disks;
    for (const auto &[name, path] : namesAndPaths)
        disks.insert(name, QVariantMap{{QVDiskVolumePathKey, path}});
    return disks;
}


TEST(QVHelloViewController, FindsTheDriveByWholePathComponentsAndTheDeepestMount)
{
    // A path matches a volume only if it is that folder or lies below it. "/media/AB/Quorvault"
    // starts with the text "/media/A" but is not inside it. Where two volumes hold the path, as
    // "/media/A" and "/media/A/inner" both hold "/media/A/inner/x", the longer one wins. A slash
    // at the end of a mount path is not part of the answer.
    const struct {
        const char *name;
        QList<std::pair<QString, QString>> disks;
        QString runPath;
        QString drive;
    } cases[] = {
        {"no volume", {}, "/media/A/app", ""},
        {"none holding the program", {{"sdb1", "/media/A"}}, "/home/me/bin", ""},
        {"empty run path", {{"sdb1", "/media/A"}}, "", ""},
        // "A" is listed first and is a text prefix of "A 2": it must not win.
        {"A and A 2, run on A 2", {{"sdb1", "/media/A"}, {"sdc1", "/media/A 2"}}, "/media/A 2/Quorvault", "/media/A 2"},
        {"A and A 2, run on A", {{"sdb1", "/media/A"}, {"sdc1", "/media/A 2"}}, "/media/A/Quorvault", "/media/A"},
        {"a name prefix is no folder", {{"sdb1", "/media/A"}}, "/media/AB/Quorvault", ""},
        {"the volume folder itself", {{"sdb1", "/media/A/"}}, "/media/A", "/media/A"},
        {"nested mounts, deepest wins", {{"sdb1", "/media/A/inner"}, {"sdc1", "/media/A"}}, "/media/A/inner/x", "/media/A/inner"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QVHelloViewController::findRunDrive(volumes(c.disks), c.runPath, false), c.drive) << c.name;
}

class Routing : public ScreensTest
{
protected:
    // Guarded pointers, since the start-up window is deleted while a test still watches it.
    QPointer<QVWindowController> hello;
    QPointer<QVHelloViewController> page;
    // Stands in for the plugged-in drive. Its folder is removed from disk when the fixture is
    // destroyed.
    QTemporaryDir drive;

    void start()
    {
        // The delegate gets the window before it is shown, so the routing finds it in its slot
        // when it closes it.
        delegate.setHellowWindow(QVSceneRegistry::instantiate<QVWindowController>(QStringLiteral("QVHelloWindowController")));
        hello = delegate.hellowWindow();
        ASSERT_NE(hello, nullptr);
        hello->makeKeyAndOrderFront();
        page = pageOf<QVHelloViewController>(hello);
        ASSERT_NE(page, nullptr);
    }
};

} // namespace

TEST_F(Routing, NoticesWhenNoDriveHoldsTheProgramAndClosesOnOk)
{
    // The order matters: nothing in this test takes the volume away again, so the case without one
    // has to come first.
    const struct {
        const char *name;
        bool volume;
        const char *key;
    } cases[] = {{"no volume", false, "String_4"}, {"not on a volume", true, "String_34"}};
    for (const auto &c : cases) {
        if (c.volume)
            addVolume(QStringLiteral("sdz1"), drive.path());
        // The temporary drive is a folder beside this path and not above it, so the program counts
        // as running outside the volume.
        runFrom(QDir::tempPath() + QStringLiteral("/elsewhere"));
        start();
        // The decision is due after one second: nothing at 0.9, and the 0.1 added below completes
        // it.
        clock.advance(0.9);
        QCoreApplication::processEvents();
        EXPECT_TRUE(reminders(page).isEmpty()) << c.name << ": not before a second";
        ASSERT_TRUE(advanceUntil(0.1, [&] { return !reminders(page).isEmpty(); })) << c.name;
        QVReminderView *notice = reminders(page).first();
        EXPECT_EQ(notice->privateTitle(), text(c.key)) << c.name;
        EXPECT_EQ(notice->privateType(), QVReminderView::Notice);
        notice->sureAction();
        ASSERT_TRUE(waitFor([&] { return hello.isNull() || !hello->isVisible(); })) << c.name;
        // The slot must be empty as well, or the next round would start with the old window still
        // registered.
        EXPECT_TRUE(waitFor([&] { return delegate.hellowWindow() == nullptr; }));
    }
}

TEST_F(Routing, ADriveWithoutAVaultOpensTheAgreementAndOneWithAVaultTheSignIn)
{
    addVolume(QStringLiteral("sdz1"), drive.path());
    // The file need not exist: only the path is set, and it lies inside the volume.
    runFrom(drive.filePath(QStringLiteral("Quorvault")));
    start();
    ASSERT_TRUE(advanceUntil(1.0, [&] { return delegate.agreeProtocalWindow() != nullptr; }));
    EXPECT_NE(pageOf<QVAgreeProtocalController>(delegate.agreeProtocalWindow()), nullptr);
    EXPECT_TRUE(delegate.agreeProtocalWindow()->isVisible());
    EXPECT_TRUE(waitFor([&] { return hello.isNull(); }));
    EXPECT_EQ(delegate.hellowWindow(), nullptr);
    // An attached manager refuses another attach, as the failure test below relies on, so the
    // second start needs a logged-out one.
    logOut();

    // The only change between the two starts is the vault on the drive, so it alone explains the
    // different window.
    makeVault(drive.path(), QStringLiteral("abc123"), QString());
    start();
    ASSERT_TRUE(advanceUntil(1.0, [&] { return delegate.mainVindow() != nullptr; }));
    EXPECT_NE(pageOf<QVloginViewController>(delegate.mainVindow()), nullptr);
    EXPECT_TRUE(manager().mountSucess());
    EXPECT_TRUE(waitFor([&] { return hello.isNull(); }));
}

TEST_F(Routing, AnAttachFailureShowsTheManagersMessageAndTheWindowStays)
{
    QTemporaryDir other;
    ASSERT_TRUE(attach(other.path()));  // already attached: the next attach fails
    addVolume(QStringLiteral("sdz1"), drive.path());
    runFrom(drive.path());
    start();
    ASSERT_TRUE(advanceUntil(1.0, [&] { return !reminders(page).isEmpty(); }));
    QVReminderView *failure = reminders(page).first();
    EXPECT_EQ(failure->privateType(), QVReminderView::Failure);
    EXPECT_FALSE(failure->privateTitle().isEmpty());
    // Dismissing the failure must not close the window, unlike the OK of the notices above.
    failure->sureAction();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hello && hello->isVisible());
    // Neither follow-up window may open, because no drive was attached to work on.
    EXPECT_EQ(delegate.agreeProtocalWindow(), nullptr);
    EXPECT_EQ(delegate.mainVindow(), nullptr);
}
