/*
 * Fills the exit dialog from a native ad and turns its two buttons and the back key into answers.
 * init() takes one of three paths: an ad at hand fills the window, an ad manager without one is
 * listened to until an ad comes, and with no ad manager the ad parts are hidden. Both answers do
 * nothing once _isDeactiveted is set. removeListener() undoes the subscription that init() may
 * have made.
 */
#include "game/ui/ExitWindow.h"

#include <functional>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/ui/UiRect.h"
#include "game/ads/AdManager.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/data/DatabaseManager.h"
#include "platform/ads/AdNetwork.h"

ExitWindow::ExitWindow() {
    addClickHandler("onClickYes", [this] { onClickYes(); });
    addClickHandler("onClickNo", [this] { onClickNo(); });
}

void ExitWindow::init(const WindowParams& prms) {
    BaseWindow::init(prms);
    openedFrame_ = engine().frameCount();
    AdManager* ads = GameManager::Instance().adManager;
    NativeAdPtr ad = ads ? ads->GetNativeAd() : nullptr;
    if (ad) {
        fillWindow(ad);
    } else if (ads) {
        // Until the ad arrives the ad parts stay as the template left them; onNativeLoaded() then
        // passes it to fillWindow().
        ads->AdNative()->OnLoadedNativeAd.add(loadedListener());
        listening_ = true;
    } else {
        fillWindow(nullptr);
    }
}

void ExitWindow::removeListener() {
    BaseWindow::removeListener();
    // Nothing was added when the ad was ready or there was no ad manager, and a second call finds
    // the flag already cleared.
    if (!listening_) return;
    if (AdManager* ads = GameManager::Instance().adManager) ads->AdNative()->OnLoadedNativeAd.remove(loadedListener());
    listening_ = false;
}

namespace {
// The ad gets its views as object id keys, with 0 for a part that the template lacks.
platform::NativeViewHandle viewOf(const engine::Component* view) {
    return view ? view->gameObject().objectId().key() : 0;
}
}  // namespace

void ExitWindow::fillWindow(NativeAdPtr nativeAd) {
    engine::UiRawImage* body = _bodyImage.get();
    engine::UiRawImage* choices = _adChoices.get();
    engine::UiText* headline = _headlineText.get();
    engine::UiText* action = _callActionText.get();
    if (!nativeAd) {
        // Only the four ad parts are hidden; the rest of the window is untouched, so the dialog
        // can still be answered.
        for (engine::Component* part :
             {static_cast<engine::Component*>(body), static_cast<engine::Component*>(choices),
              static_cast<engine::Component*>(headline), static_cast<engine::Component*>(action)})
            if (part) part->gameObject().setActive(false);
        return;
    }
    platform::NativeAdViews views;
    const platform::AdImage& picture = nativeAd->image();
    // The height check guards the division below: a 1200 by 600 picture gives the fitter a ratio
    // of 2.0. When the test fails, views.image isn't set and the image part stays as it was.
    if (body && !picture.path.empty() && picture.height > 0) {
        if (auto* fitter = body->getComponent<engine::AspectRatioFitter>())
            fitter->aspectRatio = static_cast<float>(picture.width) / static_cast<float>(picture.height);
        body->texture = picture.path;
        views.image = viewOf(body);
    }
    if (choices) {
        // Hidden first, so that a logo from an earlier fill doesn't linger when this ad has none.
        choices->gameObject().setActive(false);
        if (!nativeAd->adChoicesLogo().empty()) {
            choices->gameObject().setActive(true);
            choices->texture = nativeAd->adChoicesLogo();
        }
    }
    if (headline) headline->text = nativeAd->headline();
    if (action) action->text = nativeAd->callToAction();
    views.adChoices = viewOf(choices);
    views.headline = viewOf(headline);
    views.callToAction = viewOf(action);
    nativeAd->registerViews(views);
}

void ExitWindow::onClickNo() {
    if (_isDeactiveted) return;
    OnDeactivated(false);
}

void ExitWindow::onClickYes() {
    if (_isDeactiveted) return;
    OnDeactivated(true);
    // Leaving may be the end of the process: what was counted since the last save goes to the device first.
    GameManager& hub = GameManager::Instance();
    if (DatabaseManager* database = hub.database) database->SaveUserData(false, {}, {});
    if (const std::function<void()>& leave = hub.platform().leave) {
        leave();
    } else {
        engine::log::warning("ExitWindow: no way to leave the application is installed");
    }
}

void ExitWindow::update() {
    // A dialog opened in frame 500 ignores a back key seen in frame 500 and takes one from frame
    // 501 on as a No.
    if (engine().input().backKeyDown() && engine().frameCount() != openedFrame_) onClickNo();
}

void ExitWindow::readFields(engine::FieldReader& reader) {
    BaseWindow::readFields(reader);
    reader.read("_adChoices", _adChoices);
    reader.read("_bodyImage", _bodyImage);
    reader.read("_headlineText", _headlineText);
    reader.read("_callActionText", _callActionText);
}
