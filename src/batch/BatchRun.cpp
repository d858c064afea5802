/*
 * Runs the vacation form as a batch job, pressing its buttons and editing its grid in place of a
 * user. run() installs the dialog service and the optional progress bar, then hands over to
 * steps(), which checks the input, opens the session, loads the module and goes through loading,
 * marking, processing and the requested outputs. The form's handlers do not answer success or
 * failure themselves, so the steps that call them clear the failures kept in m_dialogs first and
 * read them afterwards. A --process file is read before the session opens and matched by key to
 * table positions once the table is loaded. Whatever needs the form or its data modules has to
 * happen before DIzArudo::Unload().
 */
#include "batch/BatchRun.h"

#include <QCoreApplication>
#include <QDate>
#include <QSet>
#include <QTextStream>

#include <charconv>
#include <cmath>
#include <utility>

#include "batch/Csv.h"
#include "batch/PrintingDialogs.h"
#include "batch/ProgressBar.h"
#include "batch/StopSignals.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "db/TableModel.h"
#include "direct/ConnectionSpec.h"
#include "module/DIzArudo/Module.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/GridActions.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "remote/SessionValues.h"
#include "report/OutputGuard.h"
#include "report/SafeFile.h"
#include "rtl/Exception.h"
#include "session/Session.h"
#include "vcl/BitButton.h"
#include "vcl/DBGrid.h"
#include "vcl/Label.h"

using DNmPvaca::TDtmNmPvaca;
using UNmPvaca::CalendarRange;
using UNmPvaca::TFrmNmPvaca;

using namespace Qt::Literals::StringLiterals;

namespace batch {

namespace {

// Through the module's export filters, as the form's preview writes them:
// a PDF for a ".pdf" file, else the text export.
void exportPages(const report::Document& pages, const QString& path)
{
    // The export filters belong to the module's data module, so pages can be exported only while
    // the module is loaded.
    TDtmNmPvaca& vacation = *DIzArudo::VacationDataModule();
    if (path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        vacation.frxPDFExport1->exportDocument(pages, path);
    else
        vacation.frxSimpleTextExport1->exportDocument(pages, path);
}

// std::from_chars reads "." as the decimal sign whatever the locale. Characters outside Latin-1
// become "?" in the conversion and so fail to parse.
double keyNumber(const QString& text, const QString& column, const QString& path, int line)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    double value = 0;
    const auto [rest, failure] =
        std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    // The number must use up the whole cell: "12abc" parses as 12 but leaves "abc", and is refused
    // like an empty cell or a value out of range.
    if (bytes.isEmpty() || failure != std::errc() || rest != bytes.constData() + bytes.size()) {
        throw rtl::Exception(
            u"El archivo %1, fila %2: %3 '%4' no es un número"_s.arg(path).arg(line).arg(column,
                                                                                         text));
    }
    return value;
}

// Fixed texts are stored without their trailing blanks; a key compares the
// same way whatever a file kept.
QString keyText(const QString& text)
{
    // Trailing blanks alone are dropped: "007 " becomes "007", while leading blanks and zeros
    // still count in the comparison.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

// Must normalise as readFileRows() does, or equal keys would not meet in the hash. A null number
// counts as 0 and a null contract as empty text, so a file row reaches such a row by writing 0,
// since keyNumber() refuses an empty cell.
RowKey keyOfRow(const db::DataSet& table, int position)
{
    auto number = [&](const QString& name) {
        const rtl::Variant value = table.fieldByName(name)->valueAt(position);
        return value.isEmptyOrNull() ? 0.0 : value.toDouble();
    };
    const rtl::Variant contract = table.fieldByName(u"NRO_CONT"_s)->valueAt(position);
    return {number(u"COD_EMPL"_s),
            keyText(contract.isEmptyOrNull() ? QString() : contract.toString()),
            number(u"SEC_EMPL"_s), number(u"SEC_APLA"_s)};
}

// Replaces the parser's message with one that names the file and the row, which parseIsoDate()
// does not know.
rtl::DateTime fileDay(const QString& text, const QString& path, int line)
{
    try {
        return parseIsoDate(text.trimmed());
    } catch (const rtl::Exception&) {
        throw rtl::Exception(
            u"El archivo %1, fila %2: FEC_DESD '%3' no es una fecha AAAA-MM-DD"_s.arg(path)
                .arg(line)
                .arg(text));
    }
}

// The whole part of a date value is its day and the fraction its time, so 45000.75 and 45000.0 are
// the same day. A null date matches no day.
bool sameDay(const rtl::Variant& value, rtl::DateTime day)
{
    return !value.isEmptyOrNull() && std::floor(value.toDate()) == std::floor(day);
}

// A contract number of a file on one line of a terminal: control
// characters shown by their code, a long text cut.
QString shown(const QString& text)
{
    // The cut counts characters of the source text, before control characters are spelled out: a
    // tab takes one of the 40 places but prints as \x09. Exactly 40 characters appear without the
    // dots.
    constexpr qsizetype kLongest = 40;
    QString out;
    for (const QChar c : text.left(kLongest)) {
        if (c.category() == QChar::Other_Control)
            out += u"\\x%1"_s.arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return text.size() > kLongest ? out + u"..."_s : out;
}

// The key as the clerk wrote it, so that a contract number that lost its
// leading zeros is plain to see.
QString describe(const FileRow& row)
{
    QString text = u"COD_EMPL %1, NRO_CONT '%2', SEC_EMPL %3, SEC_APLA %4"_s.arg(
        csvNumber(row.key.codEmpl), shown(row.key.nroCont), csvNumber(row.key.secEmpl),
        csvNumber(row.key.secApla));
    if (row.from)
        text += u", FEC_DESD "_s + csvDate(*row.from);
    return text;
}

// Looks the column up by field name, so the grid's column order does not matter. Columns without a
// field are passed over, and a field that is not in the grid raises instead of answering -1.
int columnOf(const db::TableModel& model, const QString& field)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.fieldAt(column) && model.fieldAt(column)->fieldName() == field)
            return column;
    }
    throw rtl::Exception(u"La rejilla no muestra el campo %1"_s.arg(field));
}

}  // namespace

// Mixes the same four members that operator== compares. A member added to RowKey has to be added
// here as well if it is to help spread the keys.
size_t qHash(const RowKey& key, size_t seed)
{
    return qHashMulti(seed, key.codEmpl, key.nroCont, key.secEmpl, key.secApla);
}

// All four key columns are located before any row is read, so a missing column is reported ahead
// of a bad value.
QList<FileRow> readFileRows(const QString& path)
{
    const CsvTable table = readCsv(path);
    const QStringList names{u"COD_EMPL"_s, u"NRO_CONT"_s, u"SEC_EMPL"_s, u"SEC_APLA"_s};
    QList<int> columns;
    for (const QString& name : names) {
        const int column = table.column(name);
        if (column < 0)
            throw rtl::Exception(u"El archivo %1 no tiene la columna %2"_s.arg(path, name));
        columns << column;
    }
    // Stays -1 when the file has no such column; the date is then left unset in every row.
    const int from = table.column(u"FEC_DESD"_s);
    QList<FileRow> rows;
    rows.reserve(table.rows.size());
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        // readCsv() has refused rows that differ in width from the header, so the column indexes
        // found there are valid here.
        const QStringList& cells = table.rows[i];
        FileRow row;
        row.line = table.rowLines[i];
        row.key = {keyNumber(cells[columns[0]], names[0], path, row.line),
                   keyText(csvText(cells[columns[1]])),
                   keyNumber(cells[columns[2]], names[2], path, row.line),
                   keyNumber(cells[columns[3]], names[3], path, row.line)};
        // A blank FEC_DESD cell counts as not given, so one file can mix rows with and without the
        // date.
        if (from >= 0 && !cells[from].trimmed().isEmpty())
            row.from = fileDay(cells[from], path, row.line);
        rows << row;
    }
    return rows;
}

// Indexes the loaded rows by key, then looks up each file row. Two file rows that choose the same
// position leave it in the set once, with no message.
QSet<int> chooseRows(const db::DataSet& table, const QList<FileRow>& rows, const QString& path,
                     QStringList& unchosen)
{
    // A multi-hash, because projected periods of one contract share a key and each of their
    // positions must be kept.
    QMultiHash<RowKey, int> positions;
    const int loaded = table.visibleRowCount();
    for (int position = 0; position < loaded; ++position)
        positions.insert(keyOfRow(table, position), position);
    const db::Field& loadedFrom = *table.fieldByName(u"FEC_DESD"_s);
    QSet<int> chosen;
    for (const FileRow& row : rows) {
        QList<int> matches;
        for (auto it = positions.find(row.key); it != positions.end() && it.key() == row.key;
             ++it) {
            // The date narrows the matches: if positions 4 and 9 share the key, a file row without
            // FEC_DESD gets both and chooses neither, while one with the day of position 9 chooses
            // 9.
            if (!row.from || sameDay(loadedFrom.valueAt(it.value()), *row.from))
                matches << it.value();
        }
        if (matches.size() == 1) {
            chosen.insert(matches.front());
            continue;
        }
        // Three cases are told apart: no match at all, several even with the date, and several
        // that giving the date may separate.
        QString line = u"%1, línea %2: "_s.arg(path).arg(row.line);
        if (matches.isEmpty())
            line += u"ninguna fila cargada tiene "_s + describe(row);
        else if (row.from)
            line += u"%1 está en %2 filas cargadas"_s.arg(describe(row)).arg(matches.size());
        else
            line +=
                u"%1 está en %2 filas cargadas (períodos distintos); indique FEC_DESD "
                u"para elegir una"_s.arg(describe(row))
                    .arg(matches.size());
        unchosen << line;
    }
    return chosen;
}

BatchRun::BatchRun(BatchOptions options, QTextStream& out, QTextStream& err)
    : m_options(std::move(options)),
      m_out(out),
      m_err(err),
      m_dialogs(std::make_unique<PrintingDialogs>(out, err))
{
    // conditions() dereferences the company without a further test.
    Q_ASSERT(m_options.company);
}

// Defined here because the header only declares PrintingDialogs and ProgressBar, and unique_ptr
// needs the complete types to delete them.
BatchRun::~BatchRun() = default;

// Ends the bar's line first, so the message does not land on it. m_progress is null without
// --progress.
void BatchRun::writeError(const QString& message)
{
    if (m_progress)
        m_progress->finish();
    m_err << "morvat-pvaca: " << textLines(message).join(u' ') << '\n';
    m_err.flush();
}

QList<db::QbeCondition> BatchRun::conditions() const
{
    // The contracts' fields as the form's query offers them, from a data
    // module of its own made and dropped before the module loads.
    const TDtmNmPvaca probe(nullptr);
    const QList<db::QbeField> fields = db::qbeFieldsOf(*probe.QryNmPvaca);
    // A copy, because the company clause may be added and m_options has to stay as given.
    QList<WhereClause> clauses = m_options.where;
    bool company = false;
    for (const WhereClause& clause : clauses)
        company = company || clause.field.compare(u"cod_empr"_s, Qt::CaseInsensitive) == 0;
    // Without it the query would list other companies' contracts, which the
    // loading would then read as the selected company's.
    if (!company)
        clauses.prepend(
            {u"cod_empr"_s, db::QbeOperator::Equal, QString::number(*m_options.company), {}});
    return makeConditions(fields, clauses);
}

// The alias is parsed here to learn which local files the database uses, so that the guard can
// compare the output paths with them before a session is opened.
void BatchRun::checkOutputs() const
{
    const direct::ConnectionSpec database =
        direct::ConnectionSpec::parse(m_options.alias, {}, m_options.user);
    report::checkOutputs({{u"--list"_s, m_options.listFile},
                          {u"--report"_s, m_options.reportFile},
                          {u"--calendar"_s, m_options.calendarFile}},
                         database.localFiles());
}

int BatchRun::run()
{
    if (!qobject_cast<QCoreApplication*>(QCoreApplication::instance()))
        throw rtl::Exception(u"morvat-pvaca necesita una aplicación Qt"_s);
    // Must be in place before steps(), since form handlers report through this service and the
    // steps read the outcome from m_dialogs.
    vcl::ScopedDialogs scoped(*m_dialogs);
    if (m_options.progress) {
        // The form is asked for at each call and may be null, because the bar is created before
        // the module loads.
        m_progress = std::make_unique<ProgressBar>(m_err, [] {
            TFrmNmPvaca* form = DIzArudo::VacationForm();
            return form ? form->LblDesProc->caption() : QString();
        });
        m_dialogs->beforePrint = [this] { m_progress->finish(); };
    }
    try {
        // Receives what steps() does not catch itself, such as refused input or a failed login.
        // Such an exception skips the Unload() at the end of steps(), hence the one here.
        return steps();
    } catch (const rtl::Exception& failure) {
        writeError(failure.message());
        DIzArudo::Unload();
        return kFailed;
    }
}

int BatchRun::steps()
{
    // Input first: a refusal leaves no trace anywhere.
    QList<FileRow> rows;
    if (m_options.process == ProcessMode::File)
        rows = readFileRows(m_options.processFile);
    // Reads the --where clauses against the query's fields, so an unknown field or bad value
    // raises before the login.
    m_dialogs->setConditions(conditions());
    checkOutputs();
    session::SessionLogin login = session::openSession(m_options, false);

    remote::SessionValues session = session::moduleSession(m_options, std::move(login));
    session.clientVersion = u"%1;%2"_s.arg(QCoreApplication::applicationVersion(),
                                           QDate::currentDate().toString(u"dd/MM/yyyy"_s));
    DIzArudo::Load(session);
    // Load() needs the password, so this copy is emptied only after it.
    session.password.clear();

    TFrmNmPvaca& form = *DIzArudo::VacationForm();
    form.setStopRequest(stopRequested);
    if (m_progress) {
        // The gauge is repainted only while it is on a shown window.
        form.show();
        m_progress->follow(*form.GgePorProc);
    }

    // The && chain stops at the first step that fails: no marking after a failed load, no
    // processing after failed marking. NoRun ends after the load. An exception is caught here so
    // that the report and calendar below are still attempted.
    bool done = false;
    try {
        done = load(form) &&
               (m_options.process == ProcessMode::NoRun || (mark(form, rows) && process(form)));
    } catch (const rtl::Exception& failure) {
        writeError(failure.message());
    }
    // What was logged before a step failed is what the clerk needs to see.
    if (!m_options.reportFile.isEmpty())
        done = report(form) && done;
    // The call stands to the left of && on purpose: with the operands swapped, an earlier failure
    // would skip the calendar.
    if (!m_options.calendarFile.isEmpty())
        done = calendar(form) && done;
    // Read before Unload(), because the flag lives in the module's library data module.
    const bool logged = DIzArudo::LibraryDataModule()->gBoIndErro;
    if (m_progress)
        m_progress->finish();
    DIzArudo::Unload();
    // A failed step outranks the log: the status is kFailed even if entries were logged or file
    // rows went unmatched.
    if (!done)
        return kFailed;
    return logged || m_unchosenRows ? kLogEntries : kLogEmpty;
}

bool BatchRun::load(TFrmNmPvaca& form)
{
    // Old failures go first, so that the test after the click speaks of this click alone.
    m_dialogs->clearFailures();
    if (!form.MvDBQbe1->isEnabled()) {
        writeError(u"El botón de consulta está deshabilitado."_s);
        return false;
    }
    form.MvDBQbe1->click();
    if (!m_dialogs->failures().isEmpty())
        return false;
    // No failure does not prove that a query ran, so that is asked separately.
    if (!m_dialogs->queried()) {
        writeError(u"La consulta por ejemplo no se hizo."_s);
        return false;
    }
    // Written before mark() touches the table, so the list shows the rows as loaded. commit()
    // comes last: an exception while writing leaves the list uncommitted.
    if (!m_options.listFile.isEmpty()) {
        report::AtomicFileWriter list(m_options.listFile);
        writeDataSetCsv(*DIzArudo::VacationDataModule()->TblVacaEmpl,
                        [&list](const QByteArray& piece) { list.write(piece); });
        list.commit();
    }
    // Every contract is in the work table now and no later step reads them
    // again: at 100,000 contracts they hold some 70 MB.
    DIzArudo::VacationDataModule()->QryNmPvaca->close();
    return true;
}

bool BatchRun::mark(TFrmNmPvaca& form, const QList<FileRow>& rows)
{
    // None marks nothing yet still answers true, so process() presses the accept button all the
    // same; NoRun does not get this far.
    if (m_options.process == ProcessMode::None)
        return true;
    db::TableModel& model = form.DBGTblVacaEmpl->tableModel();
    QSet<int> chosen;
    if (m_options.process == ProcessMode::File) {
        QStringList unchosen;
        chosen = chooseRows(*DIzArudo::VacationDataModule()->TblVacaEmpl, rows,
                            m_options.processFile, unchosen);
        // Unmatched rows are reported but do not stop the run; they raise an otherwise clean exit
        // status from kLogEmpty to kLogEntries.
        for (const QString& line : unchosen)
            writeError(line);
        m_unchosenRows = !unchosen.isEmpty();
        // A file that chooses nothing is another company's, or another
        // day's: running it would report success for nothing done.
        if (!rows.isEmpty() && chosen.isEmpty()) {
            writeError(
                u"Ninguna fila de %1 está en la tabla de trabajo cargada; no se procesa "
                u"nada."_s.arg(m_options.processFile));
            return false;
        }
    }
    // All three columns are found before the first edit, so a missing one raises with no row
    // marked.
    const int marks = columnOf(model, u"PRO_CESA"_s);
    const int start = columnOf(model, u"FEC_INDI"_s);
    const int pay = columnOf(model, u"FEC_PAGO"_s);
    QString refused;
    QObject::connect(&model, &db::TableModel::editRejected, &model,
                     [&refused](const QString& message) { refused = message; });
    const int loaded = model.rowCount();
    // The grid and its count of marked rows learn of the marks once, at the
    // end: a recount of every row after each mark made marking quadratic.
    const db::DisabledControls quiet(*DIzArudo::VacationDataModule()->TblVacaEmpl);
    for (int row = 0; row < loaded; ++row) {
        // chooseRows() answers dataset positions and they are used here as model rows, so the
        // table's order must not change between the two.
        if (m_options.process == ProcessMode::File && !chosen.contains(row))
            continue;
        auto set = [&](int column, const QVariant& value) {
            if (!model.setData(model.index(row, column), value)) {
                throw rtl::Exception(u"La fila %1 no acepta %2: %3"_s.arg(row + 1).arg(
                    model.fieldAt(column)->fieldName(), refused));
            }
        };
        set(marks, u"S - Si"_s);
        // The dates go only into rows being marked, and only when given; otherwise the loaded
        // dates stay.
        if (m_options.start)
            set(start, rtl::toQDate(*m_options.start));
        if (m_options.pay)
            set(pay, rtl::toQDate(*m_options.pay));
    }
    return true;
}

bool BatchRun::process(TFrmNmPvaca& form)
{
    // A stop asked for while the table loaded: the run would clear the
    // session's log before its first row stopped it.
    if (stopRequested()) {
        writeError(u"Proceso interrumpido antes de la primera fila. Registros procesados: 0."_s);
        return false;
    }
    m_dialogs->clearFailures();
    if (!form.BitBtnAcepta->isEnabled()) {
        writeError(u"El botón Aceptar está deshabilitado."_s);
        return false;
    }
    form.BitBtnAcepta->click();
    // The click returns nothing; failures collected since the clear above decide the result.
    return m_dialogs->failures().isEmpty();
}

bool BatchRun::report(TFrmNmPvaca& form)
{
    m_dialogs->clearFailures();
    // The handler does not say whether it prepared a report, so the preview count is compared: 0
    // before and still 0 after means none was made.
    const int before = m_dialogs->previews();
    // The handler itself: the button is disabled when the log is empty, and
    // a report of an empty log (header and footer) is still asked for.
    vcl::runGuarded([&form] { form.BitBtnErroresClick(form.BitBtnErrores); });
    if (!m_dialogs->failures().isEmpty())
        return false;
    if (m_dialogs->previews() == before) {
        writeError(u"El reporte de errores no se preparó."_s);
        return false;
    }
    exportPages(DIzArudo::LibraryDataModule()->PaginasRptErrores(), m_options.reportFile);
    return true;
}

// Catches its own exceptions, so that steps() goes on to its common end and answers kFailed there.
bool BatchRun::calendar(TFrmNmPvaca& form)
{
    try {
        // Testing calendarFrom is enough because the options carry both ends or neither. Without
        // them, the form works out its range from the library module's now().
        const CalendarRange range = m_options.calendarFrom
                                        ? CalendarRange{rtl::toQDate(*m_options.calendarFrom),
                                                        rtl::toQDate(*m_options.calendarTo)}
                                        : form.gridActions()->calendarRange(
                                              rtl::toQDate(DIzArudo::LibraryDataModule()->now()));
        exportPages(form.calendarioVacaciones(range), m_options.calendarFile);
        return true;
    } catch (const rtl::Exception& failure) {
        writeError(failure.message());
        return false;
    }
}

}  // namespace batch
