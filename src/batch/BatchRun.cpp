#include "batch/BatchRun.h"

#include <QCoreApplication>
#include <QDate>
#include <QSet>
#include <QTextStream>

#include <charconv>
#include <utility>

#include "batch/Csv.h"
#include "batch/PrintingDialogs.h"
#include "batch/ProgressBar.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "db/TableModel.h"
#include "direct/ConnectionSpec.h"
#include "host/Company.h"
#include "host/Password.h"
#include "module/DIzArudo/Module.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "report/OutputGuard.h"
#include "report/SafeFile.h"
#include "rtl/Exception.h"
#include "vcl/BitButton.h"
#include "vcl/DBGrid.h"
#include "vcl/Label.h"

using namespace Qt::Literals::StringLiterals;

namespace batch {

namespace {

double keyNumber(const QString& text, const QString& column, const QString& path, int line)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    double value = 0;
    const auto [rest, failure] =
        std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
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
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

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

int columnOf(const db::TableModel& model, const QString& field)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.fieldAt(column) && model.fieldAt(column)->fieldName() == field)
            return column;
    }
    throw rtl::Exception(u"La rejilla no muestra el campo %1"_s.arg(field));
}

}  // namespace

size_t qHash(const RowKey& key, size_t seed)
{
    return qHashMulti(seed, key.codEmpl, key.nroCont, key.secEmpl, key.secApla);
}

QList<RowKey> ReadRowKeys(const QString& path)
{
    const CsvTable table = ReadCsv(path);
    const QStringList names{u"COD_EMPL"_s, u"NRO_CONT"_s, u"SEC_EMPL"_s, u"SEC_APLA"_s};
    QList<int> columns;
    for (const QString& name : names) {
        const int column = table.column(name);
        if (column < 0)
            throw rtl::Exception(u"El archivo %1 no tiene la columna %2"_s.arg(path, name));
        columns << column;
    }
    QList<RowKey> keys;
    int line = 1;
    for (const QStringList& row : table.rows) {
        ++line;
        keys << RowKey{keyNumber(row[columns[0]], names[0], path, line), keyText(row[columns[1]]),
                       keyNumber(row[columns[2]], names[2], path, line),
                       keyNumber(row[columns[3]], names[3], path, line)};
    }
    return keys;
}

BatchRun::BatchRun(BatchOptions options, QTextStream& out, QTextStream& err)
    : m_options(std::move(options)),
      m_out(out),
      m_err(err),
      m_dialogs(std::make_unique<PrintingDialogs>(out, err))
{
}

BatchRun::~BatchRun() = default;

void BatchRun::fail(const QString& message)
{
    if (m_progress)
        m_progress->finish();
    m_err << "morvat-pvaca: " << TextLines(message).join(u' ') << '\n';
    m_err.flush();
}

QList<vcl::QbeCondition> BatchRun::conditions() const
{
    // The contracts' fields as the form's query offers them, from a data
    // module of its own made and dropped before the module loads.
    const TDtmNmPvaca probe(nullptr);
    const QList<vcl::QbeField> fields = vcl::QbeFieldsOf(*probe.QryNmPvaca);
    QList<WhereClause> clauses = m_options.where;
    bool company = false;
    for (const WhereClause& clause : clauses)
        company = company || clause.field.compare(u"cod_empr"_s, Qt::CaseInsensitive) == 0;
    // Without it the query would list other companies' contracts, which the
    // loading would then read as the selected company's.
    if (!company)
        clauses.prepend(
            {u"cod_empr"_s, vcl::QbeOperator::Equal, QString::number(m_options.company), {}});
    return MakeConditions(fields, clauses);
}

void BatchRun::checkOutputs() const
{
    const direct::ConnectionSpec database =
        direct::ConnectionSpec::parse(m_options.alias, m_options.server, m_options.user);
    report::checkOutputs({{u"--list"_s, m_options.listFile}, {u"--report"_s, m_options.reportFile}},
                         database.localFiles());
}

int BatchRun::run()
{
    if (!qobject_cast<QCoreApplication*>(QCoreApplication::instance()))
        throw rtl::Exception(u"morvat-pvaca necesita una aplicación Qt"_s);
    vcl::ScopedDialogs scoped(*m_dialogs);
    if (m_options.progress) {
        m_progress = std::make_unique<ProgressBar>(m_err, [] {
            TFrmNmPvaca* form = DIzArudo::VacationForm();
            return form ? form->LblDesProc->caption() : QString();
        });
        m_dialogs->beforePrint = [this] { m_progress->finish(); };
    }
    try {
        return steps();
    } catch (const rtl::Exception& failure) {
        fail(failure.message());
        DIzArudo::Unload();
        return kFailed;
    }
}

int BatchRun::steps()
{
    // Input first: a refusal leaves no trace anywhere.
    QList<RowKey> keys;
    if (m_options.process == ProcessMode::File)
        keys = ReadRowKeys(m_options.processFile);
    m_dialogs->setConditions(conditions());
    checkOutputs();
    host::ExistingDatabase(m_options.alias, m_options.server, m_options.user);
    host::SessionLogin login =
        host::LogIn(m_options.alias, m_options.server, m_options.user, false);
    host::RequireCompany(
        direct::ConnectionSpec::parse(m_options.alias, m_options.server, login.user, login.password),
        m_options.company);

    remote::SessionValues session;
    session.protocol = u"local"_s;
    session.alias = m_options.alias;
    session.server = m_options.server;
    session.user = login.user;
    session.company = QString::number(m_options.company);
    session.clientVersion = u"%1;%2"_s.arg(QCoreApplication::applicationVersion(),
                                           QDate::currentDate().toString(u"dd/MM/yyyy"_s));
    session.password = std::exchange(login.password, {});
    DIzArudo::Load(session);
    session.password.clear();

    TFrmNmPvaca& form = *DIzArudo::VacationForm();
    if (m_progress) {
        // The gauge is repainted only while it is on a shown window.
        form.show();
        m_progress->follow(*form.GgePorProc);
    }

    const bool done =
        load(form) &&
        (m_options.process == ProcessMode::NoRun || (mark(form, keys) && process(form))) &&
        (m_options.reportFile.isEmpty() || report(form));
    const bool logged = DIzArudo::LibraryDataModule()->gBoIndErro;
    if (m_progress)
        m_progress->finish();
    DIzArudo::Unload();
    if (!done)
        return kFailed;
    return logged ? kLogEntries : kLogEmpty;
}

bool BatchRun::load(TFrmNmPvaca& form)
{
    m_dialogs->clearFailures();
    if (!form.MvDBQbe1->isEnabled()) {
        fail(u"El botón de consulta está deshabilitado."_s);
        return false;
    }
    form.MvDBQbe1->click();
    if (!m_dialogs->failures().isEmpty())
        return false;
    if (!m_dialogs->queried()) {
        fail(u"La consulta por ejemplo no se hizo."_s);
        return false;
    }
    if (!m_options.listFile.isEmpty())
        report::writeFileAtomically(m_options.listFile,
                                    DataSetCsv(*DIzArudo::VacationDataModule()->TblVacaEmpl));
    return true;
}

bool BatchRun::mark(TFrmNmPvaca& form, const QList<RowKey>& keys)
{
    if (m_options.process == ProcessMode::None)
        return true;
    db::TableModel& model = form.DBGTblVacaEmpl->tableModel();
    const db::DataSet& table = *DIzArudo::VacationDataModule()->TblVacaEmpl;
    const int marks = columnOf(model, u"PRO_CESA"_s);
    const int start = columnOf(model, u"FEC_INDI"_s);
    const int pay = columnOf(model, u"FEC_PAGO"_s);
    QString refused;
    QObject::connect(&model, &db::TableModel::editRejected, &model,
                     [&refused](const QString& message) { refused = message; });
    const QSet<RowKey> wanted(keys.begin(), keys.end());
    const int rows = model.rowCount();
    for (int row = 0; row < rows; ++row) {
        if (m_options.process == ProcessMode::File && !wanted.contains(keyOfRow(table, row)))
            continue;
        auto set = [&](int column, const QVariant& value) {
            if (!model.setData(model.index(row, column), value)) {
                throw rtl::Exception(u"La fila %1 no acepta %2: %3"_s.arg(row + 1).arg(
                    model.fieldAt(column)->fieldName(), refused));
            }
        };
        set(marks, u"S - Si"_s);
        if (m_options.start)
            set(start, rtl::ToQDate(*m_options.start));
        if (m_options.pay)
            set(pay, rtl::ToQDate(*m_options.pay));
    }
    return true;
}

bool BatchRun::process(TFrmNmPvaca& form)
{
    m_dialogs->clearFailures();
    if (!form.BitBtnAcepta->isEnabled()) {
        fail(u"El botón Aceptar está deshabilitado."_s);
        return false;
    }
    form.BitBtnAcepta->click();
    return m_dialogs->failures().isEmpty();
}

bool BatchRun::report(TFrmNmPvaca& form)
{
    m_dialogs->clearFailures();
    const int before = m_dialogs->previews();
    // The handler itself: the button is disabled when the log is empty, and
    // a report of an empty log (header and footer) is still asked for.
    vcl::RunGuarded([&form] { form.BitBtnErroresClick(form.BitBtnErrores); });
    if (!m_dialogs->failures().isEmpty())
        return false;
    if (m_dialogs->previews() == before) {
        fail(u"El reporte de errores no se preparó."_s);
        return false;
    }
    const report::Document& pages = DIzArudo::LibraryDataModule()->PaginasRptErrores();
    TDtmNmPvaca& vacation = *DIzArudo::VacationDataModule();
    if (m_options.reportFile.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        vacation.frxPDFExport1->exportDocument(pages, m_options.reportFile);
    else
        vacation.frxSimpleTextExport1->exportDocument(pages, m_options.reportFile);
    return true;
}

}  // namespace batch
