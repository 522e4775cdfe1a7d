#include "engine/input/Input.h"

namespace engine {

void Input::pointerDown(Vec2 position) {
    queue_.push_back({Kind::Down, position});
}
void Input::pointerMove(Vec2 position) {
    queue_.push_back({Kind::Move, position});
}
void Input::pointerUp(Vec2 position) {
    queue_.push_back({Kind::Up, position});
}
void Input::pressBack() {
    queue_.push_back({Kind::Back, {}});
}

void Input::beginFrame() {
    down_ = up_ = back_ = false;
    std::vector<Event> events;
    events.swap(carried_);
    events.insert(events.end(), queue_.begin(), queue_.end());
    queue_.clear();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        // A press and a release between two frames must each be seen in a frame of their own: whatever
        // would change the button a second time waits for the next frame.
        if ((e.kind == Kind::Down && (down_ || up_)) || (e.kind == Kind::Up && (up_ || down_))) {
            carried_.assign(events.begin() + static_cast<std::ptrdiff_t>(i), events.end());
            break;
        }
        switch (e.kind) {
            case Kind::Down:
                if (!physicallyDown_) {
                    physicallyDown_ = true;
                    down_ = true;
                }
                position_ = e.position;
                break;
            case Kind::Move:
                position_ = e.position;
                break;
            case Kind::Up:
                position_ = e.position;
                if (physicallyDown_) {
                    physicallyDown_ = false;
                    up_ = true;
                }
                break;
            case Kind::Back:
                back_ = true;
                break;
        }
    }
    held_ = physicallyDown_;
}

}  // namespace engine
