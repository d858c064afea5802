#pragma once

#include <QString>

#include <cstdint>

#include "rtl/DateTime.h"
#include "rtl/Variant.h"

namespace appserver {

// One vacation that a client asks the server to schedule, read from the
// payload of "InsertarNmProva" (an accrued or projected period, 28 elements)
// or "InsertarNmAplva" (a deferral of a period, 12 elements).
struct VacationRequest {
    enum class Kind : std::uint8_t { Period, Deferral };

    Kind kind = Kind::Period;
    std::int16_t company = 0;
    double employee = 0;
    QString contract;               // the contract the row was offered under
    std::int16_t secEmpl = 0;       // the employee's period sequence
    std::int16_t secApla = 0;       // the deferral sequence; 0 for a period
    QString estVaca;                // "C" for a period, "A" or "I" for a deferral
    std::int16_t perDisf = 0;       // period only
    rtl::DateTime accrualFrom = 0;  // FEC_DESD, period only
    rtl::DateTime accrualTo = 0;    // FEC_HAST, period only
    double days = 0;
    rtl::DateTime firstDay = 0;
    rtl::DateTime lastDay = 0;
    rtl::DateTime paymentDate = 0;  // period only
    QString user;
    QString dayKind;  // TIP_DIAS, deferral only; may be empty
};

// Read a payload: a variant array of the function's element count, each
// element of its kind (integer: an integer variant; number: any numeric
// variant; date: a date or a numeric day count; text: a text), none
// unassigned, then the values the schedule needs: company, employee and
// contract, sequences that are whole numbers from 1 to 32767, at least a
// part of a day to take, a first day, a last day that is not before it (a
// row whose last day was never computed arrives with the day 0), the
// accrual dates and the payment date of a period, the interruption type "A"
// or "I" of a deferral, and the user. The organisation elements of a period
// are checked for their kind only: the server stores the contract's own.
//
// Raises rtl::EDatabaseError with a Spanish message naming the element
// (position and column) or the value that is wrong.
VacationRequest readPeriodPayload(const rtl::Variant& payload);
VacationRequest readDeferralPayload(const rtl::Variant& payload);

}  // namespace appserver
