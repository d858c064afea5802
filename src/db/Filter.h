#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "db/Cell.h"

namespace db {

class Field;

// A dataset filter expression, parsed once and evaluated per row.
//
// Grammar (keywords and field names without regard to case):
//   expr       := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | comparison
//   comparison := operand [ ( = | <> | < | <= | > | >= ) operand ]
//               | operand IS [ NOT ] NULL
//   operand    := field | number | 'text' | NULL | TRUE | FALSE | ( expr )
//   field      := name | [any name] | "any name"
// Numbers use "." or the current decimal separator. Quotes inside a text
// are doubled. A comparison with a field takes the other side in that
// field's type: a quoted text compared with a date field is a date in the
// user's short date format (with an optional time), with a number field a
// number. "= NULL" and "<> NULL" test for null like IS [NOT] NULL; any other
// comparison in which a side is null is false. An operand alone must be a
// boolean. Texts compare exactly (by UTF-16 units).
class Filter {
public:
    // Parses; raises EDatabaseError "Filtro no válido 'TEXT': REASON" (the
    // reason names the offending token and its position from 1).
    explicit Filter(const QString& text);
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    const QString& text() const { return m_text; }

    // Binds the names to the data fields among `fields` (the columns of a
    // row are the data fields in that order) and converts the
    // literals to the types they are compared with. Raises EDatabaseError:
    // the field-not-found message naming `dataSetName`, a lookup field, a
    // literal that does not read in its field's type (naming it), or sides
    // that cannot be compared. Called once per parsed filter.
    void resolve(const QList<Field*>& fields, const QString& dataSetName);
    bool resolved() const { return m_resolved; }

    // Whether the row (a cell per data field of the fields it was resolved
    // with) passes; the filter must be resolved.
    bool matches(const Cell* row) const;

    struct Node;

private:
    QString m_text;
    std::unique_ptr<Node> m_root;
    bool m_resolved = false;
};

}  // namespace db
