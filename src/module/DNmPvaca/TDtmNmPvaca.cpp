#include "module/DNmPvaca/TDtmNmPvaca.h"

TDtmNmPvaca::TDtmNmPvaca(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DtmNmPvaca"));
}

TDtmNmPvaca::~TDtmNmPvaca() = default;
