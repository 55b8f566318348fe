// Desktop editing of a pane: creation and retirement, hit tests, dragging with the mouse, arrow keys,
// Tab and "+"/"-". Every edit changes the pane's own copy first, then the shared layout under its
// write lock, and notifies after the lock is released with the LOCAL_PANE origin.

#include <spdlog/spdlog.h>

#include <mutex>
#include <shared_mutex>

#include "config/keyboard_mapping.h"
#include "config/qda_config_state.h"
#include "display/qda_window.h"
#include "platform/sdl/sdl_input.h"

namespace vivozezaz {

namespace {

using Origin = VIVOzezazState::StateChangeOrigin;

// Only the four arrow keycodes map to an ArrowKey; for any other key the result is empty, and
// HandleKeyEvent then drops the event.
std::optional<ArrowKey> ArrowKeyFor(SDL_Keycode key) {
    switch (key) {
        case SDLK_UP:
            return ArrowKey::UP;
        case SDLK_DOWN:
            return ArrowKey::DOWN;
        case SDLK_LEFT:
            return ArrowKey::LEFT;
        case SDLK_RIGHT:
            return ArrowKey::RIGHT;
        default:
            return std::nullopt;
    }
}

// The pointer is taken by reference so it is nulled after freeing; a second Destroy, or one on a
// pane that was never created, then frees nothing.
void FreeCursor(SDL_Cursor*& cursor) {
    if (cursor != nullptr) SDL_FreeCursor(cursor);
    cursor = nullptr;
}

// The shared list entry of a pane, or null when the list has meanwhile become shorter (a remote removal
// the panes have not been rebuilt for yet). Call with the write lock held.
WindowSpec* SharedEntry(VIVOzezazState& state, std::uint64_t index) {
    auto& specs = state.config().windowSpecs();
    // The 64-bit index is range-checked before it is narrowed, so kNoIndex (all bits set) is never
    // in range and yields null.
    return index < specs.size() ? &specs[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

bool QDA_Window::CreateDisplay(const MonitorInfo* monitor, const WindowSpec& spec, std::size_t index) {
    // The monitor is only checked for null and is not kept; a null monitor returns before any
    // member is touched.
    if (monitor == nullptr) return false;
    spec_ = spec;
    index_ = index;
    active_ = true;
    // One system cursor per shape SetCursorFor can pick; a cursor SDL fails to create stays null,
    // and SetCursorFor then leaves the current cursor in place.
    cursorDefault_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    cursorMove_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    cursorResizeEW_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
    cursorResizeNS_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
    cursorResizeNWSE_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
    cursorResizeNESW_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW);
    const ScreenType* type = spec.screenType();
    spdlog::info("Virtual pane created: {} at ({}, {}) size {}x{}",
                 type != nullptr ? type->displayName() : std::string_view("Unnamed"), spec.x(), spec.y(),
                 spec.width(), spec.height());
    return true;
}

void QDA_Window::UpdateGeometry(const WindowSpec& spec) {
    // index_ and the drag start values are left alone, so a drag in progress keeps measuring from
    // the geometry recorded at its button press.
    if (spec_) *spec_ = spec;
}

void QDA_Window::Destroy() {
    for (SDL_Cursor** cursor : {&cursorDefault_, &cursorMove_, &cursorResizeEW_, &cursorResizeNS_,
                                &cursorResizeNWSE_, &cursorResizeNESW_}) {
        FreeCursor(*cursor);
    }
    // Once spec_ is empty, HandleEvent, GetBounds, ContainsPoint and painting all return early.
    // kNoIndex cannot equal a non-negative selection.
    spec_.reset();
    index_ = kNoIndex;
    active_ = false;
    dragMode_ = DragMode::None;
}

bool QDA_Window::GetBounds(int& x, int& y, int& width, int& height) const {
    if (!spec_) return false;
    x = spec_->x();
    y = spec_->y();
    width = spec_->width();
    height = spec_->height();
    return true;
}

bool QDA_Window::ContainsPoint(double x, double y) const {
    if (!spec_) return false;
    // The point is in desktop coordinates, the same space as the spec's x and y.
    return RectContains({spec_->x(), spec_->y(), spec_->width(), spec_->height()}, x, y);
}

QDA_Window::DragMode QDA_Window::GetDragModeForMousePos(double relX, double relY) const {
    if (!spec_) return DragMode::None;
    // relX and relY are measured from the pane's top-left corner; the zone depends only on that
    // offset and the pane's size.
    return GrabZoneAt(spec_->width(), spec_->height(), relX, relY);
}

void QDA_Window::HandleEvent(const SDL_Event& event) {
    // Key-up events still pass this guard but are dropped in HandleKeyEvent.
    if (!active_ || !spec_ || index_ == kNoIndex) return;
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_KEY_UP:
            HandleKeyEvent(event);
            break;
        case SDL_EVENT_TEXT_INPUT:
            HandleTextInputEvent(event);
            break;
        case SDL_EVENT_MOUSE_MOTION:
            HandleMouseMotionEvent(event);
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP:
            HandleMouseButtonEvent(event);
            break;
        default:
            break;
    }
}

bool QDA_Window::IsSelected() const {
    const VIVOzezazState& state = VIVOzezazState::GetInstance();
    std::shared_lock lock(state.mutex());
    const int selected = state.selectedIndex();
    // A negative selectedIndex means nothing is selected, so it matches no pane.
    return selected >= 0 && static_cast<std::uint64_t>(selected) == index_;
}

void QDA_Window::SetCursorFor(DragMode mode) const {
    SDL_Cursor* cursor = cursorDefault_;
    // Opposite corners share a diagonal cursor: top-left and bottom-right get NW-SE, top-right and
    // bottom-left get NE-SW. None keeps the default arrow.
    switch (mode) {
        case DragMode::Move:
            cursor = cursorMove_;
            break;
        case DragMode::TopLeft:
        case DragMode::BottomRight:
            cursor = cursorResizeNWSE_;
            break;
        case DragMode::TopRight:
        case DragMode::BottomLeft:
            cursor = cursorResizeNESW_;
            break;
        case DragMode::Top:
        case DragMode::Bottom:
            cursor = cursorResizeNS_;
            break;
        case DragMode::Left:
        case DragMode::Right:
            cursor = cursorResizeEW_;
            break;
        case DragMode::None:
            break;
    }
    if (cursor != nullptr) SDL_SetCursor(cursor);
}

void QDA_Window::ApplyEdit(WindowSpec::KeyboardAction action, int delta) {
    // Callers reach this only through HandleEvent, whose guard ensures spec_ holds a value. The
    // local copy changes even when the shared entry is gone, so the pane shows the edit until it
    // is rebuilt.
    spec_->applyKeyboardAction(action, delta);
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    {
        std::unique_lock lock(state.mutex());
        if (WindowSpec* shared = SharedEntry(state, index_)) {
            shared->applyKeyboardAction(action, delta);
            // The layout is marked dirty only when the shared entry really changed.
            state.setDirty(true);
        }
    }
    // The notification is sent after the lock scope has closed, so listeners are not called with
    // the write lock held. It is sent even when no shared entry was found.
    state.NotifyStateChange(Origin::LOCAL_PANE);
}

void QDA_Window::HandleKeyEvent(const SDL_Event& event) {
    if (event.type != SDL_EVENT_KEY_DOWN) return;
    const SDL_Keycode key = platform::KeyOf(event);
    VIVOzezazState& state = VIVOzezazState::GetInstance();

    // A fresh Tab press cycles the selection over the whole list, whichever pane got it; a held Tab
    // cycles only once.
    if (key == SDLK_TAB && !platform::IsKeyRepeat(event)) {
        {
            std::unique_lock lock(state.mutex());
            const int count = static_cast<int>(state.config().windowSpecs().size());
            // With an empty list the selection is left alone and nothing is notified; the early
            // return releases the lock.
            if (count == 0) return;
            // The Shift state goes to CycledSelection together with the current selection and the
            // list length.
            state.setSelectedIndex(
                CycledSelection(state.selectedIndex(), count, platform::IsShiftDown(event)));
        }
        state.NotifyStateChange(Origin::LOCAL_PANE);
        return;
    }

    // Every key except Tab acts only on the selected pane, so a key routed to any other pane does
    // nothing.
    if (!IsSelected()) return;
    const std::optional<ArrowKey> arrow = ArrowKeyFor(key);
    if (!arrow) return;
    // Ctrl and Shift choose which action and step ArrowKeyEdit returns for the arrow.
    const KeyboardEdit edit = ArrowKeyEdit(*arrow, platform::IsCtrlDown(event), platform::IsShiftDown(event));
    ApplyEdit(edit.action, edit.delta);
}

void QDA_Window::HandleTextInputEvent(const SDL_Event& event) {
    if (!IsSelected()) return;
    // Only the first character of the text is looked at; BorderKeyEdit returns nothing for
    // characters it does not map, and the event is then ignored.
    const std::optional<KeyboardEdit> edit = BorderKeyEdit(platform::TextOf(event)[0]);
    if (edit) ApplyEdit(edit->action, edit->delta);
}

void QDA_Window::HandleMouseButtonEvent(const SDL_Event& event) {
    if (!platform::IsLeftButton(event)) return;
    if (event.type == SDL_EVENT_MOUSE_BUTTON_UP) {
        // Releasing the left button ends any drag, wherever the mouse is.
        dragMode_ = DragMode::None;
        return;
    }
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    {
        std::unique_lock lock(state.mutex());
        // A pane whose entry a remote removal took away keeps its hands off the selection until the
        // panes are rebuilt.
        if (SharedEntry(state, index_) != nullptr) state.setSelectedIndex(static_cast<int>(index_));
    }
    // This is sent on each left press, even when the pane was already selected.
    state.NotifyStateChange(Origin::LOCAL_PANE);

    // The geometry and mouse position at the press are stored so that each motion event works from
    // the total movement since the press, not from the previous event.
    const platform::MousePosition mouse = *platform::MousePositionOf(event);
    dragStartX_ = spec_->x();
    dragStartY_ = spec_->y();
    dragStartWidth_ = spec_->width();
    dragStartHeight_ = spec_->height();
    dragStartMouseX_ = mouse.x;
    dragStartMouseY_ = mouse.y;
    // A press outside every grab zone gives None; motion then only updates the hover cursor.
    dragMode_ = GetDragModeForMousePos(mouse.x - spec_->x(), mouse.y - spec_->y());
}

void QDA_Window::HandleMouseMotionEvent(const SDL_Event& event) {
    const platform::MousePosition mouse = *platform::MousePositionOf(event);
    if (dragMode_ == DragMode::None) {
        SetCursorFor(GetDragModeForMousePos(mouse.x - spec_->x(), mouse.y - spec_->y()));
        return;
    }
    // During a drag the cursor stays the one for the drag mode, even when the mouse leaves that
    // zone.
    SetCursorFor(dragMode_);
    const PaneRect start{dragStartX_, dragStartY_, dragStartWidth_, dragStartHeight_};
    // Example: a press at (500, 300) and a current position of (530, 290) pass deltas of +30 and
    // -10, together with the start rectangle.
    const PaneRect next =
        DraggedGeometry(dragMode_, start, mouse.x - dragStartMouseX_, mouse.y - dragStartMouseY_);
    const auto apply = [&next](WindowSpec& spec) {
        spec.setX(next.x);
        spec.setY(next.y);
        spec.setWidth(next.width);
        spec.setHeight(next.height);
    };
    apply(*spec_);
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    {
        // Each motion event during a drag takes the write lock, marks the layout dirty when the
        // entry exists, and sends a notification.
        std::unique_lock lock(state.mutex());
        if (WindowSpec* shared = SharedEntry(state, index_)) {
            apply(*shared);
            state.setDirty(true);
        }
    }
    state.NotifyStateChange(Origin::LOCAL_PANE);
}

}  // namespace vivozezaz
