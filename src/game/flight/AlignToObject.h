#pragma once
// Keeps its object placed like another: when it is created, it takes the target's place on the field
// (its world x and z; its own height stays) and the target's heading. Scenery laid out around a runway
// is written in the runway's own coordinates and follows the runway wherever a level puts it. It is
// registered with the flight components, like everything else the level scenery carries.
//
// Field: "target", the object to follow.

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class AlignToObject : public engine::Component {
public:
    engine::Ref<engine::GameObject> target;

    void align();

    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;
};
