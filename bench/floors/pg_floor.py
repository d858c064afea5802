#!/usr/bin/python3
"""The database's own cost of morvat-pvaca's candidate loading on PostgreSQL,
and of the processing run after it.

Reads what the command reads, statement for statement (the active contracts
a query by example selects, then per contract the employee's name, the
deferrals and their periods, the caused periods and each period's latest
sequence, the last period and the highest sequence for each projected year),
each statement prepared once on the server, and writes the work table as the
command's --list writes it, byte for byte. The rows are kept as tuples in a
list: nothing but the reads and the file.

With --run START it then schedules every row as the command's --process all
--start START does: the company's calendars read once, the row's employee and
contract read when they change, the last day counted over the group's
calendar, and for each row the server's schedule in a transaction of its
own (the employee's lock, the contract, the calendar's span, the period or
deferral, a projected period created, the scheduled-or-overlapping check,
the insert and the balance update), with the server's statements. It stores
the same NM_PROVA rows as the command.

    /usr/bin/python3 bench/floors/pg_floor.py URI COMPANY LOW HIGH OUT.csv [--run START]

URI is a postgresql:// URI; the password comes from MORVAT_PASSWORD when the
URI has none. The contracts are those of COMPANY with COD_GPRO between LOW and
HIGH (the command's --where "cod_gpro between LOW and HIGH"); START is a day
as YYYY-MM-DD. Prints the wall time of the work in seconds (connecting
included).
"""

import bisect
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

# The run's statements: the client's reads, then the server's schedule.
RUN_STATEMENTS = {
    "calendar_days": """SELECT COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, IND_LABO
FROM GN_CALEN WHERE COD_EMPR = $1 ORDER BY COD_TIPC, FEC_CALE""",
    "groups": """SELECT COD_EMPR, COD_GPRO, NOM_GPRO, CAL_VACA
FROM NM_GPROT WHERE COD_EMPR = $1 ORDER BY COD_GPRO""",
    "parameters": "SELECT COD_EMPR, COD_VACT FROM NM_PARCO WHERE COD_EMPR = $1",
    "employee": """SELECT C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, C.NRO_CONT, C.COD_GPRO, E.COD_INTE
FROM NM_CONTR C LEFT JOIN BI_EMPLE E ON E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL
WHERE C.COD_EMPR = $1 AND C.COD_EMPL = $2
ORDER BY CASE WHEN C.IND_ACTI = 'A' THEN 0 ELSE 1 END, C.NRO_CONT""",
    "contract": """SELECT COD_CCOS, COD_TNOM, COD_GPRO, COD_CENP, COD_ARBO, COD_CARG, FEC_RESO,
  IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE
FROM NM_CONTR WHERE COD_EMPR = $1 AND COD_EMPL = $2 AND NRO_CONT = RTRIM($3)""",
    "lock": "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))",
    "organisation": """SELECT C.COD_CCOS, C.COD_CARG, C.COD_TNOM, C.COD_GPRO, C.COD_CENP,
  C.FEC_RESO, C.COD_ARBO, C.IDE_ARBO, C.COD_NIV1, C.COD_NIV2, C.COD_NIV3, C.COD_NIV4, C.COD_NIV5,
  C.COD_NIV6, C.COD_NIV7, C.RMT_NIVE, P.COD_VACT
FROM NM_CONTR C LEFT JOIN NM_PARCO P ON P.COD_EMPR = C.COD_EMPR
WHERE C.COD_EMPR = $1 AND C.COD_EMPL = $2 AND C.NRO_CONT = $3""",
    "calendar_span": """WITH RECURSIVE CALENDARIOS (COD_TIPC) AS (
  SELECT MIN(COD_TIPC) FROM GN_CALEN WHERE COD_EMPR = $1
  UNION ALL SELECT (SELECT MIN(G.COD_TIPC) FROM GN_CALEN G WHERE G.COD_EMPR = $1 AND
    G.COD_TIPC > C.COD_TIPC) FROM CALENDARIOS C WHERE C.COD_TIPC IS NOT NULL)
SELECT MIN((SELECT MIN(G.FEC_CALE) FROM GN_CALEN G WHERE G.COD_EMPR = $1 AND
    G.COD_TIPC = C.COD_TIPC)),
  MAX((SELECT MAX(G.FEC_CALE) FROM GN_CALEN G WHERE G.COD_EMPR = $1 AND
    G.COD_TIPC = C.COD_TIPC))
FROM CALENDARIOS C WHERE C.COD_TIPC IS NOT NULL""",
    "by_sequence": """SELECT SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2, DIA_ACUM - DIA_TOMT
FROM NM_VACAC WHERE COD_EMPR = $1 AND COD_EMPL = $2 AND SEC_EMPL = $3""",
    "by_dates": """SELECT SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2, DIA_ACUM - DIA_TOMT
FROM NM_VACAC WHERE COD_EMPR = $1 AND COD_EMPL = $2 AND FEC_CAU1 = $3 AND FEC_CAU2 = $4
ORDER BY SEC_EMPL DESC""",
    "overlapping": """SELECT SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2, DIA_ACUM - DIA_TOMT
FROM NM_VACAC WHERE COD_EMPR = $1 AND COD_EMPL = $2 AND FEC_CAU1 <= $3 AND FEC_CAU2 >= $4
ORDER BY SEC_EMPL""",
    "highest": "SELECT MAX(SEC_EMPL) FROM NM_VACAC WHERE COD_EMPR = $1 AND COD_EMPL = $2",
    "create_period": """INSERT INTO NM_VACAC (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF,
  FEC_CAU1, FEC_CAU2, DIA_ACUM, DIA_TOMT, ACT_USUA, ACT_HORA, ACT_ESTA)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 0, $9, $10, 'A')""",
    "deferral_target": """SELECT A.SEC_EMPL, B.PER_DISF, B.FEC_CAU1, B.FEC_CAU2,
  A.DIA_APLA - A.DIA_TOMA
FROM NM_APLVA A JOIN NM_VACAC B ON B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL AND
  B.SEC_EMPL = A.SEC_EMPL
WHERE A.COD_EMPR = $1 AND A.COD_EMPL = $2 AND A.SEC_EMPL = $3 AND A.SEC_APLA = $4""",
    "scheduled": """SELECT SEC_EMPL, SEC_APLA FROM NM_PROVA WHERE COD_EMPR = $1 AND COD_EMPL = $2
  AND ((SEC_EMPL = $3 AND SEC_APLA = $4) OR (FEC_INDI <= $5 AND FEC_FIDI >= $6))""",
    "insert": """INSERT INTO NM_PROVA (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, SEC_APLA, EST_VACA,
  PER_DISF, FEC_DESD, FEC_HAST, FEC_INDI, FEC_FIDI, DIA_DISF, FEC_PAGO, COD_VACT, TIP_DIAS,
  COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO, COD_ARBO, IDE_ARBO, COD_NIV1,
  COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE, ACT_USUA, ACT_HORA,
  ACT_ESTA)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19,
  $20, $21, $22, $23, $24, $25, $26, $27, $28, $29, $30, $31, $32, $33, 'A')""",
    "take_period": """UPDATE NM_VACAC SET DIA_TOMT = DIA_TOMT + $1, ACT_USUA = $2, ACT_HORA = $3
WHERE COD_EMPR = $4 AND COD_EMPL = $5 AND SEC_EMPL = $6""",
    "take_deferral": """UPDATE NM_APLVA SET DIA_TOMA = DIA_TOMA + $1, ACT_USUA = $2,
  ACT_HORA = $3 WHERE COD_EMPR = $4 AND COD_EMPL = $5 AND SEC_EMPL = $6 AND SEC_APLA = $7""",
}

# Days are floating numbers; a difference below this is rounding, not a day.
DAY_TOLERANCE = 1e-9
PROJECTED_DAYS = 15
# What the table itself refuses: the same period twice, overlapping days.
CONFLICTS = ("23505", "P0001")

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


def serial(date):
    return (date - EPOCH).days


def local_now():
    now = datetime.datetime.now()
    return serial(now.date()) + (now.hour * 3600 + now.minute * 60 + now.second) / 86400.0


def last_day(calendar, first, days):
    """The last day of `days` working days from `first` over a calendar's
    (day, working) pairs; 0 when no day is counted."""
    index = bisect.bisect_left(calendar, (first,))
    last, counted = 0, 0
    while counted < int(days) and index < len(calendar):
        last = calendar[index][0]
        counted += 1 if calendar[index][1] else 0
        index += 1
    return last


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

    def run_all(self, start, user):
        """Schedules every row, the work table's order, as --process all does."""
        days, of_group = self.calendars()
        first = serial(start)
        today = serial(self.today)
        read_for = None
        group = 0
        for (sequence, state, begin, end, contract, period, pending, deferral,
             day_kind) in reversed(self.rows):
            employee, number_ = contract[0], contract[3]
            if read_for != (employee, number_):
                found = self.run("employee", self.company, employee)
                group = found[0][4] if found else 0
                self.run("contract", self.company, employee, number_)
                read_for = (employee, number_)
            last = last_day(days[of_group[group]], first, pending)
            accrued = state == "C"
            if not accrued and state not in ("A", "I"):
                continue
            # The payload's own checks refuse a row without a day to take.
            if not float(pending) > 0 or last == 0:
                continue
            request = dict(employee=employee, contract=number_, sequence=int(sequence),
                           deferral=int(deferral), state=state, period=int(period),
                           begin=float(begin), end=float(end), days=float(pending),
                           day_kind=day_kind, accrued=accrued, first=first, last=last,
                           payment=today if accrued else None, user=user)
            self.schedule(request)

    def calendars(self):
        days = {}
        for _, kind, day_, tip, working in self.run("calendar_days", self.company):
            days.setdefault(kind, []).append((float(day_), tip == "H" and working == "S"))
        of_group = {row[1]: row[3] for row in self.run("groups", self.company)
                    if row[3] is not None}
        self.run("parameters", self.company)
        return days, of_group

    def schedule(self, request):
        request["now"] = local_now()
        self.cursor.execute("BEGIN")
        try:
            stored = self.store(request)
        except psycopg2.Error as error:
            if error.pgcode not in CONFLICTS:
                raise
            stored = False
        self.cursor.execute("COMMIT" if stored else "ROLLBACK")

    def store(self, r):
        """False for a refusal."""
        self.run("lock", "MNmPvaca vacaciones %d %.0f" % (self.company, r["employee"]))
        organisation = self.run("organisation", self.company, r["employee"], r["contract"])
        if not organisation:
            return False
        organisation = organisation[0]
        span = self.run("calendar_span", self.company)
        if not span or span[0][0] is None or not span[0][0] <= r["first"] <= span[0][1]:
            return False
        target = self.period_target(r) if r["accrued"] else self.deferral_target(r)
        if target is None:
            return False
        sequence, period, begin, end, pending = target
        deferral = 0 if r["accrued"] else r["deferral"]
        if self.run("scheduled", self.company, r["employee"], sequence, deferral, r["last"],
                    r["first"]):
            return False
        if r["days"] > float(pending) + DAY_TOLERANCE:
            return False
        day_kind = None if r["accrued"] or not r["day_kind"] else r["day_kind"]
        self.execute("insert", self.company, r["employee"], r["contract"], sequence, deferral,
                     r["state"], period, begin, end, r["first"], r["last"], r["days"],
                     r["payment"], organisation[16], day_kind, *organisation[:16], r["user"],
                     r["now"])
        if r["accrued"]:
            self.execute("take_period", r["days"], r["user"], r["now"], self.company,
                         r["employee"], sequence)
        else:
            self.execute("take_deferral", r["days"], r["user"], r["now"], self.company,
                         r["employee"], sequence, r["deferral"])
        return True

    def period_target(self, r):
        found = self.run("by_sequence", self.company, r["employee"], r["sequence"])
        if found and found[0][2] == r["begin"] and found[0][3] == r["end"]:
            return found[0]
        found = self.run("by_dates", self.company, r["employee"], r["begin"], r["end"])
        if found:
            return found[0]
        highest = self.run("highest", self.company, r["employee"])[0][0]
        if highest is None:
            return None
        if r["end"] != serial(plus_one_year(day(r["begin"]))) - 1:
            return None
        if self.run("overlapping", self.company, r["employee"], r["end"], r["begin"]):
            return None
        sequence = int(highest) + 1
        self.execute("create_period", self.company, r["employee"], r["contract"], sequence,
                     r["period"], r["begin"], r["end"], PROJECTED_DAYS, r["user"], r["now"])
        return (sequence, r["period"], r["begin"], r["end"], PROJECTED_DAYS)

    def deferral_target(self, r):
        found = self.run("deferral_target", self.company, r["employee"], r["sequence"],
                         r["deferral"])
        return found[0] if found else None

    def execute(self, name, *values):
        self.cursor.execute("EXECUTE %s (%s)" % (name, ", ".join(["%s"] * len(values))), values)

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
    start = (datetime.date.fromisoformat(sys.argv[7])
             if len(sys.argv) == 8 and sys.argv[6] == "--run" else None)
    started = time.monotonic()
    connection = psycopg2.connect(uri, password=os.environ.get("MORVAT_PASSWORD"),
                                  options=SESSION_OPTIONS)
    connection.autocommit = True
    cursor = connection.cursor()
    cursor.execute("SET client_min_messages TO warning")
    statements = dict(STATEMENTS, **RUN_STATEMENTS) if start else STATEMENTS
    for name, statement in statements.items():
        cursor.execute("PREPARE %s AS %s" % (name, statement))
    loader = Loader(cursor, int(company), datetime.date.today())
    loader.load(int(low), int(high))
    with open(out, "w", encoding="utf-8", newline="") as file:
        file.write(loader.csv())
    if start:
        cursor.execute("SELECT upper(current_user)")
        loader.run_all(start, cursor.fetchone()[0])
    connection.close()
    print("%.3f" % (time.monotonic() - started))


if __name__ == "__main__":
    main()
