#!/usr/bin/python3
"""The database's own cost of morvat-pvaca's candidate loading on PostgreSQL.

Reads what the command reads, statement for statement (the active contracts
a query by example selects, then per contract the employee's name, the
deferrals and their periods, the caused periods and each period's latest
sequence, the last period and the highest sequence for each projected year),
each statement prepared once on the server, and writes the work table as the
command's --list writes it, byte for byte. The rows are kept as tuples in a
list: nothing but the reads and the file.

    /usr/bin/python3 bench/floors/pg_floor.py URI COMPANY LOW HIGH OUT.csv

URI is a postgresql:// URI; the password comes from MORVAT_PASSWORD when the
URI has none. The contracts are those of COMPANY with COD_GPRO between LOW and
HIGH (the command's --where "cod_gpro between LOW and HIGH"). Prints the wall
time of the work in seconds (connecting included).
"""

import datetime
import os
import sys
import time

import psycopg2

# Dates are stored as day counts from this day.
EPOCH = datetime.date(1899, 12, 30)

# Session bounds as the command's connection sets them at login.
SESSION_OPTIONS = ("-c lock_timeout=30000 -c statement_timeout=300000 "
                   "-c idle_in_transaction_session_timeout=600000")

STATEMENTS = {
    "contracts": """SELECT
  COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, SUE_BASI, TIP_CONT, TIP_SALA,
  FEC_INGR, COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO,
  COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4,
  COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE
FROM NM_CONTR
WHERE IND_ACTI = 'A' AND (COD_EMPR = $1) AND (COD_GPRO BETWEEN $2 AND $3)""",
    "names": "SELECT NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = $1 AND COD_EMPL = $2",
    "deferred": """SELECT SEC_EMPL, MAX(SEC_APLA) SEC_APLA FROM NM_APLVA
WHERE COD_EMPR = $1 AND COD_EMPL = $2 AND (DIA_APLA - DIA_TOMA) > 0 GROUP BY SEC_EMPL""",
    "deferral": """SELECT A.SEC_EMPL, B.PER_DISF, A.DIA_APLA, A.DIA_TOMA, A.SEC_APLA,
  (A.DIA_APLA - A.DIA_TOMA) DIA_PEND, B.FEC_CAU1, B.FEC_CAU2, A.TIP_INTE, A.TIP_DIAS
FROM NM_APLVA A, NM_VACAC B
WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.NRO_CONT = B.NRO_CONT AND
  A.SEC_EMPL = B.SEC_EMPL AND A.COD_EMPR = $1 AND A.COD_EMPL = $2 AND A.SEC_EMPL = $3 AND
  A.SEC_APLA = $4""",
    "caused": """SELECT COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2,
  (DIA_ACUM - DIA_TOMT) DIA_PEND, DIA_TOMD, FEC_DIS1, FEC_DIS2
FROM NM_VACAC WHERE COD_EMPR = $1 AND COD_EMPL = $2 AND (DIA_ACUM - DIA_TOMT) >= 0""",
    "latest": """SELECT MAX(SEC_EMPL) AS SEC_EMPL FROM NM_VACAC
WHERE COD_EMPR = $1 AND COD_EMPL = $2 AND (DIA_ACUM - DIA_TOMT) >= $3 AND
  FEC_CAU1 = $4 AND FEC_CAU2 = $5""",
    "last_period": """SELECT FEC_CAU2, PER_DISF FROM NM_VACAC
WHERE COD_EMPR = $1 AND COD_EMPL = $2 ORDER BY FEC_CAU2 DESC""",
    "max_sequence": "SELECT MAX(SEC_EMPL) SEC_EMPL FROM NM_VACAC WHERE COD_EMPR = $1 AND COD_EMPL = $2",
}

HEADER = ("SEC_EMPL,EST_VACA,PRO_CESA,FEC_DESD,FEC_HAST,COD_EMPL,NOM_EMPL,APE_EMPL,NRO_CONT,"
          "PER_DISF,DIA_PEND,FEC_INDI,SEC_APLA,FEC_PAGO,TIP_DIAS")


class DeferralWithoutType(Exception):
    """The command logs the contract and loads nothing more of it."""


def day(count):
    return EPOCH + datetime.timedelta(days=int(count))


def plus_one_year(date):
    """A year later, a 29 February becoming the 28th."""
    year = date.year + 1
    last = 29 if year % 4 == 0 and (year % 100 != 0 or year % 400 == 0) else 28
    return date.replace(year=year, day=min(date.day, last) if date.month == 2 else date.day)


def number(value):
    """15 significant digits, trailing zeros dropped, as the grid shows them."""
    if value is None:
        return ""
    return "%.15g" % float(value)


def text(value, size):
    """A text cut to the work table's field size, marked as text where a
    spreadsheet would read a formula."""
    if value is None or value == "":
        return ""
    value = str(value)[:size]
    return "'" + value if value[0] in "=+-@\t\r'" else value


def quoted(cell):
    if ("," in cell or '"' in cell or "\n" in cell or "\r" in cell or
            (cell and (cell[0].isspace() or cell[-1].isspace()))):
        return '"' + cell.replace('"', '""') + '"'
    return cell


class Loader:
    def __init__(self, cursor, company, today):
        self.cursor = cursor
        self.company = company
        self.today = today
        self.rows = []

    def run(self, name, *values):
        placeholders = ", ".join(["%s"] * len(values))
        self.cursor.execute("EXECUTE %s (%s)" % (name, placeholders) if values
                            else "EXECUTE " + name, values)
        return self.cursor.fetchall()

    def load(self, low, high):
        for contract in self.run("contracts", self.company, low, high):
            employee, number_ = int(contract[1]), contract[2]
            names = self.run("names", self.company, employee)
            name, surname = names[0] if names else ("", "")
            contract_rows = (employee, name, surname, number_)
            try:
                self.load_deferrals(contract_rows)
                self.load_caused(contract_rows)
                self.load_projected(contract_rows)
            except DeferralWithoutType:
                pass

    def add(self, contract, sequence, state, start, end, period, pending, deferral, day_kind):
        self.rows.append((sequence, state, start, end, contract, period, pending, deferral,
                          day_kind))

    def load_deferrals(self, contract):
        for sequence, deferral in self.run("deferred", self.company, contract[0]):
            found = self.run("deferral", self.company, contract[0], sequence, deferral)
            row = found[0] if found else (None,) * 10
            if not row[8]:
                raise DeferralWithoutType()
            self.add(contract, row[0], row[8], row[6], row[7], row[1], row[5], deferral, row[9])

    def load_caused(self, contract):
        for period in self.run("caused", self.company, contract[0]):
            sequence, start, end, pending = period[2], period[4], period[5], period[6]
            latest = self.run("latest", self.company, contract[0], 0, start, end)[0][0]
            if int(sequence) != int(latest or 0) or round(float(pending)) < 1:
                continue
            self.add(contract, sequence, "C", start, end, period[3], pending, 0, "N")

    def load_projected(self, contract):
        last = self.run("last_period", self.company, contract[0])
        if not last:
            return
        end = day(last[0][0])
        period = float(last[0][1]) + 1
        while end.year < self.today.year:
            highest = self.run("max_sequence", self.company, contract[0])[0][0]
            start = end + datetime.timedelta(days=1)
            end = plus_one_year(start) - datetime.timedelta(days=1)
            self.add(contract, float(highest or 0) + 1, "C", (start - EPOCH).days,
                     (end - EPOCH).days, period, 15, 0, None)

    def csv(self):
        today = self.today.isoformat()
        lines = [HEADER]
        # Each row goes in at the work table's cursor, before the one made
        # just before it: the table lists them last made first.
        for (sequence, state, start, end, contract, period, pending, deferral,
             day_kind) in reversed(self.rows):
            employee, name, surname, number_ = contract
            cells = (number(sequence), text(state, 1), "N",
                     day(start).isoformat() if start is not None else "",
                     day(end).isoformat() if end is not None else "",
                     number(employee), text(name, 25), text(surname, 25), text(number_, 12),
                     number(period), number(pending), today, number(deferral), today,
                     text(day_kind, 1))
            lines.append(",".join(quoted(cell) for cell in cells))
        return "\n".join(lines) + "\n"


def main():
    uri, company, low, high, out = sys.argv[1:6]
    started = time.monotonic()
    connection = psycopg2.connect(uri, password=os.environ.get("MORVAT_PASSWORD"),
                                  options=SESSION_OPTIONS)
    connection.autocommit = True
    cursor = connection.cursor()
    cursor.execute("SET client_min_messages TO warning")
    for name, statement in STATEMENTS.items():
        cursor.execute("PREPARE %s AS %s" % (name, statement))
    loader = Loader(cursor, int(company), datetime.date.today())
    loader.load(int(low), int(high))
    with open(out, "w", encoding="utf-8", newline="") as file:
        file.write(loader.csv())
    connection.close()
    print("%.3f" % (time.monotonic() - started))


if __name__ == "__main__":
    main()
