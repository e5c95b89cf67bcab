// What each cell and thumbnail shows for the values a row can hold.
#include "BrowsersTestSupport.h"
#include "QVCellView.h"
#include "QVCollectionViewItem.h"
#include "QVFileTreeCellView.h"
#include "QVItemRoles.h"
#include "QVProtectDetailDateCellView.h"
#include "QVProtectDetailListNameCellView.h"
#include "QVProtectDetailSizeCellView.h"
#include "QVProtectListNameCellView.h"

#include <QPixmap>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

#include <functional>

using namespace browsers_test;

namespace {

using Show = std::function<void(const QVariant &, QStyleOptionViewItem &)>;

// The icon is static so that its cache key stays the same from call to call; a newly drawn pixmap
// would get another key, and an untouched image could not be recognised.
QIcon before()
{
    static QIcon icon = [] {
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::green);
        return QIcon(pixmap);
    }();
    return icon;
}

// What a cell shows for value, starting from "before" and its own image.
std::pair<QString, qint64> shown(const Show &show, const QVariant &value)
{
    QStyleOptionViewItem content;
    content.text = QStringLiteral("before");
    content.icon = before();
    show(value, content);
    // QIcon has no equality operator, so the cache key stands for the image.
    return {content.text, content.icon.cacheKey()};
}

Show cell(const QVCellView &view)
{
    // Holds the view by reference, so the function must not outlive it; the views in the test are
    // declared ahead of the case table for that reason.
    return [&view](const QVariant &v, QStyleOptionViewItem &c) { view.setObjectValue(v, c); };
}

// Works as an expected value because imageNamed must give the same cache key for the same name,
// here and inside the cell.
qint64 image(const char *name)
{
    return QVCellView::imageNamed(QString::fromLatin1(name)).cacheKey();
}

} // namespace

TEST(QVCellViews, EachCellShowsItsPartOfEachKindOfValue)
{
    Tree tree;
    auto docs = folder(QStringLiteral("Docs"));
    auto report = file(QStringLiteral("report.txt"), 2048);
    // A computer node with a red icon of its own: the tree cell has to show exactly this icon,
    // while the cells for vault nodes must leave such a node alone.
    auto computer = QVFileWrapper::create();
    computer->setFileName(QStringLiteral("c.txt"));
    QPixmap red(4, 4);
    red.fill(Qt::red);
    computer->setFileIcon(QIcon(red));

    const QVariant root = QVariant::fromValue(tree.root);
    const QVariant dir = QVariant::fromValue(docs);
    const QVariant txt = QVariant::fromValue(report);
    const QVariant mac = QVariant::fromValue(computer);
    const QVariant foreign = QVariant(QStringLiteral("not a node"));

    QVProtectListNameCellView listName;
    QVProtectDetailListNameCellView detailName;
    QVProtectDetailDateCellView date;
    QVProtectDetailSizeCellView size;
    QVFileTreeCellView tree_;
    // A static function, so unlike the cells it needs no view to be called on.
    const Show item = &QVCollectionViewItem::setRepresentedObject;
    // Expected where the image must stay untouched. With the text "before" it means that the cell
    // ignored the value; with another text, that it set the text alone, as the date and size cells
    // do.
    const qint64 kept = before().cacheKey();
    const QString size2k = QVTool::formattedFileSize(2048);

    struct Case {
        const char *what;
        Show show;
        QVariant value;
        QString text;
        qint64 image;
    };
    const Case cases[] = {
        {"list name, vault root", cell(listName), root, drive(), image("main44")},
        {"list name, folder", cell(listName), dir, "Docs", image("NSFolder")},
        {"list name, file", cell(listName), txt, "report.txt", image("main47")},
        {"list name, computer node", cell(listName), mac, "before", kept},
        {"list name, foreign", cell(listName), foreign, "before", kept},
        {"detail name, vault root", cell(detailName), root, drive(), image("main44")},
        {"detail name, file", cell(detailName), txt, "report.txt", image("main47")},
        {"date, vault root", cell(date), root, "--", kept},
        {"date, file", cell(date), txt, "2024-01-02 03:04:05", kept},
        {"date, foreign", cell(date), foreign, "before", kept},
        {"size, vault root", cell(size), root, "--", kept},
        {"size, folder", cell(size), dir, "--", kept},
        {"size, file", cell(size), txt, size2k, kept},
        {"size, computer node", cell(size), mac, "before", kept},
        {"tree, vault root", cell(tree_), root, drive(), image("main44")},
        {"tree, folder", cell(tree_), dir, "Docs", image("NSFolder")},
        {"tree, computer node", cell(tree_), mac, "c.txt", computer->fileIcon().cacheKey()},
        {"tree, foreign", cell(tree_), foreign, "before", kept},
        {"thumbnail, vault root", item, root, drive(), image("main44")},
        {"thumbnail, file", item, txt, "report.txt", image("main47")},
        {"thumbnail, computer node", item, mac, "before", kept},
        {"thumbnail, foreign", item, foreign, "before", kept},
    };
    for (const Case &c : cases) {
        // Names the failing row, since the expectations below are shared by the whole table.
        SCOPED_TRACE(c.what);
        const auto [text, icon] = shown(c.show, c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(icon, c.image);
    }
    // Null icons share the cache key 0, so a missing image could match itself in the table above;
    // these checks rule that out for the two names.
    EXPECT_FALSE(QVCellView::imageNamed(QStringLiteral("NSFolder")).isNull());
    EXPECT_FALSE(QVCellView::imageNamed(QStringLiteral("main44")).isNull());
}
