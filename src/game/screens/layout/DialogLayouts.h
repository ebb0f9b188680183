// The look of the shared popups of "SceneMain": the two message boxes, the toast and the tutorial
// overlay. Each is built hidden under `canvas` and bound to its screen class.
#pragma once

namespace Engine {
class Node;
}

namespace Varnel {
class ToastUI;
class TutorialUI;
namespace UI::MessageBox {
class MessageBox_OK;
class MessageBox_YESNO;
} // namespace UI::MessageBox
} // namespace Varnel

namespace Varnel::UI::Layout {

UI::MessageBox::MessageBox_OK& BuildMessageBoxOK(Engine::Node& canvas);
UI::MessageBox::MessageBox_YESNO& BuildMessageBoxYESNO(Engine::Node& canvas);
ToastUI& BuildToast(Engine::Node& canvas);
// The targets of the hole are left for the main screen's layout to fill in.
TutorialUI& BuildTutorial(Engine::Node& canvas);

} // namespace Varnel::UI::Layout
