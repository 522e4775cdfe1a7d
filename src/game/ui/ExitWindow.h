#pragma once
// The exit dialog ("ExitWindow") that the hub opens on the back key: it asks whether to leave and shows
// the native ad when there is one (filled as soon as it loads, if it wasn't loaded yet). "Yes" saves the
// profile and leaves the game, "No" closes the dialog; so does the back key while it is open.
//
// The dialog is modal: the window manager holds its queue and pauses the level while it is open.
//
// Leaving is the application's business: what "Yes" does is the hub's platform service
// GamePlatform::leave (the desktop app quits its loop, a phone build sends the task to the background).
// Without one, "Yes" only closes the dialog, with a warning.
//
// Template fields: "_adChoices", "_bodyImage" (UiRawImage with an AspectRatioFitter), "_headlineText",
// "_callActionText". Button handlers: "onClickYes", "onClickNo".

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/ui/UiGraphic.h"
#include "game/ui/BaseWindow.h"

namespace platform {
class NativeAd;
}

class ExitWindow : public BaseWindow {
public:
    using NativeAdPtr = std::shared_ptr<platform::NativeAd>;

    ExitWindow();

    engine::Ref<engine::UiRawImage> _adChoices;
    engine::Ref<engine::UiRawImage> _bodyImage;
    engine::Ref<engine::UiText> _headlineText;
    engine::Ref<engine::UiText> _callActionText;

    void init(const WindowParams& prms) override;
    void removeListener() override;
    void fillWindow(NativeAdPtr nativeAd);
    void onClickNo();
    void onClickYes();

    void readFields(engine::FieldReader& reader) override;

protected:
    void update() override;

private:
    void onNativeLoaded(NativeAdPtr& nativeAd) { fillWindow(nativeAd); }
    [[nodiscard]] Delegate<NativeAdPtr> loadedListener() {
        return Delegate<NativeAdPtr>::make<&ExitWindow::onNativeLoaded>(this);
    }

    bool listening_ = false;
    // The frame in which the dialog was made: the back-key press that opened it does not answer it.
    std::uint64_t openedFrame_ = 0;
};
