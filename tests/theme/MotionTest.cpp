/*
 * Checks the motion layer: the spring curve, the eased timing, and the widgets and effects that
 * animate on top of them, each with motion on and under reduce motion. Tests that need movement
 * use the MotionOn fixture, which switches the reduce-motion override off for one test and back on
 * after it; plain tests rely on it being on. Waits use QTest::qWaitFor so animations run in the
 * event loop, and event filters count how often an entering card's children are repainted.
 */
#include "EnterOnAppear.h"
#include "Motion.h"
#include "PopOnTrue.h"
#include "ReduceMotion.h"
#include "SpringAnimation.h"
#include "TransitionEffect.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Motion is turned on for one test and off again after it.
class MotionOn : public ::testing::Test
{
protected:
    void SetUp() override { ReduceMotion::setOverride(false); }
    void TearDown() override { ReduceMotion::setOverride(true); }
};

// Counts the paints a widget receives.
class PaintCount : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning false lets each paint through to the widget; the filter only counts.
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A property target for animations: every write through the property is stored in seen as well as
// in value_, so the sequence of animated values can be read back.
class Target : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal value READ value WRITE setValue)
public:
    qreal value() const { return value_; }
    void setValue(qreal v)
    {
        value_ = v;
        seen.append(v);
    }
    QList<qreal> seen;

private:
    qreal value_ = 0;
};

TEST(Spring, SettlesAtTheTargetAndStaysThere)
{
    const std::pair<double, double> springs[] = {{0.32, 0.82}, {0.28, 0.55}, {0.45, 0.9}, {0.3, 1.0}, {0.3, 1.4}};
    for (const auto &[response, damping] : springs) {
        // For each response and damping pair the spring must settle between 0.1 and 3 seconds,
        // stay within 0.001 of 1 for 3 seconds after that, and start at 0; the pairs cover
        // underdamped, critical and overdamped springs.
        const double settle = SpringAnimation::settleTime(response, damping);
        EXPECT_GT(settle, 0.1);
        EXPECT_LT(settle, 3.0);
        for (double t = settle; t < settle + 3; t += 0.005)
            ASSERT_LT(std::abs(1 - SpringAnimation::position(response, damping, t)), 0.001) << response << " " << t;
        EXPECT_NEAR(SpringAnimation::position(response, damping, 0), 0, 1e-12);
    }
}

TEST(Spring, UnderdampedOvershootsCriticalDoesNot)
{
    double peakBouncy = 0, peakCritical = 0;
    for (double t = 0; t < 2; t += 0.001) {
        peakBouncy = std::max(peakBouncy, SpringAnimation::position(0.28, 0.55, t));
        peakCritical = std::max(peakCritical, SpringAnimation::position(0.3, 1.0, t));
    }
    // A damping fraction of 0.55 overshoots by e^(-pi*z/sqrt(1-z^2)), about 12 %.
    EXPECT_NEAR(peakBouncy, 1 + std::exp(-M_PI * 0.55 / std::sqrt(1 - 0.55 * 0.55)), 0.002);
    // Critical damping may reach 1 but must not pass it beyond rounding.
    EXPECT_LE(peakCritical, 1.0 + 1e-9);
}

TEST_F(MotionOn, EasesOutAlongTheStandardCubicBezier)
{
    // The curve with control points (0, 0) and (0.58, 1), solved for these
    // points in time; OutCubic would give 0.578, 0.875 and 0.984 at the middle three.
    const std::pair<double, double> points[] = {{0, 0}, {0.1, 0.1606}, {0.25, 0.3781}, {0.5, 0.6846},
                                                {0.75, 0.9065}, {0.9, 0.9830}, {1, 1}};
    std::unique_ptr<QVariantAnimation> animation(Motion::make(Motion::hoverEase()));
    ASSERT_TRUE(animation);
    // hoverEase lasts 180 ms, and both the made animation's curve and easeOutCurve must hit the
    // tabulated points within 0.002.
    EXPECT_EQ(animation->duration(), 180);
    for (const auto &[time, progress] : points) {
        EXPECT_NEAR(animation->easingCurve().valueForProgress(time), progress, 0.002) << "at " << time;
        EXPECT_NEAR(Motion::easeOutCurve().valueForProgress(time), progress, 0.002) << "at " << time;
    }
}

TEST(Motion, ReduceMotionMakesEveryChangeInstant)
{
    ASSERT_TRUE(ReduceMotion::isOn());
    Target target;
    // Under reduce motion animate writes the final value at once and returns no animation, make
    // returns null, and both transitions are the identity.
    EXPECT_EQ(Motion::animate(&target, "value", 1.0, Motion::listSpring()), nullptr);
    EXPECT_EQ(target.value(), 1.0);
    EXPECT_EQ(Motion::make(Motion::hoverEase()), nullptr);
    EXPECT_TRUE(Motion::rowTransition().identity);
    EXPECT_TRUE(Motion::cardTransition().identity);
}

TEST_F(MotionOn, AnimateRunsToTheTargetAndASecondAnimateReplacesTheFirst)
{
    Target target;
    QVariantAnimation *first = Motion::animate(&target, "value", 1.0, Motion::listSpring());
    ASSERT_NE(first, nullptr);
    QPointer<QVariantAnimation> firstGuard(first);
    QVariantAnimation *second = Motion::animate(&target, "value", 2.0, Motion::hoverEase());
    ASSERT_NE(second, nullptr);
    // A second animate on the same property ends and deletes the first, which the QPointer sees as
    // null; the value then reaches the second target.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !firstGuard; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.value() == 2.0; }, 5000));
}

TEST_F(MotionOn, TheSettingIsReadWhenTheTransitionIsMade)
{
    const Motion::Transition row = Motion::rowTransition();
    EXPECT_FALSE(row.identity);
    EXPECT_EQ(row.removeScale, 0.97);
    EXPECT_EQ(row.removeAnchor, QPointF(0, 0.5));
    EXPECT_TRUE(row.insertMove);
    const Motion::Transition card = Motion::cardTransition();
    EXPECT_EQ(card.insertScale, 0.98);
    EXPECT_EQ(card.insertAnchor, QPointF(0.5, 0));
    EXPECT_EQ(card.removeAnchor, QPointF(0.5, 0));
    // The setting is read each time a transition is made, so turning reduce motion on changes the
    // next rowTransition with nothing rebuilt.
    ReduceMotion::setOverride(true);
    EXPECT_TRUE(Motion::rowTransition().identity);
}

TEST_F(MotionOn, PopOnTruePopsOnEveryRiseOnly)
{
    PopOnTrue pop(1.3);
    pop.setFlag(true); // first value: no pop
    EXPECT_EQ(pop.scale(), 1.0);
    pop.setFlag(false);
    EXPECT_EQ(pop.scale(), 1.0);
    QList<qreal> scales;
    QObject::connect(&pop, &PopOnTrue::scaleChanged, [&](qreal s) { scales.append(s); });
    // A false-to-true change emits 1.3 first and then eases back to 1.0, and each later rise pops
    // again.
    pop.setFlag(true);
    ASSERT_FALSE(scales.isEmpty());
    EXPECT_EQ(scales.first(), 1.3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pop.scale() == 1.0; }, 5000));
    scales.clear();
    pop.setFlag(false);
    pop.setFlag(true);
    ASSERT_FALSE(scales.isEmpty());
    EXPECT_EQ(scales.first(), 1.3);
}

TEST(PopOnTrue, StaysStillUnderReduceMotion)
{
    PopOnTrue pop(1.3);
    pop.setFlag(false);
    QList<qreal> scales;
    QObject::connect(&pop, &PopOnTrue::scaleChanged, [&](qreal s) { scales.append(s); });
    pop.setFlag(true);
    // With reduce motion on, a rise emits no scale change and the scale stays 1.0.
    EXPECT_TRUE(scales.isEmpty());
    EXPECT_EQ(pop.scale(), 1.0);
}

TEST(EnterOnAppear, ShownInPlaceUnderReduceMotion)
{
    QWidget widget;
    auto *enter = EnterOnAppear::attach(&widget, 50, 10);
    widget.show();
    EXPECT_TRUE(enter->shown());
    // Under reduce motion the widget counts as shown at once and gets no graphics effect.
    EXPECT_EQ(widget.graphicsEffect(), nullptr);
}

TEST_F(MotionOn, EnterOnAppearFadesInOnceAndCleansUp)
{
    QWidget widget;
    widget.resize(40, 40);
    auto *enter = EnterOnAppear::attach(&widget, 50, 10);
    EXPECT_FALSE(enter->shown());
    widget.show();
    EXPECT_TRUE(enter->shown());
    ASSERT_NE(widget.graphicsEffect(), nullptr);
    // With motion on, the effect is installed while entering and removed when done; hiding and
    // showing again does not enter a second time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget.graphicsEffect() == nullptr; }, 5000));
    widget.hide();
    widget.show();
    EXPECT_EQ(widget.graphicsEffect(), nullptr);
}

TEST_F(MotionOn, EnterOnAppearEntersAgainAfterAReset)
{
    QWidget widget;
    widget.resize(40, 40);
    auto *enter = EnterOnAppear::attach(&widget, 0, 10);
    widget.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget.graphicsEffect() == nullptr; }, 5000));
    widget.hide();
    // reset clears shown, so the next show enters again and installs a fresh effect.
    enter->reset();
    EXPECT_FALSE(enter->shown());
    widget.show();
    EXPECT_TRUE(enter->shown());
    EXPECT_NE(widget.graphicsEffect(), nullptr);
}

// A window with a card of two labels: the card enters, the window around
// it is what repaints under the card on every frame.
struct EnteringCard
{
    QWidget window;
    // Members initialise in declaration order, so window exists before the card and labels are
    // parented to it, and the window owns and deletes them.
    QWidget *card = new QWidget(&window);
    QLabel *title = new QLabel(QStringLiteral("Good morning"), card);
    QLabel *line = new QLabel(QStringLiteral("Two due today"), card);
    PaintCount windowPaints, titlePaints;

    EnteringCard()
    {
        window.resize(240, 120);
        card->setGeometry(20, 20, 200, 80);
        title->setGeometry(10, 10, 180, 24);
        line->setGeometry(10, 40, 180, 24);
        window.installEventFilter(&windowPaints);
        title->installEventFilter(&titlePaints);
    }
};

TEST_F(MotionOn, EnterOnAppearDoesNotRepaintChildrenEveryFrame)
{
    EnteringCard scene;
    auto *enter = EnterOnAppear::attach(scene.card, 0, 10);
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    ASSERT_NE(scene.card->graphicsEffect(), nullptr);
    const int titleAtStart = scene.titlePaints.count;
    const int windowAtStart = scene.windowPaints.count;

    // Half way in, the text changes: the entrance shows the new text.
    const QPointer<TransitionEffect> effect = qobject_cast<TransitionEffect *>(scene.card->graphicsEffect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !effect || effect->opacity() > 0.3; }, 5000));
    ASSERT_TRUE(effect) << "the entrance ended before its middle";
    const int titleBeforeChange = scene.titlePaints.count;
    scene.title->setText(QStringLiteral("Good evening"));
    // contentChanged tells the entrance the card's content changed, and the new text must be drawn
    // while the effect is still present.
    enter->contentChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene.titlePaints.count > titleBeforeChange; }, 1000))
        << "the changed text was never drawn";
    EXPECT_TRUE(effect) << "the changed text was drawn only once the entrance had ended";

    ASSERT_TRUE(QTest::qWaitFor([&] { return scene.card->graphicsEffect() == nullptr; }, 5000));
    // Window repaints serve as the frame count for the whole entrance.
    const int frames = scene.windowPaints.count - windowAtStart;
    ASSERT_GE(frames, 5) << "the entrance played too few frames to tell";
    // Once for the picture at the start, once after the change, and at most
    // once each as the entrance begins and ends: never once a frame.
    EXPECT_LE(scene.titlePaints.count - titleAtStart, 4) << "over " << frames << " frames";
}

TEST(TransitionEffect, HeldPictureDrawsAsTheLiveWidget)
{
    const struct
    {
        qreal opacity, offsetY, scale;
    } states[] = {{0.5, 6, 1}, {0.2, 0, 0.98}, {1, 10, 1}};
    for (const auto &state : states) {
        EnteringCard scene;
        auto *effect = new TransitionEffect;
        effect->setOpacity(state.opacity);
        effect->setOffsetY(state.offsetY);
        effect->setScale(state.scale);
        scene.card->setGraphicsEffect(effect);
        const QImage live = scene.window.grab().toImage();
        // Holding the effect must draw the same pixels as live drawing, on a first grab and a
        // second one, at each opacity, offset and scale.
        effect->setHeld(true);
        const QImage first = scene.window.grab().toImage();
        const QImage again = scene.window.grab().toImage();
        EXPECT_EQ(first, live) << "opacity " << state.opacity << ", offset " << state.offsetY;
        EXPECT_EQ(again, live) << "opacity " << state.opacity << ", offset " << state.offsetY;
    }
}

} // namespace

#include "MotionTest.moc"
