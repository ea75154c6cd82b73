#pragma once

namespace movari {

// Which drawing tool is on and whether its options panel shows, as the toolbar's
// buttons are clicked. A tool stays on until an undo goes back to choosing a selection.
class ToolChoice {
public:
    enum class Tool { None, Arrow, Text, Ellipse, Rectangle };
    enum class Panel { Show, Hide, Keep };

    // A tool button was clicked; button identifies it among the toolbar's buttons.
    Panel choose(Tool tool, int button, bool panelShown);
    // Any other toolbar button was clicked.
    void clicked(int button) { m_lastButton = button; }
    // No tool on.
    void reset() { m_tool = Tool::None; }

    Tool tool() const { return m_tool; }
    bool toolOn() const { return m_tool != Tool::None; }

private:
    Tool m_tool = Tool::None;
    int m_lastButton = -1;
};

} // namespace movari
