/*
 * Checks the JSON-backed user defaults store. Typed setters and getters return an empty optional
 * for a missing key or for a value of another kind. Values persist for any new instance reading
 * the same path. A file that does not parse is recovered from. A setter or remove rewrites the
 * file only when the stored value changes. Each test works under its own QTemporaryDir, and
 * opening a new instance on the path shows what actually reached disk.
 */
#include "UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

TEST(UserDefaults, ValuesAreTypedAndSurviveARestart)
{
    QTemporaryDir dir;
    // The nested folder does not exist yet, so the first write has to create it before the file
    // can go there.
    const QString path = dir.filePath(QStringLiteral("nested/user-defaults.json"));
    {
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.boolValue(QStringLiteral("mirvon.notify")).has_value());
        defaults.setBool(QStringLiteral("mirvon.notify"), false);
        defaults.setString(QStringLiteral("mirvon.orgId"), QStringLiteral("acme"));
        // A large whole number stored as a double must read back exactly; 20260310 is far inside
        // the range of integers a double holds without loss.
        defaults.setDouble(QStringLiteral("mirvon.notified.line"), 20260310);
    }
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.boolValue(QStringLiteral("mirvon.notify")), false);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("mirvon.orgId")), QStringLiteral("acme"));
    EXPECT_EQ(reopened.doubleValue(QStringLiteral("mirvon.notified.line")), 20260310.0);

    // A value of another kind reads as absent, never as text.
    EXPECT_FALSE(reopened.stringValue(QStringLiteral("mirvon.notify")).has_value());
    EXPECT_FALSE(reopened.boolValue(QStringLiteral("mirvon.orgId")).has_value());

    // remove writes at once, so a fresh instance on the same path no longer sees the key.
    reopened.remove(QStringLiteral("mirvon.orgId"));
    EXPECT_FALSE(UserDefaults(path).stringValue(QStringLiteral("mirvon.orgId")).has_value());
}

TEST(UserDefaults, AStoredStringFalseIsNotABoolean)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("user-defaults.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only a JSON true or false counts as a boolean: the quoted "false" is text and reads as
    // absent, while the real true reads as true.
    file.write(R"({"mirvon.notify": "false", "mirvon.launchAtLogin": true})");
    file.close();
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("mirvon.notify")).has_value());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("mirvon.launchAtLogin")), true);
}

TEST(UserDefaults, ACorruptFileReadsAsEmptyAndIsReplacedWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("user-defaults.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Content that does not parse gives an empty store, and the next set writes a complete new
    // object in place of the broken text.
    file.write("{not json");
    file.close();
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("mirvon.notify")).has_value());
    defaults.setBool(QStringLiteral("mirvon.notify"), true);
    EXPECT_EQ(UserDefaults(path).boolValue(QStringLiteral("mirvon.notify")), true);
}

TEST(UserDefaults, OnlyAChangeRewritesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("user-defaults.json"));
    UserDefaults defaults(path);
    defaults.setString(QStringLiteral("mirvon.orgId"), QStringLiteral("acme"));
    defaults.setBool(QStringLiteral("mirvon.notify"), true);
    // A mark of our own in the file shows whether it was written again.
    const auto mark = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"marked": true})");
    };
    const auto marked = [&] { return UserDefaults(path).boolValue(QStringLiteral("marked")) == true; };
    struct Step
    {
        const char *what;
        std::function<void()> call;
        bool rewrites;
    };
    // A step should rewrite only when the stored value changes. Setting an equal value or removing
    // an absent key must leave the file alone, while a number under a key that held a flag counts
    // as a change.
    const Step steps[] = {
        {"the same text", [&] { defaults.setString(QStringLiteral("mirvon.orgId"), QStringLiteral("acme")); }, false},
        {"the same flag", [&] { defaults.setBool(QStringLiteral("mirvon.notify"), true); }, false},
        {"removing a missing key", [&] { defaults.remove(QStringLiteral("mirvon.other")); }, false},
        {"another text", [&] { defaults.setString(QStringLiteral("mirvon.orgId"), QStringLiteral("beta")); }, true},
        {"a number where a flag was", [&] { defaults.setDouble(QStringLiteral("mirvon.notify"), 1); }, true},
        {"removing a key", [&] { defaults.remove(QStringLiteral("mirvon.orgId")); }, true},
    };
    for (const Step &step : steps) {
        mark();
        step.call();
        // The mark surviving means the call did not touch the file; its absence means the
        // in-memory values replaced it.
        EXPECT_EQ(!marked(), step.rewrites) << step.what;
    }
    // After the last rewrite the file holds only the store's own values: the double that replaced
    // the flag, and no orgId.
    EXPECT_EQ(UserDefaults(path).doubleValue(QStringLiteral("mirvon.notify")), 1.0);
    EXPECT_FALSE(UserDefaults(path).stringValue(QStringLiteral("mirvon.orgId")));
}
