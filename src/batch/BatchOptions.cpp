/*
 * Turns the command line of the batch program into one BatchOptions, and the texts of --where into
 * query conditions. parseBatchOptions builds a table of options whose handlers write straight into
 * that object, has the session parser run them, and then checks the rules that tie two options
 * together. Conditions are made in two stages: parseWhere splits a text into field, operator and
 * raw values without knowing which fields exist, and makeConditions matches the result to a field
 * list and converts the values by field type. Bad input is thrown with a Spanish message;
 * parseBatchOptions turns what it catches into its error text, while parseWhere, parseIsoDate and
 * makeConditions leave it to their caller.
 */
#include "batch/BatchOptions.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <functional>

#include "rtl/Exception.h"

using namespace Qt::Literals::StringLiterals;

namespace batch {

namespace {

// A value without the quotes around it; a value that opens a quote must
// close it.
QString unquoted(const QString& text, const QString& clause)
{
    // Only blanks outside the quotes go: "  ' ab ' " gives " ab " with its inner blanks kept.
    const QString value = text.trimmed();
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    // A value that does not open with a quote is taken as it stands, so a quote further on belongs
    // to the value.
    if (first != u'\'' && first != u'"')
        return value;
    // The length test is for a lone quote, which is both first and last character and would
    // otherwise pass as closed.
    if (value.size() < 2 || value.back() != first)
        throw rtl::Exception(u"--where \"%1\": falta la comilla de cierre"_s.arg(clause));
    return value.mid(1, value.size() - 2);
}

// Where " and " separates the two values of a between, outside quotes.
qsizetype betweenSeparator(const QString& text)
{
    // A null character means the scan is outside quotes; otherwise it holds the quote that must
    // close.
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            // Only the same kind of quote closes, so "it's" in double quotes is passed over whole.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        // The answer is the index of the blank before "and", and the first match wins: in "1 and
        // 5" it is 1, in "a and b and c" the second value becomes "b and c". The character after
        // "and" must be a plain space, which the caller's fixed skip relies on.
        if (c.isSpace() && text.mid(i + 1, 4).compare(u"and "_s, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Pairs a spelled operator with its meaning; the symbols such as <= are read by db::comparisonAt
// instead.
struct OperatorWord {
    const char16_t* text;
    db::QbeOperator op;
};

// No entry is the beginning of another, so their order does not matter; a new one that breaks this
// must put the longer word first.
constexpr OperatorWord kWords[] = {
    {u"between", db::QbeOperator::Between},        {u"entre", db::QbeOperator::Between},
    {u"begins with", db::QbeOperator::BeginsWith}, {u"comienza con", db::QbeOperator::BeginsWith},
    {u"contains", db::QbeOperator::Contains},      {u"contiene", db::QbeOperator::Contains},
};

// Reads a date with an optional time of day. The pattern checks only the shape; a day that does
// not exist, such as 2026-02-30, is left for EncodeDate to refuse.
rtl::DateTime parseIsoDateTime(const QString& text)
{
    static const QRegularExpression form(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?: (\\d{2}):(\\d{2}):(\\d{2}))?$"_s);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        throw rtl::EConvertError(u"'%1' no es una fecha AAAA-MM-DD válida"_s.arg(text));
    try {
        rtl::DateTime day = rtl::EncodeDate(match.captured(1).toInt(), match.captured(2).toInt(),
                                            match.captured(3).toInt());
        // The time group is all or nothing, seconds included; without it the value stays the bare
        // day.
        if (match.hasCaptured(4)) {
            day = rtl::ComposeDateTime(
                day, rtl::EncodeTime(match.captured(4).toInt(), match.captured(5).toInt(),
                                     match.captured(6).toInt(), 0));
        }
        return day;
    } catch (const rtl::Exception&) {
        // Replaces the inner failure so that the message quotes what the user typed and the
        // expected form.
        throw rtl::EConvertError(u"'%1' no es una fecha AAAA-MM-DD válida"_s.arg(text));
    }
}

// A value of a number or date field as C notation reads it.
rtl::Variant typedValue(const db::QbeField& field, const QString& text)
{
    const QString value = text.trimmed();
    // std::from_chars works on bytes and ignores the locale, so the decimal sign is "." on every
    // machine.
    const QByteArray bytes = value.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (db::isIntegerType(field.type)) {
        long long number = 0;
        const auto [rest, failure] = std::from_chars(begin, end, number);
        // Stopping before the end is a refusal: "12abc" and "1.5" both parse as far as a digit run
        // and leave a rest. A number beyond long long comes back as a failure too.
        if (failure != std::errc() || rest != end || value.isEmpty())
            throw rtl::EConvertError(
                u"'%1' no es un número entero válido para %2"_s.arg(text, field.name));
        return rtl::Variant(number);
    }
    if (db::isFloatType(field.type)) {
        double number = 0;
        const auto [rest, failure] = std::from_chars(begin, end, number);
        // The finiteness test is needed because from_chars accepts "inf" and "nan" as numbers.
        if (failure != std::errc() || rest != end || value.isEmpty() || !std::isfinite(number))
            throw rtl::EConvertError(
                u"'%1' no es un número válido para %2"_s.arg(text, field.name));
        return rtl::Variant(number);
    }
    if (db::isDateType(field.type))
        return rtl::Variant::FromDate(parseIsoDateTime(value));
    // Other types get the untrimmed text, so blanks the user protected with quotes reach the
    // query.
    return rtl::Variant(text);
}

// A day of --start or --pay. A year far from any payroll's is a typo (0207
// for 2027) that the server would store as a vacation thousands of years
// long, so it is refused before anything loads.
rtl::DateTime plausibleDay(const QString& option, const QString& text)
{
    constexpr int kFirstYear = 1900;
    constexpr int kLastYear = 2200;
    // parseIsoDate admits no time of day, so these options hold whole days.
    const rtl::DateTime day = parseIsoDate(text);
    const int year = rtl::DecodeDate(day).year;
    // Both limits are accepted themselves: 1900 and 2200 pass, 1899 and 2201 do not.
    if (year < kFirstYear || year > kLastYear) {
        throw rtl::Exception(
            u"--%1 '%2': el año %3 no es válido (debe estar entre %4 y %5)"_s.arg(option, text)
                .arg(year)
                .arg(kFirstYear)
                .arg(kLastYear));
    }
    return day;
}

void takeList(BatchOptions& options, const QString& file)
{
    // A blank name is refused here, during parsing, before any work is done for it.
    if (file.trimmed().isEmpty())
        throw rtl::Exception(u"--list necesita un archivo"_s);
    options.listFile = file;
}

// The two words are matched exactly, case included, so "ALL" is taken as a file name. The file is
// not opened here.
void takeProcess(BatchOptions& options, const QString& rows)
{
    if (rows == u"all") {
        options.process = ProcessMode::All;
    } else if (rows == u"none") {
        options.process = ProcessMode::None;
    } else if (rows.trimmed().isEmpty()) {
        throw rtl::Exception(u"--process necesita all, none o un archivo .csv"_s);
    } else {
        options.process = ProcessMode::File;
        options.processFile = rows;
    }
}

// A file of --report or --calendar: a PDF or a text export.
QString exportFile(const QString& option, const QString& file)
{
    // The case of the ending is ignored, so "REPORTE.PDF" passes.
    if (!file.endsWith(u".pdf"_s, Qt::CaseInsensitive) &&
        !file.endsWith(u".txt"_s, Qt::CaseInsensitive)) {
        throw rtl::Exception(
            u"--%1 '%2': el archivo debe terminar en .pdf o .txt"_s.arg(option, file));
    }
    return file;
}

// Must run after every option has been taken, since they may come in any order. The order of the
// checks matters as well: the second proves that both ends are present or both absent, which lets
// the third read calendarTo after testing only calendarFrom.
void checkCalendarRange(const BatchOptions& options)
{
    if ((options.calendarFrom || options.calendarTo) && options.calendarFile.isEmpty())
        throw rtl::Exception(u"--from y --to se aplican al calendario de --calendar"_s);
    if (options.calendarFrom.has_value() != options.calendarTo.has_value())
        throw rtl::Exception(u"--from y --to van juntos"_s);
    // Equal dates pass and give a calendar of one day.
    if (options.calendarFrom && *options.calendarTo < *options.calendarFrom)
        throw rtl::Exception(u"--to es anterior a --from"_s);
}

// The handler copies the name but keeps a reference to the target, so the object holding that day
// must outlive the option and stay in place.
session::Option dayOption(const QString& name, std::optional<rtl::DateTime>& into)
{
    return {.name = name,
            .take = [name, &into](const QString& value) { into = plausibleDay(name, value); }};
}

// The session's options, then the job's, writing into `options`.
session::OptionTable optionTable(BatchOptions& options)
{
    // The handlers refer to the caller's options, which must outlive the table. std::ref is needed
    // for the bound functions: std::bind_front would otherwise store a copy and they would fill
    // that one.
    return session::sessionOptions(options, session::CompanyRule::Required) +
           session::OptionTable{
               {.name = u"where"_s,
                .take = [&options](const QString& value) { options.where << parseWhere(value); },
                .repeatable = true},
               {.name = u"list"_s, .take = std::bind_front(takeList, std::ref(options))},
               {.name = u"process"_s, .take = std::bind_front(takeProcess, std::ref(options))},
               dayOption(u"start"_s, options.start),
               dayOption(u"pay"_s, options.pay),
               {.name = u"report"_s,
                .take =
                    [&options](const QString& file) {
                        options.reportFile = exportFile(u"report"_s, file);
                    }},
               {.name = u"calendar"_s,
                .take =
                    [&options](const QString& file) {
                        options.calendarFile = exportFile(u"calendar"_s, file);
                    }},
               dayOption(u"from"_s, options.calendarFrom),
               dayOption(u"to"_s, options.calendarTo),
               {.name = u"progress"_s,
                .takesValue = false,
                .take = [&options](const QString&) { options.progress = true; }},
           };
}

}  // namespace

// A raw string, printed with its line breaks and columns as typed. The year limits and operators
// in it are written by hand, so a change in plausibleDay or kWords has to be repeated here.
QString helpText()
{
    return uR"(Uso: morvat-pvaca --db ALIAS [--server HOST:PUERTO,...] [--user USER] --company N
                    [--where "CAMPO OP VALOR"]... [--list ARCHIVO.csv]
                    [--process all|none|ARCHIVO.csv]
                    [--start AAAA-MM-DD] [--pay AAAA-MM-DD]
                    [--report ARCHIVO.pdf|ARCHIVO.txt]
                    [--calendar ARCHIVO.pdf|ARCHIVO.txt
                     [--from AAAA-MM-DD --to AAAA-MM-DD]] [--progress]

Programación de Vacaciones Aplazadas/Causadas sin pantalla: carga el módulo
como el programa anfitrión y recorre los pasos del formulario.

  --db ALIAS        Base de datos: archivo SQLite, URI postgresql:// (sin
                    contraseña) o nombre de base PostgreSQL.
  --server HOST:PUERTO,...
                    Servidor de aplicaciones en la red (varios separados por
                    comas; si no MORVAT_SERVER); sin él, el servidor corre en
                    este proceso.
  --user USER       Usuario de la sesión y de la base de datos (por omisión
                    el del URI de --db, si no MORVAT_USER, USER, LOGNAME o
                    el de la cuenta).
  --company N       Código de la empresa (debe existir).
  --where "CAMPO OP VALOR"
                    Condición de la consulta por ejemplo sobre los campos de
                    QryNmPvaca (cod_empl, nro_cont, fec_ingr, ...). OP es
                    =, <>, <, <=, >, >=, between A and B, begins with o
                    contains. Números con ".", fechas AAAA-MM-DD; un valor
                    entre comillas se toma sin ellas. Se repite; las
                    condiciones se unen con AND. Sin una condición sobre
                    cod_empr se añade cod_empr = N: se cargan los contratos
                    activos de la empresa.
  --list ARCHIVO.csv
                    Escribe la tabla de trabajo cargada (UTF-8, encabezado
                    con los 15 campos, en el orden de la tabla; fechas
                    AAAA-MM-DD, números con ".", nulo vacío).
  --process all|none|ARCHIVO.csv
                    Ejecuta el proceso marcando "S" todas las filas, ninguna
                    o las de ARCHIVO.csv (por COD_EMPL, NRO_CONT, SEC_EMPL y
                    SEC_APLA, y FEC_DESD si el archivo la tiene, que
                    distingue los períodos proyectados; las demás columnas
                    se ignoran). Cada fila del archivo que no elige una
                    sola fila cargada se informa con su línea.
  --start AAAA-MM-DD  FEC_INDI de las filas marcadas (año entre 1900 y 2200).
  --pay AAAA-MM-DD    FEC_PAGO de las filas marcadas (año entre 1900 y 2200).
  --report ARCHIVO.pdf|ARCHIVO.txt
                    Exporta el reporte de errores tras el último paso.
  --calendar ARCHIVO.pdf|ARCHIVO.txt
                    Exporta el calendario de vacaciones de la empresa tras
                    el último paso (y tras --report), con lo que el proceso
                    guardó: una fila por empleado, por grupo de prototipos y
                    centro de costo, y los ausentes de cada grupo por día.
  --from AAAA-MM-DD --to AAAA-MM-DD
                    Días del calendario (ambos, de --from a --to inclusive).
                    Por omisión, del primer FEC_INDI de la tabla de trabajo
                    al fin del mes del último; sin ninguno, los tres meses
                    desde hoy.
  --progress        Barra de avance en la salida de errores (cantidad,
                    ritmo y tiempo restante).
  -h, --help        Muestra esta ayuda.
  --version         Muestra la versión.

Los mensajes finales de la carga y del proceso se escriben en la salida
estándar (título y texto). La contraseña se toma de MORVAT_PASSWORD_FILE
(un archivo que solo su dueño puede leer) o de MORVAT_PASSWORD, o se
pregunta; nunca de la línea de órdenes.

Estado de salida: 0 el registro de errores quedó vacío, 1 tiene entradas
o una fila de --process no eligió ninguna fila cargada, 2 un paso falló,
ninguna fila de --process está en la tabla cargada o una opción no es
válida (el motivo en la salida de errores). El reporte de --report y el
calendario de --calendar se escriben también cuando un paso falla.

SIGTERM o SIGINT (Ctrl-C) detienen el proceso entre dos filas: la fila en
curso termina, el registro se cierra, se dice cuántas filas se recorrieron,
se escribe --report y el estado es 2; una segunda señal termina en el acto.
Si quien lee la salida se va (una tubería cerrada), el proceso sigue sin esa
salida.
)"_s;
}

// Splits one condition: "cod_empl between 10 and 20" gives the field cod_empl, the operator
// Between and the texts "10" and "20". Whether the field exists and the values suit its type is
// checked later by makeConditions.
WhereClause parseWhere(const QString& text)
{
    // The pattern also takes the blanks around the name, so the rest begins at the operator;
    // "cod_empl>=5" works without any.
    static const QRegularExpression name(u"^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*"_s);
    const QRegularExpressionMatch match = name.match(text);
    if (!match.hasMatch())
        throw rtl::Exception(u"--where \"%1\": falta el nombre del campo"_s.arg(text));
    WhereClause clause;
    clause.field = match.captured(1);
    QString rest = text.mid(match.capturedEnd());

    bool found = false;
    if (const std::optional<db::QbeOperator> comparison = db::comparisonAt(rest)) {
        clause.op = *comparison;
        // Skips as many characters as the operator's own text has, so that text must be as long as
        // the spelling comparisonAt recognised.
        rest = rest.mid(db::qbeOperatorText(*comparison).size());
        found = true;
    } else {
        for (const OperatorWord& word : kWords) {
            const QString token = QString::fromUtf16(word.text);
            // The word must end at a blank or at the end of the text, so "containsx" is not taken
            // for "contains". A word with nothing after it still counts as found, and the missing
            // value is reported further down.
            if (rest.startsWith(token, Qt::CaseInsensitive) &&
                (rest.size() == token.size() || rest[token.size()].isSpace())) {
                clause.op = word.op;
                rest = rest.mid(token.size());
                found = true;
                break;
            }
        }
    }
    if (!found) {
        // Only the first word goes into the message, not the value behind it.
        const QString word = rest.trimmed().section(u' ', 0, 0);
        throw rtl::Exception(
            u"--where \"%1\": operador desconocido '%2' (use =, <>, <, <=, >, >=, between, "
            u"begins with o contains)"_s.arg(text, word));
    }
    if (clause.op == db::QbeOperator::Between) {
        const qsizetype separator = betweenSeparator(rest);
        if (separator < 0)
            throw rtl::Exception(u"--where \"%1\": between necesita \"A and B\""_s.arg(text));
        clause.value = unquoted(rest.left(separator), text);
        // Five characters are skipped: the blank at the separator and the four of "and ".
        clause.value2 = unquoted(rest.mid(separator + 5), text);
        if (clause.value2.isEmpty())
            throw rtl::Exception(u"--where \"%1\": falta el segundo valor"_s.arg(text));
    } else {
        clause.value = unquoted(rest, text);
    }
    // Also catches a between with no first value, and a quoted empty value, since the quotes are
    // already gone. A quoted blank passes.
    if (clause.value.isEmpty())
        throw rtl::Exception(u"--where \"%1\": falta el valor"_s.arg(text));
    return clause;
}

// Stricter than parseIsoDateTime, which it then calls to check the calendar: a time of day or
// blanks around the date are refused here.
rtl::DateTime parseIsoDate(const QString& text)
{
    static const QRegularExpression form(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    if (!form.match(text).hasMatch())
        throw rtl::EConvertError(u"'%1' no es una fecha AAAA-MM-DD válida"_s.arg(text));
    return parseIsoDateTime(text);
}

// Gives one condition per clause, in the same order. The first clause that does not fit throws, so
// a partial list is never returned.
QList<db::QbeCondition> makeConditions(const QList<db::QbeField>& fields,
                                       const QList<WhereClause>& clauses)
{
    QList<db::QbeCondition> conditions;
    for (const WhereClause& clause : clauses) {
        const db::QbeField* field = nullptr;
        for (const db::QbeField& candidate : fields) {
            // Case is ignored, so COD_EMPL and cod_empl name the same field. The pointer refers
            // into the caller's list and is used only within this pass.
            if (candidate.name.compare(clause.field, Qt::CaseInsensitive) == 0)
                field = &candidate;
        }
        if (!field) {
            QStringList names;
            for (const db::QbeField& candidate : fields)
                names << candidate.name;
            throw rtl::Exception(u"--where: campo desconocido '%1' (campos: %2)"_s.arg(
                clause.field, names.join(u", "_s)));
        }
        // Checked before the value is converted, so an operator that does not suit the field is
        // reported as such and not as a bad value.
        if (!db::qbeOperatorsFor(field->type).contains(clause.op)) {
            throw rtl::Exception(u"--where: el operador '%1' no se aplica al campo %2"_s.arg(
                db::qbeOperatorText(clause.op), field->name));
        }
        db::QbeCondition condition;
        // Takes the spelling of the field list, not the one the user typed.
        condition.field = field->name;
        condition.op = clause.op;
        // A pattern is a piece of text and is kept unconverted: "20" could begin a date but would
        // fail as a whole one in typedValue.
        const bool pattern =
            clause.op == db::QbeOperator::BeginsWith || clause.op == db::QbeOperator::Contains;
        condition.value = pattern ? rtl::Variant(clause.value) : typedValue(*field, clause.value);
        if (clause.op == db::QbeOperator::Between)
            condition.value2 = typedValue(*field, clause.value2);
        conditions << condition;
    }
    return conditions;
}

// Answers the options, or nothing with the reason in error; error is left untouched on success. A
// request for help or the version also answers options, with the matching flag set, so the caller
// must look at those flags before running.
std::optional<BatchOptions> parseBatchOptions(const QStringList& arguments, QString& error)
{
    BatchOptions options;
    // The table writes into options, so options has to be declared first and stay in place until
    // parsing ends.
    const session::OptionTable table = optionTable(options);
    try {
        const session::Request request = session::parseOptions(table, arguments);
        // Leaves before the checks below, so asking for help is not refused over a lone --start.
        if (request != session::Request::Run) {
            options.help = request == session::Request::Help;
            options.version = request == session::Request::Version;
            return options;
        }
        // NoRun means that --process was not given; "--process none" is a different mode and
        // passes this check.
        if ((options.start || options.pay) && options.process == ProcessMode::NoRun)
            throw rtl::Exception(u"--start y --pay se aplican a las filas de --process"_s);
        checkCalendarRange(options);
    } catch (const rtl::Exception& failure) {
        error = failure.message();
        return std::nullopt;
    }
    return options;
}

}  // namespace batch
