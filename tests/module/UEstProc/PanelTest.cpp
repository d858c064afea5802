/*
 * Builds the panel the monitor tests look at and carries the shared steps they are written with. A
 * test arms the monitor through armar, which leaves it in the global gEstTimer, then refreshes it
 * through actualizar and compares estado with what it expects. Local tests put a register row into
 * the monitor's own table between those two steps, so arming has to come first. The global
 * outlives a single fixture unless the destructor clears it.
 */
#include "PanelTest.h"

#include <ostream>

#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "db/FieldDef.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "rtl/DateTime.h"

using UEstProc::ActEstadisticas;
using UEstProc::gEstTimer;
using UEstProc::InicEstadisticas;
using UGnLibre::TDtmGnLibre;

using namespace Qt::StringLiterals;

namespace estproc_test {

Panel CrearPanel(vcl::Application& application)
{
    Panel panel;
    panel.forma = application.create<QWidget>();
    panel.barra = new vcl::Gauge(panel.forma);
    panel.barra->setGeometry(0, 0, 200, 40);
    // The labels start with a text the monitor never writes in these tests, so an untouched label
    // can be told from one that was reset.
    panel.info = new vcl::Label(u"antes"_s, panel.forma);
    panel.tiempo = new vcl::Label(u"antes"_s, panel.forma);
    panel.itemActual = new vcl::Label(u"antes"_s, panel.forma);
    panel.desProc = new vcl::Label(u"antes"_s, panel.forma);
    return panel;
}

void PrintTo(const Estado& estado, std::ostream* os)
{
    *os << '{' << estado.info.toStdString() << " | " << estado.tiempo.toStdString() << " | "
        << estado.itemActual.toStdString() << " | " << estado.desProc.toStdString() << " | "
        << estado.progreso << '/' << estado.maximo << " | " << estado.color.name().toStdString()
        << '}';
}

PanelTest::PanelTest() = default;

PanelTest::~PanelTest()
{
    // Runs before the members are destroyed, so the monitor goes while the panel and the
    // application still exist.
    gEstTimer.reset();
}

void PanelTest::armar(std::int32_t items, bool local, bool conDescripcion)
{
    InicEstadisticas(*m_panel.barra, items, *m_panel.info, *m_panel.tiempo, *m_panel.itemActual,
                     conDescripcion ? m_panel.desProc : nullptr, local);
}

void PanelTest::actualizar(remote::Connection* conexion, std::int16_t empresa, std::int32_t sesion,
                           rtl::DateTime inicio)
{
    ActEstadisticas(conexion, empresa, sesion, *m_panel.barra, *m_panel.info, *m_panel.tiempo,
                    *m_panel.itemActual, inicio, m_panel.desProc);
}

Estado PanelTest::estado() const
{
    return {m_panel.info->caption(),    m_panel.tiempo->caption(), m_panel.itemActual->caption(),
            m_panel.desProc->caption(), m_panel.barra->maxValue(), m_panel.barra->progress(),
            m_panel.barra->foreColor()};
}

rtl::DateTime PanelTest::refrescarHaceUnaHora(
    const std::function<void(rtl::DateTime inicio)>& refresco)
{
    const TDtmGnLibre libreria(nullptr);
    // Dates count in days, hence the division: 3930 s / 86400 is about 0.0455.
    const rtl::DateTime inicio = rtl::Now() - (3600 + 5 * 60 + 30) / 86400.0;
    const QString antes = libreria.TimeEllapsed(inicio, rtl::Now());
    refresco(inicio);
    // The second may change during the refresh, so the label may match the text taken before it or
    // the one after.
    const QString despues = libreria.TimeEllapsed(inicio, rtl::Now());
    EXPECT_TRUE(antes.startsWith(u"0D:1H:5M:3"_s)) << antes.toStdString();
    EXPECT_TRUE(m_panel.tiempo->caption() == antes || m_panel.tiempo->caption() == despues)
        << m_panel.tiempo->caption().toStdString();
    return inicio;
}

void PanelTest::llenarLocal(const Fila& fila, const QStringList& sin)
{
    const rtl::Variant valores[] = {fila.codEmpl, fila.nomEmpl, fila.numRgpr, fila.desRgpr,
                                    fila.nroRegi};
    const db::FieldDef campos[] = {
        {u"COD_EMPL"_s, db::FieldType::Float},   {u"NOM_EMPL"_s, db::FieldType::String, 80},
        {u"NUM_RGPR"_s, db::FieldType::Integer}, {u"DES_RGPR"_s, db::FieldType::String, 100},
        {u"NRO_REGI"_s, db::FieldType::Integer},
    };
    QList<db::FieldDef> estructura;
    QList<rtl::Variant> datos;
    for (std::size_t i = 0; i < std::size(campos); ++i) {
        // A field and its value are skipped together, which keeps both lists aligned by index for
        // the loop below.
        if (!sin.contains(campos[i].name)) {
            estructura.append(campos[i]);
            datos.append(valores[i]);
        }
    }
    db::ClientDataSet& tabla = *gEstTimer->kdsGnRgpro();
    // The table is rebuilt from scratch, so neither rows nor fields of an earlier call remain.
    tabla.close();
    tabla.setFieldDefs(estructura);
    tabla.createDataSet();
    tabla.append();
    for (int i = 0; i < estructura.size(); ++i)
        tabla.fieldByName(estructura[i].name)->setValue(datos[i]);
    tabla.post();
}

}  // namespace estproc_test
