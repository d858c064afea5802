/*
 * Checks the library's work on query text and phrases: taking the condition out of a statement,
 * splitting a phrase into words and replacing the ORDER BY of a query. The first two need only
 * text, while VerOrden works on an SQLite query that its fixture loads with a statement of three
 * lines. Its tests therefore look at both the rewritten SQL and the order of the rows it returns.
 */
#include <QStringList>

#include "ConsultaSqlite.h"
#include "GnLibreTest.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

using SentenciasTest = GnLibreTest;

// The result starts at the first "where" in any case, even inside a longer word, as NOWHERE_COL
// shows. It ends at ORDER BY, or at GROUP BY when there is no ORDER BY, which is why one case
// keeps its GROUP BY. An ORDER BY that stands before the WHERE, as in the subquery case, gives an
// empty result.
TEST_F(SentenciasTest, SentenciaWhereKeepsTheConditionAsWritten)
{
    const struct {
        QString sentencia;
        QString esperado;
    } casos[] = {
        {u"SELECT * FROM T WHERE A = 1 ORDER BY B"_s, u"WHERE A = 1 "_s},
        {u"SELECT * FROM T"_s, QString()},
        {u"select x from t where y = 1 group by z"_s, u"where y = 1 "_s},
        {u"SELECT A FROM T WHERE A > 0 GROUP BY A ORDER BY A"_s, u"WHERE A > 0 GROUP BY A "_s},
        {u"SELECT *\r\nFROM T\r\nWHERE A = :PA\r\n"_s, u"WHERE A = :PA\r\n"_s},
        {u"SELECT NOWHERE_COL FROM T"_s, u"WHERE_COL FROM T"_s},
        {u"SELECT * FROM (SELECT A FROM T ORDER BY A) X WHERE A = 1"_s, QString()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.sentencia.toStdString());
        db::ClientDataSet qry;
        qry.setCommandText(caso.sentencia);
        EXPECT_EQ(m_library.SentenciaWhere(qry), caso.esperado);
    }
}

TEST_F(SentenciasTest, SepararPalabrasSplitsAtSpacesOnly)
{
    const struct {
        QString frase;
        QStringList palabras;
    } casos[] = {
        {u"  uno  dos tres "_s, {u"uno"_s, u"dos"_s, u"tres"_s}},
        {QString(), {}},
        {u"   "_s, {}},
        {u"a\tb c"_s, {u"a\tb"_s, u"c"_s}},
        {u"\t\u0001 x"_s, {u"x"_s}},
        {u" \u0001y "_s, {u"\u0001y"_s}},
        {u"a\u00A0b"_s, {u"a\u00A0b"_s}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.frase.toStdString());
        EXPECT_EQ(m_library.SepararPalabras(caso.frase), caso.palabras);
    }
}

class VerOrdenTest : public ConsultaSqliteTest {
protected:
    void SetUp() override
    {
        // The base prepares m_qry first; the statement set here then replaces its text. The
        // lower-case "order by" makes VerOrden find the clause whatever its case.
        ConsultaSqliteTest::SetUp();
        m_qry.setSql({u"SELECT COD_EMPL, NOM_EMPL FROM EMPLEADOS"_s, u"WHERE COD_EMPR = 1"_s,
                      u"order by NOM_EMPL"_s});
    }

    // Returns the codes in the order the query delivers them and leaves the cursor at the end.
    QList<int> empleados()
    {
        QList<int> codigos;
        for (m_qry.first(); !m_qry.eof(); m_qry.next())
            codigos.append(m_qry.fieldByName(u"COD_EMPL"_s)->asInteger());
        return codigos;
    }

    // The statement once its last line is cut: the two remaining lines become a single item, each
    // ended by a line break. VerOrden adds the new clause as a second item.
    const QString m_sinOrden = u"SELECT COD_EMPL, NOM_EMPL FROM EMPLEADOS\nWHERE COD_EMPR = 1\n"_s;
};

TEST_F(VerOrdenTest, ReplacesTheOrderClauseAndReopens)
{
    m_library.VerOrden(m_qry, u"COD_EMPL DESC"_s);
    EXPECT_EQ(m_qry.sql(), QStringList({m_sinOrden, u" ORDER BY COD_EMPL DESC"_s}));
    ASSERT_TRUE(m_qry.active());
    EXPECT_EQ(empleados(), QList<int>({30, 20, 10}));

    // The cut keeps the line break and the space that stood before the
    // clause the previous call added.
    m_library.VerOrden(m_qry, u"NOM_EMPL asc, 1 DESC"_s);
    EXPECT_EQ(m_qry.sql(),
              QStringList({m_sinOrden + u"\n "_s, u" ORDER BY NOM_EMPL asc, 1 DESC"_s}));
    EXPECT_EQ(empleados(), QList<int>({10, 30, 20}));
}

TEST_F(VerOrdenTest, ABlankOrderOnlyCutsTheClause)
{
    // Spaces and a tab count as blank, so no second item with an empty ORDER BY is added.
    m_library.VerOrden(m_qry, u" \t "_s);
    EXPECT_EQ(m_qry.sql(), QStringList({m_sinOrden}));
    EXPECT_TRUE(m_qry.active());
    EXPECT_EQ(m_qry.recordCount(), 3);
}

// The order text becomes part of the statement: anything but an order list
// is refused before the query is touched.
TEST_F(VerOrdenTest, RefusesWhatIsNotAnOrderList)
{
    // Opened beforehand, so the checks in the loop can tell that a refusal neither closes the
    // query nor changes its text.
    m_qry.open();
    const QStringList sql = m_qry.sql();
    // Each text breaks the form of an order list in its own way: a second statement, a comment, a
    // subquery, a comma with nothing after it, and a quote.
    const QString casos[] = {
        u"COD_EMPL; DROP TABLE EMPLEADOS"_s,
        u"COD_EMPL -- comentario"_s,
        u"(SELECT 1)"_s,
        u"COD_EMPL DESC, "_s,
        u"COD_EMPL' OR '1'='1"_s,
    };
    for (const QString& orden : casos) {
        SCOPED_TRACE(orden.toStdString());
        try {
            m_library.VerOrden(m_qry, orden);
            ADD_FAILURE() << "accepted";
        } catch (const rtl::Exception& error) {
            EXPECT_EQ(error.message(), u"Orden inválido para la consulta QryEmpleados: "_s + orden);
        }
        EXPECT_TRUE(m_qry.active());
        EXPECT_EQ(m_qry.sql(), sql);
    }
    // After all the refusals the same query still accepts a valid order.
    m_library.VerOrden(m_qry, u"COD_EMPL"_s);
    EXPECT_EQ(empleados(), QList<int>({10, 20, 30}));
}

}  // namespace
}  // namespace gnlibre_test
