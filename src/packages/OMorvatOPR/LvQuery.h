#pragma once

#include <cstdint>

#include "direct/Database.h"
#include "direct/Query.h"

namespace OMorvatOPR {

// The package's direct-connection query: a direct::Query (Connection,
// statement lines with "{IF MSSQL}" sections, typed parameters, open and
// execSQL) with the suite's extra properties Company, DebugMode and
// LvLogSQL, which are stored and read back; nothing here acts on them.
// Creatable at run time with or without an owner.
class LvQuery : public direct::Query {
    Q_OBJECT

public:
    explicit LvQuery(QObject* owner = nullptr);
    ~LvQuery() override;

    std::int32_t company() const { return m_company; }
    void setCompany(std::int32_t company) { m_company = company; }
    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool on) { m_debugMode = on; }
    bool lvLogSQL() const { return m_lvLogSQL; }
    void setLvLogSQL(bool on) { m_lvLogSQL = on; }

private:
    std::int32_t m_company = 0;
    bool m_debugMode = false;
    bool m_lvLogSQL = false;
};

}  // namespace OMorvatOPR
