// The window's events as the game takes them, shared by the plain window and the one with
// the inspector, so that quitting, resizing and input reach the game alike in both. Built
// only with the render module.
#pragma once

#include <functional>

namespace sc {

class GlRenderBackend;
class Runner;
class Window;
struct Vec2;
struct WindowEvent;

/// Says whether the game should not hear `e`: the inspector takes its own keys and clicks, and
/// holds the game's input while it holds the game.
using WindowEventFilter = std::function<bool(const WindowEvent& e)>;

/// Polls the window's events: closing the window or Escape quits, a resize reaches the backend,
/// `size` and the screen, and the rest becomes the game's input unless `swallow` says
/// otherwise (checked first, so the inspector may take Escape). False when the player quits.
bool PumpWindowEvents(Window& window, GlRenderBackend& backend, Runner& runner, Vec2& size,
                      const WindowEventFilter& swallow = {});

} // namespace sc
