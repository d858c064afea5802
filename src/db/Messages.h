#pragma once

#include <QString>

// The Spanish texts of the dataset engine's errors, in one place so that the
// same failure always reads the same.
namespace db::messages {

QString fieldNotFound(const QString& fieldName, const QString& dataSetName);
QString fieldRequired(const QString& fieldName);
QString fieldReadOnly(const QString& fieldName);
QString paramNotFound(const QString& paramName);
QString duplicateName(const QString& name);
QString listIndex(int index);
QString noDataSet(const QString& fieldName);
QString outOfRange(const QString& value, const QString& fieldName, const QString& min,
                   const QString& max);
QString keyValueCount(int expected, int given);
QString invalidFieldValue(const QString& fieldName, const QString& reason);
QString invalidFilter(const QString& filterText, const QString& reason);
QString invalidPacket(const QString& reason);
QString cannotRead(const QString& path, const QString& reason);
QString cannotWrite(const QString& path, const QString& reason);

// Messages about a dataset's state, prefixed by its name ("TblVacaEmpl: ...").
QString notEditing(const QString& dataSetName);
QString closed(const QString& dataSetName);
QString open(const QString& dataSetName);
QString empty(const QString& dataSetName);
QString noProvider(const QString& dataSetName);
QString noStructure(const QString& dataSetName);
QString noRemoteServer(const QString& dataSetName, const QString& providerName);

}  // namespace db::messages
