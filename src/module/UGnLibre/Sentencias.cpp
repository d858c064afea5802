#include <QRegularExpression>

#include "db/ClientDataSet.h"
#include "direct/Database.h"
#include "direct/Query.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "rtl/Exception.h"
#include "rtl/Trim.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

// A text made only of what the platform's trimming drops.
bool isBlank(QStringView text)
{
    return rtl::trimView(text).isEmpty();
}

// The order text is written into the statement, so only what an order list
// can hold gets there: column names (optionally qualified) or positions,
// each with an optional direction, separated by commas.
bool isOrderList(const QString& text)
{
    static const QString kItem =
        u"\\s*(?:[A-Za-z_][A-Za-z0-9_]*(?:\\.[A-Za-z_][A-Za-z0-9_]*)?|[0-9]+)"
        u"(?:\\s+(?:ASC|DESC))?\\s*"_s;
    static const QRegularExpression kOrderList(
        QRegularExpression::anchoredPattern(u"%1(?:,%1)*"_s.arg(kItem)),
        QRegularExpression::CaseInsensitiveOption);
    return kOrderList.match(text).hasMatch();
}

}  // namespace

QString TDtmGnLibre::SentenciaWhere(const db::ClientDataSet& pQry) const
{
    const QString& text = pQry.commandText();
    const qsizetype where = text.indexOf(u"WHERE"_s, 0, Qt::CaseInsensitive);
    if (where < 0)
        return {};
    qsizetype end = text.size();
    for (const QString& clause : {u"GROUP BY"_s, u"ORDER BY"_s}) {
        const qsizetype found = text.indexOf(clause, 0, Qt::CaseInsensitive);
        if (found >= 0)
            end = found;
    }
    return end > where ? text.mid(where, end - where) : QString();
}

void TDtmGnLibre::VerOrden(direct::Query& pQuery, const QString& pStFiltro) const
{
    const bool ordered = !isBlank(pStFiltro);
    if (ordered && !isOrderList(pStFiltro))
        throw rtl::Exception(
            u"Orden inválido para la consulta %1: %2"_s.arg(pQuery.objectName(), pStFiltro));
    pQuery.close();
    const QString text = pQuery.sqlText();
    const qsizetype order = text.indexOf(u"ORDER BY"_s, 0, Qt::CaseInsensitive);
    if (order >= 0)
        pQuery.setSql({text.left(order)});
    if (ordered)
        pQuery.addSql(u" ORDER BY "_s + pStFiltro);
    pQuery.open();
}

TArrayPalabras TDtmGnLibre::SepararPalabras(const QString& pStFrase) const
{
    TArrayPalabras words;
    for (const QString& word : pStFrase.split(u' ')) {
        if (!isBlank(word))
            words.append(word);
    }
    return words;
}

}  // namespace UGnLibre
