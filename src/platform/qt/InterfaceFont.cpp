#include "platform/qt/InterfaceFont.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace movari {

QString simplifiedChineseFamily() {
    static const FcChar8 language[] = "zh-cn";
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddString(pattern, FC_LANG, language);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return {};
    QString family;
    FcLangSet* languages = nullptr;
    FcChar8* name = nullptr;
    // fontconfig always answers with some font; only one that covers the language counts.
    if (FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
        FcLangSetHasLang(languages, language) == FcLangEqual &&
        FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
        family = QString::fromUtf8(reinterpret_cast<const char*>(name));
    FcPatternDestroy(match);
    return family;
}

void preferSimplifiedChineseFaces() {
    const QString han = simplifiedChineseFamily();
    if (han.isEmpty())
        return;
    QFont font = QApplication::font();
    // The family the default name resolves to ("Sans Serif" is only an alias):
    // with the alias first, the Chinese face would take the Latin text too.
    const QString base = QFontInfo(font).family();
    if (base == han)
        return;
    font.setFamilies({base, han});
    QApplication::setFont(font);
}

} // namespace movari
