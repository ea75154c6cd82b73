/*
 * Serves as the object the console page calls. Each page-facing method turns the page's loosely
 * typed QVariant arguments into text or int with argText and argInt. It then forwards them to one
 * area, reached through the alerts(), presence(), window(), capture(), files(), windows() and
 * system() accessors. VBMache instead hands its two texts to the bridge callback. The property
 * setters share assign, so a change signal fires only when the text really differs. operationNames
 * and propertyNames read this class's own meta-object.
 */
#include "ConsoleClientObject.h"

#include "platform/Page.h"

#include <QEvent>
#include <QMetaMethod>
#include <QMetaProperty>

#include <optional>

namespace movari {

// An empty bridge makes VBMache do nothing.
ConsoleClientObject::ConsoleClientObject(BridgeEntry bridge, PageAreas areas, QObject* parent)
    : QObject(parent), m_bridge(std::move(bridge)), m_areas(areas) {}

QString ConsoleClientObject::argText(const QVariant& value) {
    // An invalid or null argument, such as a page's undefined or null, becomes empty text.
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Double) {
        // Whole numbers in their plain form ("1", not "1.0").
        const double d = value.toDouble();
        // Range first: casting a double that no qint64 holds (or NaN) is undefined.
        if (d > -1e15 && d < 1e15 && d == double(qint64(d)))
            return QString::number(qint64(d));
        // Fractions and values out of that range keep 17 significant digits: 2.5 gives "2.5", 1e15
        // gives "1e+15".
        return QString::number(d, 'g', 17);
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Any other type, text included, goes through QVariant::toString unchanged.
    return value.toString();
}

int ConsoleClientObject::argInt(const QVariant& value) {
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::LongLong) {
        // Numbers are truncated toward zero: 3.9 gives 3, -3.9 gives -3, and 3e9 gives 0.
        const double d = value.toDouble();
        // Written so that NaN, which fails every comparison, also gives 0.
        return d >= -2147483648.0 && d <= 2147483647.0 ? int(d) : 0;
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // Text: its leading integer digits, as console pages pass numbers as text.
    const QString text = argText(value).trimmed();
    qsizetype end = 0;
    // One leading sign is kept, then the digits after it: " 12px" gives 12, "-7.5" gives -7, "abc"
    // gives 0.
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
        ++end;
    // The ASCII test keeps out digits of other scripts, which isDigit accepts but toInt cannot
    // read.
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
        ++end;
    bool ok = false;
    const int n = text.left(end).toInt(&ok);
    // An empty prefix, a lone "+", or digits beyond the int range fail toInt and give 0.
    return ok ? n : 0;
}

bool ConsoleClientObject::event(QEvent* event) {
    // A deleteLater aimed at this object is swallowed here. Only a direct delete or its parent's
    // deletion removes it.
    if (event->type() == QEvent::DeferredDelete)
        return true;
    return QObject::event(event);
}

QStringList ConsoleClientObject::operationNames() {
    QStringList names;
    const QMetaObject& meta = staticMetaObject;
    // Starting at methodOffset skips QObject's inherited methods. Only plain invokable methods
    // count; signals and slots are left out.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Method)
            names << QString::fromLatin1(meta.method(i).name());
    return names;
}

QStringList ConsoleClientObject::propertyNames() {
    QStringList names;
    const QMetaObject& meta = staticMetaObject;
    // Starting at propertyOffset leaves out QObject's objectName.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names << QString::fromLatin1(meta.property(i).name());
    return names;
}

void ConsoleClientObject::assign(QString& field, const QString& value, void (ConsoleClientObject::*changed)()) {
    // Equal text changes nothing and emits nothing, so setting a property to its current value is
    // silent.
    if (field == value)
        return;
    field = value;
    // The signal is named by pointer to member, so one helper serves every property.
    Q_EMIT(this->*changed)();
}

void ConsoleClientObject::setYNOline(const QString& value) {
    assign(m_YNOline, value, &ConsoleClientObject::YNOlineChanged);
}
void ConsoleClientObject::setNaMeNI(const QString& value) {
    assign(m_NaMeNI, value, &ConsoleClientObject::NaMeNIChanged);
}
void ConsoleClientObject::setLiaotianNeirong(const QString& value) {
    assign(m_liaotian_neirong, value, &ConsoleClientObject::liaotian_neirongChanged);
}
void ConsoleClientObject::setAnniuIid(const QString& value) {
    assign(m_anniu_iid, value, &ConsoleClientObject::anniu_iidChanged);
}
void ConsoleClientObject::setAnniuGhao(const QString& value) {
    assign(m_anniu_ghao, value, &ConsoleClientObject::anniu_ghaoChanged);
}
void ConsoleClientObject::setAnniuLxdenglu(const QString& value) {
    assign(m_anniu_lxdenglu, value, &ConsoleClientObject::anniu_lxdengluChanged);
}
void ConsoleClientObject::setAdUrl(const QString& value) {
    assign(m_ad_url, value, &ConsoleClientObject::ad_urlChanged);
}
void ConsoleClientObject::setMoreUrl(const QString& value) {
    assign(m_more_url, value, &ConsoleClientObject::more_urlChanged);
}
void ConsoleClientObject::setHuandizhi(const QString& value) {
    assign(m_Huandizhi, value, &ConsoleClientObject::HuandizhiChanged);
}

void ConsoleClientObject::VBMache(const QVariant& Paras, const QVariant& MyData) {
    // Both arguments arrive as text: a number 5 from the page becomes "5".
    if (m_bridge)
        m_bridge(argText(Paras), argText(MyData));
}

// Alerts and notices.
void ConsoleClientObject::tishi(const QVariant& ismsgVB) {
    // A text "1" and a number 1 both give mode 1 through argInt.
    alerts().setAlertMode(argInt(ismsgVB));
}
void ConsoleClientObject::openmusic1(const QVariant& musicopenVB) {
    alerts().setSound(argInt(musicopenVB));
}
void ConsoleClientObject::showform1() {
    alerts().popUp();
}
void ConsoleClientObject::showform2() {
    alerts().popUpWithReminder();
}
void ConsoleClientObject::Zhendong1() {
    alerts().shake();
}
void ConsoleClientObject::showtishi1(const QVariant& ztbj, const QVariant& neirong) {
    alerts().showTip(argInt(ztbj), argText(neirong));
}
void ConsoleClientObject::shanshuo(const QVariant& shans1, const QVariant& biaojidiejia) {
    // The first argument becomes an int through argInt; the second stays text.
    alerts().flashTray(argInt(shans1), argText(biaojidiejia));
}
void ConsoleClientObject::xiaoxi_tishi(const QVariant& id, const QVariant& mingcheng, const QVariant& dizhi,
                                       const QVariant& laiyuan, const QVariant& neirong, const QVariant& if_dangqian) {
    // The notice's fields are filled in the page's argument order.
    alerts().showConversation(
        {argText(id), argText(mingcheng), argText(dizhi), argText(laiyuan), argText(neirong), argText(if_dangqian)});
}
void ConsoleClientObject::showqipao(const QVariant& YNOline1, const QVariant& newssjsVB, const QVariant& newsippVB,
                                    const QVariant& newsurlVB) {
    // The balloon's four fields stay texts, in argument order.
    alerts().showVisitorBalloon({argText(YNOline1), argText(newssjsVB), argText(newsippVB), argText(newsurlVB)});
}
void ConsoleClientObject::qing_kong() {
    alerts().clearAlerts();
}
void ConsoleClientObject::fankui(const QVariant& id, const QVariant& laiyuan) {
    alerts().removeConversation(argText(id), argText(laiyuan));
}
void ConsoleClientObject::chongfu() {
    alerts().closeTip();
}
void ConsoleClientObject::chongfu2() {
    alerts().closeNoticeAndTip();
}
void ConsoleClientObject::querenkuang(const QVariant& neirong, const QVariant& huidiao) {
    alerts().confirm(argText(neirong), argText(huidiao));
}
void ConsoleClientObject::tanchuk(const QVariant& xianshi) {
    alerts().showMessage(argText(xianshi));
}
void ConsoleClientObject::tuisong(const QVariant& id, const QVariant& leixing) {
    alerts().openNotice(argText(id), argText(leixing));
}

// Presence and network.
void ConsoleClientObject::gaibianzt(const QVariant& YNOline1) {
    // The presence code is passed on as text, not as a number.
    presence().presenceChanged(argText(YNOline1));
}
void ConsoleClientObject::pandingwangluo(const QVariant& GetStat) {
    presence().networkReported(argText(GetStat));
}
bool ConsoleClientObject::GetNet() {
    // The area's answer goes straight back to the page as a bool.
    return presence().networkAvailable();
}

// Console window.
void ConsoleClientObject::change_ms(const QVariant& url, const QVariant& get_ms) {
    window().switchMode(argText(url), argText(get_ms));
}
bool ConsoleClientObject::ActivationForm() {
    // The area's answer goes straight back to the page as a bool.
    return window().isForeground();
}

// Screenshot and file sending.
void ConsoleClientObject::jietu1(const QVariant& jtzhuangtai) {
    // 1 keeps the console window as it is, 2 minimises it first; other values do nothing.
    const int mode = argInt(jtzhuangtai);
    // The text "2" gives mode 2, so minimising works whether the page passes a number or text; 3
    // or "" start nothing.
    if (mode == 1)
        capture().startCapture(CaptureOperations::Mode::KeepWindow);
    else if (mode == 2)
        capture().startCapture(CaptureOperations::Mode::WithoutWindow);
}
void ConsoleClientObject::closejietu() {
    capture().closeUpload();
}
void ConsoleClientObject::showupload(const QVariant& uploadurl2) {
    files().openSendFileDialog(argText(uploadurl2));
}

// Secondary windows: place and size stay texts so that empty values take the defaults.
void ConsoleClientObject::ShowWbFrm(const QVariant& WF_caption, const QVariant& WF_t, const QVariant& WF_w,
                                    const QVariant& WF_h, const QVariant& WF_url) {
    // Top, width and height become a placement of three texts; an empty argument stays empty
    // rather than becoming 0.
    windows().openBrowserWindow(argText(WF_caption), {argText(WF_t), argText(WF_w), argText(WF_h)}, argText(WF_url));
}
void ConsoleClientObject::Showwebdiaoyong(const QVariant& WF_caption, const QVariant& WF_t, const QVariant& WF_w,
                                          const QVariant& WF_h, const QVariant& WF_url, const QVariant& WF_js) {
    windows().openScriptedWindow(argText(WF_caption), {argText(WF_t), argText(WF_w), argText(WF_h)}, argText(WF_url),
                                 argText(WF_js));
}
void ConsoleClientObject::Showwebdiaoyong3(const QVariant& WF_caption, const QVariant& WF_t, const QVariant& WF_w,
                                           const QVariant& WF_h, const QVariant& WF_url, const QVariant& WF_js) {
    windows().openThirdScriptedWindow(argText(WF_caption), {argText(WF_t), argText(WF_w), argText(WF_h)},
                                      argText(WF_url), argText(WF_js));
}
void ConsoleClientObject::closeX() {
    // Takes no arguments: every secondary window goes through the area's hideAll.
    windows().hideAll();
}
void ConsoleClientObject::gngl_lookdaili(const QVariant& url) {
    windows().showOnTop(argText(url));
}

// System.
void ConsoleClientObject::openliulanqi(const QVariant& openurl) {
    // Each of the three openers passes the address as text to its own system operation.
    system().openInBrowser(argText(openurl));
}
void ConsoleClientObject::openmorenliulanqi(const QVariant& openurl) {
    system().openInDefaultBrowser(argText(openurl));
}
void ConsoleClientObject::openieliulanqi(const QVariant& openurl) {
    system().openInSystemBrowser(argText(openurl));
}
void ConsoleClientObject::send_error(const QVariant& leixing, const QVariant& wenjian, const QVariant& hang,
                                     const QVariant& miaoshu) {
    // The line number stays text, just as the page passed it.
    system().reportProblem(argText(leixing), argText(wenjian), argText(hang), argText(miaoshu));
}
void ConsoleClientObject::wreg(const QVariant& jianzhi, const QVariant& shuzhi) {
    system().writePageValue(argText(jianzhi), argText(shuzhi));
}
// A value read as "a b " comes back as "ab".
QString ConsoleClientObject::rreg(const QVariant& jianzhi) {
    // Returned with its spaces removed.
    return system().readPageValue(argText(jianzhi)).remove(QLatin1Char(' '));
}
bool ConsoleClientObject::DownloadFile(const QVariant& url, const QVariant& LocalFilename) {
    // The page's call waits until the file is complete on disk; a caller
    // outside a page call gets the value only when the download ended at once.
    const std::shared_ptr<DeferredCall> call = m_page ? m_page->deferCall() : nullptr;
    // The result is shared with the callback, so writing it stays valid even if the download ends
    // after this call has returned.
    auto result = std::make_shared<std::optional<bool>>();
    system().download(argText(url), argText(LocalFilename), [call, result](bool ok) {
        *result = ok;
        if (call)
            call->finish(ok);
    });
    // Only a download that finished within the call has set the result. Otherwise false is
    // returned now, and the deferred call, where there is one, carries the outcome later.
    return result->value_or(false);
}
void ConsoleClientObject::Getlists() {
    // Takes no arguments and passes none on.
    system().fillChosenAccount();
}

} // namespace movari
