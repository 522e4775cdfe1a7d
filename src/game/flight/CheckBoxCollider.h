#pragma once
// Counts an airplane that crossed one of the four field borders as lost for the level.

#include "engine/scene/Component.h"
#include "game/flight/DeathCollider.h"
#include "game/flight/ILevelLossCounter.h"

class CheckBoxCollider : public engine::Component {
public:
    engine::Ref<DeathCollider> topCollider;
    engine::Ref<DeathCollider> leftCollider;
    engine::Ref<DeathCollider> rightCollider;
    engine::Ref<DeathCollider> bottomCollider;
    // The scene's level flow controller; it must implement ILevelLossCounter.
    engine::Ref<engine::Component> board;

    void readFields(engine::FieldReader& reader) override;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void onBorderDeath();
    [[nodiscard]] Delegate<> handler() { return Delegate<>::make<&CheckBoxCollider::onBorderDeath>(this); }
};
