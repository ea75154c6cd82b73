/*
 * Drives CaptureSession through fakes. FakeHost records the window calls the session makes,
 * FakeTool counts how often the capture tool is opened, and RecordingPage logs what is written to
 * and run on the page. FakeTimerSource moves time only when a case calls advance, so the session's
 * timed watch runs one step at a time. Each case starts a capture in one of the two modes, then
 * ends it by cancelling, sending, saving or letting the tool vanish. It then checks which window
 * state comes back and whether the page was told.
 */
#include "screenshot/CaptureSession.h"

#include "FakeTimerSource.h"
#include "pagerecorder/RecordingPage.h"

#include <gtest/gtest.h>

using namespace movari;

namespace {

struct FakeHost final : CaptureHostWindow {
    bool onTop = false, topmost = false, maximised = false, minimised = false, visible = true;
    bool keptOnTop() const override { return onTop; }
    void setTopmost(bool on) override { topmost = on; }
    // Minimising keeps the maximised flag, so a window that was maximised before minimise() still
    // reads as maximised once shown again; the restore cases rely on that.
    bool isMaximised() const override { return maximised && !minimised; }
    bool isMinimised() const override { return minimised; }
    bool isShown() const override { return visible && !minimised; }
    void minimise() override { minimised = true; }
    void showMaximised() override {
        minimised = false;
        maximised = true;
    }
    void showNormal() override {
        minimised = false;
        maximised = false;
    }
};

// open_ is public so a case can close the tool without the session knowing, as a window manager or
// the user would.
struct FakeTool final : CaptureTool {
    int opened = 0;
    bool open_ = false;
    void open() override {
        ++opened;
        open_ = true;
    }
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
};

class CaptureSessionTest : public ::testing::Test {
protected:
    // Page, tool and upload closer are wired before any case runs; uploadsClosed counts each call
    // the session makes to the closer.
    CaptureSessionTest() {
        session.setPage(&page);
        session.setTool(&tool);
        session.setUploadCloser([this] { ++uploadsClosed; });
    }
    // The page was told once that the capture ended without a picture.
    void expectPageToldEnded() {
        // Exactly two events: a write to the capture target, then the sendcapture() script, in
        // that order. A third event would mean the end was reported twice.
        ASSERT_EQ(page.events.size(), 2);
        EXPECT_EQ(page.events[0].kind, RecordingPage::Event::Write);
        EXPECT_EQ(page.events[0].target, QStringLiteral("capture"));
        EXPECT_EQ(page.events[0].value, QStringLiteral("3"));
        EXPECT_EQ(page.events[1].kind, RecordingPage::Event::Script);
        EXPECT_EQ(page.events[1].value, QStringLiteral("sendcapture()"));
        EXPECT_TRUE(session.resultHanded());
    }

    FakeTimerSource timers;
    FakeHost host;
    FakeTool tool;
    RecordingPage page;
    // Declared after timers and host because the session is built from them and members are
    // constructed in declaration order.
    CaptureSession session{timers, host};
    int uploadsClosed = 0;
};

} // namespace

// KeepWindow opens the tool at once, drops topmost for the duration, raises the alert windows once
// and closes the upload once; ending without a result puts topmost back because the host was kept
// on top.
TEST_F(CaptureSessionTest, KeepingTheWindowOpensAtOnceAndTakesItOffTopMeanwhile) {
    host.onTop = true;
    host.topmost = true;
    int raised = 0;
    session.setAlertWindowsRaiser([&] { ++raised; });
    session.startCapture(CaptureOperations::Mode::KeepWindow);
    EXPECT_EQ(tool.opened, 1);
    EXPECT_FALSE(host.topmost);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(uploadsClosed, 1);
    EXPECT_FALSE(host.minimised);
    // The watch leaves a running capture alone.
    timers.advance(2000);
    EXPECT_TRUE(tool.isOpen());
    EXPECT_TRUE(page.events.isEmpty());

    tool.close();
    session.endWithoutResult();
    expectPageToldEnded();
    EXPECT_TRUE(host.topmost);
}

// With 100 ms ticks the tool is still shut after 100 ms and opens at 200 ms; more time opens
// nothing more. Ending restores maximised because the window was maximised when the capture began.
TEST_F(CaptureSessionTest, WithoutTheWindowOpensOnceMinimisedAndRestoresItMaximised) {
    host.maximised = true;
    session.startCapture(CaptureOperations::Mode::WithoutWindow);
    EXPECT_TRUE(host.minimised);
    EXPECT_EQ(tool.opened, 0);
    // Opened on the second tick with the window gone, once what it covered has repainted.
    timers.advance(100);
    EXPECT_EQ(tool.opened, 0);
    timers.advance(100);
    EXPECT_EQ(tool.opened, 1);
    timers.advance(1000);
    EXPECT_EQ(tool.opened, 1);

    tool.close();
    session.endWithoutResult();
    EXPECT_FALSE(host.minimised);
    EXPECT_TRUE(host.maximised);
}

TEST_F(CaptureSessionTest, WithoutTheWindowWaitsUntilItIsMinimised) {
    session.startCapture(CaptureOperations::Mode::WithoutWindow);
    host.minimised = false; // the window manager has not minimised it yet
    // 300 ms with the window still shown open nothing. Once it is minimised, two more ticks (200
    // ms) open the tool, and it comes back normal because it was never maximised.
    timers.advance(300);
    EXPECT_EQ(tool.opened, 0);
    host.minimised = true;
    timers.advance(200);
    EXPECT_EQ(tool.opened, 1);
    tool.close();
    session.endWithoutResult();
    EXPECT_FALSE(host.minimised);
    EXPECT_FALSE(host.maximised);
}

// The watch finds the tool gone within 500 ms, tells the page and closes the upload a second time
// (count 2). Another 5000 ms add no events, so the watch stopped after reporting.
TEST_F(CaptureSessionTest, AToolThatWentAwayIsReportedOnceByTheWatch) {
    session.startCapture(CaptureOperations::Mode::KeepWindow);
    EXPECT_EQ(uploadsClosed, 1);
    tool.open_ = false; // closed behind the session's back
    timers.advance(500);
    expectPageToldEnded();
    EXPECT_EQ(uploadsClosed, 2);
    timers.advance(5000);
    EXPECT_EQ(page.events.size(), 2);
}

// The second request is dropped whole: it neither reopens the tool nor minimises the window for
// its own mode.
TEST_F(CaptureSessionTest, ASecondRequestWhileCapturingIsIgnored) {
    session.startCapture(CaptureOperations::Mode::KeepWindow);
    session.startCapture(CaptureOperations::Mode::WithoutWindow);
    EXPECT_EQ(tool.opened, 1);
    EXPECT_FALSE(host.minimised);
}

TEST_F(CaptureSessionTest, SendingHandsThePictureOnWithoutTellingThePageItEnded) {
    QImage sent;
    session.setPictureSender([&](const QImage& picture) { sent = picture; });
    session.startCapture(CaptureOperations::Mode::WithoutWindow);
    // Two 100 ms ticks open the tool in WithoutWindow mode before the picture is sent.
    timers.advance(200);
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    tool.close();
    session.sendPicture(picture);
    EXPECT_EQ(sent, picture);
    EXPECT_FALSE(host.minimised);
    EXPECT_TRUE(page.events.isEmpty());
    // The watch has stopped: a closed tool is not reported as cancelled.
    timers.advance(2000);
    EXPECT_TRUE(page.events.isEmpty());
}

// With no sender set the picture has nowhere to go, so the session ends as if cancelled and the
// page hears it.
TEST_F(CaptureSessionTest, SendingWithNoSenderEndsAsCancelled) {
    session.startCapture(CaptureOperations::Mode::KeepWindow);
    tool.close();
    session.sendPicture(QImage(2, 2, QImage::Format_RGB32));
    expectPageToldEnded();
}

// closeUpload outside a capture calls the closer once and touches neither tool nor page.
TEST_F(CaptureSessionTest, CloseUploadOnlyClosesTheSocket) {
    session.closeUpload();
    EXPECT_EQ(uploadsClosed, 1);
    EXPECT_EQ(tool.opened, 0);
    EXPECT_TRUE(page.events.isEmpty());
}

TEST_F(CaptureSessionTest, SavingTellsThePageOnceThenEndsWhenTheDialogIsDone) {
    std::function<void()> done;
    QImage saved;
    // The saver keeps the finish callback instead of calling it, standing in for a save dialog
    // that is still open.
    session.setPictureSaver([&](const QImage& picture, std::function<void()> finish) {
        saved = picture;
        done = std::move(finish);
    });
    session.startCapture(CaptureOperations::Mode::WithoutWindow);
    timers.advance(200);
    tool.close();
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::green);
    session.savePicture(picture);
    EXPECT_EQ(saved, picture);
    // The page is told at save time, before the dialog finishes.
    EXPECT_EQ(page.events.size(), 2);
    // The watch does not take the hidden tool for a lost one while the dialog is open.
    timers.advance(2000);
    EXPECT_EQ(page.events.size(), 2);
    // The window stays minimised until the dialog finishes.
    EXPECT_TRUE(host.minimised);
    ASSERT_TRUE(done);
    done();
    // Saving is not a cancelled capture told twice: the page heard it once.
    ASSERT_EQ(page.events.size(), 2);
    EXPECT_EQ(page.events[1].value, QStringLiteral("sendcapture()"));
    EXPECT_FALSE(host.minimised);
    EXPECT_FALSE(session.running());
}
