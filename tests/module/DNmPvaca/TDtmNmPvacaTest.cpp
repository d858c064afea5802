/*
 * Checks what the vacation data module offers its callers, in two settings. The plain fixture
 * builds a module with no server behind it and inspects what construction alone sets up:
 * statements, parameters, field definitions, the in-memory work table, child order, export filters
 * and error handling. The served fixture opens the contracts through the in-process server and
 * checks what happens on opening and how the company lookup resolves. Expected definitions are
 * kept in tables of cases, which are compared entry by entry and in order.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "ServedModule.h"
#include "db/Field.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "report/Document.h"
#include "report/TextExport.h"
#include "rtl/Exception.h"
#include "vcl/ScriptedDialogs.h"

using DNmPvaca::PdfExportFilter;
using DNmPvaca::TDtmNmPvaca;

using namespace Qt::Literals::StringLiterals;
using db::FieldType;

namespace {

// GoogleTest creates a new fixture object for each test, so changes one test makes to the module,
// such as the PDF author, do not reach the next. No remote server is set, so these tests can't
// open datasets that need a provider.
class DtmNmPvacaTest : public ::testing::Test {
protected:
    std::unique_ptr<TDtmNmPvaca> m_module = std::make_unique<TDtmNmPvaca>(nullptr);
};

// The dataset is named by a pointer to member, so the table can be written without a module and is
// applied to the fixture's module in the loop. Empty lines mean that the client sends no statement
// text of its own.
struct StatementCase {
    OMorvatOPR::LvClientDataSet* const TDtmNmPvaca::*dataSet;
    const char* provider;
    QStringList lines;
    std::vector<std::pair<QString, FieldType>> params;
};

// The text is compared character by character, so trailing blanks and the line break after the
// last line count too. A change to a statement in the module has to be repeated here exactly.
TEST_F(DtmNmPvacaTest, ClientStatementsAreTheLinesEachEndedByCrLf)
{
    const std::vector<std::pair<QString, FieldType>> employee = {
        {u"PCODEMPR"_s, FieldType::SmallInt}, {u"PCODEMPL"_s, FieldType::Float}};
    // The last seven entries have no lines yet most of them still declare parameters, so a dataset
    // without command text is not necessarily one without parameters. Parameters are listed in the
    // order the dataset holds them, which the comparison by index relies on.
    const StatementCase cases[] = {
        {&TDtmNmPvaca::QryNmPvaca,
         "DtsPNmPvaca",
         {u"SELECT "_s,
          u"  COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, SUE_BASI, TIP_CONT, TIP_SALA,"_s,
          u"  FEC_INGR, COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO,"_s,
          u"  COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4,"_s,
          u"  COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE"_s, u"FROM "_s, u"  NM_CONTR"_s, u"WHERE "_s,
          u"  IND_ACTI = 'A'"_s},
         {}},
        {&TDtmNmPvaca::QryBiEmple,
         "DtsPBiEmple",
         {u"SELECT "_s, u"  NOM_EMPL, APE_EMPL"_s, u"FROM "_s, u"  BI_EMPLE"_s, u"WHERE "_s,
          u"  COD_EMPR = :PCODEMPR AND"_s, u"  COD_EMPL = :PCODEMPL"_s},
         employee},
        {&TDtmNmPvaca::QryNmAplva,
         "DtsPNmAplva",
         {u"SELECT "_s, u"  SEC_EMPL, MAX(SEC_APLA)SEC_APLA"_s, u"FROM "_s, u"  NM_APLVA"_s,
          u"WHERE "_s, u"  COD_EMPR = :PCODEMPR AND"_s, u"  COD_EMPL = :PCODEMPL AND"_s,
          u"  (DIA_APLA - DIA_TOMA) > 0 "_s, u"GROUP BY SEC_EMPL"_s},
         employee},
        {&TDtmNmPvaca::QryVacApla,
         "DtsPVacApla",
         {u"SELECT "_s,
          u"  A.SEC_EMPL, B.PER_DISF, A.DIA_APLA, A.DIA_TOMA, A.SEC_APLA, (A.DIA_APLA-A.DIA_TOMA)DIA_PEND,"_s,
          u"  B.FEC_CAU1, B.FEC_CAU2, A.TIP_INTE, A.TIP_DIAS "_s, u"FROM "_s,
          u"  NM_APLVA A, NM_VACAC B"_s, u"WHERE "_s, u"  A.COD_EMPR = B.COD_EMPR AND"_s,
          u"  A.COD_EMPL = B.COD_EMPL AND"_s, u"  A.NRO_CONT = B.NRO_CONT AND"_s,
          u"  A.SEC_EMPL = B.SEC_EMPL AND"_s, u"  A.COD_EMPR = :PCODEMPR AND"_s,
          u"  A.COD_EMPL = :PCODEMPL AND"_s, u"  A.SEC_EMPL = :PSECEMPL AND"_s,
          u"  A.SEC_APLA = :PSECAPLA"_s},
         {{u"PCODEMPR"_s, FieldType::SmallInt},
          {u"PCODEMPL"_s, FieldType::Float},
          {u"PSECEMPL"_s, FieldType::SmallInt},
          {u"PSECAPLA"_s, FieldType::SmallInt}}},
        {&TDtmNmPvaca::QryNmVacac,
         "DtsPNmVacac",
         {u"SELECT "_s, u"  COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2,"_s,
          u"  (DIA_ACUM - DIA_TOMT) DIA_PEND, DIA_TOMD, FEC_DIS1, FEC_DIS2"_s, u"FROM "_s,
          u"  NM_VACAC"_s, u"WHERE "_s, u"  COD_EMPR = :PCODEMPR AND"_s,
          u"  COD_EMPL = :PCODEMPL AND"_s, u"  (DIA_ACUM - DIA_TOMT) >= 0"_s},
         employee},
        {&TDtmNmPvaca::QryFecCau2,
         "DtsPFecCau2",
         {u"SELECT "_s, u"  FEC_CAU2, PER_DISF"_s, u"FROM "_s, u"  NM_VACAC"_s, u"WHERE "_s,
          u"  COD_EMPR = :PCODEMPR AND"_s, u"  COD_EMPL = :PCODEMPL"_s,
          u"ORDER BY FEC_CAU2 DESC"_s},
         employee},
        {&TDtmNmPvaca::QryMaxSec,
         "DtsPMaxSec",
         {u"SELECT "_s, u"  MAX(SEC_EMPL)SEC_EMPL "_s, u"FROM "_s, u"  NM_VACAC"_s, u"WHERE "_s,
          u"  COD_EMPR = :PCODEMPR AND"_s, u"  COD_EMPL = :PCODEMPL"_s},
         employee},
        {&TDtmNmPvaca::QryTemporal, "DtsPTemporal", {}, {}},
        {&TDtmNmPvaca::QryGnEmpre, "DtsGnEmpre", {}, {{u"PSM_COD_EMPR"_s, FieldType::SmallInt}}},
        {&TDtmNmPvaca::QryEmpleado,
         "DtsPEmpleado",
         {},
         {{u"CODEMPR"_s, FieldType::SmallInt}, {u"COD_EMPL"_s, FieldType::Float}}},
        {&TDtmNmPvaca::QryNmContr,
         "DtsPNmContr",
         {},
         {{u"PCODEMPR"_s, FieldType::SmallInt},
          {u"PCODEMPL"_s, FieldType::Float},
          {u"PNROCONT"_s, FieldType::String}}},
        {&TDtmNmPvaca::QryNmGprot, "DtsPNmGprot", {}, {{u"PCODEMPR"_s, FieldType::SmallInt}}},
        {&TDtmNmPvaca::QryGnCalen, "DtsPGnCalen", {}, {{u"PCODEMPR"_s, FieldType::SmallInt}}},
        {&TDtmNmPvaca::QryNmParco, "DtsPNmParco", {}, {{u"PCODEMPR"_s, FieldType::SmallInt}}},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.provider);
        // Resolves the pointer to member against this test's module.
        OMorvatOPR::LvClientDataSet* dataSet = (*m_module).*c.dataSet;
        EXPECT_EQ(dataSet->providerName(), QString::fromLatin1(c.provider));
        EXPECT_FALSE(dataSet->active());
        EXPECT_EQ(dataSet->company(), 0);
        EXPECT_FALSE(dataSet->lvAuditFields());
        QString expected;
        // Every line gets its own ending, the last included: "SELECT " and "FROM " give "SELECT
        // \r\nFROM \r\n", while no lines at all give an empty text.
        for (const QString& line : c.lines)
            expected += line + u"\r\n"_s;
        EXPECT_EQ(dataSet->commandText(), expected);
        // An ASSERT rather than an EXPECT, because the loop below indexes c.params by the
        // dataset's own count and would run past its end if the dataset had more parameters.
        ASSERT_EQ(dataSet->params().count(), static_cast<int>(c.params.size()));
        for (int i = 0; i < dataSet->params().count(); ++i) {
            // Only the module's side is converted to upper case, so the letter case of its
            // parameter names is left open but the names in the table must be written in capitals.
            EXPECT_EQ(dataSet->params().at(i).name().toUpper(), c.params[i].first);
            EXPECT_EQ(dataSet->params().at(i).dataType(), c.params[i].second);
        }
    }
}

// One expected field. The size matters for text types alone and is written as 0 elsewhere; a null
// label stands for a field whose display label is its own name.
struct FieldCase {
    const char* name;
    FieldType type;
    int size;
    const char* label;  // UTF-8
    bool key;
    bool required;
    bool readOnly;
};

// Compares by position, so a field moved within the dataset fails even if its definition is
// unchanged. Names are compared with their letter case. A wrong field count ends this function
// before any indexing, but the calling test goes on with its remaining checks.
void expectFields(const db::DataSet& dataSet, const std::vector<FieldCase>& expected)
{
    ASSERT_EQ(dataSet.fieldCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const FieldCase& c = expected[static_cast<std::size_t>(i)];
        SCOPED_TRACE(c.name);
        const db::Field* field = dataSet.field(i);
        EXPECT_EQ(field->fieldName(), QString::fromLatin1(c.name));
        EXPECT_EQ(field->dataType(), c.type);
        if (db::isTextType(c.type)) {
            EXPECT_EQ(field->size(), c.size);
        }
        // Labels go through UTF-8 because they hold accented letters, as in "Código Empresa"; the
        // field names are plain Latin-1.
        EXPECT_EQ(field->displayLabel(), QString::fromUtf8(c.label ? c.label : c.name));
        EXPECT_EQ(field->isKey(), c.key);
        EXPECT_EQ(field->required(), c.required);
        EXPECT_EQ(field->readOnly(), c.readOnly);
    }
}

// The first three fields together form the key. The last one is not a column of the statement but
// a lookup, so it needs the further checks after the table.
TEST_F(DtmNmPvacaTest, ContractFieldsCarryLabelsKeysAndTheCompanyLookup)
{
    std::vector<FieldCase> expected = {
        {"cod_empr", FieldType::SmallInt, 0, "Código Empresa", true, false, false},
        {"cod_empl", FieldType::Float, 0, "Identificación", true, false, false},
        {"nro_cont", FieldType::FixedChar, 12, "Nro. Contrato", true, false, false},
        {"ind_acti", FieldType::FixedChar, 1, "Ind. Actividad", false, false, false},
        {"sue_basi", FieldType::Float, 0, "Sueldo Básico", false, false, false},
        {"tip_cont", FieldType::FixedChar, 1, "Tipo Contrato", false, false, false},
        {"tip_sala", FieldType::FixedChar, 1, "Tipo Salario", false, false, false},
        {"fec_ingr", FieldType::DateTime, 0, "Fecha Inicio", false, false, false},
        {"cod_ccos", FieldType::SmallInt, 0, "Centro de Costo", false, false, false},
        {"cod_carg", FieldType::FixedChar, 6, "Cargo", false, false, false},
        {"cod_tnom", FieldType::SmallInt, 0, "Clase de Nómina", false, false, false},
        {"cod_gpro", FieldType::SmallInt, 0, "Grupo de Prototipos", false, false, false},
        {"cod_cenp", FieldType::SmallInt, 0, "Centro de Trabajo", false, false, false},
        {"fec_reso", FieldType::DateTime, 0, "Fecha Resolución", false, false, false},
        {"cod_arbo", FieldType::SmallInt, 0, "Arbol", false, false, false},
        {"ide_arbo", FieldType::FixedChar, 2, "Identificador", false, false, false},
        {"cod_niv1", FieldType::Integer, 0, "Nivel 1", false, false, false},
        {"cod_niv2", FieldType::Integer, 0, "Nivel 2", false, false, false},
        {"cod_niv3", FieldType::Integer, 0, "Nivel 3", false, false, false},
        {"cod_niv4", FieldType::Integer, 0, "Nivel 4", false, false, false},
        {"cod_niv5", FieldType::Integer, 0, "Nivel 5", false, false, false},
        {"cod_niv6", FieldType::Integer, 0, "Nivel 6", false, false, false},
        {"cod_niv7", FieldType::Integer, 0, "Nivel 7", false, false, false},
        {"rmt_nive", FieldType::Integer, 0, "Dependencia", false, false, false},
        {"DtfNmbEmpresa", FieldType::String, 10, "Nombre Empresa", false, false, false},
    };
    expectFields(*m_module->QryNmPvaca, expected);
    // The lookup takes cod_empr of the contract, searches for it in COD_EMPR of the company
    // dataset and shows INI_EMPR from the row found. Its width of 10 equals that of INI_EMPR in
    // QryGnEmpre, so the initials fit whole.
    const db::Field* company = m_module->QryNmPvaca->fieldByName(u"DtfNmbEmpresa"_s);
    EXPECT_EQ(company->fieldKind(), db::FieldKind::Lookup);
    EXPECT_EQ(company->keyFields(), u"cod_empr"_s);
    EXPECT_EQ(company->lookupKeyFields(), u"COD_EMPR"_s);
    EXPECT_EQ(company->lookupResultField(), u"INI_EMPR"_s);
}

// DIA_PEND is computed in the statement as A.DIA_APLA-A.DIA_TOMA, so it is read-only and not
// required. TIP_INTE and TIP_DIAS are not required either, but stay writable. The fields have an
// order of their own: SEC_APLA is third here and fifth in the SELECT list.
TEST_F(DtmNmPvacaTest, DeferralFieldsAreRequiredExceptThePendingDays)
{
    expectFields(*m_module->QryVacApla,
                 {
                     {"SEC_EMPL", FieldType::SmallInt, 0, nullptr, false, true, false},
                     {"PER_DISF", FieldType::SmallInt, 0, nullptr, false, true, false},
                     {"SEC_APLA", FieldType::SmallInt, 0, nullptr, false, true, false},
                     {"DIA_APLA", FieldType::Float, 0, nullptr, false, true, false},
                     {"DIA_TOMA", FieldType::Float, 0, nullptr, false, true, false},
                     {"DIA_PEND", FieldType::Float, 0, nullptr, false, false, true},
                     {"FEC_CAU1", FieldType::DateTime, 0, nullptr, false, true, false},
                     {"FEC_CAU2", FieldType::DateTime, 0, nullptr, false, true, false},
                     {"TIP_INTE", FieldType::FixedChar, 1, nullptr, false, false, false},
                     {"TIP_DIAS", FieldType::FixedChar, 1, nullptr, false, false, false},
                 });
    expectFields(*m_module->QryGnEmpre,
                 {
                     {"COD_EMPR", FieldType::SmallInt, 0, nullptr, false, true, false},
                     {"INI_EMPR", FieldType::FixedChar, 10, nullptr, false, true, false},
                     {"NOM_EMPR", FieldType::FixedChar, 80, nullptr, false, true, false},
                     {"BMP_REPO", FieldType::Blob, 0, nullptr, false, false, false},
                     {"NIT_EMPR", FieldType::Float, 0, nullptr, false, true, false},
                     {"PAI_EMPR", FieldType::SmallInt, 0, nullptr, false, false, false},
                 });
    // These two define no fields beforehand, unlike the datasets checked above.
    EXPECT_EQ(m_module->QryNmAplva->fieldCount(), 0);
    EXPECT_EQ(m_module->QryTemporal->fieldCount(), 0);
}

// The work table needs no provider: it is already active after construction, with the data source
// attached to it. SEC_EMPL and EST_VACA share one label, so a label does not identify a column;
// SEC_APLA and TIP_DIAS have no label of their own and show their names.
TEST_F(DtmNmPvacaTest, WorkTableIsOpenAndEmptyWithItsFifteenFields)
{
    db::ClientDataSet& table = *m_module->TblVacaEmpl;
    EXPECT_TRUE(table.active());
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_EQ(m_module->DtsTblVacaEmpl->dataSet(), &table);
    expectFields(
        table, {
                   {"SEC_EMPL", FieldType::Float, 0, "Est. Vac.", false, false, false},
                   {"EST_VACA", FieldType::String, 1, "Est. Vac.", false, false, false},
                   {"PRO_CESA", FieldType::String, 1, "Proc.", false, false, false},
                   {"FEC_DESD", FieldType::DateTime, 0, "Fecha Desde", false, false, false},
                   {"FEC_HAST", FieldType::DateTime, 0, "Fecha Hasta", false, false, false},
                   {"COD_EMPL", FieldType::Float, 0, "Identificación", false, false, false},
                   {"NOM_EMPL", FieldType::String, 25, "Nombres", false, false, false},
                   {"APE_EMPL", FieldType::String, 25, "Apellidos", false, false, false},
                   {"NRO_CONT", FieldType::String, 12, "Contrato", false, false, false},
                   {"PER_DISF", FieldType::Float, 0, "Período", false, false, false},
                   {"DIA_PEND", FieldType::Float, 0, "Días Pend.", false, false, false},
                   {"FEC_INDI", FieldType::DateTime, 0, "Fec. Inic. Disfrute", false, false, false},
                   {"SEC_APLA", FieldType::Float, 0, nullptr, false, false, false},
                   {"FEC_PAGO", FieldType::DateTime, 0, "Fecha Pago", false, false, false},
                   {"TIP_DIAS", FieldType::String, 1, nullptr, false, false, false},
               });
}

TEST_F(DtmNmPvacaTest, CounterFollowsPostsAndCloseOfTheWorkTable)
{
    QStringList captions;
    // Set after construction, so nothing the constructor did with the table is recorded. From here
    // on each caption the module sends is kept in order.
    m_module->setCounterCaption = [&](const QString& text) { captions << text; };
    db::ClientDataSet& table = *m_module->TblVacaEmpl;
    table.close();
    // Closing and creating the table again together give a single caption, the one with 0 records;
    // the five posts then add one each, which makes the six expected below.
    table.createDataSet();
    for (int i = 1; i <= 5; ++i) {
        table.append();
        // Thirty characters for a field of 25: the value read back at the end stops at Y, the 25th
        // letter, without an error.
        table.fieldByName(u"NOM_EMPL"_s)->setAsString(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"_s);
        table.post();
    }
    ASSERT_EQ(captions.size(), 6);
    EXPECT_EQ(captions.front(), u"Número de registros : 0"_s);
    EXPECT_EQ(captions[1], u"Número de registros : 1"_s);
    EXPECT_EQ(captions.back(), u"Número de registros : 5"_s);
    EXPECT_EQ(table.fieldByName(u"NOM_EMPL"_s)->asString(), u"ABCDEFGHIJKLMNOPQRSTUVWXY"_s);
}

// QObject lists children in the order they were given their parent, so this fixes the order of
// construction as well as the names. A component added to the module, renamed, or created without
// the module as its parent changes the list. Note that the data source comes before the table it
// shows.
TEST_F(DtmNmPvacaTest, ComponentsAreChildrenInDeclarationOrder)
{
    QStringList names;
    for (const QObject* child : m_module->children())
        names << child->objectName();
    EXPECT_EQ(names,
              (QStringList{u"QryNmPvaca"_s, u"DtsTblVacaEmpl"_s, u"QryNmAplva"_s, u"QryVacApla"_s,
                           u"QryBiEmple"_s, u"QryNmVacac"_s, u"QryFecCau2"_s, u"QryMaxSec"_s,
                           u"TblVacaEmpl"_s, u"QryTemporal"_s, u"QryGnEmpre"_s, u"QryEmpleado"_s,
                           u"QryNmContr"_s, u"QryNmGprot"_s, u"QryGnCalen"_s, u"QryNmParco"_s,
                           u"frxPDFExport1"_s, u"frxSimpleTextExport1"_s}));
}

// Reads the PDF back with an independent program instead of looking at the filter's properties
// alone, which shows that author and subject reach the file. The accented "Nómina" also exercises
// the encoding of the document information.
TEST_F(DtmNmPvacaTest, PdfExportWritesTheFiltersAuthorAndSubject)
{
    PdfExportFilter& pdf = *m_module->frxPDFExport1;
    EXPECT_EQ(pdf.author(), u"FastReport"_s);
    EXPECT_EQ(pdf.subject(), u"FastReport PDF export"_s);

    pdf.setAuthor(u"Nómina"_s);
    pdf.setSubject(u"Vacaciones aplazadas"_s);
    // One page with no content is enough, since only the document information and the page count
    // are examined.
    const report::Document document(u"Prueba"_s, QSizeF(216, 279), QMarginsF(10, 10, 10, 10),
                                    std::vector<report::DocumentPage>(1));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prueba.pdf"_s);
    pdf.exportDocument(document, path);
    QProcess pdfinfo;
    // pdfinfo has to be installed and on the search path; if it can't start, waiting for it
    // returns false and the test fails here. The -enc option makes it print UTF-8, which the next
    // lines decode.
    pdfinfo.start(u"pdfinfo"_s, {u"-enc"_s, u"UTF-8"_s, path});
    ASSERT_TRUE(pdfinfo.waitForFinished());
    const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    // The blanks after the colon are pdfinfo's own column padding and are part of the comparison.
    EXPECT_TRUE(info.contains(u"Author:          Nómina"_s)) << info.toStdString();
    EXPECT_TRUE(info.contains(u"Subject:         Vacaciones aplazadas"_s)) << info.toStdString();
    EXPECT_TRUE(info.contains(u"Pages:           1"_s)) << info.toStdString();

    const QString text = dir.filePath(u"prueba.txt"_s);
    m_module->frxSimpleTextExport1->exportDocument(document, text);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The text filter must write just what documentText() returns for the same document, encoded
    // as UTF-8.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), report::documentText(document));
}

// Calls the handler directly with a made-up refusal, so no server or failed update is needed. The
// standard handling reports the error in a dialog and answers Abort.
TEST_F(DtmNmPvacaTest, ReconcileErrorGoesToTheStandardHandling)
{
    vcl::ScriptedDialogs dialogs;
    // Puts the scripted dialogs in place for this scope, so the message is recorded for the checks
    // below and nobody has to dismiss a window.
    vcl::ScopedDialogs scoped(dialogs);
    const rtl::EDatabaseError refusal(u"Registro bloqueado"_s);
    EXPECT_EQ(m_module->QryNmPvaca->reconcileError(refusal, OMorvatOPR::UpdateKind::Modify),
              OMorvatOPR::ReconcileAction::Abort);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls().at(0).kind, vcl::DialogKind::Error);
    // The message has to name the dataset as well as carry the server's text, so the user can tell
    // which update was refused.
    EXPECT_TRUE(dialogs.calls().at(0).text.contains(u"QryNmPvaca"_s));
    EXPECT_TRUE(dialogs.calls().at(0).text.contains(u"Registro bloqueado"_s));
}

// Contracts of two companies of the test's own; only the first is in the
// company dataset of the lookup.
class ServedContractsTest : public dnmpvacatest::ServedModuleTest {
protected:
    void SetUp() override
    {
        ServedModuleTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that call. Without this
        // check the inserts would go on to use a connection that may not have been made.
        if (IsSkipped() || HasFatalFailure())
            return;
        company(71, u"ACME"_s);
        company(72, u"OTRA"_s);
        // The empty QVariant leaves the contract's group NULL; these tests need only its company
        // and its active state.
        contract(71, 7101, u"C-7101"_s, QVariant());
        contract(72, 7201, u"C-7201"_s, QVariant());
    }
};

// Opening the contracts must call cargueRegistros exactly once, and only when the rows are already
// there, since a loader that walks the dataset would otherwise find it empty.
TEST_P(ServedContractsTest, OpeningTheContractsRunsCandidateLoadingOnce)
{
    int loads = 0;
    // Stays at -1 if the callback never runs, which the row checks below would also notice.
    int rowsWhenLoading = -1;
    module().cargueRegistros = [&] {
        ++loads;
        rowsWhenLoading = module().QryNmPvaca->recordCount();
    };
    module().QryNmPvaca->open();
    EXPECT_EQ(loads, 1);
    // At least two, not exactly two, because the statement filters on IND_ACTI alone and so also
    // returns active contracts of other companies in the database.
    EXPECT_GE(rowsWhenLoading, 2);
    EXPECT_EQ(rowsWhenLoading, module().QryNmPvaca->recordCount());

    // Posting to the work table, as filling it with candidates does, must not start the loading
    // again.
    module().TblVacaEmpl->append();
    module().TblVacaEmpl->post();
    EXPECT_EQ(loads, 1);
}

// The company dataset is opened for company 71 only, so one contract finds its company and the
// other does not, which covers both outcomes of the lookup.
TEST_P(ServedContractsTest, CompanyNameIsTheInitialsOfTheContractsCompany)
{
    TDtmNmPvaca& m = module();
    // The company rows are loaded and handed to the lookup before the contracts are opened, so the
    // lookup has its source from the first row on.
    open(*m.QryGnEmpre, {{u"PSM_COD_EMPR"_s, 71}});
    m.setCompanyDataSet(m.QryGnEmpre);
    m.QryNmPvaca->open();
    const db::Field* name = m.QryNmPvaca->fieldByName(u"DtfNmbEmpresa"_s);

    ASSERT_TRUE(m.QryNmPvaca->locate(u"cod_empr"_s, 71));
    // INI_EMPR is a fixed-width field of 10, so "ACME" may arrive padded with blanks; trimming
    // makes the check hold on each engine. The next line compares untrimmed, as the lookup must
    // pass the value on unchanged.
    EXPECT_EQ(name->asString().trimmed(), u"ACME"_s);
    EXPECT_EQ(name->asString(), m.QryGnEmpre->fieldByName(u"INI_EMPR"_s)->asString());

    // The same field object now follows the cursor to company 72, which the company dataset lacks:
    // the result must be null and read as an empty text, not keep the initials of the previous
    // row.
    ASSERT_TRUE(m.QryNmPvaca->locate(u"cod_empr"_s, 72));
    EXPECT_TRUE(name->isNull());
    EXPECT_EQ(name->asString(), QString());
}

// The TEST_P bodies above run only through this instantiation, which supplies the database engines
// as their parameter.
MORVAT_INSTANTIATE_BACKENDS(ServedContractsTest);

}  // namespace
