/*
 * Looks up the names of a place level by level, with at most one query per code received.
 * readCodes checks and converts all the codes before the first query, and nameAt then picks the
 * statement of each level and binds the codes from the country down to it. The result array
 * reaches the caller only after the last level, so an exception on the way leaves the caller's
 * names untouched.
 */
#include "appserver/MNmPvaca/DiviPol.h"

#include <QHash>

#include <array>
#include <cmath>
#include <limits>

#include "appserver/MNmPvaca/BoundStatement.h"
#include "appserver/MNmPvaca/RemoteAnswer.h"
#include "rtl/Exception.h"

namespace appserver {
namespace {

// The arrays below are indexed by level, 0 for the country to 3 for the locality, so their order
// must agree.
constexpr int kLevels = 4;

// One statement per level; level n binds the first n + 1 codes.
constexpr std::array<QStringView, kLevels> kLookups = {
    u"SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = :PAIS AND COD_PAIS > 0",
    u"SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :PAIS AND COD_DPTO = :DPTO AND "
    u"COD_DPTO > 0 AND COD_MPIO = 0",
    u"SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :PAIS AND COD_DPTO = :DPTO AND "
    u"COD_MPIO = :MPIO AND COD_MPIO > 0 AND COD_LOCA = 0",
    u"SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :PAIS AND COD_DPTO = :DPTO AND "
    u"COD_MPIO = :MPIO AND COD_LOCA = :LOCA AND COD_LOCA > 0",
};
constexpr std::array<QStringView, kLevels> kCodeNames = {u"PAIS", u"DPTO", u"MPIO", u"LOCA"};
constexpr std::array<QStringView, kLevels> kLevelNames = {u"país", u"departamento", u"municipio",
                                                          u"localidad"};
constexpr QStringView kNotFound = u"NO EXISTE";

std::array<int, kLevels> readCodes(const rtl::Variant& codes, int& count)
{
    if (!codes.isArray() || codes.elementCount() < 1 || codes.elementCount() > kLevels) {
        throw rtl::EDatabaseError(QStringLiteral(
            "DiviPol recibe de uno a cuatro códigos: país, departamento, municipio y localidad."));
    }
    count = codes.elementCount();
    // Levels the client did not send stay 0 and are not looked up, because diviPol stops at count.
    std::array<int, kLevels> values{};
    for (int i = 0; i < count; ++i) {
        const rtl::Variant& code = codes.at(codes.lowBound() + i);
        // A double such as 5.0 passes and 5.5 does not. NaN fails too, since it is not equal to
        // itself.
        const bool whole = code.isNumeric() && code.toDouble() == std::trunc(code.toDouble());
        if (!whole || std::abs(code.toDouble()) > std::numeric_limits<qint16>::max()) {
            throw rtl::EDatabaseError(
                QStringLiteral("DiviPol: el código de %1 no es un número entero válido.")
                    .arg(kLevelNames[i]));
        }
        values[i] = code.toInteger();
    }
    return values;
}

QString nameAt(const QSqlDatabase& db, int level, const std::array<int, kLevels>& codes)
{
    // Locality 0 is answered without a query. A 0 at another level does reach its statement, where
    // the "> 0" condition matches no row and the answer becomes "NO EXISTE".
    if (level == kLevels - 1 && codes[level] == 0)
        return {};
    QHash<QString, QVariant> values;
    // Binds just the parameters the statement of this level names: level 1 gets PAIS and DPTO.
    for (int i = 0; i <= level; ++i)
        values.insert(kCodeNames[i].toString(), codes[i]);
    QSqlQuery query = runBound(db, kLookups[level].toString(), valuesByName(values));
    return query.next() ? query.value(0).toString().trimmed() : kNotFound.toString();
}

}  // namespace

rtl::Variant diviPol(const QSqlDatabase& db, const rtl::Variant& codes, rtl::Variant& names,
                     rtl::Variant& message)
{
    return answerOf(message, [&] {
        int count = 0;
        const std::array<int, kLevels> values = readCodes(codes, count);
        rtl::Variant result = rtl::Variant::Array(0, count - 1);
        for (int level = 0; level < count; ++level)
            result.setAt(level, rtl::Variant(nameAt(db, level, values)));
        names = result;
    });
}

}  // namespace appserver
