/*
 * Exercises the library's search for a file name that can be written, both numbered and drawn at
 * random, and its check for files in use. Each test fills a temporary folder through the fixture's
 * helpers, asks m_library for a name and compares the result with a path in that folder. Locks
 * last as long as the QFile objects kept in m_enUso, so a test releases them by clearing that
 * vector.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GnLibreTest.h"
#include "module/UGnLibre/BloqueoArchivo.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

// A folder of the test's own with helpers to fill it: files, files held
// in use as another process holds them, and folders that stand where a
// file would (they exist and open for nothing).
class SecuenciaTest : public GnLibreTest {
protected:
    void SetUp() override { ASSERT_TRUE(m_carpeta.isValid()); }
    QString ruta(const QString& nombre) const { return m_carpeta.filePath(nombre); }
    // A failed ASSERT in this helper leaves only the helper: the failure is recorded, but the test
    // that called it goes on.
    void crear(const QString& nombre)
    {
        // The QFile is local, so the file is closed on return and stays behind empty: it exists,
        // but nobody holds it.
        QFile archivo(ruta(nombre));
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly)) << nombre.toStdString();
    }
    void enUso(const QString& nombre)
    {
        // ReadWrite creates the file when it is absent, so crear need not come first. The object
        // goes on the heap because the lock must outlive this call.
        auto archivo = std::make_unique<QFile>(ruta(nombre));
        ASSERT_TRUE(archivo->open(QIODevice::ReadWrite)) << nombre.toStdString();
        ASSERT_TRUE(UGnLibre::BloquearArchivo(*archivo));
        m_enUso.push_back(std::move(archivo));
    }
    void carpeta(const QString& nombre) { ASSERT_TRUE(QDir().mkpath(ruta(nombre))); }

    QTemporaryDir m_carpeta;
    // Declared after m_carpeta and so destroyed before it: the held files are closed before the
    // temporary folder is removed.
    std::vector<std::unique_ptr<QFile>> m_enUso;
};

TEST_F(SecuenciaTest, ElPrimerNombreNumeradoLibre)
{
    struct Caso {
        const char* nombre;
        QStringList existentes;
        QStringList usados;
        // With false the answer is the first number that does not exist. With true an existing
        // file is also accepted, provided it is not in use.
        bool usarExistente;
        QString pedido;
        QString esperado;
    };
    const Caso casos[] = {
        {"none numbered yet", {}, {}, false, u"Nomina.txt"_s, u"Nomina_001.txt"_s},
        {"next after the existing",
         {u"Nomina_001.txt"_s, u"Nomina_002.txt"_s},
         {},
         false,
         u"Nomina.txt"_s,
         u"Nomina_003.txt"_s},
        {"an existing one not in use",
         {u"Nomina_001.txt"_s},
         {},
         true,
         u"Nomina.txt"_s,
         u"Nomina_001.txt"_s},
        {"the one in use is skipped",
         {u"Nomina_002.txt"_s},
         {u"Nomina_001.txt"_s},
         true,
         u"Nomina.txt"_s,
         u"Nomina_002.txt"_s},
        {"in use and no next",
         {},
         {u"Nomina_001.txt"_s},
         true,
         u"Nomina.txt"_s,
         u"Nomina_002.txt"_s},
        {"no extension", {u"Nomina_001"_s}, {}, false, u"Nomina"_s, u"Nomina_002"_s},
        {"only the last period starts the extension",
         {},
         {},
         false,
         u"Nomina.2024.txt"_s,
         u"Nomina.2024_001.txt"_s},
        {"a period in the folder is no extension",
         {},
         {},
         false,
         u"lote.d/Nomina"_s,
         u"lote.d/Nomina_001"_s},
    };
    int indice = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case gets its own subfolder, caso1, caso2 and so on, so the files of one cannot
        // take numbers from the next. Creating lote.d inside it creates the case's folder as well.
        const QString propia = u"caso%1/"_s.arg(++indice);
        carpeta(propia + u"lote.d"_s);
        for (const QString& nombre : caso.existentes) {
            crear(propia + nombre);
        }
        for (const QString& nombre : caso.usados) {
            enUso(propia + nombre);
        }
        EXPECT_EQ(m_library.GenerarSecuenciaArchivo(ruta(propia + caso.pedido), caso.usarExistente),
                  ruta(propia + caso.esperado));
        // Closes the files this case held, so no lock is carried into the next one.
        m_enUso.clear();
    }
}

TEST_F(SecuenciaTest, LaBusquedaNumeradaTerminaEn999)
{
    // Folders take the numbers 001 to 998 (7 is padded to "007"). They exist and cannot be opened
    // for writing, so both modes must pass over them and arrive at 999.
    for (int n = 1; n <= 998; ++n) {
        carpeta(u"Nomina_%1.txt"_s.arg(n, 3, 10, QChar(u'0')));
    }
    for (const bool usarExistente : {false, true}) {
        EXPECT_EQ(m_library.GenerarSecuenciaArchivo(ruta(u"Nomina.txt"_s), usarExistente),
                  ruta(u"Nomina_999.txt"_s));
    }
    // Now the last number is taken too, and the search must throw in either mode instead of going
    // on to a fourth digit.
    carpeta(u"Nomina_999.txt"_s);
    for (const bool usarExistente : {false, true}) {
        SCOPED_TRACE(usarExistente);
        try {
            m_library.GenerarSecuenciaArchivo(ruta(u"Nomina.txt"_s), usarExistente);
            ADD_FAILURE() << "a name was given";
        } catch (const rtl::EInOutError& error) {
            EXPECT_TRUE(error.message().startsWith(u"No hay un nombre libre para el archivo "_s +
                                                   ruta(u"Nomina.txt"_s)))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(ruta(u"Nomina_999.txt"_s)));
        }
    }
}

// A missing file is not in use, and neither is one that exists unheld. A folder counts as in use
// although nothing locks it, because it cannot be opened as a file.
TEST_F(SecuenciaTest, ArchivoEnUso)
{
    EXPECT_FALSE(m_library.ArchivoenUso(ruta(u"falta.txt"_s)));
    crear(u"libre.txt"_s);
    EXPECT_FALSE(m_library.ArchivoenUso(ruta(u"libre.txt"_s)));
    enUso(u"libre.txt"_s);
    EXPECT_TRUE(m_library.ArchivoenUso(ruta(u"libre.txt"_s)));
    m_enUso.clear();
    EXPECT_FALSE(m_library.ArchivoenUso(ruta(u"libre.txt"_s))) << "closing releases it";
    carpeta(u"carpeta"_s);
    EXPECT_TRUE(m_library.ArchivoenUso(ruta(u"carpeta"_s)));
}

// The clock seeds the draws, so a pinned clock draws the same name again.
TEST_F(SecuenciaTest, NombreAlAzarSaltaLosQueEstanEnUso)
{
    m_library.setClock([] { return Fecha(2024, 3, 15, 8, 0, 0, 123); });
    const QString base = ruta(u"Error"_s);
    QString primero;
    m_library.GenerarSecuenciaArchivo(base, u"txt"_s, primero);
    // The name is the base, three digits of which the first is 0, and the extension, which allows
    // Error000.txt to Error099.txt. The base is escaped because it is a path and may hold
    // characters with a meaning in a pattern.
    const QRegularExpression forma(u"^"_s + QRegularExpression::escape(base) +
                                   u"0[0-9][0-9]\\.txt$"_s);
    EXPECT_TRUE(forma.match(primero).hasMatch()) << primero.toStdString();

    // crear and enUso add the folder themselves, so they need the bare file name.
    const QString nombre = QFileInfo(primero).fileName();
    crear(nombre);
    QString otraVez;
    m_library.GenerarSecuenciaArchivo(base, u"txt"_s, otraVez);
    EXPECT_EQ(otraVez, primero) << "an existing file that opens for writing is used";

    // The pinned clock makes the first draw land on this same name. Now that it is locked, the
    // library has to draw again and give another name of the same form.
    enUso(nombre);
    QString saltado;
    m_library.GenerarSecuenciaArchivo(base, u"txt"_s, saltado);
    EXPECT_NE(saltado, primero);
    EXPECT_TRUE(forma.match(saltado).hasMatch()) << saltado.toStdString();
}

TEST_F(SecuenciaTest, NombreAlAzarSeRindeCuandoLosCienEstanTomados)
{
    // Takes the whole range, 000 to 099, so no draw can succeed.
    for (int n = 0; n < 100; ++n) {
        carpeta(u"Error%1.txt"_s.arg(n, 3, 10, QChar(u'0')));
    }
    // A recognisable starting value, to show at the end that a failed search leaves the output
    // argument untouched.
    QString nombre = u"sin cambio"_s;
    try {
        m_library.GenerarSecuenciaArchivo(ruta(u"Error"_s), u"txt"_s, nombre);
        ADD_FAILURE() << "gave " << nombre.toStdString();
    } catch (const rtl::EInOutError& error) {
        EXPECT_EQ(error.message(),
                  u"No hay un nombre libre entre %1 y %2: los sorteados en 1000 intentos existen "
                  u"y no se pueden abrir para escribir"_s.arg(ruta(u"Error000.txt"_s),
                                                              ruta(u"Error099.txt"_s)));
    }
    EXPECT_EQ(nombre, u"sin cambio"_s);
}

}  // namespace
}  // namespace gnlibre_test
