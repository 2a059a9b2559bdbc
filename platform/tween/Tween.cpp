// Timing, loops, completion and sequencing of tweens (see Tween.hpp).
//
// A tween keeps its place as (loop index, seconds into that loop) rather than one growing
// time, so endless loops keep their precision. Moving to a new place renders the old loop up
// to its boundary first, then the new one: a sequence thereby finishes the steps of the loop it
// leaves, and a large time step still writes the end values of what it jumped over.
#include "platform/tween/Tween.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sc {

namespace {

[[noreturn]] void Misuse(const char* what) {
    std::fprintf(stderr, "tween misuse: %s\n", what);
    std::abort();
}

// Whole loops in `t` seconds of loops `d` long, kept far from int64 overflow.
double WholeLoops(double t, double d) {
    return std::min(std::floor(t / d), 1e15);
}

} // namespace

float ShortestTurn(float fromDegrees, float toDegrees) {
    float to = toDegrees > 360.0f ? std::fmod(toDegrees, 360.0f) : toDegrees;
    float turn = to - fromDegrees;
    float m = std::fabs(turn);
    if (m > 180.0f) turn = turn > 0.0f ? -(360.0f - m) : 360.0f - m;
    // Targets far below 0 are not reduced above and can still leave more than half a turn.
    if (std::fabs(turn) > 180.0f) turn = std::remainder(turn, 360.0f);
    return turn;
}

Vec3 ShortestTurn(Vec3 fromEuler, Vec3 toEuler) {
    return {ShortestTurn(fromEuler.x, toEuler.x), ShortestTurn(fromEuler.y, toEuler.y),
            ShortestTurn(fromEuler.z, toEuler.z)};
}

// ---- Tween ----

Tween::Tween(float duration) : duration_(duration > 0.0f ? duration : 0.0f) {}

Tween& Tween::Repeat(int count) {
    if (dead_ || locked_) return *this;
    loops_ = count < 0 ? -1 : std::max(count, 1);
    return *this;
}

Tween& Tween::Repeat(int count, LoopStyle style) {
    if (dead_ || locked_) return *this;
    Repeat(count);
    loopStyle_ = style;
    return *this;
}

Tween& Tween::OnDone(std::function<void()> callback) {
    if (!dead_) onDone_ = std::move(callback);
    return *this;
}

void Tween::Pause() {
    if (!dead_ && !nested_) paused_ = true;
}

void Tween::Play() {
    if (!dead_ && !nested_) paused_ = false;
}

bool Tween::IsPlaying() const {
    if (dead_) return false;
    if (nested_) return owner_ != nullptr && owner_->IsPlaying();
    return !paused_;
}

void Tween::Kill(bool complete) {
    if (dead_ || nested_) return;
    if (complete) {
        if (!Prepare()) return;
        GotoLoop(loops_ > 0 ? loops_ - 1 : loop_, duration_);
        if (dead_) return; // a callback on the way ended it
    }
    End(complete, true);
}

void Tween::LockTree() {
    if (locked_) return;
    locked_ = true;
    Lock();
}

bool Tween::Prepare() {
    if (!Alive()) {
        End(false, false);
        return false;
    }
    LockTree();
    if (!begun_) {
        begun_ = true;
        Begin();
    }
    return !dead_;
}

void Tween::Advance(float dt) {
    if (dead_ || paused_) return;
    if (!Prepare()) return;
    if (duration_ <= 0.0f) {
        // Nothing to play out, not even for endless loops: land on the end at once.
        GotoLoop(loops_ > 0 ? loops_ - 1 : loop_, 0.0f);
        if (!dead_) End(true, true);
        return;
    }
    float t = time_ + dt;
    if (t < duration_) {
        time_ = t;
        Render(loop_, LoopToS(loop_, t));
        return;
    }
    double whole = WholeLoops(t, duration_);
    std::int64_t k = loop_ + static_cast<std::int64_t>(whole);
    if (loops_ > 0 && k >= loops_) {
        GotoLoop(loops_ - 1, duration_);
        if (!dead_) End(true, true);
        return;
    }
    float rest = static_cast<float>(double(t) - whole * double(duration_));
    GotoLoop(k, std::clamp(rest, 0.0f, duration_));
}

void Tween::SeekNested(float u) {
    std::int64_t plays = PlayCount();
    if (duration_ <= 0.0f) {
        GotoLoop(plays - 1, 0.0f);
        return;
    }
    double q = WholeLoops(std::max(u, 0.0f), duration_);
    std::int64_t k = std::min(static_cast<std::int64_t>(q), plays - 1);
    float t = static_cast<float>(double(u) - double(k) * double(duration_));
    GotoLoop(k, std::clamp(t, 0.0f, duration_));
}

void Tween::MoveToEnd(bool toEnd) {
    loop_ = toEnd ? PlayCount() - 1 : 0;
    time_ = toEnd ? duration_ : 0.0f;
    Rewound(loop_, LoopToS(loop_, time_));
}

void Tween::GotoLoop(std::int64_t loop, float t) {
    if (loop != loop_) {
        bool forward = loop > loop_;
        Render(loop_, LoopToS(loop_, forward ? duration_ : 0.0f));
        if (dead_) return;
        loop_ = loop;
        Rewound(loop, LoopToS(loop, forward ? 0.0f : duration_));
    }
    time_ = t;
    Render(loop, LoopToS(loop, t));
}

void Tween::End(bool complete, bool fire) {
    if (dead_) return;
    dead_ = true;
    complete_ = complete;
    Ended();
    // Released before the call: a callback that captured this tween's handle must not keep
    // the tween alive through itself.
    std::function<void()> callback = std::move(onDone_);
    onDone_ = nullptr;
    if (complete && fire && callback) callback();
}

// ---- EasedTween ----

EasedTween& EasedTween::SetEase(Ease ease) {
    if (!IsActive()) return *this;
    ease_ = ease;
    return *this;
}

EasedTween& EasedTween::ByOffset(bool on) {
    if (IsActive() && !locked_) byOffset_ = on;
    return *this;
}

void EasedTween::Render(std::int64_t loop, float s) {
    if (s >= duration_)
        Apply(loop, 1.0f, Edge::End);
    else if (s <= 0.0f)
        Apply(loop, 0.0f, Edge::Start);
    else
        Apply(loop, EvaluateEase(ease_, s / duration_), Edge::None);
}

// ---- Sequence ----

Sequence::~Sequence() {
    for (Step& st : steps_)
        if (st.tween) st.tween->owner_ = nullptr;
}

bool Sequence::HasAncestor(const Tween* t) const {
    for (const Sequence* s = this; s != nullptr; s = s->owner_)
        if (s == t) return true;
    return false;
}

Sequence& Sequence::Append(std::shared_ptr<Tween> tween) {
    if (!tween) Misuse("Sequence::Append: no tween given");
    if (dead_ || locked_) Misuse("Sequence::Append: the sequence has already started or ended");
    Tween& t = *tween;
    if (t.dead_ || t.locked_ || t.nested_)
        Misuse("Sequence::Append: the tween has already started, ended or joined a sequence");
    if (HasAncestor(&t)) Misuse("Sequence::Append: a sequence cannot contain itself");
    t.nested_ = true;
    t.owner_ = this;
    t.paused_ = false;
    // Provisional until Lock: the step's loops may still change.
    duration_ += t.duration_ * static_cast<float>(t.PlayCount());
    steps_.push_back(Step{std::move(tween)});
    return *this;
}

Sequence& Sequence::AppendPause(float seconds) {
    if (dead_ || locked_) Misuse("Sequence::AppendPause: the sequence has already started or ended");
    Step st;
    st.span = seconds > 0.0f ? seconds : 0.0f;
    duration_ += st.span;
    steps_.push_back(st);
    return *this;
}

void Sequence::Lock() {
    float at = 0.0f;
    for (Step& st : steps_) {
        st.start = at;
        if (st.tween) {
            st.tween->LockTree();
            at += st.tween->duration_ * static_cast<float>(st.tween->PlayCount());
        } else {
            at += st.span;
        }
        st.end = at;
        st.state = StepState::Before;
    }
    duration_ = at;
    lastS_ = 0.0f;
}

void Sequence::Render(std::int64_t, float s) {
    bool forward = s >= lastS_;
    lastS_ = s;
    if (forward)
        Forward(s);
    else
        Backward(s);
}

void Sequence::Forward(float s) {
    for (Step& st : steps_) {
        if (st.start > s) break;
        if (st.state == StepState::Done || st.state == StepState::Gone) continue;
        bool ends = s >= st.end;
        if (st.tween) {
            Tween& t = *st.tween;
            // The step's start value is read here, after the steps before it wrote their ends.
            if (!t.Prepare()) {
                st.state = StepState::Gone;
                continue;
            }
            t.SeekNested((ends ? st.end : s) - st.start);
            if (dead_) return;
            st.state = ends ? StepState::Done : StepState::Inside;
            if (ends && t.onDone_) {
                t.onDone_();
                if (dead_) return;
            }
        } else {
            st.state = ends ? StepState::Done : StepState::Inside;
        }
    }
}

void Sequence::Backward(float s) {
    for (std::size_t i = steps_.size(); i-- > 0;) {
        Step& st = steps_[i];
        if (st.end < s) break;
        if (st.state == StepState::Before || st.state == StepState::Gone) continue;
        bool before = s <= st.start;
        if (st.tween) {
            Tween& t = *st.tween;
            if (!t.Alive()) {
                t.End(false, false);
                st.state = StepState::Gone;
                continue;
            }
            t.SeekNested(before ? 0.0f : s - st.start);
            if (dead_) return;
        }
        st.state = before ? StepState::Before : StepState::Inside;
    }
}

void Sequence::Rewound(std::int64_t, float s) {
    // Only ever called at a loop boundary: s is 0 (all steps before) or the end (all done).
    lastS_ = s;
    bool atEnd = s > 0.0f;
    for (Step& st : steps_) {
        if (st.state == StepState::Gone) continue;
        st.state = atEnd ? StepState::Done : StepState::Before;
        if (st.tween) st.tween->MoveToEnd(atEnd);
    }
}

void Sequence::Ended() {
    for (Step& st : steps_) {
        if (!st.tween) continue;
        // Steps already ran their callbacks as the sequence passed their ends.
        st.tween->End(IsComplete() && st.state == StepState::Done, false);
    }
}

} // namespace sc
