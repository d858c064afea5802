#pragma once

#include <QStringList>

#include <array>
#include <cstdint>

#include "rtl/Variant.h"

namespace UGnLibre {

// Rounding kinds of TDtmGnLibre::RedondearValor, in the suite's order.
enum class TTipoRedondeo : std::uint8_t {
    trNormal,     // nearest multiple, halves up
    trPorArriba,  // next multiple up
    trPorAbajo,   // multiple below
};

// A range's bounds: lower first, upper second.
using TArrayVar = std::array<rtl::Variant, 2>;

// The words of a statement or phrase, in order.
using TArrayPalabras = QStringList;

}  // namespace UGnLibre
