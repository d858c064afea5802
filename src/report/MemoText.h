#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace report {

enum class SystemValue : std::uint8_t { Page, Line, Date, Time };

// One piece of a memo's text (see MemoObject for the expression forms).
struct MemoSegment {
    enum class Kind : std::uint8_t { Literal, Field, Variable, System };
    Kind kind = Kind::Literal;
    QString text;   // Literal: the text; Field: the dataset; Variable: the name
    QString field;  // Field: the field name
    SystemValue system = SystemValue::Page;

    friend bool operator==(const MemoSegment&, const MemoSegment&) = default;
};

// Splits a memo's text into literal text and expressions. A "[" without a
// closing "]" is literal text; quotes inside brackets may hold "]". Raises
// ETemplateError naming `objectName` on an expression of no known form.
QList<MemoSegment> parseMemoText(const QString& text, const QString& objectName);

}  // namespace report
