// The keyed widget list the cards are built on.
#include "KeyedList.h"

#include <QCoreApplication>
#include <QHash>
#include <QLayout>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The layout's widgets by name, leaving ones included.
QStringList laidOut(const KeyedList &list)
{
    QStringList names;
    for (int i = 0; i < list.layout()->count(); ++i)
        names.append(list.layout()->itemAt(i)->widget()->objectName());
    return names;
}

TEST(KeyedList, LaysOutTheKeysInOrderAndLetsLeavingWidgetsGoFromWhereTheyWere)
{
    KeyedList list([](const QString &key) {
        auto *w = new QWidget;
        w->setObjectName(key);
        return w;
    });
    list.show();
    struct Step
    {
        QStringList keys;
        QStringList laidOut;      // at once
        QStringList afterLeaving; // once the leaving widgets are gone
    };
    const QStringList many = [] {
        QStringList keys;
        for (int i = 0; i < 40; ++i)
            keys.append(QString::number(i));
        return keys;
    }();
    QStringList reversed = many;
    std::reverse(reversed.begin(), reversed.end());
    const Step steps[] = {
        {{"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c"}},
        {{"c", "a", "b"}, {"c", "a", "b"}, {"c", "a", "b"}},
        {{"b"}, {"c", "a", "b"}, {"b"}},
        {{"a", "b", "d"}, {"a", "b", "d"}, {"a", "b", "d"}},
        // b leaves between a and d, which swap places around it.
        {{"d", "a"}, {"d", "a", "b"}, {"d", "a"}},
        {{"x", "a", "d"}, {"x", "a", "d"}, {"x", "a", "d"}},
        // Those leaving before every kept widget stay on top.
        {many, QStringList{"x", "a", "d"} + many, many},
        {reversed, reversed, reversed},
        {{}, reversed, {}},
    };
    for (const Step &step : steps) {
        QHash<QString, QWidget *> before;
        for (const QString &key : list.keys())
            before.insert(key, list.widget(key));
        list.setKeys(step.keys);
        // Many new keys get their widgets over a few turns.
        while (!list.complete())
            QCoreApplication::processEvents();
        EXPECT_EQ(list.keys(), step.keys);
        EXPECT_EQ(laidOut(list), step.laidOut);
        for (const QString &key : step.keys) {
            ASSERT_TRUE(list.widget(key)) << key.toStdString();
            if (before.contains(key)) {
                EXPECT_EQ(list.widget(key), before.value(key)) << "a kept key keeps its widget: " << key.toStdString();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(laidOut(list), step.afterLeaving);
    }
}

} // namespace
