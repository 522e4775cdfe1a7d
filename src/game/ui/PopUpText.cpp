/*
 * Fills the label from the first window parameter, or clears it when none came, and asks for its
 * own close a fixed time after the opening animation ends.
 */
#include "game/ui/PopUpText.h"

#include "engine/core/Engine.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"

KESTREL_REGISTER_COMPONENT(PopUpText)

void PopUpText::readFields(engine::FieldReader& reader) {
    BaseWindow::readFields(reader);
    reader.read("text", text);
}

void PopUpText::init(const WindowParams& prms) {
    BaseWindow::init(prms);
    if (engine::UiText* label = text.get()) label->text = prms.empty() ? std::string() : windowParamText(prms.front());
}

void PopUpText::OnAnimationInEnd() {
    BaseWindow::OnAnimationInEnd();
    // Counted from the end of the animation, so its length doesn't shorten the reading time.
    bindToWindow(engine().tweens().delayedCall(kShownSeconds, [this] { OnDeactivated(false); }));
}
