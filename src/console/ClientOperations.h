#pragma once

// The operations of the page-callable object movarivb other than VBMache, as
// the components behind them see them. ConsoleClientObject converts the page's
// arguments and calls these; the app gives it one implementation that forwards
// to the alert policy, tray, screenshot tool, send-file dialog, secondary
// windows, presence and so on.
//
// What the implementer must do: override the operations whose component
// exists. The base versions do nothing and answer false / "" (what the page
// gets when the client cannot do something), so an operation whose component
// has not been built yet is harmless when the page calls it.

#include <QString>

namespace movari {

class ClientOperations {
public:
    virtual ~ClientOperations() = default;

    // Alerts
    virtual void tishi(int /*ismsgVB*/) {}
    virtual void openmusic1(int /*musicopenVB*/) {}
    virtual void showform1() {}
    virtual void showform2() {}
    virtual void Zhendong1() {}
    virtual void showtishi1(int /*ztbj*/, const QString& /*neirong*/) {}
    virtual void shanshuo(int /*shans1*/, const QString& /*biaojidiejia*/) {}
    virtual void xiaoxi_tishi(const QString& /*id*/, const QString& /*mingcheng*/, const QString& /*dizhi*/,
                              const QString& /*laiyuan*/, const QString& /*neirong*/, const QString& /*if_dangqian*/) {}
    virtual void showqipao(const QString& /*YNOline1*/, const QString& /*newssjsVB*/, const QString& /*newsippVB*/,
                           const QString& /*newsurlVB*/) {}
    virtual void qing_kong() {}
    virtual void fankui(const QString& /*id*/, const QString& /*laiyuan*/) {}
    virtual void chongfu() {}
    virtual void chongfu2() {}
    virtual void querenkuang(const QString& /*neirong*/, const QString& /*huidiao*/) {}
    virtual void tanchuk(const QString& /*xianshi*/) {}
    virtual void tuisong(const QString& /*id*/, const QString& /*leixing*/) {}

    // Presence and network
    virtual void gaibianzt(const QString& /*YNOline1*/) {}
    virtual void pandingwangluo(const QString& /*GetStat*/) {}
    virtual bool GetNet() { return false; }

    // Console window
    virtual void change_ms(const QString& /*url*/, const QString& /*get_ms*/) {}
    virtual bool ActivationForm() { return false; }

    // Screenshot and file sending
    virtual void jietu1(int /*jtzhuangtai*/) {}
    virtual void closejietu() {}
    virtual void showupload(const QString& /*uploadurl2*/) {}

    // Secondary windows and outside browsers
    virtual void ShowWbFrm(const QString& /*caption*/, int /*t*/, int /*w*/, int /*h*/, const QString& /*url*/) {}
    virtual void Showwebdiaoyong(const QString& /*caption*/, int /*t*/, int /*w*/, int /*h*/, const QString& /*url*/,
                                 const QString& /*js*/) {}
    virtual void Showwebdiaoyong3(const QString& /*caption*/, int /*t*/, int /*w*/, int /*h*/, const QString& /*url*/,
                                  const QString& /*js*/) {}
    virtual void closeX() {}
    virtual void gngl_lookdaili(const QString& /*url*/) {}
    virtual void openliulanqi(const QString& /*openurl*/) {}
    virtual void openmorenliulanqi(const QString& /*openurl*/) {}
    virtual void openieliulanqi(const QString& /*openurl*/) {}

    // System
    virtual void send_error(const QString& /*leixing*/, const QString& /*wenjian*/, const QString& /*hang*/,
                            const QString& /*miaoshu*/) {}
    virtual void wreg(const QString& /*jianzhi*/, const QString& /*shuzhi*/) {}
    virtual QString rreg(const QString& /*jianzhi*/) { return QString(); }
    virtual bool DownloadFile(const QString& /*url*/, const QString& /*LocalFilename*/) { return false; }
    virtual void Getlists() {}
};

} // namespace movari
