#include "QVSceneRegistry.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

TEST(QVSceneRegistry, MakesANewControllerPerCallOfTheRegisteredClass)
{
    QVSceneRegistry::registerScene(QStringLiteral("testScene"), [] { return new QLabel(QStringLiteral("made")); });
    std::unique_ptr<QLabel> a(QVSceneRegistry::instantiate<QLabel>(QStringLiteral("testScene")));
    std::unique_ptr<QLabel> b(QVSceneRegistry::instantiate<QLabel>(QStringLiteral("testScene")));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->text(), QStringLiteral("made"));

    // Asked for as another class: nothing, and the made one is not leaked.
    QPointer<QWidget> made;
    QVSceneRegistry::registerScene(QStringLiteral("testScene"), [&made] { return made = new QWidget; });
    EXPECT_EQ(QVSceneRegistry::instantiate<QLabel>(QStringLiteral("testScene")), nullptr);
    EXPECT_TRUE(made.isNull());

    QVSceneRegistry::unregisterScene(QStringLiteral("testScene"));
    EXPECT_FALSE(QVSceneRegistry::hasScene(QStringLiteral("testScene")));
    EXPECT_EQ(QVSceneRegistry::instantiateControllerWithIdentifier(QStringLiteral("testScene")), nullptr);
}
