#include "screenshot/ToolChoice.h"

namespace movari {

ToolChoice::Panel ToolChoice::choose(Tool tool, int button, bool panelShown) {
    Panel panel = Panel::Keep;
    if (!panelShown)
        panel = Panel::Show;
    else if (button == m_lastButton)
        panel = Panel::Hide; // the same button again folds the panel away, the tool stays on
    m_tool = tool;
    m_lastButton = button;
    return panel;
}

} // namespace movari
