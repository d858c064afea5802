/*
 * Checks the clean-up of the error log and process register and the lookup of country, department,
 * municipality and locality names. The fixtures insert rows straight into the database, and the
 * tests then call m_library through the connection m_dcom. Each prepare runs that of its base
 * first, because its inserts need what the base sets up. Clean-ups are judged by the rows that
 * remain, lookups by the names returned or written into a dataset.
 */
#include <gtest/gtest.h>

#include "LogBaseDatos.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

// The session's rows (company 3, session 77, user "ana", program
// "MNmPvaca") in the error log, its header and the process register, and
// one row of another session in each.
class LimpiezaTest : public LogBaseDatosTest {
protected:
    void prepare() override
    {
        LogBaseDatosTest::prepare();
        // The rows of sessions 77 and 78 differ only in that number, so 78 shows whether a delete
        // reaches too far. User and program are stored in different cases, and once with a
        // trailing space, so the delete has to match them regardless of both.
        for (const int sesion : {77, 78}) {
            ejecutar(
                u"INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, "
                u"COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES ('ana', 0, 'A', 3, "
                u"%1, 'Ana ', 'MNMPVACA', 0, 1, 'x')"_s.arg(sesion));
            ejecutar(
                u"INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) VALUES (3, %1, "
                u"'ana', 'mnmpvaca')"_s.arg(sesion));
            ejecutar(
                u"INSERT INTO GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG) VALUES (3, %1, "
                u"'ana', 'MNmPvaca')"_s.arg(sesion));
        }
    }
    int filas(const QString& tabla) { return escalar(u"SELECT COUNT(*) FROM "_s + tabla).toInt(); }
};

TEST_P(LimpiezaTest, BorraSoloLasFilasDeLaSesion)
{
    // The user is passed with spaces around it. One of the two rows must go from the detail and
    // one from the header, and the one left in the detail must be that of session 78.
    m_library.LimpiarLogErrores(m_dcom, 3, 77, u" ana "_s, u"MNmPvaca"_s);
    EXPECT_EQ(filas(u"GN_DLOGE"_s), 1);
    EXPECT_EQ(filas(u"GN_LOGPR"_s), 1);
    EXPECT_EQ(escalar(u"SELECT RMT_LOGP FROM GN_DLOGE"_s).toInt(), 78);
    EXPECT_EQ(filas(u"GN_RGPRO"_s), 2) << "the process register has its own clean-up";

    m_library.LimpiarRegistroProc(m_dcom, 3, 77, u"ANA"_s, u"mnmpvaca"_s);
    EXPECT_EQ(filas(u"GN_RGPRO"_s), 1);
    EXPECT_EQ(escalar(u"SELECT RMT_IPRO FROM GN_RGPRO"_s).toInt(), 78);
}

TEST_P(LimpiezaTest, UsuarioYProgramaSeRecortanTambienDeCaracteresDeControl)
{
    // A count of 1 proves the match. Had the control characters stayed in the arguments, nothing
    // would have matched and both rows would remain.
    m_library.LimpiarLogErrores(m_dcom, 3, 77, u"\u0001ana\u0002"_s, u"\u001FMNmPvaca\t"_s);
    EXPECT_EQ(filas(u"GN_DLOGE"_s), 1);
    EXPECT_EQ(filas(u"GN_LOGPR"_s), 1);
}

TEST_P(LimpiezaTest, UnBorradoQueElServidorNoHaceFallaConSuMensaje)
{
    struct Caso {
        QString tablaQueFalta;
        QString prefijo;
        // Chooses the call: true for LimpiarRegistroProc, false for LimpiarLogErrores.
        bool registro;
    };
    // LimpiarLogErrores deletes from two tables, and each has its own message, so the prefix tells
    // which of the two deletes failed.
    const Caso casos[] = {
        {u"GN_DLOGE"_s, u"Error al Borrar el Detalle del Log de Errores: "_s, false},
        {u"GN_LOGPR"_s, u"Error al Borrar el Log de Errores: "_s, false},
        {u"GN_RGPRO"_s, u"Error al Borrar el Registro del Proceso: "_s, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.tablaQueFalta.toStdString());
        // With the table renamed, the delete fails in the database itself. The name is restored
        // before the checks, so the next case again starts with all tables in place.
        ejecutar(u"ALTER TABLE "_s + caso.tablaQueFalta + u" RENAME TO APARTE"_s);
        const QString mensaje = failureOf([&] {
            if (caso.registro) {
                m_library.LimpiarRegistroProc(m_dcom, 3, 77, u"ana"_s, u"MNmPvaca"_s);
            } else {
                m_library.LimpiarLogErrores(m_dcom, 3, 77, u"ana"_s, u"MNmPvaca"_s);
            }
        });
        ejecutar(u"ALTER TABLE APARTE RENAME TO "_s + caso.tablaQueFalta);
        EXPECT_TRUE(mensaje.startsWith(caso.prefijo)) << mensaje.toStdString();
        // A message equal to the prefix would pass the check above, so this one requires more text
        // after it.
        EXPECT_GT(mensaje.size(), caso.prefijo.size()) << "the server's reason follows";
    }
}

TEST_P(LimpiezaTest, UnaLlamadaQueNoLlegaAlServidorSeLanzaSinCambios)
{
    // The failure here comes before any delete, so the message carries none of the clean-up
    // prefixes tested above.
    m_dcom.setServerName(u"Otro.Servidor"_s);
    EXPECT_EQ(failureOf([&] { m_library.LimpiarLogErrores(m_dcom, 3, 77, u"ana"_s, u"x"_s); }),
              u"Servidor de aplicaciones desconocido: Otro.Servidor"_s);
}

// Tests written with TEST_P run only for the parameters they are instantiated with, so each
// parameterised fixture needs its own line of this kind.
MORVAT_INSTANTIATE_BACKENDS(LimpiezaTest);

// Colombia (57) with Antioquia (5), Medellín (1) and its locality Santa
// Elena (3), and the placeholder rows of code 0 that each filter hides.
class DivisionPoliticaTest : public LogBaseDatosTest {
protected:
    void prepare() override
    {
        LogBaseDatosTest::prepare();
        ejecutar(
            u"INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (0, 'NINGUNO'), "
            u"(57, 'COLOMBIA')"_s);
        // One table holds every level below the country, and zeros in the lower codes mark the
        // level: 57-5-0-0 is a department, 57-5-1-0 a municipality and 57-5-1-3 a locality.
        ejecutar(
            u"INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES "
            u"(57, 0, 0, 0, 'SIN DEPARTAMENTO'), (57, 5, 0, 0, 'ANTIOQUIA'), "
            u"(57, 5, 1, 0, 'MEDELLIN'), (57, 5, 1, 3, 'SANTA ELENA')"_s);
    }
};

TEST_P(DivisionPoliticaTest, LocalQuerysDaLosNombresONoExiste)
{
    struct Caso {
        const char* nombre;
        // Variants, because a code may be null as well as a number.
        rtl::Variant pais, dpto, mpio, loca;
        QStringList esperados;
    };
    const QString no = u"NO EXISTE"_s;
    const Caso casos[] = {
        {"null locality",
         57,
         5,
         1,
         rtl::Variant::Null(),
         {u"COLOMBIA"_s, u"ANTIOQUIA"_s, u"MEDELLIN"_s, QString()}},
        {"locality 0", 57, 5, 1, 0, {u"COLOMBIA"_s, u"ANTIOQUIA"_s, u"MEDELLIN"_s, QString()}},
        {"locality found",
         57,
         5,
         1,
         3,
         {u"COLOMBIA"_s, u"ANTIOQUIA"_s, u"MEDELLIN"_s, u"SANTA ELENA"_s}},
        {"unknown locality", 57, 5, 1, 9, {u"COLOMBIA"_s, u"ANTIOQUIA"_s, u"MEDELLIN"_s, no}},
        {"codes 0 are hidden by the filters", 0, 0, 0, 0, {no, no, no, QString()}},
        {"department 0 of a known country",
         57,
         0,
         0,
         rtl::Variant::Null(),
         {u"COLOMBIA"_s, no, no, QString()}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Only loca starts with text. The cases with a null or zero locality expect an empty
        // string, so they prove that the call clears the argument and does not just leave it
        // alone.
        QString pais, dpto, mpio, loca = u"previo"_s;
        m_library.LocalQuerys(m_dcom, caso.pais, caso.dpto, caso.mpio, caso.loca, pais, dpto, mpio,
                              loca);
        // An absent locality gives an empty name, while a code that is not found, such as 9, gives
        // "NO EXISTE".
        EXPECT_EQ((QStringList{pais, dpto, mpio, loca}), caso.esperados);
    }
}

TEST_P(DivisionPoliticaTest, UnaSegundaLlamadaUsaLosDatosYaAbiertos)
{
    QString pais, dpto, mpio, loca;
    m_library.LocalQuerys(m_dcom, 57, 5, 1, 3, pais, dpto, mpio, loca);
    // Changed behind the library's back after its first call. The old name must still come out
    // below, which shows that the data is not read again.
    ejecutar(u"UPDATE GN_PAISE SET NOM_PAIS = 'CAMBIADO' WHERE COD_PAIS = 57"_s);
    // This connection names a server that is not registered, so the second call could not succeed
    // if it had to reach the server through it.
    OMorvatOPR::LvDCOMConnection otra(nullptr, &m_registro);
    otra.setServerName(u"Sin.Registrar"_s);
    m_library.LocalQuerys(otra, 57, 5, 1, 3, pais, dpto, mpio, loca);
    EXPECT_EQ(pais, u"COLOMBIA"_s);
    EXPECT_EQ(loca, u"SANTA ELENA"_s);
}

// A dataset being inserted with text fields for the names.
class DiviPolTest : public DivisionPoliticaTest {
protected:
    void prepare() override
    {
        DivisionPoliticaTest::prepare();
        m_destino.setFieldDefs({{u"NOM_PAIS"_s, db::FieldType::String, 40},
                                {u"NOM_DPTO"_s, db::FieldType::String, 40}});
        m_destino.createDataSet();
        // Leaves the dataset in insert state, since fields can be written only while a row is
        // being inserted or edited.
        m_destino.insert();
    }
    // Reads the row still being inserted; nothing is posted.
    QStringList escritos() const
    {
        return {m_destino.fieldByName(u"NOM_PAIS"_s)->asString(),
                m_destino.fieldByName(u"NOM_DPTO"_s)->asString()};
    }
    db::ClientDataSet m_destino;
};

TEST_P(DiviPolTest, EscribeLasRespuestasPorPosicionYUnNuloViajaComoCero)
{
    const QStringList campos{u"NOM_PAIS"_s, u"NOM_DPTO"_s};
    m_library.DiviPol(m_dcom, m_destino, {rtl::Variant(57), rtl::Variant(5)}, campos);
    EXPECT_EQ(escritos(), (QStringList{u"COLOMBIA"_s, u"ANTIOQUIA"_s}));
    // The null goes out as department 0, which the filter hides, so the second field changes from
    // ANTIOQUIA to "NO EXISTE".
    m_library.DiviPol(m_dcom, m_destino, {rtl::Variant(57), rtl::Variant::Null()}, campos);
    EXPECT_EQ(escritos(), (QStringList{u"COLOMBIA"_s, u"NO EXISTE"_s}));
}

TEST_P(DiviPolTest, LosFallosDejanEscritoSoloLoAnterior)
{
    // One code more than the four that DiviPol takes. The call must be refused before the first
    // field is written.
    const QList<rtl::Variant> cinco(5, rtl::Variant(1));
    const QString rechazo =
        failureOf([&] { m_library.DiviPol(m_dcom, m_destino, cinco, {u"NOM_PAIS"_s}); });
    EXPECT_TRUE(rechazo.startsWith(u"DiviPol recibe de uno a cuatro códigos"_s))
        << rechazo.toStdString();
    EXPECT_EQ(escritos(), (QStringList{QString(), QString()})) << "nothing written";

    // Fields are written one by one: the country reaches NOM_PAIS before NOM_OTRO turns out not to
    // exist, and it stays there after the exception.
    EXPECT_THROW(
        m_library.DiviPol(m_dcom, m_destino, {rtl::Variant(57)}, {u"NOM_PAIS"_s, u"NOM_OTRO"_s}),
        rtl::EDatabaseError);
    EXPECT_EQ(escritos(), (QStringList{u"COLOMBIA"_s, QString()}));
    // Both fields exist this time, but there is still one code for two fields, and the error is of
    // another type.
    EXPECT_THROW(
        m_library.DiviPol(m_dcom, m_destino, {rtl::Variant(57)}, {u"NOM_PAIS"_s, u"NOM_DPTO"_s}),
        rtl::EVariantError);
}

MORVAT_INSTANTIATE_BACKENDS(DivisionPoliticaTest);
MORVAT_INSTANTIATE_BACKENDS(DiviPolTest);

}  // namespace
}  // namespace gnlibre_test
