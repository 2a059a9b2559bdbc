// The browser build's program: the game as `slingcube play` plays it, on the page's canvas.
// The page passes its arguments (index.html): `--scene NAME` starts in that scene.
#include "app/GameComponents.hpp"
#include "app/HeadlessRun.hpp"
#include "platform/core/Reflect.hpp"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace sc;
    PlayOptions play;
    play.scenesDir = "/scenes"; // the packed data
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--scene") play.scene = argv[i + 1];
    }
    try {
        RegisterGameComponents(TypeRegistry::Instance());
    } catch (const std::logic_error& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return Play(play, std::cout, std::cerr);
}
