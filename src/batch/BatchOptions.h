#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "db/Qbe.h"
#include "rtl/DateTime.h"
#include "session/SessionOptions.h"

namespace batch {

// One --where as typed: "FIELD OP VALUE", "FIELD between A AND B". Read
// apart from the dataset, so that a typo is refused before anything opens.
struct WhereClause {
    QString field;
    db::QbeOperator op = db::QbeOperator::Equal;
    QString value;
    QString value2;  // Between only
};

// Which work-table rows the run marks "S".
enum class ProcessMode { NoRun, None, All, File };

// What morvat-pvaca was asked to do (see helpText()); the company is always
// given.
struct BatchOptions : session::SessionOptions {
    QList<WhereClause> where;
    QString listFile;
    ProcessMode process = ProcessMode::NoRun;
    QString processFile;
    std::optional<rtl::DateTime> start;
    std::optional<rtl::DateTime> pay;
    QString reportFile;
    QString calendarFile;
    // The calendar's range, both or neither; neither: the form's own.
    std::optional<rtl::DateTime> calendarFrom;
    std::optional<rtl::DateTime> calendarTo;
    bool progress = false;
    bool help = false;
    bool version = false;
};

// The usage text that --help prints.
QString helpText();

// Reads the options (`arguments` includes the program name). Answers them, or
// nothing after writing the reason, in one line, to `error`. Checks the
// form of every value (dates, company code, operators, file suffixes) but no
// file and no database.
std::optional<BatchOptions> parseBatchOptions(const QStringList& arguments, QString& error);

// "FIELD OP VALUE". The operators: = <> < <= > >= (with or without blanks
// around them), "between A and B", "begins with", "contains" (words in any
// letter case; the Spanish "entre", "comienza con" and "contiene" too). A
// value in single or double quotes is taken without them, so it may carry
// blanks at its ends or the word "and". Raises rtl::Exception naming what
// does not read.
WhereClause parseWhere(const QString& text);

// A date "YYYY-MM-DD", checked as a day of the calendar. Raises
// rtl::EConvertError naming the text.
rtl::DateTime parseIsoDate(const QString& text);

// The clauses as conditions over `fields` (the query's queryable fields),
// values read by the field's type: texts as given, integers and floats in
// C notation ("." decimals), dates as YYYY-MM-DD with an optional
// " HH:MM:SS". Field names match without regard to case. Raises
// rtl::Exception naming an unknown field, an operator the field does not
// offer, or a value that does not read.
QList<db::QbeCondition> makeConditions(const QList<db::QbeField>& fields,
                                       const QList<WhereClause>& clauses);

}  // namespace batch
