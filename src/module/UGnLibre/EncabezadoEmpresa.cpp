/*
 * Builds the page header with the company's data, the page footer of the suite and the list of
 * variables their texts refer to. Nothing is evaluated here: bracketed parts such as
 * [gStTituloReporte] stay plain text for the report engine to replace, and the logo and company
 * memos refer to a dataset named QryGnEmpre that the report has to supply. The functions share no
 * state and return new values, so a report can change its copy freely.
 */
#include "module/UGnLibre/EncabezadoEmpresa.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

using report::Band;
using report::BandKind;
using report::FontSpec;
using report::MemoObject;

namespace {

// The size is in pixels, not points, so a text keeps its proportion to the others only if they all
// go through here.
FontSpec arial(int pixeles, bool negrita = false, bool cursiva = false)
{
    return {.family = u"Arial"_s, .pixelSize = pixeles, .bold = negrita, .italic = cursiva};
}

// A memo of the page header: text that may grow and pushes what is under it.
MemoObject encabezado(const QString& nombre, QRectF limites, const QString& texto, int pixeles)
{
    return {.name = nombre,
            .bounds = limites,
            .text = texto,
            .font = arial(pixeles, true),
            .growToFit = true,
            .shiftWhenOverlapped = true};
}

// The system memos share one column from 17.0 to 19.6 and differ only in their top. Unlike the
// header memos they are not set to grow or shift, so a long company name does not move them.
MemoObject datoSistema(const QString& nombre, double arriba, const QString& texto)
{
    return {.name = nombre,
            .bounds = {17.0, arriba, 2.6, 0.4},
            .text = texto,
            .font = arial(8, true),
            .alignment = Qt::AlignLeft | Qt::AlignVCenter};
}

// The height of 0.4 equals that of the footer band, which is not set to stretch, so each text has
// to fit on one line.
MemoObject pie(const QString& nombre, double izquierda, double ancho, const QString& texto,
               Qt::Alignment alineacion = Qt::AlignLeft | Qt::AlignTop, bool cursiva = false)
{
    return {.name = nombre,
            .bounds = {izquierda, 0.0, ancho, 0.4},
            .text = texto,
            .font = arial(11, false, cursiva),
            .alignment = alineacion};
}

}  // namespace

Band cabeceraEmpresa()
{
    // The company name is the topmost memo, with nothing above to push it, so shifting is turned
    // off. It may still grow, and then pushes down the memos under it.
    MemoObject nombre = encabezado(u"QryGnEmpreNOM_EMPR"_s, {4.0, 0.3, 12.0, 0.5},
                                   u"[QryGnEmpre.\"NOM_EMPR\"]"_s, 13);
    nombre.shiftWhenOverlapped = false;
    // Starts at 0.8, exactly where the name ends (0.3 + 0.5). It keeps its height but still shifts
    // when a long name grows into it.
    MemoObject nit = encabezado(u"QryGnEmpreNIT_EMPR"_s, {11.0, 0.8, 5.0, 0.4},
                                u"NIT: [QryGnEmpre.\"NIT_EMPR\"]"_s, 11);
    nit.growToFit = false;
    // The logo fills 0.0 to 4.0 across and the memos start at 4.0, so the two do not overlap.
    // Stretching lets the band exceed 2.5 when the memos grow.
    return {.name = u"PageHeader1"_s,
            .kind = BandKind::PageHeader,
            .height = 2.5,
            .stretch = true,
            .objects = {report::PictureObject{.name = u"Picture1"_s,
                                              .bounds = {0.0, 0.0, 4.0, 2.5},
                                              .dataSetName = u"QryGnEmpre"_s,
                                              .fieldName = u"BMP_REPO"_s},
                        nombre, nit,
                        encabezado(u"Memo2"_s, {4.0, 1.2, 12.0, 0.4}, u"[gStTituloReporte]"_s, 11),
                        encabezado(u"Memo1"_s, {4.0, 1.6, 12.0, 0.4}, u"[gStRptDefinicion]"_s, 11),
                        datoSistema(u"SysMemo1"_s, 0.8, u"Página: [PAGE#]"_s),
                        datoSistema(u"SysMemo2"_s, 1.2, u"Fecha: [DATE]"_s),
                        datoSistema(u"SysMemo3"_s, 1.6, u"Hora: [TIME]"_s)}};
}

// The memos span 0 to 4, 6 to 11, 11 to 16 and 16 to 19.6, ending at the same right edge as the
// header's system memos. Widening one means moving its neighbours.
Band pieDePaginaSuite()
{
    return {
        .name = u"PageFooter1"_s,
        .kind = BandKind::PageFooter,
        .height = 0.4,
        .objects = {
            pie(u"Memo3"_s, 0.0, 4.0, u"Morvat: [gStNomProg]"_s, Qt::AlignRight | Qt::AlignTop),
            pie(u"Memo4"_s, 6.0, 5.0, u"Usuario: [gStCodUsua]"_s),
            pie(u"Memo5"_s, 11.0, 5.0, u"Morvat - Nómina y RR. HH."_s),
            pie(u"Memo6"_s, 16.0, 3.6, u"Equipo Morvat"_s, Qt::AlignLeft | Qt::AlignTop, true)}};
}

// The names must match the bracketed ones in the bands above. gStDateFormat and gSmCodEmpr are not
// used by those bands but are declared with them. The leading blank is part of each category name.
QList<report::ReportVariable> variablesEncabezado()
{
    const QString globales = u" Globales"_s;
    return {{globales, u"gStCodUsua"_s},       {globales, u"gStDateFormat"_s},
            {globales, u"gStNomProg"_s},       {globales, u"gStRptDefinicion"_s},
            {globales, u"gStTituloReporte"_s}, {u" Reporte"_s, u"gSmCodEmpr"_s}};
}

}  // namespace UGnLibre
