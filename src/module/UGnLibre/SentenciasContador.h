#pragma once

#include <QString>

// Statement texts of the row counters in GN_CORMT (COD_EMPR, NOM_TABL stored
// upper-cased, RMT_MAXI the last number given out), each sent as one text,
// letter for letter the suite's own but for the read's locks. Parameters: :P_COD_EMPR (company),
// :P_NOM_TABL (table, compared without regard to case) and :P_RMT_MAXI (the
// new number).
namespace UGnLibre {

// Reads RMT_MAXI of the counter row and keeps it locked against other
// counter requests until the transaction ends, for the driver identifier
// (letter case ignored): FOR UPDATE on "PG" and "ORA", the update and range
// hints on "MSSQL" (which also hold the place of a row not yet there). On
// "SQLITE", and for an unknown identifier, the statement has no lock of its
// own: there the transaction takes the database's write lock when it starts.
QString SentenciaLeerContador(const QString& pStDriver);

// The highest number in use, as SECUENCIAL, of the company's rows of
// pStTabla. Raises rtl::EDatabaseError, before any text is built, unless
// both names are plain identifiers (see IdentificadorSimple).
QString SentenciaMaximoEnUso(const QString& pStTabla, const QString& pStColumna);

QString SentenciaInsertarContador();
QString SentenciaActualizarContador();

// pStNombre as given when it is a plain identifier: an ASCII letter, then
// ASCII letters, digits or "_", at most 128 in all. A name from outside goes
// into the statement as text, so nothing else may pass. Raises
// rtl::EDatabaseError "Nombre de <pStQue> inválido para GenerarRMT: ..."
// otherwise.
QString IdentificadorSimple(const QString& pStNombre, const QString& pStQue);

}  // namespace UGnLibre
