// The movarivb facade: operation names, argument conversion, delegation.

#include "console/ConsoleClientObject.h"

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// Passes only if the facade offers exactly the contract's names, no more and no fewer.
TEST(ConsoleClientObject, OffersEveryOperationOfTheContractByItsName) {
    const QStringList contract = {QStringLiteral("VBMache"),
                                  QStringLiteral("tishi"),
                                  QStringLiteral("openmusic1"),
                                  QStringLiteral("showform1"),
                                  QStringLiteral("showform2"),
                                  QStringLiteral("Zhendong1"),
                                  QStringLiteral("showtishi1"),
                                  QStringLiteral("shanshuo"),
                                  QStringLiteral("xiaoxi_tishi"),
                                  QStringLiteral("showqipao"),
                                  QStringLiteral("qing_kong"),
                                  QStringLiteral("fankui"),
                                  QStringLiteral("chongfu"),
                                  QStringLiteral("chongfu2"),
                                  QStringLiteral("querenkuang"),
                                  QStringLiteral("tanchuk"),
                                  QStringLiteral("tuisong"),
                                  QStringLiteral("gaibianzt"),
                                  QStringLiteral("pandingwangluo"),
                                  QStringLiteral("GetNet"),
                                  QStringLiteral("change_ms"),
                                  QStringLiteral("ActivationForm"),
                                  QStringLiteral("jietu1"),
                                  QStringLiteral("closejietu"),
                                  QStringLiteral("showupload"),
                                  QStringLiteral("ShowWbFrm"),
                                  QStringLiteral("Showwebdiaoyong"),
                                  QStringLiteral("Showwebdiaoyong3"),
                                  QStringLiteral("closeX"),
                                  QStringLiteral("gngl_lookdaili"),
                                  QStringLiteral("openliulanqi"),
                                  QStringLiteral("openmorenliulanqi"),
                                  QStringLiteral("openieliulanqi"),
                                  QStringLiteral("send_error"),
                                  QStringLiteral("wreg"),
                                  QStringLiteral("rreg"),
                                  QStringLiteral("DownloadFile"),
                                  QStringLiteral("Getlists")};
    // Both lists are sorted before comparing, so the order of operationNames() does not matter; a
    // name offered twice still fails, because sorting keeps duplicates.
    QStringList offered = ConsoleClientObject::operationNames();
    QStringList expected = contract;
    offered.sort();
    expected.sort();
    EXPECT_EQ(offered, expected);
}

TEST(ConsoleClientObject, ArgumentConversion) {
    const struct {
        QVariant value;
        const char* text;
        int number;
    } cases[] = {
        {QVariant(), "", 0},
        {QVariant(3.0), "3", 3},
        {QVariant(2.5), "2.5", 2},
        {QVariant(QStringLiteral("4")), "4", 4},
        {QVariant(QStringLiteral(" 12abc")), " 12abc", 12},
        {QVariant(QStringLiteral("-2")), "-2", -2},
        {QVariant(QStringLiteral("x1")), "x1", 0},
        {QVariant(true), "true", 1},
        {QVariant(1e12), "1000000000000", 0},
    };
    // Both conversions are checked on every row, and the row's text is printed with a failure to
    // show which case broke.
    for (const auto& c : cases) {
        EXPECT_EQ(ConsoleClientObject::argText(c.value), QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(ConsoleClientObject::argInt(c.value), c.number) << c.text;
    }
}

// Test double that records the calls it receives as text. It overrides only the three hooks this
// test reaches and takes everything else from the No* bases.
struct Operations : NoAlertArea, NoSecondaryWindowArea, NoSystemArea {
    QStringList calls;
    void setAlertMode(int mode) override { calls << QStringLiteral("tishi:%1").arg(mode); }
    void openBrowserWindow(const QString& caption, const WindowPlacement& place, const QString& url) override {
        // The expected string in the test shows how the conversion went: 10.0 arrives as "10", and
        // the empty QVariant for the height arrives as an empty field between two colons.
        calls << QStringLiteral("ShowWbFrm:%1:%2:%3:%4:%5").arg(caption, place.top, place.width, place.height, url);
    }
    // The leading " a b " lets the test see that rreg removes spaces: " a b k" comes back as
    // "abk".
    QString readPageValue(const QString& key) override { return QStringLiteral(" a b ") + key; }
    // All three areas point at this same object, so it must outlive any ConsoleClientObject built
    // from these areas.
    PageAreas areas() {
        PageAreas a;
        a.alerts = this;
        a.windows = this;
        a.system = this;
        return a;
    }
};

// Checks that each call reaches the right component, with its arguments converted to text or
// numbers first.
TEST(ConsoleClientObject, DelegatesWithConvertedArguments) {
    Operations ops;
    QStringList bridged;
    // The bridge records the page argument and the context joined by '@'. An invalid context
    // QVariant leaves nothing after the '@'.
    ConsoleClientObject client([&](const QString& p, const QString& c) { bridged << p + QLatin1Char('@') + c; },
                               ops.areas());
    client.VBMache(QVariant(QStringLiteral("{Tname:'VBWxUse'}")), QVariant(QStringLiteral("<b>ctx</b>")));
    client.VBMache(QVariant(QStringLiteral("-VBWxChats,,u,1,n,o")), QVariant());
    EXPECT_EQ(bridged,
              (QStringList{QStringLiteral("{Tname:'VBWxUse'}@<b>ctx</b>"), QStringLiteral("-VBWxChats,,u,1,n,o@")}));

    // The text "3" reaches setAlertMode as the number 3.
    client.tishi(QVariant(QStringLiteral("3")));
    client.ShowWbFrm(QVariant(QStringLiteral("标题")), QVariant(10.0), QVariant(QStringLiteral("800")), QVariant(),
                     QVariant(QStringLiteral("http://w1/x")));
    EXPECT_EQ(ops.calls,
              (QStringList{QStringLiteral("tishi:3"), QStringLiteral("ShowWbFrm:标题:10:800::http://w1/x")}));
    EXPECT_EQ(client.rreg(QVariant(QStringLiteral("k"))), QStringLiteral("abk"));

    // Without components the operations do nothing and answer false.
    ConsoleClientObject bare(nullptr, PageAreas{});
    bare.VBMache(QVariant(QStringLiteral("x")), QVariant());
    EXPECT_FALSE(bare.GetNet());
    EXPECT_EQ(bare.rreg(QVariant(QStringLiteral("k"))), QString());
}

// For each state field, checks that it is exposed as a property, cannot be written from the page,
// and signals only when its value really changes.
TEST(ConsoleClientObject, StateFieldsAreReadOnlyPropertiesThatSignalRealChanges) {
    ConsoleClientObject client(nullptr, PageAreas{});
    using Setter = void (ConsoleClientObject::*)(const QString&);
    const struct {
        const char* name;
        Setter set;
        const char* initial;
    } fields[] = {
        {"YNOline", &ConsoleClientObject::setYNOline, "1"},
        {"NaMeNI", &ConsoleClientObject::setNaMeNI, ""},
        {"liaotian_neirong", &ConsoleClientObject::setLiaotianNeirong, ""},
        {"anniu_iid", &ConsoleClientObject::setAnniuIid, ""},
        {"anniu_ghao", &ConsoleClientObject::setAnniuGhao, ""},
        {"anniu_lxdenglu", &ConsoleClientObject::setAnniuLxdenglu, ""},
        {"ad_url", &ConsoleClientObject::setAdUrl, ""},
        {"more_url", &ConsoleClientObject::setMoreUrl, ""},
        {"Huandizhi", &ConsoleClientObject::setHuandizhi, ""},
    };
    // Collects the names from the table so they can be compared, sorted, with propertyNames().
    QStringList expectedNames;
    for (const auto& f : fields)
        expectedNames << QString::fromLatin1(f.name);
    QStringList names = ConsoleClientObject::propertyNames();
    names.sort();
    expectedNames.sort();
    EXPECT_EQ(names, expectedNames);

    const QMetaObject& meta = ConsoleClientObject::staticMetaObject;
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        // indexOfProperty gives -1 for a name that is not declared, and property(-1) is invalid,
        // so the isValid assert catches a missing field.
        const QMetaProperty property = meta.property(meta.indexOfProperty(f.name));
        ASSERT_TRUE(property.isValid());
        EXPECT_TRUE(property.hasNotifySignal());
        // The page must not be able to set the client's state through the channel.
        EXPECT_FALSE(property.isWritable());
        // Every field starts empty except YNOline, which starts at "1".
        EXPECT_EQ(client.property(f.name).toString(), QString::fromLatin1(f.initial));

        // Listens to this property's own notify signal, so changes to other fields are not
        // counted.
        QSignalSpy notified(&client, property.notifySignal());
        (client.*f.set)(QStringLiteral("值 %1").arg(QLatin1String(f.name)));
        (client.*f.set)(QStringLiteral("值 %1").arg(QLatin1String(f.name)));
        EXPECT_EQ(client.property(f.name).toString(), QStringLiteral("值 %1").arg(QLatin1String(f.name)));
        // Setting the same value twice must signal only once.
        EXPECT_EQ(notified.count(), 1);
        (client.*f.set)(QString());
        // Clearing the field back to an empty string is a real change, so it signals a second
        // time.
        EXPECT_EQ(notified.count(), 2);
    }
    // Each field was cleared inside the loop, so all of them end empty, including YNOline even
    // though it started at "1".
    for (const auto& f : fields)
        EXPECT_EQ(client.property(f.name).toString(), QString()) << f.name;
}

} // namespace
