/*
 * Checks how the agreement text is laid out and how its page leads on to the account window. The
 * layout tests feed a text through the shared localization table, let the controller fill a bare
 * text view and read the paragraphs back from its document. The page test goes through the
 * delegate's window slots instead, since accepting empties one slot and fills another.
 */
#include "ShellTestSupport.h"

#include "QVAgreeProtocalController.h"
#include "QVHoverButton.h"
#include "QVRegistViewController.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTextBlock>
#include <QTest>
#include <QTextLayout>
#include <QTextEdit>

using namespace shell_test;

namespace {

struct Block {
    QString text;
    qreal headIndent;
    qreal lineSpacing;
};

// Reads each paragraph's text and format back from the document, so the tests judge the finished
// layout and not the calls that made it.
QList<Block> blocks(QTextEdit *view)
{
    QList<Block> found;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        // Head indent: where the lines after the first start.
        found.append({b.text(), f.leftMargin(), f.lineHeight()});
        // The negative first-line indent cancels the margin: with a margin of 20 the first line
        // starts at 0 and the wrapped lines at 20. It is checked here for every paragraph read.
        EXPECT_EQ(f.textIndent(), -f.leftMargin());
    }
    return found;
}

struct AgreementTextTest : ScreensTest {
    // The tables sit in the shared tool and would outlast the test, so both are replaced by empty
    // ones before the base class cleans up.
    void TearDown() override
    {
        QVTool::shareTool().setLocalizationTableForTesting(QStringLiteral("en"), {});
        QVTool::shareTool().setLocalizationTableForTesting(QStringLiteral("zh-Hans"), {});
        ScreensTest::TearDown();
    }
};

} // namespace

TEST_F(AgreementTextTest, EnglishPiecesGetTheirHeadIndentsAndChineseStaysOneParagraph)
{
    // One piece for each kind of beginning. The line break and the marker after it together make a
    // single paragraph break, so no empty paragraphs appear between the pieces.
    const QString agreement = QStringLiteral("Intro\n|_|1.2.3 deep\n|_|1.2 mid\n|_|Word text\n|_|ab");
    QVTool::shareTool().setLocalizationTableForTesting(QStringLiteral("en"), {{QStringLiteral("String_127"), agreement}});
    QTextEdit view;
    QVAgreeProtocalController::layOutAgreementText(&view);
    const QList<Block> en = blocks(&view);
    // A three-part number gives 20, a two-part number 10 and an ordinary word 0, while the
    // two-letter piece also gets 10.
    const QList<std::pair<QString, qreal>> expected = {
        {"Intro", 0}, {"1.2.3 deep", 20}, {"1.2 mid", 10}, {"Word text", 0}, {"ab", 10}};
    // Stops here on a different count, because the loop indexes both lists.
    ASSERT_EQ(en.size(), expected.size());
    for (int i = 0; i < en.size(); ++i) {
        EXPECT_EQ(en[i].text, expected[i].first);
        EXPECT_EQ(en[i].headIndent, expected[i].second) << qPrintable(en[i].text);
        EXPECT_EQ(en[i].lineSpacing, 10);
    }
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_EQ(view.textCursor().position(), 0);

    QVTool::shareTool().setLanguageName(QStringLiteral("zh-Hans"));
    QVTool::shareTool().setLocalizationTableForTesting(QStringLiteral("zh-Hans"), {{QStringLiteral("String_127"), agreement}});
    // The same view is filled again, so indents left from the English layout would show up here.
    QVAgreeProtocalController::layOutAgreementText(&view);
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("|_|")));
    for (const Block &b : blocks(&view)) {
        EXPECT_EQ(b.headIndent, 0) << qPrintable(b.text);
        EXPECT_EQ(b.lineSpacing, 6) << qPrintable(b.text);
    }
}

TEST_F(AgreementTextTest, EnglishLinesBreakBetweenWords)
{
    QTextEdit view;
    view.resize(300, 400);
    QVAgreeProtocalController::layOutAgreementText(&view);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    int wrapped = 0;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // The index of the first character of the next line. For "ab cd" broken after the
            // space the line starts at 0 with length 3, so end is 3 and the character before it is
            // the space.
            const int end = line.textStart() + line.textLength();
            ++wrapped;
            EXPECT_TRUE(b.text().at(end - 1).isSpace() || b.text().at(end).isSpace())
                << qPrintable(b.text().mid(line.textStart(), line.textLength()));
        }
    }
    // Without a single wrapped line the loop would have checked nothing and still passed.
    EXPECT_GT(wrapped, 0);
}

TEST_F(ScreensTest, TheAcceptanceBoxSwitchesNextAndNextOpensTheAccountWindow)
{
    // The window goes into the delegate's slot because the page's next step is expected to empty
    // that slot.
    delegate.setAgreeProtocalWindow(QVSceneRegistry::instantiate<QVWindowController>(QStringLiteral("QVAgreeProtocalWindow")));
    QPointer<QVWindowController> window = delegate.agreeProtocalWindow();
    window->makeKeyAndOrderFront();
    auto *page = pageOf<QVAgreeProtocalController>(window);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->nextBtn()->isEnable());
    page->acceptBox()->click();
    EXPECT_TRUE(page->nextBtn()->isEnable());
    page->acceptBox()->click();
    EXPECT_FALSE(page->nextBtn()->isEnable());
    // The third click leaves the box ticked, so the next step runs from an accepted state.
    page->acceptBox()->click();

    page->nextAction();
    ASSERT_NE(delegate.registVindow(), nullptr);
    EXPECT_NE(pageOf<QVRegistViewController>(delegate.registVindow()), nullptr);
    EXPECT_TRUE(delegate.registVindow()->isVisible());
    EXPECT_EQ(delegate.agreeProtocalWindow(), nullptr);
    // The slot is empty at once, but the window itself may be deleted only when the event loop
    // runs.
    EXPECT_TRUE(waitFor([&] { return window.isNull(); }));
}
