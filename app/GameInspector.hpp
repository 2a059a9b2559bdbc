// The inspector as the game sets it up: scenes saved to their build-list files, the preview
// timeline taken from the throw's shooter, and the window's frame with the inspector in it.
// Built only with the inspector module (SC_HAVE_INSPECTOR).
#pragma once

#include "platform/inspector/Inspector.hpp"

namespace sc {

class BuildList;
class GlRenderBackend;
class Runner;
class Window;
struct Vec2;

/// Options for the game's inspector: `list` (which must outlive it) names each scene's file.
InspectorOptions GameInspectorOptions(const BuildList& list);

/// One frame of the window: its events (the inspector's first, F1 and the rest to the game;
/// Escape or closing quits unless the inspector takes the key), the inspector's panels, then
/// the game's frame, or, while the inspector holds the game, the scenes drawn as they stand.
/// `size` follows the window's resizes. False when the player quits.
bool WindowFrame(Window& window, GlRenderBackend& backend, Runner& runner, Inspector& inspector, Vec2& size,
                 float realDt);

} // namespace sc
