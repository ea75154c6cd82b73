// Path reads over loaded data (JsonPath, through JsonReader::Load and Read).

#include "core/JsonReader.h"

#include <gtest/gtest.h>

using movari::JsonReader;

namespace {

struct PathCase {
    const char* path;
    const char* expected; // nullptr: the read fails
};

TEST(JsonPathTest, PathReads) {
    JsonReader reader;
    EXPECT_FALSE(reader.Read(QStringLiteral("Data.errcode")).has_value()); // nothing loaded
    ASSERT_TRUE(reader.Load(
        QStringLiteral("{errcode:0, data:{openid:'o1'}, datalist:[{a:'x'},{a:'y'},{},{a:3.25}], s:'abc', 'odd key':1, "
                       "total:12345678901, n:null}")));
    const PathCase cases[] = {
        {"Data.errcode", "0"},
        {"Data.data.openid", "o1"},
        {"Data.datalist.length", "4"},
        {"Data.datalist[3].a", "3.25"},
        {"Data.datalist[0].a", "x"},
        {"Data.datalist[ 1 ].a", "y"},
        {"Data.datalist[2].a", ""}, // last member absent
        {"Data.missing", ""},       // last member absent
        {"Data.s.length", "3"},
        {"Data.s[1]", "b"},
        {"Data['odd key']", "1"},
        {"Data[\"data\"].openid", "o1"},
        {"Data.total", "12345678901"},
        {"Data.n", "null"},
        {"Data.datalist[9]", ""},
        {"Data.data.length", ""},        // objects have no length
        {"Data.datalist[9].a", nullptr}, // through an absent element
        {"Data.missing.x", nullptr},     // through an absent member
        {"Data.n.x", nullptr},           // through null
        {"Data.", nullptr},
        {"Data.datalist[", nullptr},
        {"Data.datalist[x]", nullptr},
        {"Other.errcode", nullptr},
        {"Data;alert(1)", nullptr},
        {"Data.a()", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = reader.Read(QString::fromUtf8(c.path));
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << c.path << " gave " << got.value_or(QString()).toStdString();
        } else {
            ASSERT_TRUE(got.has_value()) << c.path;
            EXPECT_EQ(*got, QString::fromUtf8(c.expected)) << c.path;
        }
    }
    EXPECT_EQ(reader.Read(QStringLiteral("Data")).value_or(QString()).left(11), QStringLiteral("{\"errcode\":"));
    // A failed load clears what was loaded.
    EXPECT_FALSE(reader.Load(QStringLiteral("{errcode:")));
    EXPECT_FALSE(reader.Read(QStringLiteral("Data.errcode")).has_value());
}

} // namespace
