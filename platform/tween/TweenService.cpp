// The tween service's update loop and the rotation tween (see TweenService.hpp).
#include "platform/tween/TweenService.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sc {

namespace {

[[noreturn]] void Misuse(const char* what) {
    std::fprintf(stderr, "tween misuse: %s\n", what);
    std::abort();
}

float ReduceTarget(float degrees) {
    return degrees > 360.0f ? std::fmod(degrees, 360.0f) : degrees;
}

} // namespace

namespace detail {

void RotationTween::Begin() {
    startRotation_ = Read();
    from_ = startRotation_.ToEuler();
    Vec3 target = byOffset_ ? from_ + target_ : target_;
    turn_ = ShortestTurn(from_, target);
    // The reduced target is the same orientation as from_ + turn_; writing it at the end
    // lands on the angles the caller asked for rather than on a sum with rounding in it.
    end_ = {ReduceTarget(target.x), ReduceTarget(target.y), ReduceTarget(target.z)};
}

void RotationTween::Apply(std::int64_t loop, float progress, Edge edge) {
    bool shifted = loopStyle_ == LoopStyle::Onward && loop != 0;
    Vec3 offset = shifted ? turn_ * static_cast<float>(loop) : Vec3{};
    switch (edge) {
    case Edge::Start:
        // The rotation as read, not its Euler round trip, so a tween that ends where it
        // began leaves the target bit for bit as it found it.
        Write(shifted ? Quat::FromEuler(from_ + offset) : startRotation_);
        break;
    case Edge::End:
        Write(Quat::FromEuler(end_ + offset));
        break;
    case Edge::None:
        Write(Quat::FromEuler(from_ + offset + turn_ * progress));
        break;
    }
}

} // namespace detail

TweenService::TweenService() {
    active_.reserve(64);
    pending_.reserve(64);
}

TweenService::~TweenService() {
    KillAll(false);
}

void TweenService::Adopt(std::shared_ptr<Tween> tween) {
    pending_.push_back(std::move(tween));
}

std::shared_ptr<Sequence> TweenService::MakeSequence() {
    auto s = std::make_shared<Sequence>(TweenKey{});
    Adopt(s);
    return s;
}

void TweenService::Update(float scaledDt) {
    if (updating_) Misuse("TweenService::Update called from inside a tween update");
    float dt = scaledDt > 0.0f ? scaledDt : 0.0f;
    updating_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{updating_};

    // Tweens made since the last update join now; those made by callbacks below wait in
    // pending_ for the next update, which is their first.
    for (auto& t : pending_)
        active_.push_back(std::move(t));
    pending_.clear();

    // By index: callbacks may make tweens (pending_) but never touch active_.
    for (std::size_t i = 0; i < active_.size(); ++i) {
        Tween& t = *active_[i];
        if (t.nested_) continue;
        try {
            t.Advance(dt);
        } catch (...) {
            if (!onError_) throw;
            onError_(std::current_exception());
        }
    }
    // Steps of sequences are driven by their sequence, not from here.
    std::erase_if(active_, [](const std::shared_ptr<Tween>& t) { return t->dead_ || t->nested_; });
}

void TweenService::KillAll(bool complete) {
    // Only the tweens that exist now; copies of the handles because callbacks may add to
    // pending_ and move its storage.
    std::size_t na = active_.size(), np = pending_.size();
    for (std::size_t i = 0; i < na; ++i) {
        std::shared_ptr<Tween> t = active_[i];
        t->Kill(complete);
    }
    for (std::size_t i = 0; i < np; ++i) {
        std::shared_ptr<Tween> t = pending_[i];
        t->Kill(complete);
    }
    if (!updating_) {
        auto gone = [](const std::shared_ptr<Tween>& t) { return t->dead_ || t->nested_; };
        std::erase_if(active_, gone);
        std::erase_if(pending_, gone);
    }
}

std::size_t TweenService::ActiveCount() const {
    std::size_t n = 0;
    for (const auto& t : active_)
        n += !t->dead_ && !t->nested_;
    for (const auto& t : pending_)
        n += !t->dead_ && !t->nested_;
    return n;
}

} // namespace sc
