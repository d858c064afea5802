// The payload of the remote functions that schedule a vacation, as a client
// sends it. The input is text: the first line "P" (a period) or "D" (a
// deferral) with an optional low bound ("P -1"), then one element per line,
// its kind and value: "e" empty, "n" null, "b:1" boolean, "i:5" integer,
// "u:5" unsigned 64-bit, "f:1.5" double, "c:1.5" currency, "t:43647" date,
// "s:text" text, "x:bytes" blob, "a:3" an array of 3 empty elements. A
// first line "X" sends the next line's element alone instead of an array.

#include <algorithm>
#include <cmath>

#include "FuzzSupport.h"
#include "appserver/MNmPvaca/VacationPayload.h"
#include "rtl/Exception.h"

namespace {

rtl::Variant element(const QString& line)
{
    const QString value = line.mid(2);
    switch (line.isEmpty() ? u'e' : line.front().unicode()) {
        case u'n':
            return rtl::Variant::Null();
        case u'b':
            return rtl::Variant(value == u"1");
        case u'i':
            return rtl::Variant(value.toLongLong());
        case u'u':
            return rtl::Variant(value.toULongLong());
        case u'f':
            return rtl::Variant(value.toDouble());
        case u'c': {
            const double amount = value.toDouble();
            if (!(std::fabs(amount) < 9e14))
                return rtl::Variant(amount);
            return rtl::Variant::FromCurrency(amount);
        }
        case u't':
            return rtl::Variant::FromDate(value.toDouble());
        case u's':
            return rtl::Variant(value);
        case u'x':
            return rtl::Variant(value.toUtf8());
        case u'a':
            return rtl::Variant::Array(0, std::clamp(value.toInt(), 0, 64) - 1);
        default:
            return rtl::Variant();
    }
}

// What an accepted request promises the scheduler.
void checkAccepted(const appserver::VacationRequest& r, const QString& input)
{
    fuzz::check(r.company >= 1 && r.secEmpl >= 1, "a sequence below 1 was accepted", input);
    fuzz::check(r.employee > 0 && r.employee == std::trunc(r.employee),
                "an invalid employee was accepted", input);
    fuzz::check(!r.contract.isEmpty() && r.contract.size() <= 12, "a bad contract was accepted",
                input);
    fuzz::check(r.days > 0 && std::isfinite(r.days), "no days to take was accepted", input);
    fuzz::check(r.firstDay != 0 && r.lastDay >= r.firstDay, "bad days were accepted", input);
    fuzz::check(!r.user.isEmpty() && r.user.size() <= 8, "a bad user was accepted", input);
    if (r.kind == appserver::VacationRequest::Kind::Deferral) {
        fuzz::check(r.secApla >= 1, "a deferral sequence below 1 was accepted", input);
        fuzz::check(r.estVaca == u"A" || r.estVaca == u"I", "a bad deferral type was accepted",
                    input);
    } else {
        fuzz::check(r.accrualFrom != 0 && r.accrualTo >= r.accrualFrom && r.paymentDate != 0,
                    "bad accrual dates were accepted", input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = fuzz::utf8(data, size);
    QStringList lines = input.split(u'\n');
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();  // the line feed that ends the last element
    const QStringList head = lines.takeFirst().split(u' ');
    const int low = head.size() > 1 ? std::clamp(head[1].toInt(), -1000, 1000) : 0;
    if (lines.size() > 64)
        return 0;

    // "X" sends the first element alone, not in an array.
    const bool alone = head[0] == u"X";
    rtl::Variant payload =
        alone ? element(lines.value(0)) : rtl::Variant::Array(low, low + int(lines.size()) - 1);
    if (!alone) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            payload.setAt(low + int(i), element(lines[i]));
    }
    try {
        const appserver::VacationRequest r = head[0] == u"D"
                                                 ? appserver::readDeferralPayload(payload)
                                                 : appserver::readPeriodPayload(payload);
        checkAccepted(r, input);
    } catch (const rtl::EDatabaseError&) {
    }
    return 0;
}
