#include "app/sim/VirtualFrame.h"

#include <chrono>

#include "engine/core/Engine.h"
#include "platform/ads/HouseAdNetwork.h"

namespace sim {
namespace {
// Far more than any answer takes; a network that is still busy after it only costs the run its order.
constexpr auto kAnswerWait = std::chrono::milliseconds(500);
}  // namespace

void playVirtualFrame(engine::Engine& engine, double seconds, platform::HouseAdNetwork* ads) {
    if (ads) (void)ads->waitIdle(kAnswerWait);
    engine.tick(seconds);
    if (ads) (void)ads->waitIdle(kAnswerWait);
}

}  // namespace sim
