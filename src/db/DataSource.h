#pragma once

#include <QObject>
#include <QPointer>

namespace db {

class DataSet;

// Points a grid, a navigator or a counter at a dataset, so that they can be
// retargeted by changing one object. The dataset is not owned; a destroyed
// dataset reads as null.
class DataSource : public QObject {
    Q_OBJECT

public:
    explicit DataSource(QObject* owner = nullptr);

    DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(DataSet* dataSet);

signals:
    void dataSetChanged(db::DataSet* dataSet);

private:
    QPointer<DataSet> m_dataSet;
};

}  // namespace db
