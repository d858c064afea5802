/*
 * Pins down the dialog service that answers from a script instead of a user. Answers are queued
 * ahead, each dialog call takes the next one of its kind or falls back to a default, and the call
 * is recorded with its kind, caption, text, icon and buttons for the test to read back. The last
 * tests cover the layer around it: which service is current, how scopes replace and restore it,
 * and how guarded handlers report exceptions through it.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextStream>

#include <functional>
#include <stdexcept>

#include "rtl/DateFormat.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"
#include "vcl/ScriptedDialogs.h"

using namespace Qt::StringLiterals;
using vcl::DialogButton;
using vcl::DialogButtons;
using vcl::DialogIcon;
using vcl::DialogKind;

namespace {

// The pages are left empty because the recorder notes just the title and the page count.
report::Document twoPages()
{
    return report::Document(u"Reporte de Errores de MNmPvaca"_s, QSizeF(215.9, 279.4), QMarginsF(),
                            std::vector<report::DocumentPage>(2));
}

// The types matter: BeginsWith is accepted on the character field, while Contains on the Float
// field is refused. The script-error test also relies on fec_ingr not being listed here.
const QList<db::QbeField> kContractFields = {
    {u"cod_empl"_s, u"Identificación"_s, db::FieldType::Float},
    {u"nro_cont"_s, u"Nro. Contrato"_s, db::FieldType::FixedChar},
};

}  // namespace

TEST(ScriptedDialogs, ConveniencesRecordKindCaptionIconAndButtons)
{
    // The caption expected where the caller names none: plain messages and exceptions carry the
    // application's display name.
    const QString title = QGuiApplication::applicationDisplayName();
    struct Case {
        const char* what;
        // Takes the base interface, so the convenience methods are exercised as program code would
        // call them.
        std::function<void(vcl::Dialogs&)> call;
        vcl::DialogCall expected;
    };
    // The record keeps the text as it was passed: the carriage returns in the captioned error are
    // still there, unlike in the echoed log.
    const Case cases[] = {
        {"plain",
         [](vcl::Dialogs& d) { d.showMessage(u"Proceso de Cargue Terminado con Errores"_s); },
         {DialogKind::Message, title, u"Proceso de Cargue Terminado con Errores"_s,
          DialogIcon::None, DialogButton::Ok}},
        {"information",
         [](vcl::Dialogs& d) { d.information(u"Proceso de Cargue Terminado Exitosamente"_s); },
         {DialogKind::Information, u"Información"_s, u"Proceso de Cargue Terminado Exitosamente"_s,
          DialogIcon::Information, DialogButton::Ok}},
        {"captioned error",
         [](vcl::Dialogs& d) { d.error(u"a\rb\rc"_s, u"Programación"_s); },
         {DialogKind::Error, u"Programación"_s, u"a\rb\rc"_s, DialogIcon::Error, DialogButton::Ok}},
        {"warning",
         [](vcl::Dialogs& d) { d.warning(u"Cuidado"_s); },
         {DialogKind::Warning, u"Advertencia"_s, u"Cuidado"_s, DialogIcon::Warning,
          DialogButton::Ok}},
        {"confirm",
         [](vcl::Dialogs& d) { d.confirm(u"¿Seguro?"_s); },
         {DialogKind::Confirmation, u"Confirmación"_s, u"¿Seguro?"_s, DialogIcon::Question,
          DialogButton::Yes | DialogButton::No}},
        {"family failure",
         [](vcl::Dialogs& d) {
             // showException takes the program's own exceptions and standard ones alike. The ñ in
             // the next row checks that the bytes of what() become proper text.
             d.showException(rtl::EConvertError(u"'x' no es una fecha válida"_s));
         },
         {DialogKind::Exception, title, u"'x' no es una fecha válida"_s, DialogIcon::Error,
          DialogButton::Ok}},
        {"other failure",
         [](vcl::Dialogs& d) { d.showException(std::runtime_error("sin memoria ñ")); },
         {DialogKind::Exception, title, u"sin memoria ñ"_s, DialogIcon::Error, DialogButton::Ok}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh recorder for each case, so its list holds this call alone.
        vcl::ScriptedDialogs dialogs;
        c.call(dialogs);
        // An assertion, not an expectation, because front() below needs a non-empty list.
        ASSERT_EQ(dialogs.calls().size(), 1);
        const vcl::DialogCall& call = dialogs.calls().front();
        EXPECT_EQ(call.kind, c.expected.kind);
        EXPECT_EQ(call.caption, c.expected.caption);
        EXPECT_EQ(call.text, c.expected.text);
        EXPECT_EQ(call.icon, c.expected.icon);
        EXPECT_EQ(call.buttons, c.expected.buttons);
    }
}

TEST(ScriptedDialogs, UnansweredBoxesTakeTheirDefault)
{
    struct Case {
        DialogButtons buttons;
        DialogButton answer;
    };
    // The default is the least committing button on offer: Cancel if present, otherwise No,
    // otherwise Ok. Yes, No and Cancel together therefore give Cancel, not No.
    const Case cases[] = {
        {DialogButton::Ok, DialogButton::Ok},
        {DialogButton::Ok | DialogButton::Cancel, DialogButton::Cancel},
        {DialogButton::Yes | DialogButton::No, DialogButton::No},
        {DialogButton::Yes | DialogButton::No | DialogButton::Cancel, DialogButton::Cancel},
    };
    vcl::ScriptedDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons.toInt());
        EXPECT_EQ(dialogs.confirm(u"?"_s, {}, c.buttons), c.answer);
    }
    // With nothing queued, date pickers and queries count as cancelled.
    EXPECT_EQ(dialogs.pickDate(rtl::EncodeDate(2024, 3, 15), {}), std::nullopt);
    EXPECT_EQ(dialogs.queryByExample(kContractFields, {}), std::nullopt);
}

TEST(ScriptedDialogs, QueuedAnswersAreTakenInOrderByChoicesOnly)
{
    vcl::ScriptedDialogs dialogs;
    dialogs.queueButton(DialogButton::Yes);
    dialogs.queueButton(DialogButton::Cancel);
    dialogs.queueDate(rtl::EncodeDate(2024, 4, 2));
    dialogs.queueDateCancel();
    // Buttons and dates are counted together, and a queued cancel is an answer like the others.
    EXPECT_EQ(dialogs.pendingAnswers(), 4);

    dialogs.information(u"sin elección"_s);  // a single OK takes nothing
    EXPECT_EQ(dialogs.confirm(u"1"_s), DialogButton::Yes);
    // The button Cancel was queued before this date and is still waiting: order holds within a
    // kind of answer, not across kinds.
    EXPECT_EQ(dialogs.pickDate(0, {}), rtl::EncodeDate(2024, 4, 2));
    EXPECT_EQ(dialogs.confirm(u"2"_s, {}, DialogButton::Ok | DialogButton::Cancel),
              DialogButton::Cancel);
    EXPECT_EQ(dialogs.pickDate(0, {}), std::nullopt);
    EXPECT_EQ(dialogs.pendingAnswers(), 0);
    // The queue is used up, so the Yes/No default applies again.
    EXPECT_EQ(dialogs.confirm(u"3"_s), DialogButton::No);
    // One information box, three confirmations and two date pickers; the box that took no answer
    // is recorded as well.
    EXPECT_EQ(dialogs.calls().size(), 6);
}

TEST(ScriptedDialogs, AnswerTheProgramCannotGiveIsAScriptError)
{
    vcl::ScriptedDialogs dialogs;
    dialogs.queueButton(DialogButton::Cancel);
    EXPECT_THROW(dialogs.confirm(u"¿Seguro?"_s), rtl::Exception);  // Yes/No has no Cancel

    // The condition names fec_ingr, which is not among the fields offered, so no user could have
    // entered it.
    dialogs.queueConditions({{u"fec_ingr"_s, db::QbeOperator::Equal, rtl::Variant(1.0), {}}});
    EXPECT_THROW(dialogs.queryByExample(kContractFields, {}), rtl::Exception);
    // This field is offered, but it is a Float and Contains does not apply to it.
    dialogs.queueConditions({{u"cod_empl"_s, db::QbeOperator::Contains, rtl::Variant(1.0), {}}});
    EXPECT_THROW(dialogs.queryByExample(kContractFields, {}), rtl::Exception);
}

TEST(ScriptedDialogs, QueriesAnswerQueuedConditionsAndRecordTheFields)
{
    vcl::ScriptedDialogs dialogs;
    // Both conditions fit their fields: Between carries its two bounds, 100 and 200, and
    // BeginsWith leaves the second value empty.
    const QList<db::QbeCondition> answer = {
        {u"cod_empl"_s, db::QbeOperator::Between, rtl::Variant(100.0), rtl::Variant(200.0)},
        {u"nro_cont"_s, db::QbeOperator::BeginsWith, rtl::Variant(u"A"_s), {}}};
    dialogs.queueConditions(answer);
    dialogs.queueQueryCancel();
    EXPECT_EQ(dialogs.queryByExample(kContractFields, u"Contratos"_s), answer);
    EXPECT_EQ(dialogs.queryByExample(kContractFields, u"Contratos"_s), std::nullopt);
    ASSERT_EQ(dialogs.calls().size(), 2);
    EXPECT_EQ(dialogs.calls()[0].kind, DialogKind::QueryByExample);
    EXPECT_EQ(dialogs.calls()[0].caption, u"Contratos"_s);
    // The record joins the field names with a comma and a space; the display labels are not used.
    EXPECT_EQ(dialogs.calls()[0].text, u"cod_empl, nro_cont"_s);
}

TEST(ScriptedDialogs, DatePickersAndPreviewsAreRecorded)
{
    // The recorder writes the date using the current format settings, so they are pinned for the
    // text expected below.
    rtl::ScopedFormatSettings pinned(rtl::FormatSettings::spanishColombia());
    vcl::ScriptedDialogs dialogs;
    // No answer is queued, so this is a cancel; the call is recorded all the same, with the
    // initial date as its text.
    dialogs.pickDate(rtl::EncodeDate(2024, 3, 15), u"FEC_INDI"_s);
    dialogs.showReportPreview(twoPages());
    ASSERT_EQ(dialogs.calls().size(), 2);
    EXPECT_EQ(dialogs.calls()[0].kind, DialogKind::DatePicker);
    EXPECT_EQ(dialogs.calls()[0].caption, u"FEC_INDI"_s);
    EXPECT_EQ(dialogs.calls()[0].text, u"15/03/2024"_s);
    EXPECT_EQ(dialogs.calls()[1].kind, DialogKind::ReportPreview);
    EXPECT_EQ(dialogs.calls()[1].caption, u"Reporte de Errores de MNmPvaca"_s);
    // For a preview the recorded text is the number of pages.
    EXPECT_EQ(dialogs.calls()[1].text, u"2"_s);
}

TEST(ScriptedDialogs, TextsAndFileNamesAnswerInOrderThenCancel)
{
    vcl::ScriptedDialogs dialogs;
    dialogs.queueText(u"C-101"_s);
    dialogs.queueFileName(u"/tmp/lista.csv"_s);
    EXPECT_EQ(dialogs.pendingAnswers(), 2);

    // The file name was queued after the text but is asked for first, so each has its own line of
    // waiting answers.
    EXPECT_EQ(dialogs.saveFileName(u"Exportar"_s, u"lista.csv"_s, u"CSV (*.csv)"_s),
              u"/tmp/lista.csv"_s);
    EXPECT_EQ(dialogs.inputText(u"Buscar"_s, u"Texto:"_s, {}), u"C-101"_s);
    // An unanswered input is a cancel, even when the initial text could have served as an answer.
    EXPECT_EQ(dialogs.inputText(u"Buscar"_s, u"Texto:"_s, u"C-101"_s), std::nullopt);
    EXPECT_EQ(dialogs.saveFileName(u"Exportar"_s, u"lista.csv"_s, {}), std::nullopt);

    ASSERT_EQ(dialogs.calls().size(), 4);
    EXPECT_EQ(dialogs.calls()[0].kind, DialogKind::SaveFile);
    // The recorded text is the suggested name for a save dialog and the prompt for a text input.
    EXPECT_EQ(dialogs.calls()[0].text, u"lista.csv"_s);
    EXPECT_EQ(dialogs.calls()[1].kind, DialogKind::TextInput);
    EXPECT_EQ(dialogs.calls()[1].caption, u"Buscar"_s);
    EXPECT_EQ(dialogs.calls()[1].text, u"Texto:"_s);
}

TEST(ScriptedDialogs, EchoWritesOneLinePerCallWithTheAnswer)
{
    // Declared before the stream and the dialogs that write into it, so it outlives both.
    QString log;
    QTextStream stream(&log);
    vcl::ScriptedDialogs dialogs(&stream);
    dialogs.error(u"Tiempo Total de Proceso: 0D:0H:0M:1S\rRegistros procesados: 3 de 3"_s,
                  u"Programación"_s);
    dialogs.confirm(u"¿Seguro?"_s);
    // Each line reads kind in brackets, caption, text, arrow, answer. The carriage return in the
    // error becomes a bar between spaces, which keeps a call on one line, and the unanswered
    // confirmation logs its default, No.
    EXPECT_EQ(log,
              u"[Error] Programación: Tiempo Total de Proceso: 0D:0H:0M:1S | Registros procesados: "
              u"3 de 3 -> Aceptar\n"
              u"[Confirmación] Confirmación: ¿Seguro? -> No\n"_s);
}

TEST(Dialogs, CurrentServiceIsScopedAndNeverBlocksByDefault)
{
    // Tests run offscreen: the default must be a service nobody has to answer.
    EXPECT_NE(dynamic_cast<vcl::ScriptedDialogs*>(&vcl::Dialogs::current()), nullptr);
    // Both services are declared outside the scopes that install them, so neither scope refers to
    // a service already destroyed.
    vcl::ScriptedDialogs outer;
    vcl::ScriptedDialogs inner;
    {
        vcl::ScopedDialogs a(outer);
        EXPECT_EQ(&vcl::Dialogs::current(), &outer);
        {
            vcl::ScopedDialogs b(inner);
            EXPECT_EQ(&vcl::Dialogs::current(), &inner);
        }
        // Leaving the inner scope brings back the service it replaced, not the default.
        EXPECT_EQ(&vcl::Dialogs::current(), &outer);
    }
    EXPECT_NE(&vcl::Dialogs::current(), &outer);
}

TEST(Dialogs, GuardedHandlersShowFamilyFailuresAndPassOthersOn)
{
    vcl::ScriptedDialogs dialogs;
    // runGuarded reports through the current service, so the recorder has to be installed first.
    vcl::ScopedDialogs scope(dialogs);
    vcl::runGuarded(
        [] { throw rtl::Exception(u"No seleccionado ningún registro para Procesar."_s); });
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].kind, DialogKind::Exception);
    EXPECT_EQ(dialogs.calls()[0].text, u"No seleccionado ningún registro para Procesar."_s);

    // A standard exception passes through runGuarded to the caller and shows no dialog, so the
    // count below is still one.
    EXPECT_THROW(vcl::runGuarded([] { throw std::logic_error("fallo del programa"); }),
                 std::logic_error);
    EXPECT_EQ(dialogs.calls().size(), 1);
}
