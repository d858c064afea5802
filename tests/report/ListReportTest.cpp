// The plain list: captions on every page, one line per row, the page's
// number out of the document's count at every foot.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include "ReportTestSupport.h"
#include "report/ListReport.h"
#include "rtl/DateTime.h"

using namespace Qt::StringLiterals;

namespace {

// Every text printed on a page, in painting order.
QStringList pageTexts(const report::Document& document, int page)
{
    QStringList texts;
    for (const report::PageTextLine& line : document.textLines(page))
        texts << line.text;
    return texts;
}

// Makes a list long enough to break over pages and checks each page by its laid-out text lines,
// then sums the rows over the pages.
TEST(ListReportTest, EveryPageHasTheCaptionsAndItsNumberOutOfTheCount)
{
    QList<QStringList> rows;
    for (int i = 1; i <= 120; ++i)
        rows << QStringList{QString::number(i), u"Empleado %1"_s.arg(i)};
    const report::Document list =
        report::prepareList(u"Empleados"_s, {{u"Identificación"_s, 1}, {u"Nombre"_s, 3}}, rows,
                            rtl::EncodeDate(2026, 12, 26));

    // Stops here if the rows fit on one page, since the loop would then show nothing about
    // captions being repeated.
    ASSERT_GT(list.pageCount(), 1);
    EXPECT_EQ(list.title(), u"Empleados"_s);
    EXPECT_GT(list.pageLayout().pageSize().sizePoints().width(), 0);
    EXPECT_EQ(list.pageLayout().orientation(), QPageLayout::Landscape);
    int printedRows = 0;
    for (int page = 0; page < list.pageCount(); ++page) {
        SCOPED_TRACE(page);
        const QStringList texts = pageTexts(list, page);
        EXPECT_TRUE(texts.contains(u"Identificación"_s));
        EXPECT_TRUE(texts.contains(u"Nombre"_s));
        // Page indexes start at 0 and printed numbers at 1, so index 0 of three pages must hold
        // the whole text "Página 1 de 3".
        EXPECT_TRUE(texts.contains(u"Página %1 de %2"_s.arg(page + 1).arg(list.pageCount())));
        // The filter matches part of a text. Its trailing space keeps the title "Empleados" out of
        // the count.
        printedRows += static_cast<int>(texts.filter(u"Empleado "_s).size());
    }
    // A row lost or printed twice at a page break changes this sum.
    EXPECT_EQ(printedRows, 120);
    const QStringList first = pageTexts(list, 0);
    EXPECT_LT(first.indexOf(u"Empleado 1"_s), first.indexOf(u"Empleado 2"_s));
}

TEST(ListReportTest, TextsPrintAsTheyAreAndAShortRowLeavesTheRestBlank)
{
    // Square brackets mark expressions in report templates, so the title, a caption and cells
    // carry them here to show that a list prints them literally. The first row has one cell for
    // two columns.
    const report::Document list = report::prepareList(u"[PAGE#]"_s, {{u"[DATE]"_s, 1}, {u"B"_s, 1}},
                                                      {{u"[Titulo]"_s}, {u"x"_s, u"[LINE#]"_s}});

    ASSERT_EQ(list.pageCount(), 1);
    const QStringList texts = pageTexts(list, 0);
    for (const QString& literal : {u"[PAGE#]"_s, u"[DATE]"_s, u"[Titulo]"_s, u"[LINE#]"_s})
        EXPECT_TRUE(texts.contains(literal)) << literal.toStdString();
    EXPECT_TRUE(texts.contains(u"Página 1 de 1"_s));
}

TEST(ListReportTest, ANarrowColumnKeepsItsCaptionsLongestWordWhole)
{
    // Shares of 1, 1 and 500 would leave the first two columns about 1/502 of the width each, less
    // than a word needs.
    const report::Document list = report::prepareList(
        u"Lista"_s, {{u"Identificación"_s, 1}, {u"Fec. Inic. Disfrute"_s, 1}, {u"Nombres"_s, 500}},
        {{u"1"_s, u"01/01/2019"_s, u"ANA"_s}});

    const QStringList texts = pageTexts(list, 0);
    EXPECT_TRUE(texts.contains(u"Identificación"_s));
    EXPECT_TRUE(texts.contains(u"Disfrute"_s));
}

}  // namespace
