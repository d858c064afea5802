#pragma once

#include <QList>

#include "db/FieldDef.h"

// The vacation work table's structure, shared by the dataset tests and the
// benchmarks: 15 fields, texts of their widths.
namespace dbtest {

inline QList<db::FieldDef> workTableDefs()
{
    using db::FieldType;
    return {
        {QStringLiteral("SEC_EMPL"), FieldType::Float},
        {QStringLiteral("EST_VACA"), FieldType::String, 1},
        {QStringLiteral("PRO_CESA"), FieldType::String, 1},
        {QStringLiteral("FEC_DESD"), FieldType::DateTime},
        {QStringLiteral("FEC_HAST"), FieldType::DateTime},
        {QStringLiteral("COD_EMPL"), FieldType::Float},
        {QStringLiteral("NOM_EMPL"), FieldType::String, 25},
        {QStringLiteral("APE_EMPL"), FieldType::String, 25},
        {QStringLiteral("NRO_CONT"), FieldType::String, 12},
        {QStringLiteral("PER_DISF"), FieldType::Float},
        {QStringLiteral("DIA_PEND"), FieldType::Float},
        {QStringLiteral("FEC_INDI"), FieldType::DateTime},
        {QStringLiteral("SEC_APLA"), FieldType::Float},
        {QStringLiteral("FEC_PAGO"), FieldType::DateTime},
        {QStringLiteral("TIP_DIAS"), FieldType::String, 1},
    };
}

}  // namespace dbtest
