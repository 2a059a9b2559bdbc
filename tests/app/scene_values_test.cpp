// Values a scene file can hold that would load and then go wrong in play (a body that sinks
// through the ground, a camera that climbs away, a mesh that draws nothing) are refused by the
// loader and by `scene check` alike, with the file, the line, the object and the field; values
// that are sound are taken, as documented.
#include "app/HeadlessRun.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sc {
namespace {

namespace fs = std::filesystem;

// One scene text that must be turned down, run through both the loader and the check by the first
// test below.
struct Refused {
    // Labels the case in the failure trace, since all cases share one loop.
    const char* what;
    // The line breaks inside the text matter: the message quotes a line number, so moving a "\n"
    // changes what must be expected.
    const char* text;
    const char* message; ///< A part of the message, from the file and line on.
};

const Refused kRefused[] = {
    {"an unknown mesh",
     "{\"objects\": [\n {\"name\": \"A\", \"components\": [\n  {\"type\": \"MeshRenderer\", \"mesh\": "
     "\"cub\"}]}]}",
     "bad.json:3: object 'A', component MeshRenderer, field 'mesh': unknown mesh 'cub' (the meshes are "
     "\"cube\""},
    {"a rotation of zeros",
     "{\"objects\": [\n {\"name\": \"A\",\n  \"transform\": {\"rotation\": [0, 0, 0, 0]}}]}",
     "bad.json:3: object 'A', field 'transform.rotation': a rotation [x, y, z, w] cannot be all zeros"},
    {"angles written as a rotation",
     "{\"objects\": [\n {\"name\": \"A\",\n  \"transform\": {\"rotation\": [0, 90, 0, 0]}}]}",
     "bad.json:3: object 'A', field 'transform.rotation': a rotation [x, y, z, w] is a quaternion of length "
     "1, "
     "found one of length 90 (angles in degrees are written \"euler\""},
    {"a body scaled to nothing",
     "{\"objects\": [\n {\"name\": \"A\", \"transform\": {\"scale\": [1, 0, 1]},\n  \"components\": "
     "[{\"type\": "
     "\"BoxCollider\"}, {\"type\": \"Body\"}]}]}",
     "bad.json:2: object 'A', field 'transform.scale': an object with a body or collider needs a scale above "
     "0 "
     "on every axis, found (1, 0, 1)"},
    {"a collider mirrored by its parent",
     "{\"objects\": [\n {\"name\": \"P\",\n  \"transform\": {\"scale\": [-1, 1, 1]}, \"children\": [\n"
     "  {\"name\": \"C\", \"components\": [{\"type\": \"SphereCollider\"}]}]}]}",
     "bad.json:3: object 'P', field 'transform.scale': an object with a body or collider needs a scale above "
     "0 "
     "on every axis, found (-1, 1, 1), which 'P/C' and its SphereCollider take"},
    {"a flat body scaled to nothing across",
     "{\"objects\": [\n {\"name\": \"A\", \"transform\": {\"scale\": [0, 1, 1]},\n  \"components\": "
     "[{\"type\": "
     "\"BoxCollider2D\"}]}]}",
     "bad.json:2: object 'A', field 'transform.scale': an object with a body or collider needs a scale above "
     "0"},
    {"a position past ten million",
     "{\"objects\": [\n {\"name\": \"A\",\n  \"transform\": {\"position\": [0, 2e7, 0]}}]}",
     "bad.json:3: object 'A', field 'transform.position': a position lies within 10000000 of the origin on "
     "every "
     "axis"},
    {"a child carried past ten million by its parent",
     "{\"objects\": [\n {\"name\": \"P\", \"transform\": {\"position\": [9e6, 0, 0]}, \"children\": [\n"
     "  {\"name\": \"C\", \"transform\": {\"position\": [9e6, 0, 0]}}]}]}",
     "bad.json:3: object 'P/C', field 'transform.position': 'P/C' stands at (1.8e+07, 0, 0), farther out "
     "than "
     "10000000"},
    {"a camera rig following itself",
     "{\"objects\": [\n {\"id\": \"cam\", \"name\": \"Camera\", \"components\": [\n  {\"type\": "
     "\"CameraMove\", "
     "\"target\": {\"ref\": \"cam\"}, \"offset\": [0, 9, -6]}]}]}",
     "bad.json:3: object 'Camera', component CameraMove, field 'target': the camera rig follows itself"},
    {"a camera rig following an object it carries",
     "{\"objects\": [\n {\"name\": \"Camera\", \"components\": [\n  {\"type\": \"CameraMove\", \"target\": "
     "{\"ref\": \"eye\"}}],\n  \"children\": [{\"id\": \"eye\", \"name\": \"Eye\"}]}]}",
     "bad.json:3: object 'Camera', component CameraMove, field 'target': the camera rig follows itself"},
};

// Feeds each text to both entry points and expects the same message from each, so a rule added to
// only one of them fails here.
TEST(SceneValues, ValuesThatCouldNotWorkAreRefusedByTheLoaderAndTheCheck) {
    Runner runner;
    for (const Refused& c : kRefused) {
        SCOPED_TRACE(c.what);
        // A new scene for each case, so that the root count after the two passes speaks for this
        // text alone.
        Scene scene("s", -1);
        // Pass 0 loads into the scene; pass 1 only checks the text and is given no scene.
        for (int check = 0; check < 2; ++check) {
            try {
                if (check)
                    CheckSceneText(c.text, "bad.json");
                else
                    LoadSceneText(c.text, "bad.json", scene);
                // Reached only when nothing was thrown. The failure is not fatal, so the other
                // pass and the remaining cases still run.
                ADD_FAILURE() << (check ? "scene check" : "the loader") << " took it";
            } catch (const SceneFileError& e) {
                // Searching backwards from position 0 can match only at the start, so the message
                // must begin with the expected part; whatever follows it is free.
                EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
            }
        }
        // Objects read before the bad value must not stay behind either.
        EXPECT_EQ(scene.rootCount(), 0u) << "nothing of a refused file is loaded";
    }
}

// The counterpart of the table above: values close to the refused ones that must still load, so
// that tightening a rule too far shows up here.
TEST(SceneValues, SoundValuesAreTakenAsTheyAreDocumented) {
    Runner runner;
    Scene scene("s", -1);
    // Zero and negative scales pass on Hidden and Mirrored because they carry only a renderer, no
    // body or collider. Flat has a 2D collider and is zero on z alone, where the refused case is
    // zero on x. Far stands exactly at 1e7 on two axes, so the limit itself is allowed.
    LoadSceneText(R"({"materials": {"red": {"color": [1, 0, 0]}},
        "objects": [
          {"name": "Typed", "transform": {"rotation": [0, 0.7071, 0, 0.7071]}},
          {"name": "Hidden", "transform": {"scale": [0, 0, 0]},
           "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": {"ref": "red"}}]},
          {"name": "Mirrored", "transform": {"scale": [-1, 1, 1]}, "components": [{"type": "MeshRenderer"}]},
          {"name": "Flat", "transform": {"scale": [1, 1, 0]}, "components": [{"type": "BoxCollider2D"}]},
          {"name": "Far", "transform": {"position": [-1e7, 1e7, 0]}}]})",
                  "good.json", scene);
    // Fatal, because the roots are indexed below in the order the file lists them.
    ASSERT_EQ(scene.rootCount(), 5u);
    auto roots = scene.RootObjects();
    // A rotation typed to four places is the unit rotation closest to it.
    const Quat q = roots[0]->transform().localRotation();
    // As typed, the length is sqrt(2 * 0.7071 * 0.7071), about 0.99999, which misses 1 by nearly
    // 1e-5. The tolerance of 1e-6 therefore passes only if loading normalises the rotation.
    EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1.0, 1e-6);
    // A colour of three numbers is opaque.
    const Material* red = roots[1]->Get<MeshRenderer>()->sharedMaterial();
    ASSERT_NE(red, nullptr);
    // The file gives no alpha, so this value is filled in by the loading.
    EXPECT_EQ(red->color().a, 1.0f);
    EXPECT_EQ(red->color().r, 1.0f);
}

} // namespace
} // namespace sc
