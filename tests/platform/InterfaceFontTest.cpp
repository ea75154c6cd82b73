// The windows' Chinese text takes the Simplified Chinese face, whatever the locale.

#include "platform/qt/InterfaceFont.h"

#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace movari;

namespace {

// The families the text is drawn with in the application font, run by run ("|" between).
std::string drawnFamilies(const QString& text) {
    QTextLayout layout(text, QApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families << run.rawFont().familyName();
    return families.join(QLatin1Char('|')).toStdString();
}

} // namespace

TEST(InterfaceFont, HanTextTakesTheSimplifiedChineseFaceAndLatinTextKeepsItsOwn) {
    const QString han = simplifiedChineseFamily();
    if (han.isEmpty())
        GTEST_SKIP() << "no installed font covers Simplified Chinese";
    const QFont before = QApplication::font();
    const std::string latinBefore = drawnFamilies(QStringLiteral("Sign in"));

    preferSimplifiedChineseFaces();

    // "骨" and "直" are drawn differently in Japanese and Chinese faces.
    EXPECT_EQ(drawnFamilies(QStringLiteral("登录骨直")), han.toStdString());
    EXPECT_EQ(drawnFamilies(QStringLiteral("Sign in")), latinBefore);
    // A second call keeps the same order rather than nesting the families.
    preferSimplifiedChineseFaces();
    EXPECT_EQ(QApplication::font().families().size(), 2);
    QApplication::setFont(before);
}
