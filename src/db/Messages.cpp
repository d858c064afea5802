/*
 * Builds error texts by putting the caller's names, values and reasons into the numbered places of
 * fixed Spanish templates. The functions keep no state and throw no database error themselves:
 * they return the finished text and the caller wraps it, as the parameter list does with
 * EListError for a bad index and EDatabaseError for a missing or duplicate name. Arguments go in
 * as given, so quotes inside a name are not escaped.
 */
#include "db/Messages.h"

namespace db::messages {

QString fieldNotFound(const QString& fieldName, const QString& dataSetName)
{
    // One arg() call fills both places in a single pass. Chained calls would scan the inserted
    // name too: a field named 'A%2' would get the dataset name put inside it.
    return QStringLiteral("Campo '%1' no encontrado en %2").arg(fieldName, dataSetName);
}

QString fieldRequired(const QString& fieldName)
{
    return QStringLiteral("El campo '%1' debe tener un valor").arg(fieldName);
}

QString fieldReadOnly(const QString& fieldName)
{
    return QStringLiteral("El campo '%1' no se puede modificar").arg(fieldName);
}

QString paramNotFound(const QString& paramName)
{
    return QStringLiteral("Parámetro '%1' no encontrado").arg(paramName);
}

QString duplicateName(const QString& name)
{
    return QStringLiteral("Nombre duplicado: '%1'").arg(name);
}

QString listIndex(int index)
{
    return QStringLiteral("Índice de lista fuera de los límites (%1)").arg(index);
}

QString noDataSet(const QString& fieldName)
{
    return QStringLiteral("El campo '%1' no pertenece a ningún conjunto de datos").arg(fieldName);
}

QString outOfRange(const QString& value, const QString& fieldName, const QString& min,
                   const QString& max)
{
    // The value comes before the field name here, and the bounds arrive as text, already formatted
    // by the caller.
    return QStringLiteral(
               "%1 no es un valor válido para el campo '%2': el rango permitido es "
               "de %3 a %4")
        .arg(value, fieldName, min, max);
}

QString keyValueCount(int expected, int given)
{
    // The calls are chained because in arg(expected, given) the second integer would be taken as a
    // field width. Digits hold no place marker, so the second call finds only %2.
    return QStringLiteral("Se esperaban %1 valores de búsqueda y se recibieron %2")
        .arg(expected)
        .arg(given);
}

QString invalidFieldValue(const QString& fieldName, const QString& reason)
{
    return QStringLiteral("Valor no válido para el campo '%1': %2").arg(fieldName, reason);
}

QString invalidFilter(const QString& filterText, const QString& reason)
{
    // A filter may itself contain something like '%2'; the single call leaves it as written.
    return QStringLiteral("Filtro no válido '%1': %2").arg(filterText, reason);
}

QString invalidPacket(const QString& reason)
{
    return QStringLiteral("Paquete de datos no válido: %1").arg(reason);
}

QString cannotRead(const QString& path, const QString& reason)
{
    return QStringLiteral("No se puede leer el archivo '%1': %2").arg(path, reason);
}

QString cannotWrite(const QString& path, const QString& reason)
{
    return QStringLiteral("No se puede escribir el archivo '%1': %2").arg(path, reason);
}

QString notEditing(const QString& dataSetName)
{
    return QStringLiteral("%1: el conjunto de datos no está en modo de edición o inserción")
        .arg(dataSetName);
}

QString closed(const QString& dataSetName)
{
    return QStringLiteral("%1: el conjunto de datos está cerrado").arg(dataSetName);
}

QString open(const QString& dataSetName)
{
    return QStringLiteral("%1: el conjunto de datos está abierto").arg(dataSetName);
}

QString empty(const QString& dataSetName)
{
    return QStringLiteral("%1: el conjunto de datos está vacío").arg(dataSetName);
}

QString noProvider(const QString& dataSetName)
{
    return QStringLiteral("%1: falta el proveedor o el paquete de datos").arg(dataSetName);
}

QString noStructure(const QString& dataSetName)
{
    return QStringLiteral("%1: no hay definición de campos para crear el conjunto de datos")
        .arg(dataSetName);
}

QString noRemoteServer(const QString& dataSetName, const QString& providerName)
{
    return QStringLiteral("%1: el proveedor '%2' no tiene servidor remoto asignado")
        .arg(dataSetName, providerName);
}

}  // namespace db::messages
