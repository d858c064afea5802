/*
 * Turns the variant array a client sends into a VacationRequest, or refuses it with an
 * EDatabaseError. Each of the two readers builds a Payload over its own layout table; the
 * constructor checks the element count and then the type of each element, so the accessors convert
 * without checking types again. readCommon picks out the values both payloads share and hands them
 * to checkCommon, after which the reader adds and checks what is particular to a period or a
 * deferral. Everything rests on position: the indexes the readers pass must agree with the layout
 * tables.
 */
#include "appserver/MNmPvaca/VacationPayload.h"

#include <cmath>
#include <limits>
#include <span>

#include "appserver/MNmPvaca/ServerFormat.h"
#include "rtl/Exception.h"

namespace appserver {
namespace {

// Selects the test in checkType: Integer takes ordinals other than Boolean that fit in 32 bits,
// Number a finite numeric, Date a finite day count that DecodeDate accepts, Text a text.
enum class ElementType : std::uint8_t { Integer, Number, Date, Text };

// The column serves to name the element in a refusal; values are found by position, not by this
// name.
struct Element {
    QStringView column;
    ElementType type;
};

using E = ElementType;

// An entry's place here is its index in the payload, and the reader uses those indexes as
// literals: FEC_INDI is element 8, ACT_USUA element 11. Inserting or moving an entry shifts the
// ones after it, so the indexes in readPeriodPayload must change too. Elements from 12 on are
// checked for type and then not read.
constexpr Element kPeriodLayout[] = {
    {u"COD_EMPR", E::Integer}, {u"COD_EMPL", E::Number},  {u"NRO_CONT", E::Text},
    {u"SEC_EMPL", E::Number},  {u"PER_DISF", E::Number},  {u"FEC_DESD", E::Date},
    {u"FEC_HAST", E::Date},    {u"DIA_PEND", E::Number},  {u"FEC_INDI", E::Date},
    {u"FEC_FIDI", E::Date},    {u"FEC_PAGO", E::Date},    {u"ACT_USUA", E::Text},
    {u"COD_CCOS", E::Integer}, {u"COD_CARG", E::Text},    {u"COD_TNOM", E::Integer},
    {u"COD_GPRO", E::Integer}, {u"COD_CENP", E::Integer}, {u"FEC_RESO", E::Date},
    {u"COD_ARBO", E::Integer}, {u"IDE_ARBO", E::Text},    {u"COD_NIV1", E::Integer},
    {u"COD_NIV2", E::Integer}, {u"COD_NIV3", E::Integer}, {u"COD_NIV4", E::Integer},
    {u"COD_NIV5", E::Integer}, {u"COD_NIV6", E::Integer}, {u"COD_NIV7", E::Integer},
    {u"RMT_NIVE", E::Integer},
};

// COD_VACT at index 3 pushes SEC_EMPL to 4, where a period has it at 3; this is why readCommon
// takes positions as an argument. COD_VACT is checked for type and then not read.
constexpr Element kDeferralLayout[] = {
    {u"COD_EMPR", E::Integer}, {u"COD_EMPL", E::Number}, {u"NRO_CONT", E::Text},
    {u"COD_VACT", E::Integer}, {u"SEC_EMPL", E::Number}, {u"SEC_APLA", E::Number},
    {u"DIA_PEND", E::Number},  {u"FEC_INDI", E::Date},   {u"FEC_FIDI", E::Date},
    {u"ACT_USUA", E::Text},    {u"TIP_DIAS", E::Text},   {u"EST_VACA", E::Text},
};

constexpr int kMaxSequence = std::numeric_limits<std::int16_t>::max();
constexpr int kContractWidth = 12;
constexpr int kUserWidth = 8;

[[noreturn]] void refuse(const QString& message)
{
    throw rtl::EDatabaseError(message);
}

// A payload checked against its layout, read by position from 0.
class Payload {
public:
    // The order of the checks matters: the array test precedes the count, and the count precedes
    // the loop that reads each index. The payload and the layout are referred to, not copied, so
    // both must outlive this object.
    Payload(const rtl::Variant& payload, std::span<const Element> layout, QStringView function)
        : m_payload(payload), m_layout(layout), m_function(function)
    {
        const int expected = static_cast<int>(layout.size());
        if (!payload.isArray()) {
            refuse(QStringLiteral("%1: la carga debe ser un arreglo de %2 elementos.")
                       .arg(function)
                       .arg(expected));
        }
        if (payload.elementCount() != expected) {
            refuse(QStringLiteral("%1: la carga debe tener %2 elementos y tiene %3.")
                       .arg(function)
                       .arg(expected)
                       .arg(payload.elementCount()));
        }
        for (int i = 0; i < expected; ++i)
            checkType(i);
    }

    double number(int i) const { return at(i).toDouble(); }
    rtl::DateTime date(int i) const { return at(i).toDouble(); }
    QString text(int i) const { return at(i).toString(); }

    // A numeric element that must hold a whole number from `min` to 32767.
    std::int16_t sequence(int i, int min) const
    {
        // With a minimum of 1, the value 3.0 passes while 3.5, 0 and 32768 are refused. The range
        // is tested on the double because casting one that int16_t cannot hold is undefined.
        const double value = number(i);
        if (value != std::trunc(value) || value < min || value > kMaxSequence) {
            refuse(QStringLiteral("%1: el elemento %2 (%3) debe ser un entero de %4 a %5 y es %6.")
                       .arg(m_function)
                       .arg(i)
                       .arg(m_layout[i].column)
                       .arg(min)
                       .arg(kMaxSequence)
                       .arg(numberText(value)));
        }
        return static_cast<std::int16_t>(value);
    }

private:
    // Adds the array's own lower bound, so position 0 is the first element whether the array
    // starts at 0 or at 1.
    const rtl::Variant& at(int i) const { return m_payload.at(m_payload.lowBound() + i); }

    void checkType(int i) const
    {
        const rtl::Variant& value = at(i);
        const Element& element = m_layout[i];
        if (value.isEmptyOrNull()) {
            refuse(QStringLiteral("%1: el elemento %2 (%3) no tiene valor.")
                       .arg(m_function)
                       .arg(i)
                       .arg(element.column));
        }
        bool fits = false;
        QString expected;
        switch (element.type) {
            case ElementType::Integer:
                // Boolean is ruled out by name so that a true or false cannot pass for a code.
                fits = value.isOrdinal() && value.type() != rtl::VarType::Boolean;
                expected = QStringLiteral("un entero");
                break;
            case ElementType::Number:
                fits = value.isNumeric();
                expected = QStringLiteral("un número");
                break;
            case ElementType::Date:
                fits = value.type() == rtl::VarType::Date || value.isNumeric();
                expected = QStringLiteral("una fecha");
                break;
            case ElementType::Text:
                fits = value.isText();
                expected = QStringLiteral("un texto");
                break;
        }
        // Compared as a double: an unsigned value beyond the signed 64-bit
        // range has no toInt64(), and every 32-bit integer is exact in it.
        if (fits && element.type == ElementType::Integer)
            fits = value.toDouble() >= std::numeric_limits<std::int32_t>::min() &&
                   value.toDouble() <= std::numeric_limits<std::int32_t>::max();
        // Stops NaN and infinities before isDate and the later comparisons see them; a NaN would
        // make each "less than" test false and slip through.
        if (fits && element.type != ElementType::Text)
            fits = std::isfinite(value.toDouble());
        if (fits && element.type == ElementType::Date)
            fits = isDate(value.toDouble());
        if (!fits) {
            refuse(QStringLiteral("%1: el elemento %2 (%3) debe ser %4 y es de tipo %5.")
                       .arg(m_function)
                       .arg(i)
                       .arg(element.column, expected, rtl::varTypeName(value.type())));
        }
    }

    static bool isDate(double value)
    {
        // DecodeDate reports a day count it cannot represent by throwing; turning that into false
        // lets checkType refuse with the element's position and column.
        try {
            rtl::DecodeDate(value);
            return true;
        } catch (const rtl::EConvertError&) {
            return false;
        }
    }

    const rtl::Variant& m_payload;
    std::span<const Element> m_layout;
    QStringView m_function;
};

// The checks both functions share, on what they read.
void checkCommon(const VacationRequest& r)
{
    // The code travels as a double, so a fraction is possible and must be refused: 1234.5
    // identifies no employee.
    if (!(r.employee > 0) || r.employee != std::trunc(r.employee))
        refuse(QStringLiteral("El código del empleado (%1) no es válido.")
                   .arg(numberText(r.employee)));
    // The contract was trimmed on the right by readCommon, so one made of blanks also arrives here
    // empty.
    if (r.contract.isEmpty())
        refuse(QStringLiteral("Falta el número de contrato."));
    if (r.contract.size() > kContractWidth)
        refuse(QStringLiteral("El número de contrato %1 tiene más de %2 caracteres.")
                   .arg(r.contract)
                   .arg(kContractWidth));
    if (!(r.days > 0))
        refuse(QStringLiteral("Los días a programar (%1) deben ser más de cero.")
                   .arg(numberText(r.days)));
    if (r.firstDay == 0)
        refuse(QStringLiteral("Falta la fecha inicial de disfrute."));
    // Must come before the comparison with the first day: day 0 would fail that one too, with a
    // message that hides the real cause.
    if (r.lastDay == 0) {
        refuse(
            QStringLiteral("Falta la fecha final de disfrute: no se calculó porque el registro no "
                           "tiene al menos un día pendiente."));
    }
    // Equal dates pass, which is a vacation of a single day.
    if (r.lastDay < r.firstDay) {
        refuse(QStringLiteral("La fecha final de disfrute (%1) es anterior a la inicial (%2).")
                   .arg(dateText(r.lastDay), dateText(r.firstDay)));
    }
    if (r.user.isEmpty())
        refuse(QStringLiteral("Falta el código del usuario."));
    if (r.user.size() > kUserWidth)
        refuse(QStringLiteral("El código del usuario %1 tiene más de %2 caracteres.")
                   .arg(r.user)
                   .arg(kUserWidth));
}

// Removes trailing blanks but keeps leading ones, matching how fixed texts are stored: " A1  "
// becomes " A1". The contract is looked up with "=", so a leftover blank would miss its row.
QString rightTrimmed(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

// Where the elements that both payloads carry stand in each of them; the
// company, employee and contract come first in both.
struct Positions {
    int secEmpl;
    int days;
    int firstDay;
    int lastDay;
    int user;
};

// Fills the shared fields and checks them before returning, so the readers' own checks run on a
// request whose common part already holds. Fields of the other kind keep their defaults, such as
// secApla = 0 for a period.
VacationRequest readCommon(const Payload& p, VacationRequest::Kind kind, const Positions& at)
{
    VacationRequest r;
    r.kind = kind;
    r.company = p.sequence(0, 1);
    r.employee = p.number(1);
    r.contract = rightTrimmed(p.text(2));
    r.secEmpl = p.sequence(at.secEmpl, 1);
    r.days = p.number(at.days);
    r.firstDay = p.date(at.firstDay);
    r.lastDay = p.date(at.lastDay);
    r.user = p.text(at.user).trimmed();
    checkCommon(r);
    return r;
}

}  // namespace

VacationRequest readPeriodPayload(const rtl::Variant& payload)
{
    const Payload p(payload, kPeriodLayout, u"InsertarNmProva");
    // The positions are, in order, those of SEC_EMPL, DIA_PEND, FEC_INDI, FEC_FIDI and ACT_USUA in
    // kPeriodLayout.
    VacationRequest r = readCommon(p, VacationRequest::Kind::Period, {3, 7, 8, 9, 11});
    // Unlike the sequences, this number may be 0.
    r.perDisf = p.sequence(4, 0);
    r.accrualFrom = p.date(5);
    r.accrualTo = p.date(6);
    r.paymentDate = p.date(10);
    r.estVaca = QStringLiteral("C");
    if (r.accrualFrom == 0 || r.accrualTo == 0)
        refuse(QStringLiteral("Faltan las fechas de causación del período."));
    if (r.accrualTo < r.accrualFrom) {
        refuse(QStringLiteral("La fecha final de causación (%1) es anterior a la inicial (%2).")
                   .arg(dateText(r.accrualTo), dateText(r.accrualFrom)));
    }
    if (r.paymentDate == 0)
        refuse(QStringLiteral("Falta la fecha de pago."));
    return r;
}

VacationRequest readDeferralPayload(const rtl::Variant& payload)
{
    const Payload p(payload, kDeferralLayout, u"InsertarNmAplva");
    // The same five columns as for a period, at their places in kDeferralLayout.
    VacationRequest r = readCommon(p, VacationRequest::Kind::Deferral, {4, 6, 7, 8, 9});
    r.secApla = p.sequence(5, 1);
    r.dayKind = p.text(10).trimmed();
    r.estVaca = p.text(11).trimmed();
    if (r.estVaca != u"A" && r.estVaca != u"I") {
        refuse(QStringLiteral("El tipo de interrupción %1 no es de un aplazamiento (A o I).")
                   .arg(r.estVaca));
    }
    // An empty day kind passes; the scheduler stores it as NULL.
    if (r.dayKind.size() > 1)
        refuse(QStringLiteral("El tipo de días %1 tiene más de un carácter.").arg(r.dayKind));
    return r;
}

}  // namespace appserver
