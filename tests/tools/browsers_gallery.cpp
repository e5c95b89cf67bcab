// Renders the browsers' widgets and the main window's small panels offscreen
// to PNG files: the sortable header over a detail list, a page of
// thumbnails, the split view's tip bubble, the drive panel and the folder
// detail panel. Not a test: a person runs it and looks at the pictures.
//   browsers_gallery [output folder]   (default: ./browsers_gallery)
#include "BrowsersTestSupport.h"
#include "QVCollectionView.h"
#include "QVDiskFileManager.h"
#include "QVDiskInfoView.h"
#include "QVFolderDetailInfoView.h"
#include "QVMainSplitView.h"
#include "QVProtectDetailListViewController.h"
#include "QVProtectListViewController.h"
#include "QVProtectThumbViewController.h"
#include "QVSearchView.h"
#include "QVTableHeaderView.h"
#include "QVTool.h"
#include "QVVaultTree.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleFactory>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Set once in main() before anything is drawn; save() puts each picture in this folder.
QString g_out;

// Runs a nested event loop for the whole of ms, so timers, queued calls and repaints go on
// meanwhile. It doesn't return early when nothing is left to do.
void settle(int ms = 100)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Takes the file name without its extension. A picture that can't be written is reported on stderr
// and the run goes on to the next one, with main()'s exit code still 0.
void save(QWidget *w, const QString &name)
{
    settle();
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        QTextStream(stderr) << "could not write " << path << "\n";
    else
        QTextStream(stdout) << path << "\n";
}

QVProtectFileWrapperPtr node(const QString &name, quint64 size, bool isDir = false)
{
    using namespace browsers_test;
    auto n = isDir ? folder(name) : file(name, size);
    // The date comes from the size, so rows differ without a date per item: the day is 10 to 26,
    // the minute 20 to 29. A size of 2048 gives 2048 % 17 = 8 and 2048 % 10 = 8, hence 2024-03-18
    // 10:28:00. Folders of size 0 share 2024-03-10 10:20:00.
    n->setCreateDateString(QStringLiteral("2024-03-%1 10:2%2:00").arg(10 + int(size % 17)).arg(int(size % 10)));
    return n;
}

// A vault root holding folders and files of every kind; Photos holds three pictures.
struct Vault : browsers_test::Tree {
    QVProtectFileWrapperPtr photos;

    Vault()
    {
        const struct {
            const char *name;
            quint64 size;
            bool dir;
        } items[] = {{"Photos", 0, true},          {"Taxes 2023", 0, true},       {"holiday.mp4", 734003200, false},
                     {"interview.mp3", 5242880, false}, {"notes.txt", 2048, false}, {"report.pdf", 1572864, false},
                     {"scan.png", 830000, false},   {"backup.zip", 98000000, false}, {"keys.bin", 512, false},
                     {"a very long file name that does not fit.docx", 40960, false}};
        for (const auto &item : items) {
            auto child = node(QString::fromLatin1(item.name), item.size, item.dir);
            add(root, child);
            // Only the first folder in the table is kept, so Photos has to stay ahead of Taxes
            // 2023.
            if (item.dir && !photos)
                photos = child;
        }
        for (int i = 0; i < 3; ++i) {
            // One byte more per picture moves the date on too: IMG_4100.png to IMG_4102.png fall
            // on 20, 21 and 22 March.
            auto inner = node(QStringLiteral("IMG_%1.png").arg(4100 + i), 3000000 + i);
            inner->setParentFolderPath(QStringLiteral("/Photos"));
            add(photos, inner);
        }
    }
};

// A plain backdrop of one colour.
void tint(QWidget *w, const QColor &color)
{
    // Without this a child widget, such as the label in splitTip(), would not paint its Window
    // colour.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
}

// Gives a page the state of someone who has gone from the top level into the vault root: the
// history holds both, the shown list only the root, and the search results are an empty list, not
// null. loadData() comes last, when the tree, lists and size are in place. Callers declare vault
// and tree before the page, so both outlive it.
template <typename Page>
void showPage(Page &page, Vault &vault, QVVaultTree &tree, const QSize &size)
{
    auto history = std::make_shared<QVProtectFileWrapperList>(QVProtectFileWrapperList{vault.container, vault.root});
    auto shown = std::make_shared<QVProtectFileWrapperList>(QVProtectFileWrapperList{vault.root});
    page.setVaultTree(&tree);
    page.setHistoryShowWrappers(history);
    page.setCurrentshowWrapperContainer(shown);
    page.setSearchResultWrapperContainer(std::make_shared<QVProtectFileWrapperList>());
    page.setRootFileWrapper(vault.container);
    page.resize(size);
    page.show();
    page.loadData();
}

void pages()
{
    Vault vault;
    QVVaultTree tree;
    // The sort state is static, not the page's own, so it is set before the page is built and
    // loaded.
    QVTableHeaderView::setSortStateForTesting(3);  // date descending
    {
        QVProtectDetailListViewController page;
        showPage(page, vault, tree, QSize(620, 300));
        page.tableView()->selectRow(2);
        save(&page, QStringLiteral("detail_list_date_descending"));
        // The hover image over the name column.
        settle(600);
        // No button is held, which makes this a hover and not a drag. The point is in the
        // viewport's own coordinates and merely repeated as the global position.
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 10), QPointF(30, 10), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        page.activateWindow();
        QApplication::setActiveWindow(&page);
        settle();
        // Sent straight to the viewport, where a scroll area's mouse events arrive, since no real
        // pointer moves here. The call returns after delivery, so an event on the stack will do.
        QCoreApplication::sendEvent(page.headerView()->viewport(), &move);
        save(page.headerView(), QStringLiteral("header_hover_name"));
    }
    // Otherwise the date order set above would carry over to the pages below.
    QVTableHeaderView::setSortStateForTesting(0);
    {
        QVProtectListViewController page;
        showPage(page, vault, tree, QSize(300, 300));
        save(&page, QStringLiteral("list_page"));
    }
    {
        QVProtectThumbViewController page;
        showPage(page, vault, tree, QSize(420, 280));
        page.collectionView()->setSelectionIndexes({1, 4});
        save(&page, QStringLiteral("thumbnails"));
    }
    // In Chinese, with Chinese names beside Latin ones.
    QVTool::shareTool().setLanguageName(QStringLiteral("zh-Hans"));
    {
        browsers_test::Tree chinese;
        for (const char *name : {"照片", "风景 图片.jpg", "二〇二三年报税资料.pdf", "会议记录.txt", "a very long file name.docx",
                                 "家庭视频.mp4", "音乐.mp3"}) {
            const QString text = QString::fromUtf8(name);
            // A name without a dot becomes a folder, here only the first. The size adds the name's
            // length in UTF-16 units: two characters give 4098, dated 2024-03-11 10:28:00.
            auto child = node(text, 4096 + quint64(text.size()), !text.contains(QLatin1Char('.')));
            chinese.add(chinese.root, child);
        }
        // showPage() wants a Vault, so one is built and its container and root are swapped for the
        // Chinese tree. Its photos member still belongs to the old tree; showPage() doesn't read
        // it.
        Vault holder;
        holder.container = chinese.container;
        holder.root = chinese.root;
        QVProtectThumbViewController page;
        showPage(page, holder, tree, QSize(420, 280));
        page.collectionView()->setSelectionIndexes({1});
        save(&page, QStringLiteral("thumbnails-zh-Hans"));
    }
    // The language is held by the shared tool, so the split tip and the panels drawn later depend
    // on this line.
    QVTool::shareTool().setLanguageName(QStringLiteral("en"));
}

void splitTip()
{
    QVMainSplitView split;
    auto *up = new QLabel(QStringLiteral("  dock bar and the two areas"));
    tint(up, QColor(225, 228, 233));
    auto *down = new QLabel(QStringLiteral("  drive panel"));
    split.addWidget(up);
    split.addWidget(down);
    split.resize(520, 240);
    // The two sizes add up to the 240 of height set above.
    split.setSizes({160, 80});
    split.show();
    settle();
    split.showTipViewWithString(QStringLiteral("Back"), 60);
    save(&split, QStringLiteral("split_tip_short"));
    // Asked for on the same view with no hiding step between, so this picture follows on from the
    // short tip.
    split.showTipViewWithString(QStringLiteral("Add files from the computer to the vault"), 300);
    save(&split, QStringLiteral("split_tip_long"));
}

void panels()
{
    QWidget backdrop;
    tint(&backdrop, QColor(238, 240, 243));
    backdrop.resize(520, 140);
    // The children are made before backdrop.show(), which shows them along with it; added
    // afterwards, each would need its own show(). The backdrop deletes them.
    auto *disk = new QVDiskInfoView(&backdrop);
    disk->setGeometry(20, 20, 400, 64);
    // Sample texts put straight into the labels; no drive is read for them.
    disk->diskNameLab()->setText(QStringLiteral("KINGSTON"));
    disk->protectTypeLab()->setText(QStringLiteral("Protected with AES-256"));
    disk->usedStateLab()->setText(QStringLiteral("Used 1.2GB of 29.8GB"));
    auto *search = new QVSearchView(&backdrop);
    search->setGeometry(20, 100, 220, 26);
    search->inputView()->setText(QStringLiteral("report"));
    search->searchAction();
    backdrop.show();
    save(&backdrop, QStringLiteral("drive_panel_and_search"));

    Vault vault;
    // No drive is attached to this manager. It and the vault are declared before screen, so they
    // are destroyed after it.
    QVDiskFileManager manager;
    QVViewController screen;
    tint(&screen, QColor(210, 214, 220));
    screen.resize(480, 325);
    screen.show();
    auto *detail = new QVFolderDetailInfoView(vault.photos, &manager);
    screen.presentViewController(detail, nullptr);
    // With the wait inside save(), the panel gets about 400 ms to appear before the grab.
    settle(300);
    save(&screen, QStringLiteral("folder_detail_panel"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A fixed style keeps the pictures from following the desktop's theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("browsers_gallery");
    // Saving a picture doesn't create missing folders, so this comes before the first save().
    QDir().mkpath(g_out);
    pages();
    splitTip();
    panels();
    return 0;
}
