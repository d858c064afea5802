/*
 * Saves a variable's state, changes it, and restores it on destruction; scopes for the same
 * variable must therefore end in reverse order.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace morvat::testing {

// Sets (or, with no value, removes) an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<QByteArray> value) : m_name(name)
    {
        // A variable that was unset leaves m_saved empty, and the destructor then removes it; one
        // set to an empty text comes back empty.
        if (qEnvironmentVariableIsSet(name))
            m_saved = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_saved)
            qputenv(m_name, *m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object.
    const char* m_name;
    std::optional<QByteArray> m_saved;
};

}  // namespace morvat::testing
