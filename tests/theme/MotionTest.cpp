#include "EnterOnAppear.h"
#include "Motion.h"
#include "PopOnTrue.h"
#include "ReduceMotion.h"
#include "SpringAnimation.h"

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
    EXPECT_TRUE(scales.isEmpty());
    EXPECT_EQ(pop.scale(), 1.0);
}

TEST(EnterOnAppear, ShownInPlaceUnderReduceMotion)
{
    QWidget widget;
    auto *enter = EnterOnAppear::attach(&widget, 50, 10);
    widget.show();
    EXPECT_TRUE(enter->shown());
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
    enter->reset();
    EXPECT_FALSE(enter->shown());
    widget.show();
    EXPECT_TRUE(enter->shown());
    EXPECT_NE(widget.graphicsEffect(), nullptr);
}

} // namespace

#include "MotionTest.moc"
