/*
 * Checks that looking up a node's icon gives a null icon on a worker thread and a real one on the
 * main thread, which the node then holds itself.
 */
#include "QVNodeIcon.h"

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <thread>

TEST(QVNodeIcon, IsLookedUpOnTheApplicationThreadOnlyAndKeptInTheNode)
{
    QTemporaryDir tmp;
    auto node = QVFileWrapper::initWithURL(QUrl::fromLocalFile(tmp.path()));
    QIcon fromWorker;
    std::thread worker([&] { fromWorker = QVNodeIcon::iconFor(node); });
    worker.join();
    EXPECT_TRUE(fromWorker.isNull());
    const QIcon icon = QVNodeIcon::iconFor(node);
    EXPECT_FALSE(icon.isNull());
    // Equal cache keys mean both icons share the same data, not merely the same look.
    EXPECT_EQ(node->fileIcon().cacheKey(), icon.cacheKey());

    // A node read from nothing has no icon to look up.
    EXPECT_TRUE(QVNodeIcon::iconFor(QVFileWrapper::create()).isNull());
    EXPECT_TRUE(QVNodeIcon::iconFor(nullptr).isNull());
}
