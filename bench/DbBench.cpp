// The dataset engine against the plainest code that does the same work: the
// work table's inserts at the cursor against pushing the same values into a
// vector of structs, and a compiled two-condition filter against a loop
// written for that one condition over the same rows.
#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "db/WorkTable.h"
#include "rtl/DateTime.h"
#include "rtl/Variant.h"

namespace {

// The values of row i, shared by the engine and its floor; the texts come
// from small pools so that neither side measures making them.
struct Values {
    std::array<QString, 8> names{QStringLiteral("ANA MARIA"),     QStringLiteral("LUIS FERNANDO"),
                                 QStringLiteral("JOSE"),          QStringLiteral("MARIA JOSE"),
                                 QStringLiteral("CARLOS ANDRES"), QStringLiteral("PAOLA"),
                                 QStringLiteral("JUAN DAVID"),    QStringLiteral("SANDRA MILENA")};
    std::array<QString, 4> surnames{QStringLiteral("GOMEZ PEREZ"), QStringLiteral("RODRIGUEZ"),
                                    QStringLiteral("MARTINEZ LOPEZ"), QStringLiteral("DIAZ")};
    std::array<QString, 3> contracts{QStringLiteral("C-000123"), QStringLiteral("C-000124"),
                                     QStringLiteral("C-000125")};
    QString c = QStringLiteral("C");
    QString a = QStringLiteral("A");
    QString s = QStringLiteral("S");
    QString n = QStringLiteral("N");
    rtl::DateTime today = rtl::EncodeDate(2019, 7, 1);
};

struct WorkRow {
    double secEmpl;
    QString estVaca;
    QString proCesa;
    double fecDesd;
    double fecHast;
    double codEmpl;
    QString nomEmpl;
    QString apeEmpl;
    QString nroCont;
    double perDisf;
    double diaPend;
    double fecIndi;
    double secApla;
    double fecPago;
    QString tipDias;
};

WorkRow rowOf(const Values& v, int i)
{
    return {static_cast<double>(i % 20),
            i % 7 == 0 ? v.a : v.c,
            i % 3 == 0 ? v.s : v.n,
            v.today - 365 - i % 400,
            v.today - i % 400,
            80000.0 + i / 3,
            v.names[static_cast<std::size_t>(i) % v.names.size()],
            v.surnames[static_cast<std::size_t>(i) % v.surnames.size()],
            v.contracts[static_cast<std::size_t>(i) % v.contracts.size()],
            static_cast<double>(i % 9),
            static_cast<double>(i % 31) / 2.0,
            v.today,
            i % 7 == 0 ? 1.0 : 0.0,
            v.today,
            i % 7 == 0 ? v.n : QString()};
}

void insertRow(db::ClientDataSet& table, const std::vector<db::Field*>& f, const WorkRow& r)
{
    table.insert();
    f[0]->setAsFloat(r.secEmpl);
    f[1]->setAsString(r.estVaca);
    f[2]->setAsString(r.proCesa);
    f[3]->setAsDateTime(r.fecDesd);
    f[4]->setAsDateTime(r.fecHast);
    f[5]->setAsFloat(r.codEmpl);
    f[6]->setAsString(r.nomEmpl);
    f[7]->setAsString(r.apeEmpl);
    f[8]->setAsString(r.nroCont);
    f[9]->setAsFloat(r.perDisf);
    f[10]->setAsFloat(r.diaPend);
    f[11]->setAsDateTime(r.fecIndi);
    f[12]->setAsFloat(r.secApla);
    f[13]->setAsDateTime(r.fecPago);
    if (!r.tipDias.isEmpty())
        f[14]->setAsString(r.tipDias);
    table.post();
}

std::unique_ptr<db::ClientDataSet> workTable(std::vector<db::Field*>& fields)
{
    auto table = std::make_unique<db::ClientDataSet>();
    table->setObjectName(QStringLiteral("TblVacaEmpl"));
    table->setFieldDefs(dbtest::workTableDefs());
    table->createDataSet();
    fields.assign(table->fields().cbegin(), table->fields().cend());
    return table;
}

// Each iteration builds the whole table and lets it go, like its floor.
void BM_InsertAtCursor(benchmark::State& state)
{
    const Values values;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<db::Field*> fields;
        auto table = workTable(fields);
        for (int i = 0; i < count; ++i)
            insertRow(*table, fields, rowOf(values, i));
        benchmark::DoNotOptimize(table->recordCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The limits are set for the 100,000-row load; 10,000 rows is the
    // linearity's reference.
    if (count == 100000)
        state.SetLabel("floor<=8 linear<=12");
}

void BM_InsertAtCursor_Floor(benchmark::State& state)
{
    const Values values;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<WorkRow> rows;
        // Reserving keeps the floor linear, so the ratio measures the
        // dataset rather than the vector's regrowth.
        rows.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            rows.push_back(rowOf(values, i));
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_InsertAtCursor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertAtCursor_Floor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

const QString kFilter = QStringLiteral("PRO_CESA = 'S' AND DIA_PEND >= 10");

struct FilterData {
    std::vector<db::Field*> fields;
    std::unique_ptr<db::ClientDataSet> table;
    db::DataPacket packet;
};

const FilterData& filterData(int count)
{
    static FilterData data = [count] {
        FilterData built;
        const Values values;
        built.table = workTable(built.fields);
        for (int i = 0; i < count; ++i)
            insertRow(*built.table, built.fields, rowOf(values, i));
        built.table->setFilter(kFilter);
        built.packet = built.table->dataPacket();
        return built;
    }();
    return data;
}

// Filtering: compile the filter, find the rows that pass, count them.
void BM_Filter(benchmark::State& state)
{
    db::ClientDataSet& table = *filterData(static_cast<int>(state.range(0))).table;
    for (auto _ : state) {
        table.setFiltered(true);
        benchmark::DoNotOptimize(table.recordCount());
        table.setFiltered(false);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("floor<=10");
}

// The same rows (as Variants, as the dataset holds them), the same two tests
// written out, the passing positions kept as the dataset keeps them.
void BM_Filter_Floor(benchmark::State& state)
{
    const auto& rows = filterData(static_cast<int>(state.range(0))).packet.rows;
    const QString s = QStringLiteral("S");
    for (auto _ : state) {
        std::vector<std::size_t> passing;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            if (!row[2].isNull() && row[2].toString() == s && !row[10].isNull() &&
                row[10].toDouble() >= 10.0)
                passing.push_back(i);
        }
        benchmark::DoNotOptimize(passing.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Filter)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_Floor)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
