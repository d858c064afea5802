// The vacation grid's actions over many rows: marking every row through the
// grid's model against the dataset's own edit and post of each row, and a
// search that finds nothing (every row read) against a plain scan of the
// same texts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStatusBar>
#include <QString>

#include <memory>

#include "BenchMain.h"
#include "db/ClientDataSet.h"
#include "db/DataSource.h"
#include "db/Field.h"
#include "db/WorkTable.h"
#include "module/UNmPvaca/GridActions.h"
#include "rtl/DateTime.h"
#include "vcl/DBGrid.h"

using UNmPvaca::GridActions;

using namespace Qt::StringLiterals;

namespace {

// BM_FindNothing_Floor turns these names into fields before its timed loop, so the scan pays for
// reading texts and not for looking fields up.
const QStringList kSearched{u"COD_EMPL"_s, u"NOM_EMPL"_s, u"APE_EMPL"_s, u"NRO_CONT"_s};

// The work table with `rows` rows under the form's grid and its actions.
class GridFixture {
public:
    explicit GridFixture(int rows)
    {
        m_table.setObjectName(u"TblVacaEmpl"_s);
        m_table.setFieldDefs(dbtest::workTableDefs());
        m_table.createDataSet();
        m_table.disableControls();
        for (int i = 0; i < rows; ++i) {
            m_table.append();
            // Integer division gives three consecutive rows the same code: rows 0 to 2 get 1000,
            // row 3 gets 1001.
            m_table.fieldByName(u"COD_EMPL"_s)->setAsFloat(1000 + i / 3);
            m_table.fieldByName(u"NOM_EMPL"_s)->setAsString(u"NOMBRE %1"_s.arg(i));
            m_table.fieldByName(u"APE_EMPL"_s)->setAsString(u"APELLIDO %1"_s.arg(i));
            m_table.fieldByName(u"NRO_CONT"_s)->setAsString(u"C-%1"_s.arg(i));
            // Every row starts at N, so the first marking pass, which writes S, changes every row.
            m_table.fieldByName(u"PRO_CESA"_s)->setAsString(u"N"_s);
            m_table.fieldByName(u"DIA_PEND"_s)->setAsFloat(15);
            m_table.fieldByName(u"FEC_INDI"_s)->setAsDateTime(rtl::EncodeDate(2027, 1, 11));
            m_table.post();
        }
        m_table.enableControls();
        // The appends leave the cursor on the last row; it goes back to the first before the grid
        // is attached.
        m_table.first();
        m_source.setDataSet(&m_table);
        QList<vcl::DBGridColumn> columns;
        for (const char* name :
             {"COD_EMPL", "NOM_EMPL", "APE_EMPL", "NRO_CONT", "EST_VACA", "PER_DISF", "SEC_EMPL",
              "FEC_DESD", "FEC_HAST", "DIA_PEND", "PRO_CESA", "FEC_INDI", "FEC_PAGO"})
            columns << vcl::DBGridColumn{QString::fromLatin1(name)};
        m_grid.setColumns(columns);
        m_grid.setDataSource(&m_source);
        m_grid.resize(800, 200);
        m_grid.show();
        // Built last, once the grid has its columns and its data source; the pointer allows that
        // delay.
        m_actions = std::make_unique<GridActions>(m_grid, m_status, u"Lista"_s);
    }

    db::ClientDataSet& table() { return m_table; }
    GridActions& actions() { return *m_actions; }

private:
    // Members are destroyed in reverse order: the actions go before the grid and status bar they
    // were given, the grid before its source, and the source before the table.
    db::ClientDataSet m_table;
    db::DataSource m_source;
    QStatusBar m_status;
    vcl::DBGrid m_grid;
    std::unique_ptr<GridActions> m_actions;
};

void BM_MarkAll(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; each
    // call builds a new table, outside the timed loop.
    GridFixture fixture(static_cast<int>(state.range(0)));
    const QList<int> rows = fixture.actions().allRows();
    bool marked = true;
    for (auto _ : state) {
        if (!fixture.actions().setMarks(rows, marked))
            state.SkipWithError("a row was refused");
        // Flipping the value makes each pass write something different from what the rows hold: N
        // to S, then S to N.
        marked = !marked;
    }
    state.SetLabel("floor<=3 linear<=12");
}
// The second size is ten times the first, so time proportional to the rows grows tenfold between
// them.
BENCHMARK(BM_MarkAll)->Arg(5700)->Arg(57000)->Unit(benchmark::kMillisecond);

void BM_MarkAll_Floor(benchmark::State& state)
{
    GridFixture fixture(static_cast<int>(state.range(0)));
    db::ClientDataSet& table = fixture.table();
    // The field is looked up once, so the loop times only the move, edit, assignment and post of
    // each row.
    db::Field& mark = *table.fieldByName(u"PRO_CESA"_s);
    const int rows = table.recordCount();
    bool marked = true;
    for (auto _ : state) {
        table.disableControls();
        for (int row = 0; row < rows; ++row) {
            table.moveTo(row);
            table.edit();
            mark.setAsString(marked ? u"S"_s : u"N"_s);
            table.post();
        }
        table.enableControls();
        marked = !marked;
    }
}
BENCHMARK(BM_MarkAll_Floor)->Arg(5700)->Arg(57000)->Unit(benchmark::kMillisecond);

void BM_FindNothing(benchmark::State& state)
{
    GridFixture fixture(static_cast<int>(state.range(0)));
    // No text the fixture writes contains a Z, so no row can end the search early.
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.actions().findNext(u"ZZZ"_s));
    state.SetLabel("floor<=3 linear<=12");
}
BENCHMARK(BM_FindNothing)->Arg(5700)->Arg(57000)->Unit(benchmark::kMillisecond);

void BM_FindNothing_Floor(benchmark::State& state)
{
    GridFixture fixture(static_cast<int>(state.range(0)));
    db::ClientDataSet& table = fixture.table();
    QList<const db::Field*> fields;
    for (const QString& name : kSearched)
        fields << table.fieldByName(name);
    const int rows = table.recordCount();
    for (auto _ : state) {
        bool found = false;
        for (int row = 0; row < rows && !found; ++row) {
            // With no match to short-circuit the test, all four texts of a row are read: 22,800
            // for 5,700 rows.
            for (const db::Field* field : std::as_const(fields))
                found = found || field->asStringAt(row).contains(u"ZZZ"_s, Qt::CaseInsensitive);
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindNothing_Floor)->Arg(5700)->Arg(57000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // No release function is passed because each fixture is local to its benchmark and is gone
    // before the application ends.
    return RunBenchmarks<QApplication>(argc, argv);
}
