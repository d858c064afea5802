#pragma once

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

#include "WorkTable.h"
#include "db/ClientDataSet.h"
#include "db/DataPacket.h"
#include "db/FieldDef.h"
#include "db/ProviderServer.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"

#include <ostream>

// Readable QString in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace dbtest {

// A client dataset named `name` opened empty with `defs`.
db::ClientDataSet* createTable(QObject* owner, const QString& name,
                               const QList<db::FieldDef>& defs);

// The values of one field over all visible rows, from the first, as text;
// the cursor ends at Eof.
QStringList column(db::DataSet& ds, const QString& fieldName);

// Runs `action`, expecting an exception of type E whose message contains
// every one of `parts`.
template <typename E>
void expectThrowContaining(const std::function<void()>& action, const QStringList& parts)
{
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const E& error) {
        for (const QString& part : parts)
            EXPECT_TRUE(error.message().contains(part))
                << error.what() << " does not contain " << part.toStdString();
    }
}

// A provider server that answers from a table of packets by provider name
// and records the calls.
class FakeServer : public db::ProviderServer {
public:
    struct Call {
        QString provider;
        db::Params params;
        QString commandText;
    };

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override;

    QList<std::pair<QString, db::DataPacket>> packets;
    QList<Call> calls;
};

// Pins the Spanish (Colombia) settings for a test.
class DbTest : public ::testing::Test {
protected:
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
};

}  // namespace dbtest
