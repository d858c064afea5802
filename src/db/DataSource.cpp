/*
 * Holds the dataset that controls follow and announces a change only after storing it.
 */
#include "db/DataSource.h"

#include "db/DataSet.h"

namespace db {

DataSource::DataSource(QObject* owner) : QObject(owner) {}

void DataSource::setDataSet(DataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    m_dataSet = dataSet;
    emit dataSetChanged(dataSet);
}

}  // namespace db
