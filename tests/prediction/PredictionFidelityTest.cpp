// Lockstep: a prediction of n steps must be the game's own next n steps, bit for bit, when the
// prediction scene holds the same bodies as the game scene.
#include "PredictionTestWorld.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace sc::test {
namespace {

std::array<std::uint32_t, 7> Bits(const PredictionCoordinate& c) {
    Vec3 p = c.Position();
    Quat q = c.Rotation();
    return {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y),
            std::bit_cast<std::uint32_t>(p.z), std::bit_cast<std::uint32_t>(q.x),
            std::bit_cast<std::uint32_t>(q.y), std::bit_cast<std::uint32_t>(q.z),
            std::bit_cast<std::uint32_t>(q.w)};
}

class PredictionFidelity : public PredictionWorld {
protected:
    // A ground and boxes that land during the prediction window, all taking part; `tumbling`
    // gives them a start rotation and spin.
    void BuildScene(bool tumbling) {
        Ground();
        const Vec3 starts[] = {{0, 2, 0}, {2.5f, 3, 0.5f}, {-2, 4, 1}, {0.3f, 6, -0.2f}};
        for (std::size_t i = 0; i < std::size(starts); ++i) {
            GameObject& box = Box("Box " + std::to_string(i), starts[i]);
            auto& rb = *box.GetComponent<Rigidbody>();
            rb.SetVelocity({0.5f * float(i), 1.0f, -0.3f});
            if (tumbling) {
                box.transform().SetRotation(Quat::Euler({10.0f * float(i), 25.0f * float(i), 5.0f}));
                rb.SetAngularVelocity({1.0f, 2.0f * float(i), 0.5f});
            }
            boxes.push_back(&box);
        }
    }

    // Predicts `n` steps, then lets the game take them, and compares every box at every step.
    void ExpectLockstep(int n) {
        std::vector<std::shared_ptr<PredictionTimeline>> lines;
        for (GameObject* box : boxes)
            lines.push_back(PredictionSystem::Record::Objects::Add(Prediction(*box)));
        PredictionSystem::Simulate(n);
        for (int step = 0; step < n; ++step) {
            runner.Step(kDt); // one fixed step per frame
            for (std::size_t b = 0; b < boxes.size(); ++b) {
                SCOPED_TRACE(boxes[b]->name() + " after step " + std::to_string(step + 1));
                PredictionCoordinate game = PredictionCoordinate::From(boxes[b]->transform());
                ASSERT_EQ(Bits((*lines[b])[std::size_t(step)]), Bits(game));
            }
        }
        for (auto& line : lines)
            PredictionSystem::Record::Objects::Remove(line);
    }

    std::vector<GameObject*> boxes;
};

// Clones made with their originals hold exactly the originals' bodies: a prediction at once,
// through the landings, is the game's path.
TEST_F(PredictionFidelity, APredictionFromTheStartIsTheGamesOwnPath) {
    BuildScene(true);
    ExpectLockstep(120);
}

// Anchored mid-flight, the clones take their originals' pose and motion exactly. (The body
// rotation goes through a quaternion on its way from one world to the other, which is exact
// for these unrotated boxes; see the module's notes for tumbling ones.)
TEST_F(PredictionFidelity, APredictionFromMidFlightIsTheGamesOwnPath) {
    BuildScene(false);
    runner.Run(15, kDt);
    ExpectLockstep(100);
}

} // namespace
} // namespace sc::test
