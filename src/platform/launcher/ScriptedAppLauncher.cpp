/*
 * Keeps a set of package ids and a log of calls: a launch is logged before the set is consulted,
 * so refused launches also show up in calls().
 */
#include "platform/launcher/ScriptedAppLauncher.h"

namespace platform {

void ScriptedAppLauncher::setInstalled(const std::string& packageId, bool installed) {
    if (installed) {
        installed_.insert(packageId);
    } else {
        installed_.erase(packageId);
    }
}

bool ScriptedAppLauncher::launchPackage(const std::string& packageId) {
    calls_.push_back({Call::Kind::LaunchPackage, packageId});
    return installed_.contains(packageId);
}

bool ScriptedAppLauncher::openStoreUrl(const std::string& url) {
    calls_.push_back({Call::Kind::OpenStoreUrl, url});
    return storeOpens_;
}

}  // namespace platform
