#pragma once

// movarivb: the object the console page calls. A thin facade: each invokable
// carries the page contract's operation name and argument order, converts the
// page's arguments (text or numbers) and delegates: VBMache to the script
// bridge, everything else to ClientOperations.
//
// What the caller must do: create one per console browser, give it the bridge
// entry and a ClientOperations implementation (both must outlive it), and hand
// it to WebEngineBrowser::setClientObject. The page reaches it through our
// bootstrap script; VBMache arrives with the value of the page element MyData
// read at the moment of the page's call (the second argument), so each request
// keeps its own context even when the page calls twice in a row.
//
// Values reach the page asynchronously: an operation that returns something
// (GetNet, ActivationForm, rreg, DownloadFile) hands it to the promise or
// callback of the page's call.

#include "console/ClientOperations.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace movari {

class ConsoleClientObject final : public QObject {
    Q_OBJECT
public:
    // The script bridge: VBMache(paras, context).
    using BridgeEntry = std::function<void(const QString& paras, const QString& context)>;

    ConsoleClientObject(BridgeEntry bridge, ClientOperations* operations, QObject* parent = nullptr);

    void setBridge(BridgeEntry bridge) { m_bridge = std::move(bridge); }
    void setOperations(ClientOperations* operations);

    // Page arguments as the operations want them: text as it stands (numbers in
    // their plain form, undefined/null as ""), integers by their leading
    // digits as the original's numeric conversion did (0 when none).
    static QString argText(const QVariant& value);
    static int argInt(const QVariant& value);

    // The contract's operations (names and argument order are the page's).
    Q_INVOKABLE void VBMache(const QVariant& Paras, const QVariant& MyData);
    Q_INVOKABLE void tishi(const QVariant& ismsgVB);
    Q_INVOKABLE void openmusic1(const QVariant& musicopenVB);
    Q_INVOKABLE void showform1();
    Q_INVOKABLE void showform2();
    Q_INVOKABLE void Zhendong1();
    Q_INVOKABLE void showtishi1(const QVariant& ztbj, const QVariant& neirong);
    Q_INVOKABLE void shanshuo(const QVariant& shans1, const QVariant& biaojidiejia);
    Q_INVOKABLE void xiaoxi_tishi(const QVariant& id, const QVariant& mingcheng, const QVariant& dizhi,
                                  const QVariant& laiyuan, const QVariant& neirong, const QVariant& if_dangqian);
    Q_INVOKABLE void showqipao(const QVariant& YNOline1, const QVariant& newssjsVB, const QVariant& newsippVB,
                               const QVariant& newsurlVB);
    Q_INVOKABLE void qing_kong();
    Q_INVOKABLE void fankui(const QVariant& id, const QVariant& laiyuan);
    Q_INVOKABLE void chongfu();
    Q_INVOKABLE void chongfu2();
    Q_INVOKABLE void querenkuang(const QVariant& neirong, const QVariant& huidiao);
    Q_INVOKABLE void tanchuk(const QVariant& xianshi);
    Q_INVOKABLE void tuisong(const QVariant& id, const QVariant& leixing);
    Q_INVOKABLE void gaibianzt(const QVariant& YNOline1);
    Q_INVOKABLE void pandingwangluo(const QVariant& GetStat);
    Q_INVOKABLE bool GetNet();
    Q_INVOKABLE void change_ms(const QVariant& url, const QVariant& get_ms);
    Q_INVOKABLE bool ActivationForm();
    Q_INVOKABLE void jietu1(const QVariant& jtzhuangtai);
    Q_INVOKABLE void closejietu();
    Q_INVOKABLE void showupload(const QVariant& uploadurl2);
    Q_INVOKABLE void ShowWbFrm(const QVariant& WF_caption, const QVariant& WF_t, const QVariant& WF_w,
                               const QVariant& WF_h, const QVariant& WF_url);
    Q_INVOKABLE void Showwebdiaoyong(const QVariant& WF_caption, const QVariant& WF_t, const QVariant& WF_w,
                                     const QVariant& WF_h, const QVariant& WF_url, const QVariant& WF_js);
    Q_INVOKABLE void Showwebdiaoyong3(const QVariant& WF_caption, const QVariant& WF_t, const QVariant& WF_w,
                                      const QVariant& WF_h, const QVariant& WF_url, const QVariant& WF_js);
    Q_INVOKABLE void closeX();
    Q_INVOKABLE void gngl_lookdaili(const QVariant& url);
    Q_INVOKABLE void openliulanqi(const QVariant& openurl);
    Q_INVOKABLE void openmorenliulanqi(const QVariant& openurl);
    Q_INVOKABLE void openieliulanqi(const QVariant& openurl);
    Q_INVOKABLE void send_error(const QVariant& leixing, const QVariant& wenjian, const QVariant& hang,
                                const QVariant& miaoshu);
    Q_INVOKABLE void wreg(const QVariant& jianzhi, const QVariant& shuzhi);
    Q_INVOKABLE QString rreg(const QVariant& jianzhi);
    Q_INVOKABLE bool DownloadFile(const QVariant& url, const QVariant& LocalFilename);
    Q_INVOKABLE void Getlists();

    // The operation names the bootstrap script offers on window.movarivb.
    static QStringList operationNames();

protected:
    // The web channel offers every slot, QObject::deleteLater included, to page
    // script; a page must not be able to delete the client object, so deferred
    // deletion is refused. Owners delete it directly.
    bool event(QEvent* event) override;

private:
    ClientOperations& ops() { return m_operations ? *m_operations : m_none; }

    BridgeEntry m_bridge;
    ClientOperations* m_operations = nullptr;
    ClientOperations m_none;
};

} // namespace movari
