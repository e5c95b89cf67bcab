// The folder detail panel's texts, and a panel closed before its count.
#include "BrowsersTestSupport.h"
#include "QVDiskFileManager.h"
#include "QVFolderDetailInfoView.h"
#include "localized_text.h"
#include "wait_for.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace browsers_test;

namespace {

} // namespace

// Each case gets its own panel. Name and path are checked right after the view loads, number and
// size only after countShown, because the count arrives later than the fixed texts.
TEST(QVFolderDetailInfoView, ShowsNamePathCountAndSize)
{
    QVDiskFileManager manager;
    Tree tree;
    auto a = folder(QStringLiteral("A"));
    auto b = folder(QStringLiteral("B"), QStringLiteral("/A"));
    auto empty = folder(QStringLiteral("Empty"));
    auto onlyFolders = folder(QStringLiteral("Holder"));
    auto inner = folder(QStringLiteral("Inner"), QStringLiteral("/Holder"));
    Tree::add(tree.root, a);
    Tree::add(a, b);
    Tree::add(a, file(QStringLiteral("x.txt"), 1000, QStringLiteral("/A")));
    Tree::add(b, file(QStringLiteral("y.txt"), 24, QStringLiteral("/A/B")));
    Tree::add(tree.root, empty);
    Tree::add(tree.root, onlyFolders);
    Tree::add(onlyFolders, inner);
    Tree::add(onlyFolders, folder(QStringLiteral("Other"), QStringLiteral("/Holder")));

    // A holds x.txt (1000 bytes) itself and y.txt (24 bytes) through B, so it must show 2 files
    // and 1000 + 24 = 1024 bytes. B alone gives 1 and 24.
    const struct {
        QVProtectFileWrapperPtr node;
        QString path;
        quint32 number;
        quint64 size;
    } cases[] = {
        {a, "/A", 2, 1024},
        {b, "/A/B", 1, 24},
        {empty, "/Empty", 0, 0},
        {onlyFolders, "/Holder", 0, 0},  // folders are not counted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QVFolderDetailInfoView panel(c.node, &manager);
        QSignalSpy shown(&panel, &QVFolderDetailInfoView::countShown);
        panel.loadViewIfNeeded();
        EXPECT_EQ(panel.titleF()->text(), text("String_128"));
        EXPECT_EQ(panel.FolderNameF()->text(), text("String_129") + c.node->fileName());
        EXPECT_EQ(panel.FolderPathF()->toPlainText(), text("String_130") + c.path);
        // wait() succeeds only for a signal emitted while it runs, so the count has to come
        // through the event loop and not from inside loadViewIfNeeded().
        ASSERT_TRUE(shown.wait(5000));
        EXPECT_EQ(panel.FolderNumberF()->text(), text("String_131") + QString::number(c.number));
        EXPECT_EQ(panel.FolderSizeF()->text(), text("String_132") + QVTool::formattedFileSize(c.size));
    }
    EXPECT_EQ(QVFolderDetailInfoView::sizeText(0), text("String_132") + "0 KB");
}

TEST(QVFolderDetailInfoView, ClosingBeforeTheCountArrivesIsHarmless)
{
    QVDiskFileManager manager;
    Tree tree;
    auto a = folder(QStringLiteral("A"));
    Tree::add(tree.root, a);
    Tree::add(a, file(QStringLiteral("x.txt"), 10, QStringLiteral("/A")));

    QVViewController presenter;
    presenter.resize(480, 325);
    QPointer<QVFolderDetailInfoView> panel;
    {
        // Hold the tree so the count cannot be taken until the panel is gone.
        std::lock_guard lock(QVProtectFileWrapper::treeMutex());
        panel = new QVFolderDetailInfoView(a, &manager);
        presenter.presentViewController(panel, nullptr);
        ASSERT_TRUE(panel->isViewLoaded());
        panel->closeAction();
        // A deferred deletion normally waits for the event loop, so it is run by hand here while
        // the lock is still held. The QPointer turns null once the panel is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(panel.isNull());
    }
    // This must come after the lock is released, since a pool task waiting for the tree could
    // otherwise never finish. processEvents() then delivers whatever the task queued, now that the
    // panel is gone.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.presentedViewControllers().isEmpty());
}
