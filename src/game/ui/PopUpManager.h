#pragma once
// The window manager of a scene (on the object "PopUpManager"): creates windows by name through the
// scene's FactoryPanel and decides when each is shown. It keeps one current window and a queue of
// windows waiting; when the current window has finished closing ("ClosePanel" on the hub's bus), the
// window at the front of the queue is shown. ShowOnly windows (spinner, short messages, the exit dialog)
// are shown at once on top and never touch the current window or the queue.
//
// Requests go to the front of the queue, so the newest pending request is shown first; AddWindow
// appends to the back instead.
//
// The exit dialog ("ExitWindow") is modal: while it is open nothing of the queue is shown (a window whose turn comes
// waits in the queue until the dialog has closed, then shows as usual) and the level is paused
// (BoardEvent::BOARD_PAUSE when it opens, BOARD_REMOVE_PAUSE when it has closed).
//
// The manager's "ClosePanel" listener is held weakly by the bus and also removed in the destroy hook, so
// a manager of a replaced scene is never called.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "game/core/PopUpHost.h"
#include "game/ui/BaseWindow.h"
#include "game/ui/WindowParams.h"

class FactoryPanel;

class PopUpManager : public engine::Component, public IPopUpHost {
public:
    static constexpr const char* kObjectName = "PopUpManager";
    static constexpr const char* kNullScreenMessage = "ScreenManager: Show(BaseScreen) failed, screen is Null.";
    static constexpr std::size_t kQueueCapacity = 50;

    std::vector<engine::Ref<BaseWindow>> windowQueue;
    engine::Ref<BaseWindow> Current;
    engine::Ref<FactoryPanel> factory;
    // The modal window open now, or none.
    engine::Ref<BaseWindow> modalWindow;

    void Initialize();
    // Creates the window, calls its init, then ShowWindow(window, force, false).
    BaseWindow* show(std::string_view name, bool force = false, engine::GameObject* parent = nullptr,
                     const WindowParams& prms = {});
    // Shows the window at once, on top, outside the queue; `force` is not used. nullptr, with an error
    // line, when no template has that name.
    BaseWindow* ShowOnly(std::string_view name, bool force, engine::GameObject* parent = nullptr,
                         const WindowParams& prms = {});
    BaseWindow* ShowOnly(const std::string& name) override { return ShowOnly(name, false); }
    // Hides the current window (it comes back when the new one closes) and shows the new one next.
    BaseWindow* HideAndShow(std::string_view name, bool force = false, engine::GameObject* parent = nullptr,
                            const WindowParams& prms = {});
    // Throws std::out_of_range (kNullScreenMessage) for a null screen, leaving the queue as it was.
    BaseWindow* ShowWindow(BaseWindow* screen, bool force, bool hide);
    void AddWindow(BaseWindow* screen);
    void AddWindow(std::string_view name, engine::GameObject* parent = nullptr, const WindowParams& prms = {});
    void Close();
    // The bus listener of "ClosePanel": shows the next queued window. The event carries nothing.
    void onCheck();
    void LoadScene(const std::string& scene, bool withLoaderPopup);
    void LoadSceneAspectRatio(const std::string& name, bool v) { LoadScene(name, v); }
    [[nodiscard]] bool isModalOpen() const { return modalWindow.get() != nullptr; }
    // Whether a window shown at once holds the queue and the level while it is open: the exit dialog.
    [[nodiscard]] static bool isModal(std::string_view name);

    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    // A new window, init(prms) done; nullptr when the factory has no template of that name.
    BaseWindow* createWindow(std::string_view name, engine::GameObject* parent, const WindowParams& prms);
    engine::Routine loadSceneRoutine(std::string scene, bool withLoaderPopup);
    void listen();
    void holdFor(BaseWindow& window);
    // onHide of the modal window: the level goes on and the queue moves again.
    void Modal_onHide();
    void release();

    bool listening_ = false;
    // A modal window is being waited for (kept apart from the reference, which dies with the window).
    bool holding_ = false;
};
