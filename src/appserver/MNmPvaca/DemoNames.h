#pragma once

#include <QStringView>

#include <span>

// Word lists from which the demo data makes its names.
namespace appserver::demo {

std::span<const QStringView> firstNames();
std::span<const QStringView> surnames();
// First names and surnames long enough that two of them pass 25 characters.
std::span<const QStringView> longFirstNames();
std::span<const QStringView> longSurnames();

std::span<const QStringView> companyKinds();  // "Industrias", ...
std::span<const QStringView> companyCores();  // "Andina", ...
std::span<const QStringView> companyForms();  // "S.A.S.", ...
std::span<const QStringView> groupNames();    // one per prototype group with a calendar
std::span<const QStringView> jobCodes();      // COD_CARG values, 6 characters at most

}  // namespace appserver::demo
