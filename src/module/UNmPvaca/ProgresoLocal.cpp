/*
 * Keeps one row in the statistics monitor's local table and repaints the panel from it at a
 * limited rate. The constructor builds the table and its row, avanzar rewrites that row for each
 * item, and terminar repaints if something is still unseen. The table is looked up afresh through
 * gEstTimer on each use, never stored, so a monitor that has gone away turns the calls into
 * no-ops.
 */
#include "module/UNmPvaca/ProgresoLocal.h"

#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "module/UEstProc/UEstProc.h"

using UEstProc::gEstTimer;

using namespace Qt::Literals::StringLiterals;

namespace UNmPvaca {

namespace {

db::ClientDataSet* tablaLocal()
{
    return gEstTimer && gEstTimer->local() ? gEstTimer->kdsGnRgpro() : nullptr;
}

}  // namespace

ProgresoLocal::ProgresoLocal(const QString& descripcion, std::int32_t total)
{
    db::ClientDataSet* tabla = tablaLocal();
    if (!tabla)
        return;
    // The table must be closed before its fields are redefined, and createDataSet then opens it
    // with the new ones.
    tabla->close();
    tabla->setFieldDefs({
        db::FieldDef{u"COD_EMPL"_s, db::FieldType::Float},
        db::FieldDef{u"NOM_EMPL"_s, db::FieldType::String, 120},
        db::FieldDef{u"NUM_RGPR"_s, db::FieldType::Integer},
        db::FieldDef{u"DES_RGPR"_s, db::FieldType::String, 120},
        db::FieldDef{u"NRO_REGI"_s, db::FieldType::Integer},
    });
    tabla->createDataSet();
    tabla->append();
    tabla->fieldByName(u"COD_EMPL"_s)->setAsFloat(0);
    tabla->fieldByName(u"NUM_RGPR"_s)->setAsInteger(total);
    tabla->fieldByName(u"DES_RGPR"_s)->setAsString(descripcion);
    tabla->fieldByName(u"NRO_REGI"_s)->setAsInteger(0);
    tabla->post();
    m_activo = true;
    m_reloj.start();
}

ProgresoLocal::~ProgresoLocal()
{
    // Without m_activo the constructor changed nothing, so there is nothing to undo.
    db::ClientDataSet* tabla = m_activo ? tablaLocal() : nullptr;
    if (!tabla)
        return;
    tabla->close();
    tabla->setFieldDefs({});
}

void ProgresoLocal::avanzar(double codEmpl, const QString& nombre, std::int32_t hechos)
{
    db::ClientDataSet* tabla = m_activo ? tablaLocal() : nullptr;
    if (!tabla || !tabla->active())
        return;
    tabla->edit();
    tabla->fieldByName(u"COD_EMPL"_s)->setAsFloat(codEmpl);
    tabla->fieldByName(u"NOM_EMPL"_s)->setAsString(nombre);
    tabla->fieldByName(u"NRO_REGI"_s)->setAsInteger(hechos);
    tabla->post();
    // Set before the interval test, so an item that comes too early for a repaint, say 100 ms
    // after the last one, is left for a later call or for terminar.
    m_pendiente = true;
    if (m_reloj.elapsed() >= kIntervaloMs)
        refrescar();
}

void ProgresoLocal::terminar()
{
    if (m_pendiente)
        refrescar();
}

void ProgresoLocal::refrescar()
{
    m_pendiente = false;
    m_reloj.restart();
    if (gEstTimer)
        gEstTimer->RepintarLocal();
}

}  // namespace UNmPvaca
