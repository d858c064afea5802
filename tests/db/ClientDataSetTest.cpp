/*
 * Runs db::ClientDataSet against a fake server that answers from packets held in memory and
 * records each request. The fixture builds a data set tied to one provider; a test then adds
 * fields or parameters, opens it and looks at the rows, the recorded calls and the events. Other
 * tests fill a data set without a server, from field definitions, a packet or XML. Order matters
 * throughout: persistent fields must be attached before opening, and a failed open or load must
 * leave the data set in the state it had.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

#include "DbTestSupport.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace {

using db::FieldDef;
using db::FieldType;
using dbtest::column;
using dbtest::createTable;
using dbtest::expectThrowContaining;

// Two rows that differ where reading is delicate: the first contract is padded with blanks to the
// 12 characters of its field, the second is not, and the second IND_ACTI is null.
db::DataPacket contractsPacket()
{
    db::DataPacket packet;
    packet.fields = {{QStringLiteral("COD_EMPR"), FieldType::SmallInt},
                     {QStringLiteral("COD_EMPL"), FieldType::Float},
                     {QStringLiteral("NRO_CONT"), FieldType::FixedChar, 12},
                     {QStringLiteral("IND_ACTI"), FieldType::FixedChar, 1}};
    packet.rows.push_back({rtl::Variant(short(1)), rtl::Variant(80012.0),
                           rtl::Variant(QStringLiteral("C-1         ")),
                           rtl::Variant(QStringLiteral("A"))});
    packet.rows.push_back({rtl::Variant(short(1)), rtl::Variant(80013.0),
                           rtl::Variant(QStringLiteral("C-2")), rtl::Variant::Null()});
    return packet;
}

class ClientDataSetTest : public dbtest::DbTest {
protected:
    ClientDataSetTest()
    {
        // The packet is stored under the same provider name the query is given below; that name is
        // how the fake server finds it.
        m_server.packets.append({QStringLiteral("DtsPNmPvaca"), contractsPacket()});
        m_query = new db::ClientDataSet(&m_dataModule);
        m_query->setObjectName(QStringLiteral("QryNmPvaca"));
        m_query->setProviderName(QStringLiteral("DtsPNmPvaca"));
        m_query->setRemoteServer(&m_server);
    }

    // Makes a field that exists before the data does and outlives a close. Call it before open,
    // since attaching a field to an open data set throws. The data module is its parent, so the
    // test does not delete it.
    db::Field* persistent(const QString& name, FieldType type, int size = 0)
    {
        auto* field = new db::Field({name, type, size}, &m_dataModule);
        field->setDataSet(m_query);
        return field;
    }

    // The server is declared first and so destroyed last: the query, a child of the data module,
    // is gone before the server it points to.
    dbtest::FakeServer m_server;
    QObject m_dataModule;
    db::ClientDataSet* m_query = nullptr;
};

TEST_F(ClientDataSetTest, OpenAsksTheProviderWithParamsAndCommandText)
{
    m_query->setCommandText(QStringLiteral("SELECT * FROM NM_CONTR WHERE COD_EMPR = :PCODEMPR"));
    // Nobody created this parameter: setting the command text found :PCODEMPR and added it. It is
    // looked up below in lower case, so the name is matched without regard to case.
    ASSERT_EQ(m_query->params().count(), 1);
    m_query->params()[0].setAsSmallInt(1);
    m_query->open();
    ASSERT_EQ(m_server.calls.size(), 1);
    EXPECT_EQ(m_server.calls[0].provider, QStringLiteral("DtsPNmPvaca"));
    EXPECT_EQ(m_server.calls[0].commandText, m_query->commandText());
    EXPECT_EQ(m_server.calls[0].params.paramByName(QStringLiteral("pcodempr")).asInteger(), 1);
    EXPECT_EQ(m_query->recordCount(), 2);
    EXPECT_EQ(m_query->fieldNames(),
              QStringList({QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"),
                           QStringLiteral("NRO_CONT"), QStringLiteral("IND_ACTI")}));
    // The packet holds this contract with trailing blanks; the field gives it without them.
    EXPECT_EQ(m_query->fieldByName(QStringLiteral("NRO_CONT"))->asString(), QStringLiteral("C-1"));
    m_query->open();  // already open: no second request
    EXPECT_EQ(m_server.calls.size(), 1);
}

TEST_F(ClientDataSetTest, DynamicFieldsGoWithTheDataAndAServerErrorKeepsItClosed)
{
    m_query->open();
    // A QPointer turns null when its object is destroyed, which shows that close deletes the
    // fields that open made, so a plain pointer kept across a close would dangle.
    QPointer<db::Field> field = m_query->fieldByName(QStringLiteral("COD_EMPL"));
    m_query->close();
    EXPECT_TRUE(field.isNull());
    EXPECT_EQ(m_query->fieldCount(), 0);

    // The name has no packet on the server, and the error must carry it to the caller. Without a
    // server, further down, the message names the data set instead.
    m_query->setProviderName(QStringLiteral("DtsPNoExiste"));
    expectThrowContaining<rtl::EDatabaseError>([&] { m_query->open(); },
                                               {QStringLiteral("DtsPNoExiste")});
    EXPECT_FALSE(m_query->active());
    m_query->setRemoteServer(nullptr);
    expectThrowContaining<rtl::EDatabaseError>(
        [&] { m_query->open(); },
        {QStringLiteral("QryNmPvaca"), QStringLiteral("servidor remoto")});
    EXPECT_FALSE(m_query->active());
}

TEST_F(ClientDataSetTest, PersistentFieldsBindByNameWithoutCase)
{
    db::Field* employee = persistent(QStringLiteral("cod_empl"), FieldType::Float);
    employee->setDisplayLabel(QStringLiteral("Identificación"));
    // Size 3 is smaller than the 12 characters the packet brings for the first contract, yet it
    // binds and reads as C-1: the padding does not count against the size.
    db::Field* contract = persistent(QStringLiteral("nro_cont"), FieldType::FixedChar, 3);
    m_query->open();
    // The packet has four columns, but with persistent fields present no others are made for the
    // rest.
    EXPECT_EQ(m_query->fieldCount(), 2);
    EXPECT_EQ(column(*m_query, QStringLiteral("COD_EMPL")),
              QStringList({QStringLiteral("80012"), QStringLiteral("80013")}));
    EXPECT_EQ(column(*m_query, QStringLiteral("nro_cont")),
              QStringList({QStringLiteral("C-1"), QStringLiteral("C-2")}));
    m_query->close();
    // Closing keeps the same field objects, in order and with their labels. With no row to read,
    // their value is null.
    EXPECT_EQ(m_query->fields(), QList<db::Field*>({employee, contract}));
    EXPECT_EQ(employee->displayLabel(), QStringLiteral("Identificación"));
    EXPECT_TRUE(employee->isNull());
}

TEST_F(ClientDataSetTest, PersistentFieldMissingFromTheDataIsNamedAndTheDataSetStaysClosed)
{
    // This one is found in the packet and the next is not, so the failure comes with part of the
    // fields already matched. The data set must still end up closed, without having fired
    // afterOpen.
    persistent(QStringLiteral("cod_empl"), FieldType::Float);
    persistent(QStringLiteral("rmt_nive"), FieldType::Integer);
    int opened = 0;
    m_query->afterOpen = [&](db::DataSet&) { ++opened; };
    expectThrowContaining<rtl::EDatabaseError>(
        [&] { m_query->open(); }, {QStringLiteral("Campo 'rmt_nive' no encontrado en QryNmPvaca")});
    EXPECT_FALSE(m_query->active());
    EXPECT_EQ(opened, 0);
}

TEST_F(ClientDataSetTest, PersistentFieldsCannotBeAddedWhileOpen)
{
    m_query->open();
    // Lives on the stack with no parent, so after the refusal the data set must hold no pointer to
    // it; that dataSet() is still null shows the field's side of this.
    db::Field extra({QStringLiteral("X"), FieldType::Integer});
    EXPECT_THROW(extra.setDataSet(m_query), rtl::EDatabaseError);
    EXPECT_EQ(extra.dataSet(), nullptr);
}

TEST_F(ClientDataSetTest, NewCommandTextDropsTheResultAndOffersItsParameters)
{
    // The value 4 is set before there is a command text and has to last through two of them,
    // matched by name without case.
    m_query->params().createParam(FieldType::SmallInt, QStringLiteral("pcodempr")).setAsSmallInt(4);
    m_query->setCommandText(QStringLiteral("SELECT 1 WHERE A = :PCODEMPR AND B = :PCODEMPL"));
    m_query->open();
    int closed = 0;
    m_query->afterClose = [&](db::DataSet&) { ++closed; };
    // The parameters follow the order of the new text: PDTFEC_CAU1, PDTFEC_CAU2, pcodempr.
    // PCODEMPL is no longer named and goes, so three remain, and the 4 set at the start is now at
    // index 2.
    m_query->setCommandText(
        QStringLiteral("SELECT MAX(SEC_EMPL) AS SEC_EMPL\r\nFROM NM_VACAC\r\n"
                       "WHERE FEC_CAU1 = :PDTFEC_CAU1 AND\r\n"
                       "      FEC_CAU2 = :PDTFEC_CAU2 AND COD_EMPR = :pcodempr\r\n"));
    EXPECT_FALSE(m_query->active());
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(m_query->params().count(), 3);
    EXPECT_EQ(m_query->params()[2].asInteger(), 4);
    m_query->params()
        .paramByName(QStringLiteral("PDTFEC_CAU1"))
        .setAsDate(rtl::EncodeDate(2016, 7, 1));
    // The parameter got its type from the value set, as the text alone does not tell it.
    EXPECT_EQ(m_query->params()[0].dataType(), FieldType::Date);
    m_query->open();
    EXPECT_EQ(m_server.calls.back().params.count(), 3);
}

TEST_F(ClientDataSetTest, WithoutProviderItOpensEmptyWithItsStructure)
{
    auto* table = new db::ClientDataSet(&m_dataModule);
    table->setObjectName(QStringLiteral("TblVacaEmpl"));
    // With neither provider nor field definitions there is nothing to build columns from, so both
    // ways of opening fail, each naming the data set.
    expectThrowContaining<rtl::EDatabaseError>(
        [&] { table->open(); }, {QStringLiteral("TblVacaEmpl"), QStringLiteral("proveedor")});
    expectThrowContaining<rtl::EDatabaseError>([&] { table->createDataSet(); },
                                               {QStringLiteral("TblVacaEmpl")});
    table->setFieldDefs(dbtest::workTableDefs());
    table->createDataSet();
    EXPECT_EQ(table->fieldCount(), 15);
    // It is already open, and creating it again must throw rather than drop its rows.
    EXPECT_THROW(table->createDataSet(), rtl::EDatabaseError);
    table->append();
    table->fieldByName(QStringLiteral("PRO_CESA"))->setAsString(QStringLiteral("S"));
    table->post();
    // The posted row lives just in memory and is lost on close; the definitions stay, so open now
    // works without a provider and gives 15 fields and no rows.
    table->close();
    table->open();
    EXPECT_EQ(table->fieldCount(), 15);
    EXPECT_TRUE(table->isEmpty());
}

TEST_F(ClientDataSetTest, EmptyDataSetKeepsFieldsAndState)
{
    m_query->open();
    // Drops the rows but not the result: the data set stays open, with the four fields made from
    // the packet.
    m_query->emptyDataSet();
    EXPECT_TRUE(m_query->active());
    EXPECT_TRUE(m_query->isEmpty());
    EXPECT_TRUE(m_query->eof());
    EXPECT_EQ(m_query->fieldCount(), 4);
}

// The first row of the bad packet fits and the second does not. Loading straight into the live
// rows would have replaced part of them before the error, so the whole packet must be converted
// before anything is swapped.
TEST_F(ClientDataSetTest, PacketValueThatDoesNotFitAFieldLeavesTheDataSetAsItWas)
{
    db::Field* employee = persistent(QStringLiteral("COD_EMPL"), FieldType::Float);
    m_query->open();
    m_query->next();
    db::DataPacket bad = contractsPacket();
    bad.rows[1][1] = rtl::Variant(QStringLiteral("abc"));
    expectThrowContaining<rtl::EDatabaseError>([&] { m_query->loadFromPacket(bad); },
                                               {QStringLiteral("COD_EMPL"), QStringLiteral("abc")});
    EXPECT_TRUE(m_query->active());
    // Positions count from 0, so this is still the second row, reached by next before the load.
    EXPECT_EQ(m_query->currentPosition(), 1);
    EXPECT_EQ(employee->asFloat(), 80013.0);
}

TEST_F(ClientDataSetTest, XmlRoundTripThroughTextAndFile)
{
    auto* table =
        createTable(&m_dataModule, QStringLiteral("TblVacaEmpl"), dbtest::workTableDefs());
    const rtl::DateTime day = rtl::EncodeDate(2019, 7, 1);
    for (int i = 1; i <= 3; ++i) {
        table->insert();
        table->fieldByName(QStringLiteral("SEC_EMPL"))->setAsFloat(i);
        // The name holds characters that XML must escape, a pair of quotes and letters outside
        // ASCII, so an error in escaping or encoding shows up in the comparison.
        table->fieldByName(QStringLiteral("NOM_EMPL"))
            ->setAsString(QStringLiteral("Año <%1> & \"ñ\"").arg(i));
        table->fieldByName(QStringLiteral("FEC_INDI"))->setAsDateTime(day + i);
        table->post();
    }
    const QString xml = table->xmlData();
    auto* copy = new db::ClientDataSet(&m_dataModule);
    // Loading the text also opens the copy, with its structure taken from the XML; neither
    // definitions nor a call to open are needed.
    copy->setXmlData(xml);
    EXPECT_EQ(copy->fieldDefs(), table->fieldDefs());
    EXPECT_EQ(column(*copy, QStringLiteral("NOM_EMPL")),
              column(*table, QStringLiteral("NOM_EMPL")));
    EXPECT_EQ(column(*copy, QStringLiteral("FEC_INDI")),
              column(*table, QStringLiteral("FEC_INDI")));
    EXPECT_EQ(column(*copy, QStringLiteral("TIP_DIAS")),
              QStringList({QString(), QString(), QString()}));
    // The column of empty strings above would look the same for empty texts, so null is checked by
    // itself: a value never set must not come back as an empty one.
    EXPECT_TRUE(copy->fieldByName(QStringLiteral("TIP_DIAS"))->isNull());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tabla.xml"));
    table->saveToFile(path);
    copy->close();
    copy->loadFromFile(path);
    EXPECT_EQ(copy->recordCount(), 3);
    copy->close();
    copy->open();  // reopens empty with the loaded structure
    EXPECT_EQ(copy->fieldCount(), 15);
    EXPECT_TRUE(copy->isEmpty());

    EXPECT_THROW(copy->loadFromFile(dir.filePath(QStringLiteral("no-existe.xml"))),
                 rtl::EInOutError);
    // The folders of the path do not exist, and saving must report that rather than create them.
    EXPECT_THROW(table->saveToFile(dir.filePath(QStringLiteral("no/existe/t.xml"))),
                 rtl::EInOutError);
}

TEST_F(ClientDataSetTest, MalformedPacketLeavesRowsStateAndCursor)
{
    auto* table = createTable(&m_dataModule, QStringLiteral("CdsRptErrorAux"),
                              {{QStringLiteral("TEX_EROR"), FieldType::Memo}});
    for (const char16_t* text : {u"uno", u"dos"}) {
        table->append();
        table->fields().front()->setAsString(QString::fromUtf16(text));
        table->post();
    }
    // Puts the cursor on uno, away from the row just posted, so that a cursor moved by the failed
    // load would be noticed.
    table->first();
    int events = 0;
    // Attached after the table was opened, so the count covers the failed load alone.
    table->afterClose = [&](db::DataSet&) { ++events; };
    table->afterOpen = [&](db::DataSet&) { ++events; };
    expectThrowContaining<rtl::EDatabaseError>(
        [&] { table->setXmlData(QStringLiteral("<dataPacket version=\"1\"><fields>")); },
        {QStringLiteral("Paquete de datos no válido")});
    // Neither event may fire: the XML, cut off inside its field list, has to be rejected before
    // the current rows are closed.
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(table->active());
    EXPECT_EQ(table->currentPosition(), 0);
    EXPECT_EQ(column(*table, QStringLiteral("TEX_EROR")),
              QStringList({QStringLiteral("uno"), QStringLiteral("dos")}));
}

}  // namespace
