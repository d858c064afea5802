#pragma once

#include <QString>

#include <memory>

namespace report {

// A highlight condition (grammar in Template.h), compiled once and evaluated
// for every printed line.
class Condition {
public:
    // The empty condition never holds.
    Condition();
    // Raises ETemplateError naming `objectName` when the text is not a
    // condition of the grammar.
    static Condition parse(const QString& text, const QString& objectName);

    bool isEmpty() const { return !m_root; }
    // Raises rtl::EZeroDivide on DIV or MOD by zero.
    bool holds(int line, int page) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;  // immutable, so copies share it
};

}  // namespace report
