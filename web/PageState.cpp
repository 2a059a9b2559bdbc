// The page's view of the game, for window.slingcube.state(): tests read it, and a player's
// bug report can carry it.
#include "platform/core/Runner.hpp"
#include "platform/core/Scene.hpp"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <string>

extern "C" EMSCRIPTEN_KEEPALIVE const char* sc_page_state() {
    static std::string text;
    nlohmann::json state = {
        {"scene", nullptr}, {"storedLevel", nullptr}, {"frames", 0}, {"lastError", nullptr}};
    if (sc::Runner* runner = sc::Runner::CurrentOrNull()) {
        state["scene"] = runner->activeScene().name();
        if (runner->prefs.HasKey("level")) state["storedLevel"] = runner->prefs.GetInt("level");
        state["frames"] = runner->time.frameCount;
        for (auto it = runner->log.lines.rbegin(); it != runner->log.lines.rend(); ++it) {
            if (it->error) {
                state["lastError"] = it->text;
                break;
            }
        }
    }
    text = state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.c_str();
}
