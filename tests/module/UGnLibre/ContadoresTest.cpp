/*
 * Checks GenerarRMT, which gives the next number for a company and table: one more than the larger
 * of the counter in GN_CORMT and the highest number in the table itself. The fixture adds a small
 * table that tests can fill behind the counter's back. The tests go on to refused names, database
 * failures, a caller's own transaction and eight connections at once, and the last one pins the
 * SQL text for each driver.
 */
#include <QList>

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <limits>
#include <numeric>
#include <thread>
#include <vector>

#include "LibreriaBaseDatos.h"
#include "module/UGnLibre/SentenciasContador.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "rtl/Exception.h"

using UGnLibre::TDtmGnLibre;

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

// A numbered table of the test's own: company and number only.
class ContadorTest : public LibreriaBaseDatosTest {
protected:
    void prepare() override
    {
        LibreriaBaseDatosTest::prepare();
        ejecutar(u"CREATE TABLE NUMERADA (COD_EMPR SMALLINT NOT NULL, RMT_NUME INTEGER)"_s);
    }
    // Inserts directly, without touching the counter, so a test can put the table ahead of it.
    void numerada(int empresa, int numero)
    {
        ejecutar(u"INSERT INTO NUMERADA VALUES (%1, %2)"_s.arg(empresa).arg(numero));
    }
    // The maximum is pasted into the statement unquoted, so "5" becomes a number and "NULL" a real
    // null.
    void contadorEn(int empresa, const QString& maximo)
    {
        ejecutar(u"INSERT INTO GN_CORMT VALUES (%1, 'NUMERADA', %2)"_s.arg(empresa).arg(maximo));
    }
    // The names are passed in lower case on purpose, while the counter is looked up as NUMERADA.
    std::int32_t generar(int empresa = 3)
    {
        return m_library.GenerarRMT(datosRMT(empresa, u"numerada"_s, u"rmt_nume"_s));
    }
};

// Nothing is inserted into GN_DLOGF, so the 2 can only come from the stored counter. Both
// spellings of the table name share one counter row.
TEST_P(ContadorTest, SinContadorNiFilasDa1YLuego2)
{
    EXPECT_EQ(m_library.GenerarRMT(datosRMT(3, u"gn_dlogf"_s, u"RMT_FLAG"_s)), 1);
    EXPECT_EQ(contador(3, u"GN_DLOGF"_s), 1) << "the table name is stored upper-cased";
    EXPECT_EQ(m_library.GenerarRMT(datosRMT(3, u"GN_DLOGF"_s, u"RMT_FLAG"_s)), 2);
    EXPECT_EQ(contador(3, u"GN_DLOGF"_s), 2);
    EXPECT_EQ(filas(u"GN_CORMT"_s), 1);
    EXPECT_FALSE(m_library.DBGnLibre().inTransaction());
}

TEST_P(ContadorTest, ElMayorEntreContadorYTablaMasUno)
{
    struct Caso {
        const char* nombre;
        QString contador;  // empty: no counter row
        int mayorEnTabla;  // 0: no rows of the company
        int esperado;
    };
    // With counter 5 and 9 in the table the answer is 9 + 1 = 10; with counter 12 it is 13. A null
    // counter leaves the table's 4 to decide, giving 5, and counter 7 without rows gives 8.
    const Caso casos[] = {
        {"counter behind the table", u"5"_s, 9, 10},
        {"counter ahead of the table", u"12"_s, 9, 13},
        {"no counter row", QString(), 9, 10},
        {"a null counter is updated, not inserted twice", u"NULL"_s, 4, 5},
        {"counter and no rows", u"7"_s, 0, 8},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ejecutar(u"DELETE FROM GN_CORMT"_s);
        ejecutar(u"DELETE FROM NUMERADA"_s);
        numerada(4, 50);  // another company's rows never count
        if (caso.mayorEnTabla > 0) {
            // Two rows, such as 8 and 9, make sure the maximum is used: a row count would give 2.
            numerada(3, caso.mayorEnTabla - 1);
            numerada(3, caso.mayorEnTabla);
        }
        if (!caso.contador.isEmpty()) {
            contadorEn(3, caso.contador);
        }
        EXPECT_EQ(generar(), caso.esperado);
        EXPECT_EQ(contador(3, u"NUMERADA"_s), caso.esperado);
        // A null counter is still a row, so it must be updated; a second row for the same company
        // and table would show here.
        EXPECT_EQ(escalar(u"SELECT COUNT(*) FROM GN_CORMT WHERE COD_EMPR = 3"_s).toInt(), 1);
    }
}

TEST_P(ContadorTest, LaEmpresaSeTomaDe16Bits)
{
    // 65539 is 65536 + 3, and its low 16 bits are 3, so the number comes from company 3's counter.
    EXPECT_EQ(generar(65536 + 3), 1);
    EXPECT_EQ(contador(3, u"NUMERADA"_s), 1);
}

// Table and column names cannot be bound as parameters and become part of the SQL text, so they
// are checked first. The cases refuse blanks, punctuation, a schema prefix, an accented letter, a
// leading digit or underscore, an empty name and one of 129 letters.
TEST_P(ContadorTest, UnNombreQueNoEsIdentificadorSimpleNoLlegaALaBase)
{
    struct Caso {
        QString tabla;
        QString columna;
        QString que;
    };
    const Caso casos[] = {
        {u"NUMERADA; DELETE FROM GN_CORMT"_s, u"RMT_NUME"_s, u"tabla"_s},
        {u"NUMERADA WHERE 1 = 1 --"_s, u"RMT_NUME"_s, u"tabla"_s},
        {u"esquema.NUMERADA"_s, u"RMT_NUME"_s, u"tabla"_s},
        {u"_NUMERADA"_s, u"RMT_NUME"_s, u"tabla"_s},
        {u"1NUMERADA"_s, u"RMT_NUME"_s, u"tabla"_s},
        {u"NÚMERADA"_s, u"RMT_NUME"_s, u"tabla"_s},
        {QString(), u"RMT_NUME"_s, u"tabla"_s},
        {QString(129, u'N'), u"RMT_NUME"_s, u"tabla"_s},
        {u"NUMERADA"_s, u"RMT_NUME) AS SECUENCIAL FROM GN_CORMT --"_s, u"columna"_s},
        {u"NUMERADA"_s, u"RMT NUME"_s, u"columna"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.tabla.toStdString() + " / " + caso.columna.toStdString());
        try {
            m_library.GenerarRMT(datosRMT(3, caso.tabla, caso.columna));
            ADD_FAILURE() << "accepted";
        } catch (const rtl::EDatabaseError& error) {
            EXPECT_TRUE(error.message().startsWith(u"Nombre de "_s + caso.que +
                                                   u" inválido para GenerarRMT"_s))
                << error.message().toStdString();
        }
        EXPECT_FALSE(m_library.DBGnLibre().connected()) << "refused before any statement";
    }
    EXPECT_EQ(filas(u"GN_CORMT"_s), 0);
    // Tests the length limit from the other side: 129 letters were refused above, while 128 pass
    // the check and fail only because the table does not exist.
    const QString largoAdmitido =
        failureOf([&] { m_library.GenerarRMT(datosRMT(3, QString(128, u'N'), u"RMT_NUME"_s)); });
    EXPECT_FALSE(largoAdmitido.isEmpty()) << "no such table";
    EXPECT_FALSE(largoAdmitido.startsWith(u"Nombre de"_s)) << "128 letters reach the database";
}

TEST_P(ContadorTest, UnFalloDeLaBaseDejaElContadorComoEstaba)
{
    struct Caso {
        const char* nombre;
        QString contador;
        QString tabla;
    };
    // In the last case 2147483647 + 1 does not fit in 32 bits, so the call has to fail and not
    // wrap round to a negative number.
    const Caso casos[] = {
        {"numbered table missing, no counter", QString(), u"NO_EXISTE"_s},
        {"numbered table missing, counter 5", u"5"_s, u"NO_EXISTE"_s},
        {"counter at the 32-bit maximum", QString::number(std::numeric_limits<int>::max()),
         u"NUMERADA"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ejecutar(u"DELETE FROM GN_CORMT"_s);
        if (!caso.contador.isEmpty()) {
            ejecutar(u"INSERT INTO GN_CORMT VALUES (3, '%1', %2)"_s.arg(caso.tabla, caso.contador));
        }
        EXPECT_THROW(m_library.GenerarRMT(datosRMT(3, caso.tabla, u"RMT_NUME"_s)),
                     rtl::EDatabaseError);
        // -1 stands for no counter row, so the first case also shows that a row is not left behind
        // by the failed call.
        EXPECT_EQ(contador(3, caso.tabla), caso.contador.isEmpty() ? -1 : caso.contador.toInt());
        EXPECT_FALSE(m_library.DBGnLibre().inTransaction());
    }
    ejecutar(u"DELETE FROM GN_CORMT"_s);
    EXPECT_EQ(generar(), 1) << "the connection is usable after the failures";
}

// Inside a caller's transaction GenerarRMT neither commits nor rolls back. The second call sees
// the uncommitted 1 and gives 2; the rollback then takes both back, so 1 is given again. Numbers
// obtained this way are final only once the caller commits.
TEST_P(ContadorTest, DentroDeUnaTransaccionDelLlamadorEsaTransaccionDecide)
{
    OMorvatOPR::LvDatabase& conexion = m_library.DBGnLibre();
    conexion.open();
    conexion.startTransaction();
    EXPECT_EQ(generar(), 1);
    EXPECT_EQ(generar(), 2);
    EXPECT_TRUE(conexion.inTransaction()) << "the caller's transaction is left open";
    conexion.rollback();
    EXPECT_EQ(contador(3, u"NUMERADA"_s), -1);
    EXPECT_EQ(generar(), 1);
}

// Each worker has its own library and connection, as separate processes
// would; every number must be given out once, and each worker sees its
// own numbers grow.
TEST_P(ContadorTest, OchoConexionesALaVezNuncaRepitenUnNumero)
{
    constexpr int kHilos = 8;
    constexpr int kPorHilo = 200;
    // Sized before the threads start, and each thread writes only to its own index, so the vectors
    // need no lock.
    std::vector<std::vector<std::int32_t>> numeros(kHilos);
    std::vector<QString> fallos(kHilos);
    std::vector<std::thread> hilos;
    std::latch salida(kHilos);
    for (int h = 0; h < kHilos; ++h) {
        // The index is captured by value because the loop goes on changing it; the rest is shared
        // by reference and outlives the threads, which are joined below.
        hilos.emplace_back([&, h] {
            TDtmGnLibre libreria(nullptr);
            definirDBGnLibre(libreria);
            try {
                libreria.DBGnLibre().open();
                // Released together, so the first requests race to create
                // the counter row.
                salida.arrive_and_wait();
                for (int i = 0; i < kPorHilo; ++i) {
                    numeros[h].push_back(
                        libreria.GenerarRMT(datosRMT(3, u"NUMERADA"_s, u"RMT_NUME"_s)));
                }
            } catch (const rtl::Exception& error) {
                // An exception that left the thread function would end the whole program, so its
                // message is kept for the main thread to check.
                fallos[h] = error.message();
            }
        });
    }
    for (std::thread& hilo : hilos) {
        hilo.join();
    }
    std::vector<std::int32_t> todos;
    for (int h = 0; h < kHilos; ++h) {
        SCOPED_TRACE(h);
        EXPECT_EQ(fallos[h], QString());
        // This check lets equal neighbours through; a repeated number is caught by the comparison
        // with the full sequence below.
        EXPECT_TRUE(std::is_sorted(numeros[h].begin(), numeros[h].end()));
        todos.insert(todos.end(), numeros[h].begin(), numeros[h].end());
    }
    std::sort(todos.begin(), todos.end());
    // 8 threads by 200 numbers must give exactly 1 to 1600, so a gap fails as surely as a repeat.
    std::vector<std::int32_t> esperados(kHilos * kPorHilo);
    std::iota(esperados.begin(), esperados.end(), 1);
    EXPECT_EQ(todos, esperados);
    EXPECT_EQ(contador(3, u"NUMERADA"_s), kHilos * kPorHilo);
}

MORVAT_INSTANTIATE_BACKENDS(ContadorTest);

// The read takes its row lock in the server's own way: a table hint after FROM for MSSQL, FOR
// UPDATE at the end for ORA and PG, and no clause for SQLite or an unknown driver. The lower-case
// "pg" shows that the driver's case does not matter.
TEST(SentenciasContador, CadaSentenciaEsElTextoDeLaSuiteYLaLecturaBloqueaSegunElServidor)
{
    // The read and the update share this condition. Its double blanks are part of the expected
    // text, so tidying them would break the comparison.
    const QString clave =
        u" WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) "_s;
    struct Caso {
        QString nombre;
        QString sentencia;
        QString esperada;
    };
    const Caso casos[] = {
        {u"read, SQLITE"_s, UGnLibre::SentenciaLeerContador(u"SQLITE"_s),
         u" SELECT RMT_MAXI  FROM GN_CORMT "_s + clave},
        {u"read, unknown driver"_s, UGnLibre::SentenciaLeerContador(u"OTRO"_s),
         u" SELECT RMT_MAXI  FROM GN_CORMT "_s + clave},
        {u"read, MSSQL"_s, UGnLibre::SentenciaLeerContador(u"MSSQL"_s),
         u" SELECT RMT_MAXI  FROM GN_CORMT WITH (UPDLOCK, HOLDLOCK) "_s + clave},
        {u"read, ORA"_s, UGnLibre::SentenciaLeerContador(u"ORA"_s),
         u" SELECT RMT_MAXI  FROM GN_CORMT "_s + clave + u"FOR UPDATE "_s},
        {u"read, pg"_s, UGnLibre::SentenciaLeerContador(u"pg"_s),
         u" SELECT RMT_MAXI  FROM GN_CORMT "_s + clave + u"FOR UPDATE "_s},
        {u"highest in use"_s, UGnLibre::SentenciaMaximoEnUso(u"GN_DLOGF"_s, u"RMT_FLAG"_s),
         u" SELECT MAX (RMT_FLAG) AS SECUENCIAL  FROM GN_DLOGF WHERE (COD_EMPR = :P_COD_EMPR) "_s},
        {u"insert"_s, UGnLibre::SentenciaInsertarContador(),
         u" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) "_s},
        {u"update"_s, UGnLibre::SentenciaActualizarContador(),
         u" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI "_s + clave},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre.toStdString());
        EXPECT_EQ(caso.sentencia, caso.esperada);
    }
}

}  // namespace
}  // namespace gnlibre_test
