#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/io/Log.h"
#include "engine/math/Math.h"
#include "engine/tween/TweenService.h"

using namespace engine;

namespace {

struct Node : Object {};

class TweenServiceTest : public ::testing::Test {
protected:
    // Runs `frames` frames of `dt` seconds, scaled and real time alike.
    void run(int frames, float dt) {
        for (int i = 0; i < frames; ++i) tweens.update(dt, dt);
    }
    Tween floatTween(float& value, float end, float duration) {
        return tweens.to([&value] { return value; }, [&value](float v) { value = v; }, end, duration);
    }

    TweenService tweens;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(TweenServiceTest, FloatTweenEndsExactlyOnItsEndValueAndCompletesOnce) {
    float value = 0.1f;
    int completions = 0;
    Tween t = floatTween(value, 0.3f, 1.0f).setEase(Ease::Linear).onComplete([&] { ++completions; });
    run(1, 0.5f);
    EXPECT_NEAR(value, 0.2f, 1e-6f);
    run(1, 0.3f);
    EXPECT_TRUE(t.isActive());
    run(1, 5.0f);  // a long last frame must not carry the value past the end
    EXPECT_EQ(value, 0.3f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.isActive());
    value = 7.0f;
    run(3, 0.5f);
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenServiceTest, DefaultEaseIsOutQuad) {
    float value = 0.0f;
    floatTween(value, 1.0f, 1.0f);
    run(1, 0.5f);
    EXPECT_NEAR(value, 0.75f, 1e-6f);
}

TEST_F(TweenServiceTest, StartValueIsReadWhenTheDelayEnds) {
    float value = 0.0f;
    floatTween(value, 20.0f, 1.0f).setEase(Ease::Linear).setDelay(0.5f);
    run(1, 0.25f);
    EXPECT_EQ(value, 0.0f);
    value = 10.0f;  // changed during the delay: the tween starts from here
    run(1, 0.25f);
    EXPECT_EQ(value, 10.0f);
    run(1, 0.5f);
    EXPECT_NEAR(value, 15.0f, 1e-5f);
    run(1, 0.5f);
    EXPECT_EQ(value, 20.0f);
}

TEST_F(TweenServiceTest, LoopsRestartYoyoAndEndless) {
    float restart = 0.0f, yoyo = 1.0f, endless = 0.0f;
    int restartDone = 0, yoyoDone = 0, endlessDone = 0;
    floatTween(restart, 1.0f, 1.0f).setEase(Ease::Linear).setLoops(3).onComplete([&] { ++restartDone; });
    floatTween(yoyo, 2.0f, 1.0f).setEase(Ease::Linear).setLoops(2, LoopType::Yoyo).onComplete([&] { ++yoyoDone; });
    Tween forever = floatTween(endless, 1.0f, 1.0f).setEase(Ease::Linear).setLoops(-1, LoopType::Yoyo).onComplete([&] {
        ++endlessDone;
    });

    run(5, 0.25f);  // 1.25 s
    EXPECT_NEAR(restart, 0.25f, 1e-5f);
    EXPECT_NEAR(yoyo, 1.75f, 1e-5f);  // on the way back
    run(3, 0.25f);                    // 2 s
    EXPECT_EQ(yoyo, 1.0f);            // there and back: ends where it began
    EXPECT_EQ(yoyoDone, 1);
    EXPECT_EQ(restartDone, 0);
    run(1, 1.5f);  // 3.5 s
    EXPECT_EQ(restart, 1.0f);
    EXPECT_EQ(restartDone, 1);
    EXPECT_NEAR(endless, 0.5f, 1e-5f);  // fourth pass, backwards, half way

    run(400, 0.25f);
    EXPECT_TRUE(forever.isActive());
    EXPECT_EQ(endlessDone, 0);
}

TEST_F(TweenServiceTest, DelayedCallFiresOnceAndDropsLeftoverTime) {
    int fired = 0;
    std::function<void()> again = [&] {
        ++fired;
        if (fired < 2) tweens.delayedCall(1.0f, again);
    };
    Tween call = tweens.delayedCall(1.0f, again);
    run(1, 0.7f);
    EXPECT_EQ(fired, 0);
    run(1, 0.7f);  // 1.4 s: fires; the 0.4 s over is not given to the next call
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(call.isActive());
    run(1, 0.7f);
    EXPECT_EQ(fired, 1);
    run(1, 0.7f);
    EXPECT_EQ(fired, 2);
    run(5, 0.7f);
    EXPECT_EQ(fired, 2);
}

TEST_F(TweenServiceTest, KillStopsWithoutCompletingUnlessAsked) {
    float a = 0.0f, b = 0.0f;
    int aDone = 0, bDone = 0, callDone = 0;
    Tween ta = floatTween(a, 1.0f, 1.0f).setEase(Ease::Linear).onComplete([&] { ++aDone; });
    Tween tb = floatTween(b, 1.0f, 1.0f).setEase(Ease::Linear).onComplete([&] { ++bDone; });
    Tween call = tweens.delayedCall(1.0f, [&] { ++callDone; });
    run(1, 0.5f);
    ta.kill();
    tb.kill(true);
    call.kill();
    EXPECT_FALSE(ta.isActive());
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(bDone, 1);
    run(4, 0.5f);
    EXPECT_NEAR(a, 0.5f, 1e-6f);
    EXPECT_EQ(aDone, 0);
    EXPECT_EQ(callDone, 0);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenServiceTest, StaleHandleDoesNotReachTheTweenThatReusedItsSlot) {
    float value = 0.0f;
    Tween old = tweens.delayedCall(0.1f, [] {});
    run(1, 0.2f);  // old completes; its slot is freed
    Tween fresh = floatTween(value, 1.0f, 1.0f);
    EXPECT_EQ(fresh.handle().index, old.handle().index);
    old.kill();
    tweens.kill(old);
    EXPECT_TRUE(fresh.isActive());
}

TEST_F(TweenServiceTest, PauseHoldsATweenUntilPlay) {
    float value = 0.0f;
    Tween t = floatTween(value, 1.0f, 1.0f).setEase(Ease::Linear);
    run(1, 0.25f);
    t.pause();
    EXPECT_FALSE(t.isPlaying());
    run(4, 0.25f);
    EXPECT_NEAR(value, 0.25f, 1e-6f);
    t.play();
    run(1, 0.25f);
    EXPECT_NEAR(value, 0.5f, 1e-6f);
}

TEST_F(TweenServiceTest, TweenDiesSilentlyWithItsTarget) {
    auto node = std::make_unique<Node>();
    float value = 0.0f;
    int done = 0;
    Tween t =
        floatTween(value, 1.0f, 1.0f).setEase(Ease::Linear).setTarget(node->objectId()).onComplete([&] { ++done; });
    run(1, 0.5f);
    node.reset();
    run(2, 0.5f);
    EXPECT_NEAR(value, 0.5f, 1e-6f);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(t.isActive());
}

TEST_F(TweenServiceTest, KillTargetTakesItsTweensAndSequencesAndNothingElse) {
    Node button, other;
    float scale = 1.0f, unrelated = 0.0f, inSequence = 0.0f;
    floatTween(scale, 2.0f, 1.0f).setTarget(button.objectId());
    tweens.delayedCall(1.0f, [] {}).setTarget(button.objectId());
    Tween keep = floatTween(unrelated, 1.0f, 1.0f).setTarget(other.objectId());
    Sequence seq = tweens.sequence();
    seq.append(floatTween(inSequence, 1.0f, 1.0f).setTarget(button.objectId())).play();

    EXPECT_EQ(tweens.killTarget(button.objectId()), 3);
    run(2, 0.5f);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(inSequence, 0.0f);
    EXPECT_FALSE(seq.isActive());
    EXPECT_TRUE(!keep.isActive() && unrelated == 1.0f);
}

TEST_F(TweenServiceTest, RealTimeTweensRunWhileTimeScaleIsZero) {
    float scaled = 0.0f, real = 0.0f;
    int fired = 0;
    tweens.delayedCall(1.0f, [&] { ++fired; });  // real time by default
    floatTween(scaled, 1.0f, 1.0f);
    floatTween(real, 1.0f, 1.0f).setIgnoreTimeScale();
    Tween scaledCall = tweens.delayedCall(
        1.0f, [&] { ++fired; }, false);
    for (int i = 0; i < 5; ++i) tweens.update(0.0f, 0.25f);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(scaledCall.isActive());
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_EQ(real, 1.0f);
}

TEST_F(TweenServiceTest, RotationTurnsTheShortWayToEulerTargets) {
    Quat rotation = Quat::identity();
    auto get = [&] { return rotation; };
    auto set = [&](const Quat& q) { rotation = q; };
    tweens.to(get, set, Quat::euler(0, 0, 180), 1.0f).setEase(Ease::Linear);
    run(1, 0.5f);
    // Half a turn has no shorter side; either way, half way is a quarter turn about z.
    EXPECT_NEAR(angle(rotation, Quat::identity()), 90.0f, 0.05f);
    EXPECT_EQ(rotation * Vec3::forward(), Vec3::forward());
    run(1, 0.5f);
    EXPECT_TRUE(rotation == Quat::euler(0, 0, 180));

    rotation = Quat::euler(0, 0, 350);
    tweens.to(get, set, Quat::euler(0, 0, 10), 1.0f).setEase(Ease::Linear);
    run(1, 0.5f);
    EXPECT_NEAR(angle(rotation, Quat::identity()), 0.0f, 0.05f);  // through 0 degrees, not 180
}

TEST_F(TweenServiceTest, SequenceTimesAppendJoinIntervalAndCallbacks) {
    Vec3 position{0, 0, 0};
    float alpha = 0.0f;
    double now = 0.0;
    auto log = [&](std::string what) { events.push_back(what + "@" + std::to_string(static_cast<int>(now * 100))); };
    Sequence seq = tweens.sequence();
    seq.append(tweens.to([&] { return position; }, [&](const Vec3& p) { position = p; }, Vec3{1, 0, 0}, 1.0f)
                   .setEase(Ease::Linear)
                   .onComplete([&] { log("move"); }))
        .join(tweens.fromTo([&](float a) { alpha = a; }, 0.0f, 1.0f, 0.5f).onComplete([&] { log("fade"); }))
        .appendInterval(0.5f)
        .appendCallback([&] { log("call"); })
        .append(tweens.to([&] { return position; }, [&](const Vec3& p) { position = p; }, Vec3{1, 2, 0}, 1.0f)
                    .setEase(Ease::Linear)
                    .onComplete([&] { log("up"); }))
        .onComplete([&] { log("done"); });

    for (int i = 0; i < 4; ++i) tweens.update(0.25f, 0.25f);
    EXPECT_EQ(position, (Vec3{0, 0, 0}));  // built paused: the pieces don't run on their own
    EXPECT_TRUE(events.empty());

    seq.play();
    for (int i = 0; i < 12; ++i) {
        now += 0.25;
        tweens.update(0.25f, 0.25f);
        if (i == 1) {
            EXPECT_EQ(position, (Vec3{0.5f, 0, 0}));
        } else if (i == 5) {
            EXPECT_EQ(position, (Vec3{1, 0, 0}));  // the interval holds
        } else if (i == 7) {
            EXPECT_EQ(position, (Vec3{1, 1, 0}));  // the last piece starts from where the first ended
        }
    }
    EXPECT_EQ(position, (Vec3{1, 2, 0}));
    EXPECT_EQ(alpha, 1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"fade@50", "move@100", "call@150", "up@250", "done@250"}));
    EXPECT_FALSE(seq.isActive());
}

TEST_F(TweenServiceTest, SequenceJumpedByOneLongFrameLandsOnEveryStepInOrder) {
    Vec3 scale{1, 1, 1};
    auto get = [&] { return scale; };
    auto set = [&](const Vec3& s) { scale = s; };
    Sequence seq = tweens.sequence();
    const Vec3 steps[] = {{1.14f, 0.92f, 1}, {0.9f, 1.1f, 1}, {1, 1, 1}};
    for (int i = 0; i < 3; ++i)
        seq.append(tweens.to(get, set, steps[i], 0.06f).onComplete([&, i] {
            events.push_back(std::to_string(i) + (scale == steps[i] ? " at end" : " early"));
        }));
    seq.play();
    run(1, 1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"0 at end", "1 at end", "2 at end"}));
    EXPECT_EQ(scale, (Vec3{1, 1, 1}));
}

TEST_F(TweenServiceTest, SequenceLoopsReplayTheTimeline) {
    float value = 0.0f;
    int pieceDone = 0, seqDone = 0;
    Sequence restart = tweens.sequence();
    restart.append(floatTween(value, 1.0f, 1.0f).setEase(Ease::Linear).onComplete([&] { ++pieceDone; }))
        .setLoops(2)
        .onComplete([&] { ++seqDone; })
        .play();
    run(5, 0.25f);
    EXPECT_NEAR(value, 0.25f, 1e-5f);  // second pass starts over from the start value
    run(3, 0.25f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(pieceDone, 2);
    EXPECT_EQ(seqDone, 1);

    float back = 0.0f;
    tweens.sequence().append(floatTween(back, 1.0f, 1.0f).setEase(Ease::Linear)).setLoops(2, LoopType::Yoyo).play();
    run(6, 0.25f);
    EXPECT_NEAR(back, 0.5f, 1e-5f);
    run(2, 0.25f);
    EXPECT_EQ(back, 0.0f);
}

TEST_F(TweenServiceTest, CallbacksMayKillAndCreateTweensDuringUpdate) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    int bDone = 0, updates = 0;
    Tween tb;
    Tween created;
    // A kills B, which comes after it in the same update, and itself from its own onUpdate.
    Tween ta = floatTween(a, 1.0f, 1.0f).onUpdate([&] {
        ++updates;
        tb.kill();
        ta.kill();
        created = floatTween(c, 1.0f, 1.0f).setEase(Ease::Linear);
    });
    tb = floatTween(b, 1.0f, 1.0f).onComplete([&] { ++bDone; });
    run(1, 0.5f);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);  // a tween made during an update starts with the next one
    run(1, 0.5f);
    EXPECT_EQ(updates, 1);
    EXPECT_NEAR(c, 0.5f, 1e-6f);
    EXPECT_EQ(bDone, 0);

    // A completion that kills everything, itself included, and one that completes another tween.
    float d = 0.0f;
    int dDone = 0;
    Tween td = floatTween(d, 1.0f, 5.0f).onComplete([&] { ++dDone; });
    tweens.delayedCall(0.1f, [&] { td.kill(true); });
    tweens.delayedCall(0.1f, [&] { tweens.killAll(); });
    run(1, 0.2f);
    EXPECT_EQ(d, 1.0f);
    EXPECT_EQ(dDone, 1);
    EXPECT_FALSE(created.isActive());
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenServiceTest, AppendRefusesTweensThatCannotBelongToTheSequence) {
    ScopedLogCapture capture;
    float value = 0.0f;
    Tween running = floatTween(value, 1.0f, 1.0f);
    run(1, 0.1f);
    Sequence seq = tweens.sequence();
    seq.append(running).play();
    EXPECT_TRUE(capture->contains("Sequence append"));
    EXPECT_EQ(tweens.isPlaying(running), true);
}

// A float tween's setter is kept in the tween's record when it is a small plain lambda, and behind a
// std::function otherwise. Both run the same timeline to the bit: delay, eased loops back and forth,
// exact end, one completion.
TEST_F(TweenServiceTest, EverySetterFormPlaysTheSameFloatTimeline) {
    struct Played {
        std::vector<float> values;
        int completions = 0;
    };
    auto play = [this](auto makeTween) {
        Played played;
        Tween t = makeTween(played.values);
        t.setEase(Ease::OutBack, 3.0f).setLoops(3, LoopType::Yoyo).setDelay(0.25f).onComplete([&played] {
            ++played.completions;
        });
        for (int i = 0; i < 40; ++i) tweens.update(0.1f, 0.1f);
        EXPECT_FALSE(t.isActive());
        return played;
    };
    const Played inRecord = play([this](std::vector<float>& out) {
        return tweens.fromTo([&out](float v) { out.push_back(v); }, 0.5f, 2.0f, 1.0f);
    });
    const Played wideCapture = play([this](std::vector<float>& out) {
        std::vector<float>* sink = &out;
        const int padding[4] = {1, 2, 3, 4};
        return tweens.fromTo(
            [sink, padding](float v) {
                if (padding[3] == 4) sink->push_back(v);
            },
            0.5f, 2.0f, 1.0f);
    });
    const Played asFunction = play([this](std::vector<float>& out) {
        std::function<void(float)> set = [&out](float v) { out.push_back(v); };
        return tweens.fromTo(set, 0.5f, 2.0f, 1.0f);
    });
    ASSERT_FALSE(inRecord.values.empty());
    EXPECT_EQ(inRecord.values.back(), 2.0f) << "three loops back and forth end on the far end";
    EXPECT_EQ(inRecord.completions, 1);
    for (const Played* other : {&wideCapture, &asFunction}) {
        EXPECT_EQ(other->values, inRecord.values);
        EXPECT_EQ(other->completions, 1);
    }
}

namespace {

// One float tween for each N, each with a setter of a kind of its own that writes values[First + N].
template <std::size_t First, std::size_t... N>
void oneTweenPerSetterKind(TweenService& tweens, float* values, std::index_sequence<N...>) {
    (tweens.fromTo([values](float v) { values[First + N] = v; }, 0.0f, static_cast<float>(First + N + 1), 1.0f)
         .setEase(Ease::Linear),
     ...);
}

}  // namespace

// Setters kept in the record are known by a small number; far more kinds of them than such numbers still
// each reach their own value.
TEST_F(TweenServiceTest, ManyKindsOfSettersEachSetTheirOwnValue) {
    // In three groups: clang folds no more than 256 expressions at once.
    constexpr std::size_t kGroup = 100;
    constexpr std::size_t kKinds = 3 * kGroup;
    std::vector<float> values(kKinds, -1.0f);
    oneTweenPerSetterKind<0>(tweens, values.data(), std::make_index_sequence<kGroup>{});
    oneTweenPerSetterKind<kGroup>(tweens, values.data(), std::make_index_sequence<kGroup>{});
    oneTweenPerSetterKind<2 * kGroup>(tweens, values.data(), std::make_index_sequence<kGroup>{});
    run(1, 0.5f);
    for (std::size_t n = 0; n < kKinds; ++n) EXPECT_EQ(values[n], 0.5f * static_cast<float>(n + 1)) << "setter " << n;
    run(1, 0.5f);
    for (std::size_t n = 0; n < kKinds; ++n) EXPECT_EQ(values[n], static_cast<float>(n + 1)) << "setter " << n;
    EXPECT_EQ(tweens.activeCount(), 0u);
}

// Killing a tween from inside its own setter ends it there and then, without completing it (it is in the
// middle of setting a value); that holds for a setter kept in the record too. An empty setter is skipped.
TEST_F(TweenServiceTest, ASetterInTheRecordMayKillItsOwnTweenAndAnEmptySetterIsSkipped) {
    struct State {
        TweenService* tweens = nullptr;
        TweenHandle handle;
        std::vector<float> values;
    } state{&tweens, {}, {}};
    int completions = 0;
    Tween self = tweens.fromTo(
        [s = &state](float v) {
            s->values.push_back(v);
            if (v > 0.5f) s->tweens->kill(s->handle, true);
        },
        0.0f, 1.0f, 1.0f);
    state.handle = self.setEase(Ease::Linear).onComplete([&completions] { ++completions; });
    Tween empty =
        tweens.fromTo(std::function<void(float)>{}, 0.0f, 1.0f, 0.5f).onComplete([&completions] { completions += 10; });
    run(10, 0.1f);
    ASSERT_EQ(state.values.size(), 6u) << "no value after the kill";
    EXPECT_GT(state.values.back(), 0.5f);
    EXPECT_LT(state.values.back(), 1.0f);
    EXPECT_EQ(completions, 10) << "only the tween with the empty setter completed";
    EXPECT_FALSE(self.isActive());
    EXPECT_FALSE(empty.isActive());
}

// Which tweens a target's kill takes is decided by what they are when it is asked: a target given after
// the tween joined a sequence, a target given again, a slot reused by a tween of another target.
TEST_F(TweenServiceTest, KillTargetGoesByTheTargetsTheTweensHaveNow) {
    Node button, panel;
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    Sequence seq = tweens.sequence();
    Tween child = floatTween(a, 1.0f, 1.0f);
    seq.append(child).play();
    child.setTarget(button.objectId());  // after it joined
    Tween moved = floatTween(b, 1.0f, 1.0f).setTarget(button.objectId()).setTarget(panel.objectId());
    Tween gone = floatTween(c, 1.0f, 1.0f).setTarget(button.objectId());
    gone.kill();
    run(1, 0.25f);  // the killed one's slot is free again
    Tween reused = floatTween(d, 1.0f, 1.0f).setTarget(panel.objectId());

    EXPECT_EQ(tweens.killTarget(button.objectId()), 1);
    EXPECT_FALSE(seq.isActive());
    EXPECT_TRUE(moved.isActive());
    EXPECT_TRUE(reused.isActive());
    EXPECT_EQ(tweens.killTarget(button.objectId()), 0);
    EXPECT_EQ(tweens.killTarget(panel.objectId()), 2);
    EXPECT_FALSE(moved.isActive() || reused.isActive());
}

// A kill that completes jumps each of the target's tweens to its end and runs its callback once, also for
// tweens in reused slots.
TEST_F(TweenServiceTest, KillTargetCompletingEndsEveryTweenOfTheTargetOnce) {
    Node button;
    float filler[3] = {};
    for (float& f : filler) floatTween(f, 1.0f, 0.1f);
    run(1, 0.2f);  // three slots free again
    std::vector<float> values(5, 0.0f);
    for (int i = 0; i < 5; ++i) {
        floatTween(values[i], 1.0f, 1.0f).setTarget(button.objectId()).onComplete([this, i] {
            events.push_back("done " + std::to_string(i));
        });
    }
    EXPECT_EQ(tweens.killTarget(button.objectId(), true), 5);
    EXPECT_EQ(values, std::vector<float>(5, 1.0f));
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"done 0", "done 1", "done 2", "done 3", "done 4"}));
    EXPECT_EQ(tweens.killTarget(button.objectId(), true), 0);
    EXPECT_EQ(events.size(), 5u);
}

// A float tween on the default curve sets, frame by frame, exactly the value the curve gives at its
// progress: the same sums whichever way the service works them out.
TEST_F(TweenServiceTest, DefaultCurveTweenSetsExactlyTheCurvesValues) {
    float boxed = 0.0f, inline_ = 0.0f;
    const float from = 0.25f, to = 3.5f;
    const float duration = 2.0f;
    tweens.fromTo(std::function<void(float)>([&boxed](float v) { boxed = v; }), from, to, duration);
    tweens.fromTo([p = &inline_](float v) { *p = v; }, from, to, duration);
    const float dt = 1.0f / 60.0f;
    double position = 0.0;
    tweens.update(dt, dt);  // both start on the first update
    position += static_cast<double>(dt);
    for (int frame = 0; frame < 110; ++frame) {
        tweens.update(dt, dt);
        position += static_cast<double>(dt);
        const float e = evaluateEase(Ease::OutQuad, static_cast<float>(position / static_cast<double>(duration)));
        const float want = from * (1.0f - e) + to * e;
        ASSERT_EQ(boxed, want) << "frame " << frame;
        ASSERT_EQ(inline_, want) << "frame " << frame;
    }
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

namespace {

// Four float tweens from 0 to 1 in one second on the default curve, all with setters of one kind (the same
// lambda) kept in the record, so a frame sets them one after another with nothing else in between.
struct Row {
    float value = 0.0f;
    int completions = 0;
    int updates = 0;
    std::function<void()> onSet;  // run from the setter, after the value is stored
};

std::vector<Tween> fourRows(TweenService& tweens, std::vector<Row>& rows) {
    std::vector<Tween> made;
    for (Row& row : rows) {
        made.push_back(tweens
                           .fromTo(
                               [r = &row](float v) {
                                   r->value = v;
                                   if (r->onSet) r->onSet();
                               },
                               0.0f, 1.0f, 1.0f)
                           .onComplete([r = &row] { ++r->completions; }));
    }
    return made;
}

// The default curve's value a quarter, a half and three quarters of the way.
constexpr float kQuarter = 0.25f * 1.75f;
constexpr float kHalf = 0.5f * 1.5f;
constexpr float kThreeQuarters = 0.75f * 1.25f;

struct SetterChange {
    const char* name;
    std::size_t actor;   // whose setter makes the change, in the second frame
    std::size_t target;  // the tween it changes
    std::function<void(Tween&, Row&)> change;
    float targetAfter;  // the target's value after the second frame
    int completions;    // the target's completions after the second frame
    int updates;        // the target's onUpdate calls after the second frame
};

}  // namespace

// A setter may change the tweens around it while a frame sets them: the ones after it are then set as
// they are after the change, the way each tween is looked at when its turn comes.
TEST_F(TweenServiceTest, ASetterChangingAnotherTweenOfTheFrameIsSeenWhenThatTweensTurnComes) {
    const std::vector<SetterChange> changes = {
        {"pause a later one", 0, 2, [](Tween& t, Row&) { t.pause(); }, kQuarter, 0, 0},
        {"kill a later one", 0, 2, [](Tween& t, Row&) { t.kill(); }, kQuarter, 0, 0},
        {"complete a later one", 0, 2, [](Tween& t, Row&) { t.kill(true); }, 1.0f, 1, 0},
        {"complete an earlier one", 2, 0, [](Tween& t, Row&) { t.kill(true); }, 1.0f, 1, 0},
        {"give a later one a curve", 1, 3, [](Tween& t, Row&) { t.setEase(Ease::Linear); }, 0.5f, 0, 0},
        // In this frame the real time runs twice as fast as the game time: 0.25 + 0.5 of the second.
        {"move a later one to real time", 0, 1, [](Tween& t, Row&) { t.setIgnoreTimeScale(); }, kThreeQuarters, 0, 0},
        {"give a later one a per-frame call", 0, 3, [](Tween& t, Row& r) { t.onUpdate([&r] { ++r.updates; }); }, kHalf,
         0, 1},
    };
    for (const SetterChange& c : changes) {
        SCOPED_TRACE(c.name);
        TweenService service;
        std::vector<Row> rows(4);
        std::vector<Tween> made = fourRows(service, rows);
        service.update(0.25f, 0.25f);  // starts them all
        for (const Row& row : rows) ASSERT_EQ(row.value, kQuarter);
        bool changed = false;
        rows[c.actor].onSet = [&c, &made, &rows, &changed] {
            if (changed) return;
            changed = true;
            c.change(made[c.target], rows[c.target]);
        };
        service.update(0.25f, 0.5f);
        for (std::size_t n = 0; n < rows.size(); ++n) {
            SCOPED_TRACE(n);
            if (n == c.target) {
                EXPECT_EQ(rows[n].value, c.targetAfter);
                EXPECT_EQ(rows[n].completions, c.completions);
                EXPECT_EQ(rows[n].updates, c.updates);
            } else {
                EXPECT_EQ(rows[n].value, kHalf);
                EXPECT_EQ(rows[n].completions, 0);
            }
        }
    }
}

// Hundreds of float tweens made one after another: a long stretch of them alike, then setters of three
// kinds taking turns with some on real time or on another curve. Each is set, frame after frame, to exactly
// its own curve's value.
TEST_F(TweenServiceTest, NeighbouringTweensOfOtherKindsAndStatesEachKeepTheirOwnTimeline) {
    constexpr std::size_t kCount = 700;
    constexpr std::size_t kAlike = 600;  // below, all but 0 and 300 differ only in their ends and durations
    struct Made {
        std::size_t kind;
        bool realTime;
        Ease ease;
        float duration;
        float end;
    };
    std::vector<float> plus(kCount, 0.0f), shifted(kCount, 0.0f), minus(kCount, 0.0f);
    std::vector<Made> made;
    for (std::size_t n = 0; n < kCount; ++n) {
        const bool mixed = n >= kAlike;
        const Made m{mixed ? n % 3 : 0, mixed && n % 5 == 0,
                     n == 0 || n == 300 || (mixed && n % 7 == 0) ? Ease::InCubic : kDefaultEase,
                     5.0f + static_cast<float>(n % 4), static_cast<float>(n + 1)};
        Tween t;
        if (m.kind == 0)
            t = tweens.fromTo([p = &plus[n]](float v) { *p = v; }, 0.5f, m.end, m.duration);
        else if (m.kind == 1)
            t = tweens.fromTo([p = &shifted[n]](float v) { *p = v + 100.0f; }, 0.5f, m.end, m.duration);
        else
            t = tweens.fromTo([p = &minus[n]](float v) { *p = -v; }, 0.5f, m.end, m.duration);
        t.setIgnoreTimeScale(m.realTime).setEase(m.ease);
        made.push_back(m);
    }
    const float scaledDt = 1.0f / 30.0f, realDt = 1.0f / 20.0f;
    double scaled = 0.0, real = 0.0;
    for (int frame = 0; frame < 60; ++frame) {
        tweens.update(scaledDt, realDt);
        scaled += static_cast<double>(scaledDt);
        real += static_cast<double>(realDt);
        for (std::size_t n = 0; n < kCount; ++n) {
            const Made& m = made[n];
            const double position = m.realTime ? real : scaled;
            const float e = evaluateEase(m.ease, static_cast<float>(position / static_cast<double>(m.duration)));
            const float want = 0.5f * (1.0f - e) + m.end * e;
            if (m.kind == 0)
                ASSERT_EQ(plus[n], want) << "tween " << n << ", frame " << frame;
            else if (m.kind == 1)
                ASSERT_EQ(shifted[n], want + 100.0f) << "tween " << n << ", frame " << frame;
            else
                ASSERT_EQ(minus[n], -want) << "tween " << n << ", frame " << frame;
        }
    }
}
