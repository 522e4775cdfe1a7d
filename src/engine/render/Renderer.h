#pragma once
// What draws a frame. The desktop front end renders through SDL2; tests and the simulator use the null
// renderer, which only counts frames.

namespace engine {

class Engine;

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void render(Engine& engine) = 0;
};

class NullRenderer : public Renderer {
public:
    void render(Engine& /*engine*/) override { ++frames_; }
    [[nodiscard]] long frames() const { return frames_; }

private:
    long frames_ = 0;
};

}  // namespace engine
