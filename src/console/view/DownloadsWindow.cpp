/*
 * Shows the browsers' downloads in a window, one row per download announced by
 * BrowserDownloads::added; each new row goes on top and brings the window forward. Each row keeps
 * a guarded pointer to its request and refreshes its progress bar, state text and button states
 * from the request's byte, state and finish signals. The row is the context of those connections,
 * so they end with the row. The open and folder buttons use a path fixed when the row is made.
 */
#include "console/view/DownloadsWindow.h"

#include "platform/qt/BrowserDownloads.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QWebEngineDownloadRequest>

namespace movari {

// Qt::Window makes this a top-level window even when it has a parent.
DownloadsWindow::DownloadsWindow(BrowserDownloads& downloads, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("downloadsWindow"));
    setWindowTitle(QStringLiteral("下载"));
    resize(480, 260);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    m_rows = new QVBoxLayout(inner);
    // The stretch stays last, below every row, so the rows sit packed at the top of the scroll
    // area.
    m_rows->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    connect(&downloads, &BrowserDownloads::added, this, &DownloadsWindow::showDownload);
}

void DownloadsWindow::showDownload(QWebEngineDownloadRequest* download) {
    addRow(download);
    show();
    raise();
}

QString DownloadsWindow::stateText(const QWebEngineDownloadRequest& download) {
    switch (download.state()) {
    // A requested download and one in progress share a text; only the paused flag tells them
    // apart.
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        return download.isPaused() ? QStringLiteral("已暂停") : QStringLiteral("下载中");
    case QWebEngineDownloadRequest::DownloadCompleted:
        return QStringLiteral("已完成");
    case QWebEngineDownloadRequest::DownloadCancelled:
        return QStringLiteral("已取消");
    case QWebEngineDownloadRequest::DownloadInterrupted:
        return QStringLiteral("失败：") + BrowserDownloads::failureText(download);
    }
    // Reached only for a state outside the cases above, which then shows no text.
    return QString();
}

void DownloadsWindow::addRow(QWebEngineDownloadRequest* download) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("downloadRow"));
    auto* layout = new QVBoxLayout(row);
    auto* name = new QLabel(download->downloadFileName(), row);
    name->setObjectName(QStringLiteral("name"));
    auto* bar = new QProgressBar(row);
    bar->setObjectName(QStringLiteral("progress"));
    auto* state = new QLabel(row);
    state->setObjectName(QStringLiteral("state"));
    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(QStringLiteral("打开"), row);
    open->setObjectName(QStringLiteral("openButton"));
    auto* folder = new QPushButton(QStringLiteral("打开文件夹"), row);
    folder->setObjectName(QStringLiteral("folderButton"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), row);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(state, 1);
    buttons->addWidget(open);
    buttons->addWidget(folder);
    buttons->addWidget(cancel);
    layout->addWidget(name);
    layout->addWidget(bar);
    layout->addLayout(buttons);
    // Index 0 puts the newest download first, above the older rows and the stretch.
    m_rows->insertWidget(0, row);

    // The guard turns null if the request object is destroyed, so the update and cancel lambdas
    // then do nothing instead of touching a dead object.
    QPointer<QWebEngineDownloadRequest> d(download);
    // Taken once, when the row is made; the open and folder buttons keep this path whatever the
    // request reports later.
    const QString path = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    auto update = [d, bar, state, open, cancel] {
        if (!d)
            return;
        const qint64 total = d->totalBytes();
        const qint64 received = d->receivedBytes();
        // A 0..1000 range gives tenths of a percent: 500,000 of 2,000,000 bytes gives 500,000 *
        // 1000 / 2,000,000 = 250, a quarter of the bar. The product is computed in qint64, so
        // large files do not overflow it.
        if (total > 0) {
            bar->setRange(0, 1000);
            bar->setValue(int(received * 1000 / total));
        } else {
            // A 0..0 range makes the bar an indefinite busy indicator; once finished with no known
            // size it becomes 0..1 at 1, a full bar.
            bar->setRange(0, d->isFinished() ? 1 : 0); // busy while the size is unknown
            bar->setValue(d->isFinished() ? 1 : 0);
        }
        QString text = stateText(*d);
        // Sizes follow the state text while the download runs or once it has completed; a
        // cancelled or failed download shows only its state.
        if (!d->isFinished() || d->state() == QWebEngineDownloadRequest::DownloadCompleted)
            text += QStringLiteral("  ") + BrowserDownloads::sizeText(received) +
                    (total > 0 ? QStringLiteral(" / ") + BrowserDownloads::sizeText(total) : QString());
        state->setText(text);
        open->setEnabled(d->state() == QWebEngineDownloadRequest::DownloadCompleted);
        cancel->setEnabled(!d->isFinished());
    };
    // Any of the four signals refreshes the whole row, so the row is right whichever of them comes
    // first.
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, row, update);
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, row, update);
    connect(download, &QWebEngineDownloadRequest::stateChanged, row, update);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, row, update);
    connect(open, &QPushButton::clicked, row, [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    connect(folder, &QPushButton::clicked, row,
            [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())); });
    connect(cancel, &QPushButton::clicked, row, [d] {
        if (d)
            d->cancel();
    });
    // Fills the row at once, since the request may already have progress or be finished when it is
    // added.
    update();
}

} // namespace movari
