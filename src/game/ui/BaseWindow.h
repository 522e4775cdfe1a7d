#pragma once
// The life every window shares. A window is created hidden (init), shown with a fade-in of its whole
// group and of a dimming backdrop (OnActivated), becomes interactive when the fade-in has ended
// (OnAnimationInEnd -> initListener), fades out when closed (OnDeactivated), and is then destroyed or
// only hidden (`hide`). Its onHide listeners hear of the end of the close, and unless it was shown
// outside the window queue (`showOnly`) it raises "ClosePanel" so the window manager shows the next one.
//
// Window animations run on real time like the game's delays, so a paused game still opens and closes
// its windows. Every tween a window starts targets the window's object and dies with it.
//
// Template fields: "fade" (the backdrop UiImage), "canvasGroup" (required; the window's own CanvasGroup
// when unset), "scaleGameobject" (the window's own object when unset), "hide", "countFade".
// When a window is created, every UiText below it with a `textId` shows the localised text of that id.

#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenService.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"
#include "game/core/Notification.h"
#include "game/core/PopUpHost.h"
#include "game/ui/ClickTarget.h"
#include "game/ui/WindowParams.h"

class BaseWindow : public engine::Component, public IPopUp, public IClickTarget {
public:
    static constexpr float OPEN_POPUP_DURATION = 0.5f;
    static constexpr float CLOSE_POPUP_DURATION = 0.5f;
    // The backdrop shows at full colour with its multiplier at 0 for this long before it dims.
    static constexpr float kFadeDelay = 0.05f;
    static constexpr float kFadeOutDuration = 0.2f;

    BaseWindow();

    engine::Ref<engine::UiImage> fade;
    bool isVisible = false;
    Notification<> onHide;
    bool hide = false;
    engine::Ref<engine::GameObject> scaleGameobject;
    float countFade = 0.3f;
    bool showOnly = false;
    std::string soundOpenName;
    std::string soundCloseName;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    bool _isDeactiveted = false;

    virtual void soundOpen();
    virtual void soundClose();
    virtual void OnAnimationIn();
    virtual void OnAnimationOut();
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnAnimationInEnd();
    // Every derived init calls this first: the window is created hidden.
    virtual void init(const WindowParams& prms);
    virtual void initListener() {}
    virtual void removeListener() {}
    virtual void close();
    virtual void OnAnimationOutEnd();

    void OnActivated();
    void OnActivated(bool ShowOnly);
    void OnDeactivated(bool force);
    void addOnHide(const Delegate<>& listener) { onHide.add(listener); }
    void removeOnHide(const Delegate<>& listener) { onHide.remove(listener); }

    // IPopUp
    Notification<>& onHideEvent() override { return onHide; }
    engine::Object& popUpObject() override { return gameObject(); }

    // IClickTarget: "OnDeactivated" (a normal close) and what derived windows add.
    [[nodiscard]] std::function<void()> clickHandler(std::string_view name) override { return handlers_.find(name); }

    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;
    void start() override {}

    // Derived windows offer their button handlers here, usually in their constructor.
    void addClickHandler(std::string name, std::function<void()> handler) {
        handlers_.add(std::move(name), std::move(handler));
    }
    // Starts a tween bound to this window's object, on real time: it dies with the window.
    engine::Tween bindToWindow(engine::Tween tween);

private:
    void localiseTexts();
    void killWindowTweens();

    ClickHandlers handlers_;
    engine::TweenHandle fadeIn_;
    engine::TweenHandle backdropDelay_;
    // The close has finished and the window was not shown again since: a second forced close must not
    // tell the listeners and the queue a second time.
    bool closed_ = false;
};
