#include "engine/scene/ComponentRegistration.h"

namespace engine {

namespace {
// A function's own static, so that it exists before the first registration whatever order the files'
// initialisers run in.
std::vector<ComponentRegistration>& registrations() {
    static std::vector<ComponentRegistration> all;
    return all;
}
}  // namespace

const std::vector<ComponentRegistration>& componentRegistrations() {
    return registrations();
}

bool keepComponentRegistration(const ComponentRegistration& registration) {
    registrations().push_back(registration);
    return true;
}

}  // namespace engine
