#pragma once

#include <QWidget>

class QVBoxLayout;
class QWebEngineDownloadRequest;

namespace movari {

class BrowserDownloads;

// "下载": the browsers' downloads, one row each with the file's name, its
// size, progress and state, and "打开", "打开文件夹" and "取消". It never
// blocks; it comes up when a download starts.
class DownloadsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit DownloadsWindow(BrowserDownloads& downloads, QWidget* parent = nullptr);

    // The state text of a download's row ("下载中", "已完成", "已取消", "失败：…").
    static QString stateText(const QWebEngineDownloadRequest& download);
    // A new download: its row, and the window comes forward.
    void showDownload(QWebEngineDownloadRequest* download);

private:
    void addRow(QWebEngineDownloadRequest* download);

    QVBoxLayout* m_rows;
};

} // namespace movari
