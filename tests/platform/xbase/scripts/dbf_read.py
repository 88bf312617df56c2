#!/usr/bin/python3
"""Reads a DBF table with an independent library and prints it as JSON.

usage: dbf_read.py dbfread|dbf PATH ENCODING

Output: {"fields": [[name, type, length, decimals], ...],
         "records": [{"deleted": bool, "values": {name: value}}, ...]}
Values are normalised so that readers can be compared: text right-trimmed, dates "YYYYMMDD"
("" when empty), logicals "T"/"F" ("" when unknown), numbers as floats, memos as text.
"""
import datetime
import decimal
import json
import sys


def norm(v):
    if v is None:
        return ""
    if isinstance(v, bool):
        return "T" if v else "F"
    if isinstance(v, (datetime.datetime,)):
        return v.strftime("%Y%m%d%H%M%S")
    if isinstance(v, datetime.date):
        return v.strftime("%Y%m%d")
    if isinstance(v, (int, float, decimal.Decimal)):
        return float(v)
    if isinstance(v, bytes):
        return v.decode("latin-1").rstrip()
    s = str(v)
    return s.rstrip()


def read_dbfread(path, enc):
    import dbfread
    t = dbfread.DBF(path, encoding=enc, char_decode_errors="strict", load=True)
    fields = [[f.name, f.type, f.length, f.decimal_count] for f in t.fields]
    out = []
    for rec in t.records:
        out.append({"deleted": False, "values": {k: norm(v) for k, v in rec.items()}})
    for rec in t.deleted:
        out.append({"deleted": True, "values": {k: norm(v) for k, v in rec.items()}})
    return fields, out


def read_dbf(path, enc):
    import dbf
    t = dbf.Table(path, codepage=enc)
    t.open(dbf.READ_ONLY)
    try:
        names = t.field_names
        fields = []
        for n in names:
            info = t.field_info(n)
            fields.append([n.upper(), chr(info.field_type) if isinstance(info.field_type, int) else str(info.field_type),
                           info.length, info.decimal])
        out = []
        for rec in t:
            vals = {}
            for n in names:
                v = rec[n]
                if isinstance(v, dbf.Date):
                    v = v._date if v else None
                elif isinstance(v, dbf.DateTime):
                    v = v._datetime if v else None
                elif hasattr(dbf, "Logical") and isinstance(v, dbf.Logical):
                    v = None if v is dbf.Unknown else bool(v)
                vals[n.upper()] = norm(v)
            out.append({"deleted": bool(dbf.is_deleted(rec)), "values": vals})
        return fields, out
    finally:
        t.close()


def main():
    lib, path, enc = sys.argv[1], sys.argv[2], sys.argv[3]
    fields, records = (read_dbfread if lib == "dbfread" else read_dbf)(path, enc)
    json.dump({"fields": fields, "records": records}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
