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
    // gives them a start rotation and spin, and flat, long shapes whose inertia depends on the
    // rotation.
    void BuildScene(bool tumbling) {
        Ground();
        const Vec3 starts[] = {{0, 2, 0}, {2.5f, 3, 0.5f}, {-2, 4, 1}, {0.3f, 6, -0.2f}};
        for (std::size_t i = 0; i < std::size(starts); ++i) {
            Vec3 size = tumbling ? Vec3{1.0f + 0.3f * float(i), 0.4f, 1.6f} : Vec3{1, 1, 1};
            SceneObject& box = Build("Box " + std::to_string(i), starts[i], [&](SceneObject& g) {
                g.Add<BoxCollider>().SetSize(size);
                g.Add<Body>();
                g.Add<PredictionObject>();
            });
            auto& rb = *box.Get<Body>();
            rb.SetVelocity({0.5f * float(i), 1.0f, -0.3f});
            if (tumbling) {
                box.transform().SetRotation(Quat::FromEuler({10.0f * float(i), 25.0f * float(i), 5.0f}));
                rb.SetAngularVelocity({1.0f, 2.0f * float(i), 0.5f});
            }
            boxes.push_back(&box);
        }
    }

    // Predicts `n` steps, then lets the game take them, and compares every box at every step.
    void ExpectLockstep(int n) {
        std::vector<std::shared_ptr<PredictionTimeline>> lines;
        for (SceneObject* box : boxes)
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

    std::vector<SceneObject*> boxes;
};

// Clones made with their originals hold exactly the originals' bodies: a prediction at once,
// through the landings, is the game's path.
TEST_F(PredictionFidelity, APredictionFromTheStartIsTheGamesOwnPath) {
    BuildScene(true);
    ExpectLockstep(120);
}

// Anchored mid-flight, the clones take their originals' state exactly, tumbling or not, and go
// on as the game does through the landings. Runs made before (whose clones landed and rest in
// the prediction world) and a run repeated in the same frame change nothing.
struct MidFlight {
    const char* name;
    bool tumbling;
    int earlierRuns; // predictions made on the way, one every 5 frames
};
void PrintTo(const MidFlight& c, std::ostream* os) {
    *os << c.name;
}

class PredictionFromMidFlight : public PredictionFidelity, public ::testing::WithParamInterface<MidFlight> {};

TEST_P(PredictionFromMidFlight, IsTheGamesOwnPath) {
    const MidFlight& c = GetParam();
    BuildScene(c.tumbling);
    for (int frame = 0; frame < 15; ++frame) {
        if (frame % 5 == 0 && frame / 5 < c.earlierRuns) PredictionSystem::Simulate(100);
        runner.Step(kDt);
    }
    PredictionSystem::Simulate(40); // the same frame again: the clones are anchored afresh
    ExpectLockstep(100);
}

INSTANTIATE_TEST_SUITE_P(Anchoring, PredictionFromMidFlight,
                         ::testing::Values(MidFlight{"Still", false, 0}, MidFlight{"Tumbling", true, 0},
                                           MidFlight{"TumblingAfterEarlierRuns", true, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Code moves a tumbling original between steps: its body takes the move at the next step, and
// so does the clone, also when the prediction runs twice before that step.
TEST_F(PredictionFidelity, AnOriginalMovedByCodeIsPredictedFromWhereItWasPut) {
    BuildScene(true);
    runner.Run(10, kDt);
    SceneObject& moved = *boxes[2];
    moved.transform().SetPose({-1.5f, 3.0f, 0.5f}, Quat::FromEuler({41, 13, 77}));
    PredictionSystem::Simulate(30);
    ExpectLockstep(100);
}

} // namespace
} // namespace sc::test
