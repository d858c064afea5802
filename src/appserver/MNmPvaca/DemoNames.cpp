/*
 * Holds the word lists as constant arrays of string views and hands each out as a span. The views
 * point at literals and the arrays are static, so a span stays valid for the whole run and owns
 * nothing. Reordering or lengthening a list changes which word an index gives.
 */
#include "appserver/MNmPvaca/DemoNames.h"

namespace appserver::demo {
namespace {

// This list and kSurnames both hold 28 entries, which allows 784 pairs, but one counter taken
// modulo both sizes would repeat after 28.
constexpr QStringView kFirstNames[] = {
    u"Ana",       u"Andrés",  u"Camila",  u"Carlos",  u"Diana",    u"Felipe",    u"Gloria",
    u"Jorge",     u"Juliana", u"Laura",   u"Luis",    u"Marcela",  u"Martha",    u"Natalia",
    u"Óscar",     u"Paola",   u"Ricardo", u"Sandra",  u"Sergio",   u"Valentina", u"Yolanda",
    u"Alejandro", u"Beatriz", u"Hernán",  u"Liliana", u"Mauricio", u"Nubia",     u"Wilson",
};
constexpr QStringView kSurnames[] = {
    u"Gómez",   u"Rodríguez", u"Martínez", u"López",     u"García",    u"Pérez",  u"Sánchez",
    u"Ramírez", u"Torres",    u"Díaz",     u"Vargas",    u"Castro",    u"Rojas",  u"Moreno",
    u"Muñoz",   u"Ortiz",     u"Jiménez",  u"Herrera",   u"Quintero",  u"Ospina", u"Cárdenas",
    u"Zapata",  u"Londoño",   u"Restrepo", u"Cifuentes", u"Benavides", u"Arango", u"Patiño",
};
// Lengths count UTF-16 units: "Bartolomé" is 9 here but 10 bytes in UTF-8.
constexpr QStringView kLongFirstNames[] = {
    u"Maximiliano", u"Bartolomé", u"Guadalupe",    u"Anastasia", u"Evangelina",
    u"Florentino",  u"Marcelino", u"Hermenegildo", u"Maricruz",  u"Esperanza",
};
constexpr QStringView kLongSurnames[] = {
    u"Valenzuela", u"Castellanos", u"Villalobos", u"Santamaría", u"Buenaventura",
    u"Bustamante", u"Echeverri",   u"Montenegro", u"Valderrama", u"Altamirano",
};
// With the 12 cores and 3 forms below, these 8 kinds allow 288 combinations, such as "Industrias
// Andina S.A.S.".
constexpr QStringView kCompanyKinds[] = {
    u"Industrias",    u"Comercializadora", u"Servicios",      u"Transportes",
    u"Distribuidora", u"Inversiones",      u"Agroindustrial", u"Constructora",
};
constexpr QStringView kCompanyCores[] = {
    u"Andina",    u"del Pacífico", u"La Sabana", u"El Roble",   u"Los Andes",  u"del Caribe",
    u"del Valle", u"Cafetera",     u"del Llano", u"La Montaña", u"Río Grande", u"El Nogal",
};
constexpr QStringView kCompanyForms[] = {u"S.A.S.", u"S.A.", u"Ltda."};
constexpr QStringView kGroupNames[] = {u"Administrativo", u"Operativo", u"Comercial"};
// Each code already fills the six characters allowed, so a new one may not be longer.
constexpr QStringView kJobCodes[] = {u"AUXADM", u"ANALIS", u"OPERAR", u"VENDED",
                                     u"GERENT", u"CONTAD", u"TECNIC", u"ASISTE"};

}  // namespace

// The span takes its length from the array, so adding a word needs no count changed.
std::span<const QStringView> firstNames()
{
    return kFirstNames;
}
std::span<const QStringView> surnames()
{
    return kSurnames;
}
std::span<const QStringView> longFirstNames()
{
    return kLongFirstNames;
}
std::span<const QStringView> longSurnames()
{
    return kLongSurnames;
}
std::span<const QStringView> companyKinds()
{
    return kCompanyKinds;
}
std::span<const QStringView> companyCores()
{
    return kCompanyCores;
}
std::span<const QStringView> companyForms()
{
    return kCompanyForms;
}
std::span<const QStringView> groupNames()
{
    return kGroupNames;
}
std::span<const QStringView> jobCodes()
{
    return kJobCodes;
}

}  // namespace appserver::demo
