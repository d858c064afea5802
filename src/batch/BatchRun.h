#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "batch/BatchOptions.h"
#include "db/Qbe.h"

class QTextStream;
namespace UNmPvaca {
class TFrmNmPvaca;
}  // namespace UNmPvaca

namespace db {
class DataSet;
}

namespace batch {

class PrintingDialogs;
class ProgressBar;

// Exit statuses of morvat-pvaca.
enum ExitStatus : int {
    kLogEmpty = 0,    // every step ran and the error log has no entry
    kLogEntries = 1,  // every step ran and the error log has entries, or a row of
                      // the --process file matched no loaded row
    kFailed = 2,      // bad input, or a step failed (its message on stderr)
};

// The work table's key of a row. Projected periods of one contract share
// it; their first day FEC_DESD tells them apart.
struct RowKey {
    double codEmpl = 0;
    QString nroCont;
    double secEmpl = 0;
    double secApla = 0;

    friend bool operator==(const RowKey&, const RowKey&) = default;
};
size_t qHash(const RowKey& key, size_t seed = 0);

// One row of a --process file.
struct FileRow {
    int line = 0;  // in the file, counted from 1 (the header's)
    RowKey key;
    std::optional<rtl::DateTime> from;  // FEC_DESD, when the file gives it
};

// The rows of a --process file (columns COD_EMPL, NRO_CONT, SEC_EMPL and
// SEC_APLA in any order, FEC_DESD optional; others ignored). Raises
// rtl::Exception naming the file and what is wrong with it.
QList<FileRow> readFileRows(const QString& path);

// Which work-table positions the rows of a file choose: each file row
// chooses the one loaded row with its key (and its FEC_DESD, when given).
// Every file row that chooses none, or cannot choose between several, is
// told in `unchosen`, one line each, with its line in `path` and its key.
QSet<int> chooseRows(const db::DataSet& table, const QList<FileRow>& rows, const QString& path,
                     QStringList& unchosen);

// The headless job: loads the module in process as the host does (the
// session values, the in-process application server) and drives the
// vacation form through its own handlers, with a dialog service that
// prints: the query-by-example button with the conditions, the grid's
// model for marks and dates, the accept button, the errors button.
// Needs a QApplication on the calling thread.
class BatchRun {
public:
    // Streams not owned: `out` for the end messages, `err` for failures and
    // the progress bar. `options` name a company, as parseBatchOptions()
    // makes sure.
    BatchRun(BatchOptions options, QTextStream& out, QTextStream& err);
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Every step in turn; answers the exit status. Nothing is written
    // (files, session, rows) when the input is refused.
    int run();

private:
    // The conditions of the query by example: the --where clauses read over
    // QryNmPvaca's fields, with cod_empr = company first unless a clause
    // names cod_empr.
    QList<db::QbeCondition> conditions() const;
    void checkOutputs() const;
    int steps();
    // Each answers false when the step failed (shown on stderr).
    bool load(UNmPvaca::TFrmNmPvaca& form);
    bool mark(UNmPvaca::TFrmNmPvaca& form, const QList<FileRow>& rows);
    bool process(UNmPvaca::TFrmNmPvaca& form);
    bool report(UNmPvaca::TFrmNmPvaca& form);
    // The calendar of --calendar, for its range or the form's.
    bool calendar(UNmPvaca::TFrmNmPvaca& form);
    // One line on stderr, after the progress bar's line is ended.
    void writeError(const QString& message);

    BatchOptions m_options;
    QTextStream& m_out;
    QTextStream& m_err;
    std::unique_ptr<PrintingDialogs> m_dialogs;
    std::unique_ptr<ProgressBar> m_progress;
    bool m_unchosenRows = false;  // some row of the --process file chose no row
};

}  // namespace batch
