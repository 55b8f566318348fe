#pragma once

#include "platform/sdl/sdl_app.h"

namespace vivozezaz {

struct AppState;

// Destroys every pane and creates one per window of the current layout, all against the primary
// monitor. SDL_APP_FAILURE, with no panes left, when a pane cannot be created.
SDL_AppResult RebuildPanes(AppState* app);

// Hands a mouse event, already in desktop coordinates (x, y), to at most one pane: the first pane that
// is being dragged, else the topmost pane under the point; nobody when the point is on no pane.
void RouteMouseEvent(AppState* app, const SDL_Event& event, double x, double y);

}  // namespace vivozezaz
