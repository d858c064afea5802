/*
 * Lists a statement's parameter names by filtering the tokens of SqlTokens, so what counts as
 * quoted or commented is decided there alone.
 */
#include "db/StatementParams.h"

namespace db {

QStringList statementParamNames(QStringView text, SqlEngine engine)
{
    QStringList names;
    for (const SqlToken& token : SqlTokens(text, engine)) {
        if (token.kind != SqlTokenKind::Parameter)
            continue;
        const QStringView name = token.in(text).sliced(1);
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name.toString());
    }
    return names;
}

}  // namespace db
