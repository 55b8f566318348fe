/*
 * Builds and drives the desktop panes kept in the shared app state. RebuildPanes always starts
 * from an empty pane list. It copies the layout's window specs under a shared lock, so the panes
 * are then created without holding that lock. It creates one pane per spec in spec order, so pane
 * i belongs to spec i. RouteMouseEvent relies on that order: it searches back to front, so where
 * panes overlap, a later pane wins.
 */
#include "app/pane_rebuild.h"

#include <spdlog/spdlog.h>

#include <shared_mutex>
#include <string>

#include "app/app_state.h"

namespace vivozezaz {

namespace {

void DestroyAllPanes(AppState* app) {
    for (QDA_Window& pane : app->panes) pane.Destroy();
    app->panes.clear();
}

}  // namespace

SDL_AppResult RebuildPanes(AppState* app) {
    DestroyAllPanes(app);
    const auto& monitors = app->state->monitors();
    const MonitorInfo* primary = nullptr;
    // A negative or out-of-range index leaves primary null, and CreateDisplay receives that null
    // as it is.
    if (app->primaryMonitorIndex >= 0 &&
        static_cast<std::size_t>(app->primaryMonitorIndex) < monitors.size()) {
        primary = &monitors[static_cast<std::size_t>(app->primaryMonitorIndex)];
    }
    std::vector<WindowSpec> specs;
    {
        // The copy keeps the specs stable while the panes are built, even if the layout changes
        // after the lock is released.
        std::shared_lock lock(app->state->mutex());
        specs = app->state->config().windowSpecs();
    }
    // With capacity reserved for every spec, emplace_back never reallocates inside the loop, so
    // existing panes stay where they are.
    app->panes.reserve(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const ScreenType* type = specs[i].screenType();
        const std::string label = type != nullptr ? std::string(type->displayName()) : "Unnamed Window";
        // The pane is constructed in place first and then initialised; on failure it is popped
        // before the others are destroyed.
        app->panes.emplace_back();
        if (!app->panes.back().CreateDisplay(primary, specs[i], i)) {
            app->panes.pop_back();
            spdlog::error("Failed to create pane: {}", label);
            DestroyAllPanes(app);
            return SDL_APP_FAILURE;
        }
    }
    return SDL_APP_CONTINUE;
}

void RouteMouseEvent(AppState* app, const SDL_Event& event, double x, double y) {
    auto& panes = app->panes;
    for (QDA_Window& pane : panes) {
        // A pane that is being dragged takes every event, even when the pointer has left its area,
        // so a drag past the pane's edge keeps working.
        if (pane.IsDragging()) {
            pane.HandleEvent(event);
            return;
        }
    }
    for (auto pane = panes.rbegin(); pane != panes.rend(); ++pane) {
        if (pane->ContainsPoint(x, y)) {
            pane->HandleEvent(event);
            return;
        }
    }
}

}  // namespace vivozezaz
