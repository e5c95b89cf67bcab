#include "QVDispatch.h"
#include "QVGuarded.h"
#include "wait_for.h"

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

TEST(QVGuarded, CallsWithTheArgumentsWhileTheObjectLivesAndNeverAfter)
{
    auto object = std::make_unique<QObject>();
    QString seen;
    int calls = 0;
    const std::function<int(const QString &, int)> callback =
        guarded(object.get(), [&](const QString &text, int number) {
            seen = text;
            ++calls;
            return number * 2;
        });

    EXPECT_EQ(callback(QStringLiteral("a"), 21), 42);
    EXPECT_EQ(seen, QStringLiteral("a"));

    object.reset();
    // Gone: nothing runs, and a result-returning callback gives its default.
    EXPECT_EQ(callback(QStringLiteral("b"), 5), 0);
    EXPECT_EQ(seen, QStringLiteral("a"));
    EXPECT_EQ(calls, 1);
}

TEST(QVGuarded, AWorkerCarriesItBackToTheMainThreadAfterTheObjectWent)
{
    auto object = std::make_unique<QObject>();
    bool ran = false;
    bool back = false;
    const auto finish = guarded(object.get(), [&] { ran = true; });
    object.reset();
    dispatchGlobal([finish, &back] {
        dispatchMain([finish, &back] {
            finish();
            back = true;
        });
    });
    ASSERT_TRUE(waitFor([&] { return back; }));
    EXPECT_FALSE(ran);
}
