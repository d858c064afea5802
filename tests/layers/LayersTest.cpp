/*
 * Tests the include checker on three kinds of input: the project's own sources and README, small
 * trees written to a temporary folder, and malformed tables. The first kind guards the project
 * itself, so it fails when a source file or the README departs from src/layers.txt. The others pin
 * the exact messages and their order, which makes any change of wording in the checker a change
 * here too. The tree cases and the README row test share kTable as their base.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "layers/IncludeArrows.h"

using namespace Qt::StringLiterals;
using layers::LayerTable;

namespace {

// A file that cannot be opened reads as empty text, so callers assert on the text to tell a
// missing file from a faulty one.
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A failed ASSERT leaves only this function, not the calling test, and needs the function to
// return void. An existing file is replaced. The QFile closes on return, so the text is on disk
// before the checker reads it.
void write(const QDir& root, const QString& path, const QString& text)
{
    ASSERT_TRUE(root.mkpath(QFileInfo(path).path()));
    QFile file(root.filePath(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write(text.toUtf8());
}

TEST(LayersTest, EveryIncludeOfTheSourcesIsAnArrowOfTheTable)
{
    const QString root = QStringLiteral(MORVAT_SOURCE_DIR);
    const QString text = readAll(root + u"/src/layers.txt"_s);
    // Empty text would parse into a table without layers, and every source file would then be
    // reported.
    ASSERT_FALSE(text.isEmpty());
    const QStringList faults = layers::checkIncludes(root, LayerTable::parse(text));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// A small tree: the C interface, three layers stacked, a file of no layer and
// the file under test.
const QString kTable =
    uR"(# bottom up
layer interface include
layer rtl  src/rtl
layer db   src/db   rtl
layer vcl  src/vcl  db
)"_s;

TEST(LayersTest, TheReadmeArchitectureTableIsTheLayerTable)
{
    const QString root = QStringLiteral(MORVAT_SOURCE_DIR);
    const QString readme = readAll(root + u"/README.md"_s);
    ASSERT_FALSE(readme.isEmpty());
    const LayerTable table = LayerTable::parse(readAll(root + u"/src/layers.txt"_s));
    const QStringList faults = layers::checkArchitectureTable(readme, table);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST(LayersTest, AnArchitectureRowThatDiffersFromTheTableIsNamed)
{
    const LayerTable table = LayerTable::parse(kTable);
    // The rtl row is right, the db row has one arrow too many and the vcl row names the wrong
    // layer. The last row has an empty layer cell and is ignored.
    const QString readme =
        u"| Folder | Layer | May include | What it holds |\n"
        "|---|---|---|---|\n"
        "| `src/rtl/` | rtl | — | values |\n"
        "| `src/db/` | db | rtl, vcl | datasets |\n"
        "| `src/vcl/` | db | db | widgets |\n"
        "| `src/layers.txt` | | | the table |\n"_s;
    // Faults of rows come first, then layers without a row in table order. vcl appears twice,
    // because its misplaced row does not count as its description; db does not, since wrong arrows
    // still leave it described.
    EXPECT_EQ(
        layers::checkArchitectureTable(readme, table),
        QStringList({u"README: src/db/ may include rtl, not rtl, vcl"_s,
                     u"README: src/vcl/ is in layer vcl, not db"_s,
                     u"README: layer interface has no row"_s, u"README: layer vcl has no row"_s}));
}

// One file added to the fixed tree, with table lines to append to kTable, and the complete list of
// faults expected.
struct TreeCase {
    const char* name;
    QString extraTable;
    QString path;
    QString text;
    QStringList faults;
};

class LayersTreeTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(LayersTreeTest, ReportsWhatTheTableDoesNotHold)
{
    const TreeCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    // These files alone break no rule: B.h follows the arrow from db to rtl and W.h the one from
    // vcl to db. Any fault therefore comes from the case's own file or its extra table lines.
    write(root, u"include/C.h"_s, {});
    write(root, u"src/rtl/R.h"_s, {});
    write(root, u"src/db/B.h"_s, u"#include \"rtl/R.h\"\n"_s);
    write(root, u"src/vcl/W.h"_s, u"#include \"db/B.h\"\n"_s);
    // Lies outside src, so the walk never visits it; only an include can lead there.
    write(root, u"notes/N.h"_s, {});
    write(root, c.path, c.text);
    // kTable ends with a line break, so the extra text starts on a line of its own.
    const LayerTable table = LayerTable::parse(kTable + c.extraTable);
    EXPECT_EQ(layers::checkIncludes(root.path(), table), c.faults);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayersTreeTest,
    ::testing::Values(TreeCase{"DownwardBesideAndInsideAreFree",
                               {},
                               u"src/db/A.cpp"_s,
                               u"#include \"db/B.h\"\n#include \"B.h\"\n  #  include \"rtl/R.h\"\n"
                               "#include <QString>\n// #include \"vcl/W.h\"\n"_s,
                               {}},
                      TreeCase{"AnUpwardIncludeNamesFileLineAndLayers",
                               {},
                               u"src/db/A.cpp"_s,
                               u"#include \"db/B.h\"\n\n#include \"vcl/W.h\"\n"_s,
                               {u"src/db/A.cpp:3: db includes vcl (vcl/W.h)"_s}},
                      TreeCase{"ArrowsAreNotTransitive",
                               {},
                               u"src/vcl/V.cpp"_s,
                               u"#include \"rtl/R.h\"\n"_s,
                               {u"src/vcl/V.cpp:1: vcl includes rtl (rtl/R.h)"_s}},
                      TreeCase{"AnAllowanceLetsItsArrowThrough",
                               u"allow vcl -> rtl: the picker formats its own dates\n"_s,
                               u"src/vcl/V.cpp"_s,
                               u"#include \"rtl/R.h\"\n"_s,
                               {}},
                      TreeCase{"AnAllowanceNoIncludeUsesIsAFault",
                               u"allow vcl -> rtl: the picker formats its own dates\n"_s,
                               u"src/vcl/V.cpp"_s,
                               u"#include \"db/B.h\"\n"_s,
                               {u"allowance vcl -> rtl is used by no include; remove it"_s}},
                      TreeCase{"TheInterfaceResolvesUnderInclude",
                               {},
                               u"src/db/A.h"_s,
                               u"#include \"C.h\"\n"_s,
                               {u"src/db/A.h:1: db includes interface (C.h)"_s}},
                      TreeCase{"AnIncludeOfNoFile",
                               {},
                               u"src/db/A.h"_s,
                               u"#include \"db/Missing.h\"\n"_s,
                               {u"src/db/A.h:1: db/Missing.h resolves to no file"_s}},
                      TreeCase{"AFileOfNoLayer",
                               {},
                               u"src/tools/T.cpp"_s,
                               u"#include \"rtl/R.h\"\n"_s,
                               {u"src/tools/T.cpp: the file is in no layer"_s}},
                      TreeCase{"AnIncludeOfAFileOfNoLayer",
                               {},
                               u"src/db/A.cpp"_s,
                               u"#include \"../../notes/N.h\"\n"_s,
                               {u"src/db/A.cpp:1: ../../notes/N.h is in no layer"_s}}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

struct BadTable {
    const char* name;
    QString text;
    // A std::string, so that comparing it with what() compares the characters and not two
    // pointers.
    std::string message;
};

class LayersTableTest : public ::testing::TestWithParam<BadTable> {};

TEST_P(LayersTableTest, RefusesAMalformedTableNamingTheLine)
{
    const BadTable& c = GetParam();
    try {
        LayerTable::parse(c.text);
        // Reached only when parse accepts the table; without it such a case would pass unnoticed.
        FAIL() << "parsed";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayersTableTest,
    ::testing::Values(BadTable{"UnknownWord", u"layer a src/a\nlayers b src/b\n"_s,
                               "line 2: expected a layer or an allowance: layers b src/b"},
                      BadTable{"LayerWithoutFolder", u"\n\nlayer a\n"_s,
                               "line 3: a layer needs a name and a folder"},
                      BadTable{"LayerTwice", u"layer a src/a\nlayer a src/b\n"_s,
                               "line 2: layer a is named twice"},
                      BadTable{"AllowanceWithoutReason",
                               u"layer a src/a\nlayer b src/b\nallow a -> b:\n"_s,
                               "line 3: the allowance gives no reason"},
                      BadTable{"AllowanceWithoutArrow", u"layer a src/a\nallow a b: why\n"_s,
                               "line 2: an allowance reads: allow <layer> -> <layer>: <reason>"},
                      BadTable{"ArrowToNoLayer", u"layer a src/a b\n"_s,
                               "layer a may include b, which is no layer"},
                      BadTable{"AllowanceToNoLayer", u"layer a src/a\nallow a -> c: why\n"_s,
                               "allowance a -> c names c, which is no layer"}),
    [](const ::testing::TestParamInfo<BadTable>& info) { return std::string(info.param.name); });

}  // namespace
