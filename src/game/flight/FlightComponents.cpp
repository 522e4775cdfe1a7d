/*
 * Fills the registry with the flight components, pairing each class with the text name under which
 * scene and stored-object files ask for it. It holds no state and creates no component; the caller
 * supplies the registry and decides when it is filled.
 */
#include "game/flight/FlightComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/flight/Airplane.h"
#include "game/flight/AlignToObject.h"
#include "game/flight/CameraFollow.h"
#include "game/flight/CheckBoxCollider.h"
#include "game/flight/CheckPosadka.h"
#include "game/flight/CheckTriggerFalse.h"
#include "game/flight/CrashEffect.h"
#include "game/flight/DeathCollider.h"
#include "game/flight/LandingRoll.h"
#include "game/flight/MotionCamera.h"
#include "game/flight/Parking.h"
#include "game/flight/PathInput.h"
#include "game/flight/PathMover.h"
#include "game/flight/RisingMark.h"
#include "game/flight/ScreenMotion.h"

// The name is a literal apart from the class, so renaming a class here leaves files working only
// while its string stays as it was.
void registerFlightComponents(engine::ComponentRegistry& registry) {
    registry.add<PathMover>("PathMover");
    registry.add<PathInput>("PathInput");
    registry.add<Airplane>("Airplane");
    registry.add<Parking>("Parking");
    registry.add<CheckPosadka>("CheckPosadka");
    registry.add<CheckTriggerFalse>("CheckTriggerFalse");
    registry.add<DeathCollider>("DeathCollider");
    registry.add<CheckBoxCollider>("CheckBoxCollider");
    registry.add<MotionCamera>("MotionCamera");
    registry.add<CameraFollow>("CameraFollow");
    registry.add<ScreenMotion>("ScreenMotion");
    registry.add<LandingRoll>("LandingRoll");
    registry.add<AlignToObject>("AlignToObject");
    registry.add<RisingMark>("RisingMark");
    registry.add<CrashEffect>("CrashEffect");
}
