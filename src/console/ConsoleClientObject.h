#pragma once

// movarivb: the object the console page calls. A thin facade: each invokable
// carries the page contract's operation name and argument order, converts the
// page's arguments (text or numbers) and delegates: VBMache to the script
// bridge, everything else to the area that owns the operation (PageAreas).
//
// What the caller must do: create one per console browser, give it the bridge
// entry and the areas (all must outlive it), and hand
// it to WebEngineBrowser::setClientObject. The page reaches it through our
// bootstrap script; VBMache arrives with the value of the page element MyData
// read at the moment of the page's call (the second argument), so each request
// keeps its own context even when the page calls twice in a row.
//
// Every operation ends before the page's call returns (the browser serves
// the calls synchronously): an operation that has a value (GetNet,
// ActivationForm, rreg, DownloadFile) returns it, and one that must wait
// (DownloadFile, VBMache to a server) keeps the page's call waiting through
// the page given with setPage (Page::deferCall).
//
// It also carries the client's public state fields as read-only properties
// (YNOline, NaMeNI, liaotian_neirong, anniu_*, ad_url, more_url, Huandizhi).
// The page reads them synchronously: the web channel keeps their values in the
// page and refreshes them on each change signal. The components that own a
// value keep it current through the set* functions; nothing here reads them
// back, the client never depends on the page reading them.

#include "console/AbsentAreas.h"
#include "console/PageAreas.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace movari {

class Page;

class ConsoleClientObject final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString YNOline READ YNOline NOTIFY YNOlineChanged)
    Q_PROPERTY(QString NaMeNI READ NaMeNI NOTIFY NaMeNIChanged)
    Q_PROPERTY(QString liaotian_neirong READ liaotian_neirong NOTIFY liaotian_neirongChanged)
    Q_PROPERTY(QString anniu_iid READ anniu_iid NOTIFY anniu_iidChanged)
    Q_PROPERTY(QString anniu_ghao READ anniu_ghao NOTIFY anniu_ghaoChanged)
    Q_PROPERTY(QString anniu_lxdenglu READ anniu_lxdenglu NOTIFY anniu_lxdengluChanged)
    Q_PROPERTY(QString ad_url READ ad_url NOTIFY ad_urlChanged)
    Q_PROPERTY(QString more_url READ more_url NOTIFY more_urlChanged)
    Q_PROPERTY(QString Huandizhi READ Huandizhi NOTIFY HuandizhiChanged)
public:
    // The script bridge: VBMache(paras, context).
    using BridgeEntry = std::function<void(const QString& paras, const QString& context)>;

    ConsoleClientObject(BridgeEntry bridge, PageAreas areas, QObject* parent = nullptr);

    void setBridge(BridgeEntry bridge) { m_bridge = std::move(bridge); }
    void setAreas(PageAreas areas) { m_areas = areas; }
    // The page whose calls this object serves (not owned).
    void setPage(Page* page) { m_page = page; }

    // Page arguments as the operations want them: text as it stands (numbers in
    // their plain form, undefined/null as ""), integers by their leading
    // digits (0 when none), as console pages pass numbers as text.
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
    // The state fields offered as properties of window.movarivb.
    static QStringList propertyNames();

    // State fields. YNOline: presence "1" online, "2" away, "0" invisible
    // (starts "1"); NaMeNI: the agent's display name (page element "uname");
    // liaotian_neirong: the last message text shown in the conversation panel;
    // anniu_iid, anniu_ghao, anniu_lxdenglu: the page elements "kuse", "use",
    // "weblgurl"; ad_url, more_url: the links of the shown notice; Huandizhi:
    // the server tag of the console address.
    QString YNOline() const { return m_YNOline; }
    QString NaMeNI() const { return m_NaMeNI; }
    QString liaotian_neirong() const { return m_liaotian_neirong; }
    QString anniu_iid() const { return m_anniu_iid; }
    QString anniu_ghao() const { return m_anniu_ghao; }
    QString anniu_lxdenglu() const { return m_anniu_lxdenglu; }
    QString ad_url() const { return m_ad_url; }
    QString more_url() const { return m_more_url; }
    QString Huandizhi() const { return m_Huandizhi; }

    // Not invokable: the page reads these fields, it does not set them.
    void setYNOline(const QString& value);
    void setNaMeNI(const QString& value);
    void setLiaotianNeirong(const QString& value);
    void setAnniuIid(const QString& value);
    void setAnniuGhao(const QString& value);
    void setAnniuLxdenglu(const QString& value);
    void setAdUrl(const QString& value);
    void setMoreUrl(const QString& value);
    void setHuandizhi(const QString& value);

Q_SIGNALS:
    void YNOlineChanged();
    void NaMeNIChanged();
    void liaotian_neirongChanged();
    void anniu_iidChanged();
    void anniu_ghaoChanged();
    void anniu_lxdengluChanged();
    void ad_urlChanged();
    void more_urlChanged();
    void HuandizhiChanged();

protected:
    // The web channel offers every slot, QObject::deleteLater included, to page
    // script; a page must not be able to delete the client object, so deferred
    // deletion is refused. Owners delete it directly.
    bool event(QEvent* event) override;

private:
    // The area of an operation, or one that does nothing when none was given.
    template <typename Absent, typename Area> static Area& orNone(Area* area) {
        static Absent none;
        return area ? *area : none;
    }
    ConsoleWindowOperations& window() { return orNone<NoConsoleWindowArea>(m_areas.window); }
    PresenceOperations& presence() { return orNone<NoPresenceArea>(m_areas.presence); }
    AlertOperations& alerts() { return orNone<NoAlertArea>(m_areas.alerts); }
    CaptureOperations& capture() { return orNone<NoCaptureArea>(m_areas.capture); }
    FileSendingOperations& files() { return orNone<NoFileSendingArea>(m_areas.files); }
    SecondaryWindowOperations& windows() { return orNone<NoSecondaryWindowArea>(m_areas.windows); }
    SystemOperations& system() { return orNone<NoSystemArea>(m_areas.system); }
    // Stores a field and signals only a real change (each signal is a message to the page).
    void assign(QString& field, const QString& value, void (ConsoleClientObject::*changed)());

    BridgeEntry m_bridge;
    PageAreas m_areas;
    Page* m_page = nullptr;

    QString m_YNOline = QStringLiteral("1");
    QString m_NaMeNI;
    QString m_liaotian_neirong;
    QString m_anniu_iid;
    QString m_anniu_ghao;
    QString m_anniu_lxdenglu;
    QString m_ad_url;
    QString m_more_url;
    QString m_Huandizhi;
};

} // namespace movari
