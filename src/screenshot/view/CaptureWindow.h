#pragma once

#include "platform/ScreenGrabber.h"
#include "screenshot/AnnotationHistory.h"
#include "screenshot/ArrowTool.h"
#include "screenshot/CaptureSession.h"
#include "screenshot/EllipseTool.h"
#include "screenshot/RectangleTool.h"
#include "screenshot/Selection.h"
#include "screenshot/TextTool.h"
#include "screenshot/ToolChoice.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;

namespace movari {

class CaptureOptionsPanel;
class CaptureToolbar;

// The full-screen window of a screenshot: the frozen screen under the
// pointer, the selection drawn over it, its size and colour labels and the
// toolbar. Input goes to the Selection; endings go to the callbacks.
class CaptureWindow final : public QWidget, public CaptureTool {
    Q_OBJECT
public:
    explicit CaptureWindow(ScreenGrabber& grabber);
    ~CaptureWindow() override;

    // Without a picture (Esc, "退出截屏", right click, double click outside).
    void setCancelHandler(std::function<void()> handler) { m_cancelled = std::move(handler); }
    // The selected picture, at the screen's full resolution, to be sent.
    void setSendHandler(std::function<void(const QImage&)> handler) { m_send = std::move(handler); }
    // The selected picture (with its drawings), to be saved ("保存").
    void setSaveHandler(std::function<void(const QImage&)> handler) { m_save = std::move(handler); }

    // CaptureTool: grabs the screen under the pointer and opens over it.
    void open() override;
    // Opens over a picture of the screen taken elsewhere (the desktop's screenshot service).
    void openWith(const ScreenPicture& screen);
    bool isOpen() const override { return isVisible(); }
    void close() override { hide(); }

    const Selection& selection() const { return m_selection; }
    // The selected part of the picture as shown (with its drawings), in device pixels.
    QImage selectedPicture() const;
    CaptureToolbar* toolbar() const { return m_toolbar; }
    QLabel* sizeLabel() const { return m_sizeLabel; }
    QLabel* colourLabel() const { return m_infoLabel; }
    CaptureOptionsPanel* optionsPanel() const { return m_options; }
    QPlainTextEdit* textBox() const { return m_textBox; }
    const AnnotationHistory& history() const { return m_history; }
    ToolChoice::Tool tool() const { return m_choice.tool(); }
    // The whole picture as shown (frozen screen and drawings), in device pixels.
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toolbarTriggered(int action);
    void chooseTool(ToolChoice::Tool tool, int button);
    const AnnotationTool* currentTool() const;
    // The drawing ends at the release point: the shape (or text) goes onto the picture.
    void finishDrawing(QPoint release);
    void stampText();
    void undo();
    void redo();
    void copyToClipboard();
    void hideTextBox();
    void showLabels();
    void placeToolbar();
    void cancel();
    void send();
    void save();
    QRect toDevice(QRect logical) const;

    ScreenGrabber& m_grabber;
    ScreenPicture m_screen;
    QImage m_picture;
    Selection m_selection{QSize()};
    AnnotationHistory m_history;
    ToolChoice m_choice;
    ArrowTool m_arrow;
    RectangleTool m_rectangle;
    EllipseTool m_ellipse;
    TextTool m_text;
    bool m_drawing = false;
    QPoint m_drawStart;
    QPoint m_drawEnd;
    QLabel* m_sizeLabel;
    QLabel* m_infoLabel;
    CaptureToolbar* m_toolbar;
    CaptureOptionsPanel* m_options;
    QPlainTextEdit* m_textBox;
    std::function<void()> m_cancelled;
    std::function<void(const QImage&)> m_send;
    std::function<void(const QImage&)> m_save;
};

} // namespace movari
