#pragma once

#include <QObject>

// The vacation data module: owned by the host's application object, created
// by the load after the general library's data module and before the
// vacation form; its objectName is "DtmNmPvaca".
//
// It holds no datasets yet: the work table, the remote datasets and the
// vacation calendar are still to come, so it is only the object whose place
// in the creation and teardown order the module's boundary keeps.
class TDtmNmPvaca : public QObject {
    Q_OBJECT

public:
    explicit TDtmNmPvaca(QObject* owner);
    ~TDtmNmPvaca() override;
};
