#pragma once
// The airplane factory of the level: a copy of one of its stored airplanes, picked at random.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class FactoryBlock : public engine::Component {
public:
    // Stored airplane objects by resource path ("prefabs/Airplanes/Airplane1"); scene data.
    std::vector<std::string> blocks;

    // A new copy of a uniformly chosen entry, a root of the active scene for the caller to re-parent;
    // nullptr (with an error line) when the list or the chosen entry is empty, or the entry doesn't load.
    engine::GameObject* createEnemy();

    // Fixes the picks, for the simulator's --seed and for tests.
    void seed(std::uint32_t value) { random_.seed(value); }

    void readFields(engine::FieldReader& reader) override;

private:
    std::mt19937 random_{std::random_device{}()};
};
