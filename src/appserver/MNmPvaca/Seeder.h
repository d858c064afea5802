#pragma once

#include <QDate>
#include <QSqlDatabase>

#include <cstdint>

namespace appserver {

struct SeedOptions {
    int companies = 1;  // 1 to 9999, codes 1..companies
    int contracts = 0;  // in all, 0 to 5,000,000, shared out evenly among the companies
    std::uint64_t seed = 1;
    // The day the data is "as of": periods accrue up to it. Fixed by default
    // so that the seed alone decides the database.
    QDate asOf = QDate(2025, 6, 30);
};

struct SeedSummary {
    qint64 companies = 0;
    qint64 employees = 0;
    qint64 contracts = 0;
    qint64 periods = 0;
    qint64 deferrals = 0;
    qint64 calendarDays = 0;
};

// Writes a realistic demo database for the vacation module, the same rows for
// the same options:
//  - countries, Colombian departments, municipalities and localities, and
//    the program master row of the module;
//  - companies in Colombia with names and BMP logos, their contract
//    parameters, prototype groups 1 to 3 with vacation calendar 1 and group
//    9 without one;
//  - calendar 1 of every company from 2015 to 2030, one row per day: Monday to
//    Friday "H"/"S", Saturdays and Sundays "D"/"N", national holidays "F"/"N";
//  - employees (some with names longer than 25 characters, some without a
//    BI_EMPLE row, a few in group 9 or with no group) with active and
//    inactive contracts, some of them two consecutive contracts;
//  - accrued periods since hiring with pending, zero, fractional and a few
//    negative balances, some behind by one to three years (so that periods
//    are projected), a few re-accrued with the same dates under a new
//    sequence;
//  - deferrals of recent periods with interruption types "A" and "I", and in
//    each company one without a type.
class Seeder {
public:
    static constexpr int kFirstCalendarYear = 2015;
    static constexpr int kLastCalendarYear = 2030;

    // Raises rtl::EConvertError, in Spanish, for options out of range.
    explicit Seeder(const SeedOptions& options);

    // Creates the schema when the database is empty, then writes everything in
    // one transaction: on failure nothing of it is left. Raises
    // rtl::EDatabaseError when the database already holds companies (demo data
    // is only written into an empty database) or a statement fails.
    SeedSummary run(const QSqlDatabase& db) const;

private:
    SeedOptions m_options;
};

}  // namespace appserver
