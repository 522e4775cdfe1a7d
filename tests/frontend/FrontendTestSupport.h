/*
 * Gives the front end's tests a real engine and renderer without a window, and reads back what was
 * drawn. SetUp() builds a 90 x 160 pair through makeEngine(), which a derived fixture may call
 * itself for another size; load() or the test then fills the scene, draw() renders it and pixel()
 * samples the result.
 */
#pragma once
// An engine on the packaged resources with a throwaway data directory, and an offscreen renderer on it.

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "engine/core/Engine.h"
#include "frontend/SdlRenderer.h"

namespace fetest {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // The random number keeps test processes running side by side out of each other's
        // directory.
        path_ = std::filesystem::temp_directory_path() / ("kestrel-frontend-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // A copy would delete the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct Rgba {
    int r, g, b, a;
};

class OffscreenTest : public ::testing::Test {
protected:
    void SetUp() override { makeEngine(90, 160); }

    void makeEngine(int w, int h) {
        // The renderer is built on the engine's resources, so it has to go before the engine does.
        renderer.reset();
        engine.reset();
        engine::EngineOptions options;
        options.resourceRoot = KESTREL_RESOURCE_DIR;
        options.dataDirectory = data.path();
        engine = std::make_unique<engine::Engine>(options);
        engine->setScreenSize(static_cast<float>(w), static_cast<float>(h));
        renderer = frontend::SdlRenderer::offscreen(w, h, engine->resources());
        ASSERT_NE(renderer, nullptr);
    }

    // Builds the objects of a scene file from tests/data/frontend into the active scene.
    void load(const std::string& file) {
        std::ifstream in(std::filesystem::path(KESTREL_TESTDATA_DIR) / "frontend" / file);
        ASSERT_TRUE(in) << file;
        nlohmann::json json = nlohmann::json::parse(in);
        ASSERT_NE(engine->instantiateJson(json, file), nullptr);
    }

    void draw() { renderer->render(*engine); }

    // A pixel at engine screen coordinates (origin bottom left).
    [[nodiscard]] Rgba pixel(int x, int y) const {
        SDL_Surface* s = renderer->surface();
        // SDL stores the top row first: at a height of 160, y = 0 is row 159. The caller keeps x
        // and y inside the surface.
        int row = s->h - 1 - y;
        // The pitch counts bytes, so it is added before the cast to 4-byte pixels.
        auto* p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + row * s->pitch) + x;
        Uint8 r, g, b, a;
        SDL_GetRGBA(*p, s->format, &r, &g, &b, &a);
        return {r, g, b, a};
    }

    // Members are destroyed in reverse order: the renderer, then the engine, and the directory
    // they worked with last.
    TempDir data;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<frontend::SdlRenderer> renderer;
};

// Alpha is not compared.
inline void expectColor(const Rgba& got, const Rgba& want, int tolerance, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

}  // namespace fetest
