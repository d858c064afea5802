#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "db/Qbe.h"
#include "rtl/DateTime.h"
#include "support/TestDatabase.h"
#include "support/TestServer.h"
#include "vcl/Application.h"
#include "vcl/ScriptedDialogs.h"

namespace UGnLibre {
class TDtmGnLibre;
}  // namespace UGnLibre
namespace DNmPvaca {
class TDtmNmPvaca;
}  // namespace DNmPvaca
namespace UNmPvaca {
class TFrmNmPvaca;
}  // namespace UNmPvaca

namespace morvat::testing {

// The vacation form as the load makes it (both data modules, then the form,
// in one application object) over a test's own database, with scripted
// dialogs and the library's clock pinned, so a test drives the real form as
// a clerk would. For a database of a network backend the session goes
// through a morvat-server of the harness's own over that database.
class FormHarness {
public:
    // `database` must stay alive as long as the harness. The session's user
    // is clerkOf(database): the database login on PostgreSQL, "clerk" on
    // SQLite.
    explicit FormHarness(const TestDatabase& database, const QString& company = {});
    ~FormHarness();
    FormHarness(const FormHarness&) = delete;
    FormHarness& operator=(const FormHarness&) = delete;

    // Makes the form (its creation connects and selects the company). Raises
    // what the creation raises.
    UNmPvaca::TFrmNmPvaca& open();

    UNmPvaca::TFrmNmPvaca& form() const { return *m_form; }
    DNmPvaca::TDtmNmPvaca& vacation() const { return *m_vacation; }
    UGnLibre::TDtmGnLibre& library() const { return *m_library; }
    vcl::Application& application() { return m_application; }
    vcl::ScriptedDialogs& dialogs() { return m_dialogs; }

    // "Now" for the whole process (the library's clock).
    void pinClock(rtl::DateTime now);

    // The user picks company `code` in the selector.
    void selectCompany(int code);
    // The user runs the query by example with `conditions` (empty: none).
    void queryByExample(const QList<db::QbeCondition>& conditions);
    // A condition "field = value".
    static db::QbeCondition equals(const QString& field, const QString& value);
    // The grid column that shows `field`; -1, failing the test, when none does.
    int column(const QString& field) const;
    // The user types `text` into the cell of `field` on grid row `row`;
    // whether the grid took it.
    bool type(int row, const QString& field, const QString& text);
    // The user marks work-table row `row` (grid order) with `choice` through
    // the grid's model, as the pick list stores it.
    void mark(int row, const QString& choice = QStringLiteral("S - Si"));
    // The user clicks the accept button.
    void accept();

    // The work table's rows in table order, each as the field texts listed.
    QList<QStringList> rows(const QStringList& fields) const;
    // The messages of the error log, in the order written.
    QStringList logged() const;

    // A connection of the test's own to the same database (for reading back
    // what the server stored); closed by the destructor.
    QSqlDatabase sql();

private:
    const TestDatabase& m_database;
    // Outlives the form, whose connection closes its session on it.
    std::unique_ptr<TestServer> m_server;
    vcl::ScriptedDialogs m_dialogs;
    vcl::ScopedDialogs m_scoped{m_dialogs};
    vcl::Application m_application;
    UGnLibre::TDtmGnLibre* m_library = nullptr;
    DNmPvaca::TDtmNmPvaca* m_vacation = nullptr;
    UNmPvaca::TFrmNmPvaca* m_form = nullptr;
    QString m_sqlConnection;
};

// One statement on `db`; fails the test on error.
void Exec(const QSqlDatabase& db, const QString& statement, const QVariantList& values = {});
// The first column of the first row (an invalid QVariant when there is none).
QVariant Scalar(const QSqlDatabase& db, const QString& statement, const QVariantList& values = {});

}  // namespace morvat::testing
