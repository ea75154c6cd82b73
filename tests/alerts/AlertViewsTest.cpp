#include "alerts/ConversationPanel.h"
#include "alerts/view/ConversationPanelView.h"

#include "FakeTimerSource.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace movari;

// The panel as the agent sees it: rows on white, only the count badges red.
// Surroundings that take every request and do nothing: only the painting is looked at.
struct StillSurroundings final : PanelSurroundings {
    void runScript(const QString&) override {}
    void stopFlash() override {}
    void showMainWindow() override {}
    void stopTipBlink() override {}
    void closeTip() override {}
    void hideTipFaces() override {}
    void showTipReminder() override {}
    void showPanelAt(const QRect&) override {}
    void hidePanelView() override {}
    void panelChanged() override {}
    QPoint pointer() override { return {}; }
    QRect screenArea(const QPoint&) override { return {0, 0, 1920, 1080}; }
};

TEST(ConversationPanelViewPaint, RowsStayReadableAroundTheirRedCounts) {
    FakeTimerSource timers;
    StillSurroundings surroundings;
    ConversationPanel panel{timers, surroundings};
    panel.addOrUpdate({QStringLiteral("1"), QStringLiteral("张先生"), QStringLiteral("广州"), QStringLiteral("1"),
                       QStringLiteral("你好"), QStringLiteral("0")});
    ConversationPanelView view(&panel);
    view.resize(ConversationPanel::Width, ConversationPanel::OneRowHeight);
    const QImage image = view.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const auto at = [&](int x, int y) { return QColor(image.pixel(int(x * ratio), int(y * ratio))); };
    const int step = ConversationPanel::RowStep;
    // The count badge at the row's right end is red.
    const QColor badge = at(ConversationPanel::Width - 20, step / 2 - 6);
    EXPECT_GT(badge.red(), 180);
    EXPECT_LT(badge.green(), 90);
    // Between the name and the badge, and in the footer, the panel is white.
    for (const QPoint& p : {QPoint(ConversationPanel::Width - 60, 3),
                            QPoint(ConversationPanel::Width - 10, ConversationPanel::OneRowHeight - 5)}) {
        const QColor c = at(p.x(), p.y());
        EXPECT_GT(c.green(), 200) << p.x() << "," << p.y();
        EXPECT_GT(c.blue(), 200) << p.x() << "," << p.y();
    }
}
