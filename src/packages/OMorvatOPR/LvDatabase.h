#pragma once

#include <cstdint>

#include "direct/Database.h"

namespace OMorvatOPR {

// The package's direct database connection: a direct::Database (connection
// parameters DriverID, SERVER, DATABASE, USER_NAME, PASSWORD; data-type map
// rules; afterConnect) with the suite's extra properties LvTransac and
// LvIsolationLevel, which are stored and read back; nothing here acts on
// them. There is never a login prompt: a definition that does not connect
// fails with the connection's message, which never contains the password.
class LvDatabase : public direct::Database {
    Q_OBJECT

public:
    explicit LvDatabase(QObject* owner = nullptr);
    ~LvDatabase() override;

    bool lvTransac() const { return m_lvTransac; }
    void setLvTransac(bool on) { m_lvTransac = on; }
    std::int32_t lvIsolationLevel() const { return m_lvIsolationLevel; }
    void setLvIsolationLevel(std::int32_t level) { m_lvIsolationLevel = level; }

private:
    bool m_lvTransac = false;
    std::int32_t m_lvIsolationLevel = 0;
};

}  // namespace OMorvatOPR
